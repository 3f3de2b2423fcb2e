#!/usr/bin/env bash
# Builds the suite, renders the sample picture and opens it in the editor.
set -euo pipefail
cd "$(dirname "$0")"

# Without a display Qt can only abort; say so before building anything.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: the editor needs a graphical session (no DISPLAY is set); without one, try it in a virtual X server: xvfb-run ./run.sh (Debian package xvfb)" >&2
  exit 1
fi
source scripts/packages.sh
morvane_ensure_packages "${MORVANE_BUILD_PACKAGES[@]}"

# The default preset, in build/: warnings are no errors here (./test.sh builds
# with them in build-ci/, so the two never share a cache).
cmake --preset default >/dev/null
cmake --build build -j "$(morvane_jobs)"
[ -f build/Test.jpg ] || build/editor/resources/sample/morvane-make-sample build/Test.jpg
exec build/editor/shell/morvane build/Test.jpg
