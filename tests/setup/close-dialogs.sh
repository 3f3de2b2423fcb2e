#!/usr/bin/env bash
# Setup's and Remover's dialogs closed by real clicks on the close box of
# their title bars, under a window manager: Setup's welcome dialog, then the
# message that tells the installation was stopped; Remover's message that it
# deletes nothing beside Setup.exe, and its question in a folder of its own.
# Each program ends by itself with exit 0, having made nothing in its own
# home.
# Usage: close-dialogs.sh DIST
set -euo pipefail
dist=$1
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb openbox xprop xwininfo xdotool
morvane_scratch
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/wm"
HOME="$work/wm" morvane_start_x_server 1600x1200x24 openbox
cp -r "$dist" "$work/dist"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

# start PROGRAM [FOLDER]: runs it from the distribution folder (or FOLDER)
# in its own home.
start() {
  (cd "${2:-$work/dist}" && exec env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$DISPLAY" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "./$1") &
  editor_pid=$!
}
# running WHAT: the program has not ended before WHAT.
running() {
  kill -0 "$editor_pid" 2>/dev/null && return 0
  local status=0
  wait "$editor_pid" || status=$?
  fail "the program ended with exit $status before $1"
}
# close TITLE: clicks the close box of the visible window of that title.
close() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && break
    running "\"$1\" showed"
    sleep 0.05
  done
  [ -n "$id" ] || fail "no window \"$1\""
  sleep 0.5
  morvane_click_close_box "$id"
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$id" || { echo "\"$1\" closed by its close box"; return 0; }
    sleep 0.05
  done
  fail "\"$1\" stays after a click on its close box"
}
# ended PROGRAM: it ends by itself, with exit 0.
ended() {
  local status=0
  for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$editor_pid" 2>/dev/null && fail "$1 runs on"
  wait "$editor_pid" || status=$?
  editor_pid=""
  [ "$status" -eq 0 ] || fail "$1 ended with exit $status"
  [ -z "$(ls -A "$work/home")" ] || fail "$1 left $(ls -A "$work/home")"
}

start Setup.exe
close "Installation beginnen"
close "Installation abgebrochen"
ended Setup

start Remover.exe
close "Desinstallation abgebrochen"
ended Remover
[ "$(ls "$work/dist")" = "$(ls "$dist")" ] || fail "Remover changed the distribution folder"

cp -r "$dist" "$work/installed"
rm "$work/installed/Setup.exe"
start Remover.exe "$work/installed"
close Desinstallation
ended Remover
[ "$(ls "$work/installed" | wc -l)" -eq "$(($(ls "$dist" | wc -l) - 1))" ] || fail "Remover's question, closed, deleted"
