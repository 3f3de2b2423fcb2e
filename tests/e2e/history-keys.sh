#!/usr/bin/env bash
# The history by hand in the built editor under a real X server and a window
# manager: "Schritt zurück" (Strg+Alt+Z) and "Schritt vor" (Strg+Umschalt+Z)
# pressed as keys cut the recording back and write it again, a click on a
# step in the window "Verlauf" (opened from the menu) goes there, and the
# picture saved at that step is morvane-batch's replay of the steps up to it.
# Usage: history-keys.sh EDITOR BATCH PROBE SAMPLE-MAKER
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
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

layout=$("$probe" "$work/bild.bmp")
button() { grep "^$1 " <<<"$layout" | cut -d' ' -f2-; }
read -r vx vy <<<"$(button view)"
read -r hx hy hrow <<<"$(button history)"

# Waits until the recording holds exactly these lines.
holds() { [ "$(cat "$work/schritte.txt" 2>/dev/null)" = "$1" ]; }
recording_is() {
  morvane_within 30 holds "$1" && return 0
  echo "the recording never became:"; echo "$1"; echo "it holds:"; cat "$work/schritte.txt"; exit 1
}
click_button() { xdotool mousemove $(button "$1") click 1; }
at() { xdotool mousemove $((vx + $1)) $((vy + $2)); }
drag() {
  at "$1" "$2"; xdotool mousedown 1; shift 2
  while [ $# -gt 0 ]; do at "$1" "$2"; shift 2; done
  xdotool mouseup 1
}

"$editor" --record "$work/schritte.txt" "$work/bild.bmp" &
editor_pid=$!
trap 'kill -KILL "$editor_pid" 2>/dev/null || true' EXIT
xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null

first="a:100,60,140,95"
second="$first
a:250,200,220,170"
third="$second
scale:180,20,280,90,++"
click_button 32775                       # "Punkt verschieben, Typ A"
drag 100 60  150 100  140 95
recording_is "$first"
drag 250 200  240 180  220 170
recording_is "$second"
click_button 32774                       # "Vegrößern / Verkleinern"
drag 180 20  230 60  280 90
click_button 32776
click_button 32776
recording_is "$third"

xdotool key ctrl+alt+z
recording_is "$second"
xdotool key ctrl+alt+z
recording_is "$first"
xdotool key ctrl+shift+z ctrl+shift+z
recording_is "$third"
echo "Strg+Alt+Z and Strg+Umschalt+Z went back and forward"

morvane_menu alt+a v                     # "Ansicht", "Verlauf"
# Row 0 is the picture as opened, row 1 the first step.
xdotool mousemove "$hx" $((hy + hrow)) click 1
recording_is "$first"
echo "a click on the first step in \"Verlauf\" went there"

xdotool key ctrl+s
"$batch" --steps "$work/schritte.txt" "$work/original.bmp" "$work/expected.bmp"
morvane_within 30 cmp -s "$work/bild.bmp" "$work/expected.bmp" || true
cmp "$work/bild.bmp" "$work/expected.bmp"
echo "the picture saved at the first step is morvane-batch's replay of it"
