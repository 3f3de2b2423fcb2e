#!/usr/bin/env bash
# "Glatt verzerren" by hand in the built editor under a real X server and a
# window manager: switched on in the menu, a drag and a series of clicks
# are recorded after a line smooth:on, the saved picture is morvane-batch's
# replay of the recording byte for byte (and not the nearest-pixel one), and
# the next start remembers the choice.
# Usage: record-smooth.sh EDITOR BATCH PROBE SAMPLE-MAKER
set -euo pipefail
editor=$1 batch=$2 probe=$3 maker=$4
source "$(dirname "$0")/../support/x-server.sh"
source "$(dirname "$0")/../support/menu-keys.sh"
morvane_require_tools Xvfb xdotool openbox xprop xwininfo
morvane_scratch

"$maker" "$work/sample.jpg" 400 300 >/dev/null
"$batch" "$work/sample.jpg" "$work/bild.bmp" undo
cp "$work/bild.bmp" "$work/original.bmp"

morvane_start_x_server 1600x1200x24 openbox
export QT_QPA_PLATFORM=xcb
# The profile goes into the test's own folder.
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

layout=$("$probe" "$work/bild.bmp")
button() { grep "^$1 " <<<"$layout" | cut -d' ' -f2-; }
read -r vx vy <<<"$(button view)"

# Waits until the recording holds n lines.
has_lines() { [ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge "$2" ]; }
recorded_lines() {
  morvane_within 30 has_lines "$1" "$2" && return 0
  echo "the recording never reached $2 lines:"; cat "$1"; exit 1
}
click_button() { xdotool mousemove $(button "$1") click 1; }
at() { xdotool mousemove $((vx + $1)) $((vy + $2)); }
drag() {
  at "$1" "$2"; xdotool mousedown 1; shift 2
  while [ $# -gt 0 ]; do at "$1" "$2"; shift 2; done
  xdotool mouseup 1
}
start_editor() {
  "$editor" --record "$1" "$work/bild.bmp" &
  editor_pid=$!
  xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
  # The recording is opened before the window shows.
  morvane_within 30 test -e "$1" || { echo "the editor never opened the recording $1"; exit 1; }
}
stop_editor() {
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=""
}

start_editor "$work/schritte.txt"
morvane_menu alt+b g                     # "Bearbeiten", "Glatt verzerren"
click_button 32775                       # "Punkt verschieben, Typ A"
drag 100 60  150 100  140 95
recorded_lines "$work/schritte.txt" 2
click_button 32774                       # "Vegrößern / Verkleinern"
drag 180 20  230 60  280 90
click_button 32776
recorded_lines "$work/schritte.txt" 3
click_button 32776
expected="smooth:on
a:100,60,140,95
scale:180,20,280,90,++"
holds() { [ "$(cat "$work/schritte.txt")" = "$expected" ]; }
morvane_within 30 holds || true

xdotool key ctrl+s
printf '%s\n' "$expected" >"$work/expected-steps.txt"
"$batch" --steps "$work/expected-steps.txt" "$work/original.bmp" "$work/expected.bmp"
morvane_within 30 cmp -s "$work/bild.bmp" "$work/expected.bmp" || true
stop_editor

echo "recorded:"
cat "$work/schritte.txt"
if [ "$(cat "$work/schritte.txt")" != "$expected" ]; then
  echo "the recording is not the session"
  exit 1
fi
"$batch" --steps "$work/schritte.txt" "$work/original.bmp" "$work/replayed.bmp"
if ! cmp "$work/bild.bmp" "$work/replayed.bmp"; then
  echo "the saved picture differs from the replay"
  exit 1
fi
grep -v '^smooth:' "$work/schritte.txt" >"$work/nearest-steps.txt"
"$batch" --steps "$work/nearest-steps.txt" "$work/original.bmp" "$work/nearest.bmp"
if cmp -s "$work/bild.bmp" "$work/nearest.bmp"; then
  echo "the editor did not sample smoothly"
  exit 1
fi
"$batch" --smooth --steps "$work/nearest-steps.txt" "$work/original.bmp" "$work/smooth.bmp"
cmp "$work/bild.bmp" "$work/smooth.bmp"
echo "the saved picture equals morvane-batch's smooth replay of the recording"

# The next start samples smoothly from its first step.
cp "$work/original.bmp" "$work/bild.bmp"
start_editor "$work/schritte2.txt"
click_button 32775
drag 200 150  230 120
recorded_lines "$work/schritte2.txt" 2
stop_editor
if [ "$(head -n 1 "$work/schritte2.txt")" != "smooth:on" ]; then
  echo "the next start forgot \"Glatt verzerren\":"; cat "$work/schritte2.txt"
  exit 1
fi
echo "the next start remembered \"Glatt verzerren\""
