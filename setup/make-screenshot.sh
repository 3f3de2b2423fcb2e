#!/usr/bin/env bash
# Takes docs/setup-welcome.png: Setup from the distribution folder, waiting
# in its welcome dialog over the backdrop, under Xvfb with a window manager.
# Usage: setup/make-screenshot.sh [BUILD_DIR]   (needs xvfb, openbox, xdotool, x11-utils, imagemagick)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target dist >/dev/null
home="$(mktemp -d)"
cleanup() {
  for pid in ${setup_pid:-} ${window_manager_pid:-} ${x_server_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
source tests/support/x-server.sh
out="$PWD/docs/setup-welcome.png"
mkdir -p docs
cd "$build/dist"
export HOME="$home"
morvane_start_x_server 1024x768x24 openbox
QT_QPA_PLATFORM=xcb ./Setup.exe &
setup_pid=$!
timeout 60 xdotool search --sync --onlyvisible --name '^Installation beginnen$' >/dev/null ||
  { echo "Setup showed no welcome dialog"; exit 1; }
sleep 1  # its first paint
import -window root "$out"
echo "$out"
