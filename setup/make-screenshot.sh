#!/usr/bin/env bash
# Takes docs/setup-welcome.png: Setup from the distribution folder, waiting
# in its welcome dialog over the backdrop, under Xvfb with a window manager.
# Usage: setup/make-screenshot.sh [BUILD_DIR]   (needs xvfb, xauth, openbox, imagemagick)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target dist >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
out="$PWD/docs/setup-welcome.png"
mkdir -p docs
cd "$build/dist"
HOME="$home" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox & wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb ./Setup.exe & setup=$!
  sleep 3
  import -window root "$0"
  kill "$setup" "$wm"
' "$out"
echo "$out"
