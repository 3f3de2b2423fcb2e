#!/usr/bin/env bash
# Builds zlib, libpng and libjpeg-turbo from Debian's own source packages
# with the fuzz build's instrumentation (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer's coverage), as static libraries under DIR/prefix, for
# a fuzz tree configured with -DMORVANE_FUZZ_CODECS=DIR/prefix.
#
#   fuzz/build-codecs.sh DIR
#
# The sources come through apt-get source with a deb-src list of our own
# (made from the system's deb lines), so the system's apt setup is left as it
# is and no root is needed. The versions installed on this machine are taken
# when the archive still has them, else the release's current ones.
set -euo pipefail

dir=${1:?usage: build-codecs.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
jobs=${MORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

for tool in clang clang++ cmake make dpkg-source apt-get; do
  command -v "$tool" >/dev/null || { echo "build-codecs.sh: $tool is missing" >&2; exit 1; }
done

# A deb-src entry for every deb entry the system has.
apt=$dir/apt
mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache"
: >"$apt/parts/morvane-src.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >>"$apt/parts/morvane-src.sources" && echo >>"$apt/parts/morvane-src.sources"
done
: >"$apt/parts/morvane-src.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/parts/morvane-src.list"
fi
aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
apt-get -qq "${aptopts[@]}" update

src=$dir/src
mkdir -p "$src"
# fetch SOURCE-PACKAGE BINARY-PACKAGE: unpacks the source (Debian's patches
# applied) and prints its folder.
fetch() {
  local name=$1 binary=$2 version
  version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  (
    cd "$src"
    rm -rf "$name"-* "$name"_*
    # A mirror may lack one of the versions its index lists: try the next.
    local candidate
    for candidate in $version $(apt-cache "${aptopts[@]}" showsrc "$name" | sed -n 's/^Version: //p'); do
      apt-get -qq "${aptopts[@]}" source --download-only "$name=$candidate" >/dev/null 2>&1 && break
      rm -f "$name"_*
    done
    dpkg-source --no-check -x "$name"_*.dsc >/dev/null
  ) || { echo "build-codecs.sh: no source package $name" >&2; return 1; }
  find "$src" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n 1
}

# The same sanitizers as the fuzz tree's own code, coverage for libFuzzer.
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
export CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-fsanitize=address,undefined"
rm -rf "$prefix"

zlib=$(fetch zlib zlib1g-dev) || exit 1
(cd "$zlib" && ./configure --static --prefix="$prefix" >/dev/null && make -s -j"$jobs" libz.a && make -s install >/dev/null)

png=$(fetch libpng1.6 libpng-dev) || exit 1
cmake -S "$png" -B "$dir/build/png" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -Wno-dev -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$dir/build/png" -j "$jobs" >/dev/null
cmake --install "$dir/build/png" >/dev/null

# Without the SIMD code: hand-written assembly carries neither the sanitizers'
# checks nor coverage, and the C paths are the ones to fuzz.
jpeg=$(fetch libjpeg-turbo libjpeg62-turbo-dev) || exit 1
cmake -S "$jpeg" -B "$dir/build/jpeg" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build "$dir/build/jpeg" -j "$jobs" --target jpeg-static >/dev/null
# Only the library and its headers; the install step would want the programs.
install -m 644 "$dir/build/jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
install -m 644 "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$dir/build/jpeg/jconfig.h" "$prefix/include/"

for lib in libz.a libpng16.a libjpeg.a; do
  [ -f "$prefix/lib/$lib" ] || { echo "build-codecs.sh: $lib was not built" >&2; exit 1; }
done
echo "$prefix"
