# Debian packages the build and the tests need; sourced by the scripts here.
# shellcheck shell=bash

MORVANE_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev liblcms2-dev
  qt6-base-dev qt6-translations-l10n
)
MORVANE_TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format clang-tidy
  libjpeg-turbo-progs imagemagick libimage-exiftool-perl icc-profiles-free libgs-common
  xvfb xauth xdotool x11-utils openbox
  desktop-file-utils python3-xdg libglib2.0-bin
  dpkg-dev file lintian man-db
  parallel
)
# Only for the benchmarks run by hand: a viewer to compare with (bench/paint),
# vips for the big scale step (bench/engine).
MORVANE_BENCH_PACKAGES=(feh libvips-tools)

# Installs what is missing when run as root; otherwise prints the one
# command to run and fails.
morvane_ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "These Debian packages are missing. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    return 1
  fi
}

morvane_jobs() {
  nproc 2>/dev/null || echo 2
}
