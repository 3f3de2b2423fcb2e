#!/usr/bin/env bash
# The package as an administrator upgrades it, on the machine itself: an
# older package of this tree installed with `apt-get install ./…deb`, this
# one installed over it the same way, the upgraded editor run by another
# user with a home of its own (one holding an old Setup's libraries, which
# must not stand in for the package's), then the older package refused as a
# downgrade, and everything purged again. Skipped, saying why, where it
# cannot run: not root, no apt, or a morvane package installed already that
# is not this test's to replace.
# Usage: apt-upgrade.sh BUILD-DIR
set -euo pipefail
build=$1
skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "a real apt install needs root; package.unpacked upgrades in a scratch dpkg root instead"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
if dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q ' installed$'; then
  skip "morvane $(dpkg-query -W -f='${Version}' morvane) is installed on this machine; not this test's to replace"
fi

work=$(mktemp -d)
chmod 755 "$work"
ours=0
cleanup() {
  # Only what this test installed is purged.
  if [ "$ours" -eq 1 ]; then
    apt-get purge -y -q -o DPkg::Lock::Timeout=300 morvane >"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
# (--no-download would make apt refuse the package file itself.)
apt_install() { apt-get install -y -q -o DPkg::Lock::Timeout=300 "$@"; }
installed_version() { dpkg-query -W -f='${Version}' morvane; }

# This tree's package, and an older one of it (release 1.6).
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
debs=("$work"/out/morvane_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single morvane_VERSION_ARCH.deb: $(ls "$work/out")"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
build_number=${version#*.*.}
build_number=${build_number%%+*}
older=1.6.$build_number
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/older" -D MORVANE_PACKAGE_VERSION="$older" \
  >"$work/cpack-older.log" 2>&1 || { cat "$work/cpack-older.log"; fail "cpack of the older package"; }
older_deb=$work/older/morvane_${older}_$arch.deb
chmod -R a+rX "$work"

ours=1
apt_install "$older_deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install of $older"; }
[ "$(installed_version)" = "$older" ] || fail "installed: $(installed_version)"
apt_install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install of $version over $older"; }
grep -qF "Unpacking morvane ($version) over ($older)" "$work/apt.log" || fail "not an upgrade: $(cat "$work/apt.log")"
[ "$(installed_version)" = "$version" ] || fail "after the upgrade: $(installed_version)"
echo "apt upgraded morvane $older to $version"

# The upgraded editor, for another user whose home holds libraries of an
# old Setup (empty files that would fail to load): it loads every library
# the package holds from the package's private folder.
private=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/morvane
mapfile -t libraries < <(dpkg -L morvane | sed -n "s|^$private/\([^/]*\.dll\)\$|\1|p")
[ ${#libraries[@]} -ge 3 ] || fail "the package holds the libraries ${libraries[*]}"
home=$work/nobody
mkdir -p "$home/.local/lib"
for library in Mfc40.dll Msvcrt40.dll Ctl3d32.dll Mfc40loc.dll; do : >"$home/.local/lib/$library"; done
chown -R 65534:65534 "$home"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups -- env -i HOME="$home" PATH=/usr/bin:/bin "$@"; }
(cd / && as_nobody /usr/bin/morvane --version) >"$work/version.txt" || fail "morvane --version as another user"
[ "$(cat "$work/version.txt")" = "morvane $version" ] || fail "the upgraded morvane says $(cat "$work/version.txt")"
(cd / && as_nobody env LD_DEBUG=libs /usr/bin/morvane --version) >/dev/null 2>"$work/loads.txt" ||
  fail "morvane with LD_DEBUG"
for library in "${libraries[@]}"; do
  loaded=$(sed -n "s|.*calling init: \(.*/$library\)\$|\1|p" "$work/loads.txt")
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$private/$library" ] ||
    fail "$library is not loaded from $private: $(grep -F "$library" "$work/loads.txt")"
done
! grep -qF "$home" "$work/loads.txt" || fail "the packaged editor looked into the user's home"
echo "the upgraded editor runs on ${libraries[*]} of $private"

# The older one over it is a downgrade, which apt refuses unless asked.
if apt_install "$older_deb" >"$work/apt.log" 2>&1; then fail "apt installed $older over $version: $(cat "$work/apt.log")"; fi
grep -qF "morvane" "$work/apt.log" && grep -qi "downgrade" "$work/apt.log" || fail "apt says: $(cat "$work/apt.log")"
[ "$(installed_version)" = "$version" ] || fail "after the refused downgrade: $(installed_version)"
echo "apt refuses $older over $version as a downgrade"

apt-get purge -y -q -o DPkg::Lock::Timeout=300 morvane >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "purge"; }
ours=0
[ ! -e "$private" ] && [ ! -e /usr/bin/morvane ] || fail "the purge left $private or /usr/bin/morvane"
echo "purged"
