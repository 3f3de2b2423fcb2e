#!/usr/bin/env bash
# Records a session made with real input in the built editor under a real X
# server and a window manager (each tool, grow and shrink, an undo, and a
# second window on the picture), saves it, kills the editor, and replays the
# recording with morvane-batch: the result must be the saved file, byte for
# byte.
# Usage: record-and-replay.sh EDITOR BATCH PROBE SAMPLE-MAKER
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
# The editor's recent-file list goes into the test's own folder.
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

layout=$("$probe" "$work/bild.bmp")
button() { grep "^$1 " <<<"$layout" | cut -d' ' -f2-; }
read -r vx vy <<<"$(button view)"
read -r vx2 vy2 <<<"$(button view2)"
echo "picture at $vx,$vy, in the second window at $vx2,$vy2"

"$editor" --record "$work/schritte.txt" "$work/bild.bmp" &
editor_pid=$!
xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
sleep 1

click_button() { xdotool mousemove $(button "$1") click 1; sleep 0.3; }
# Moves to picture point x,y.
at() { xdotool mousemove $((vx + $1)) $((vy + $2)); sleep 0.1; }
# Presses at the first point, moves through the others, releases at the last.
drag() {
  at "$1" "$2"; xdotool mousedown 1; sleep 0.1; shift 2
  while [ $# -gt 0 ]; do at "$1" "$2"; shift 2; done
  xdotool mouseup 1; sleep 0.3
}

# What the session below records, step by step.
expected="a:100,60,140,95
b:200,150,230,120
curve:20,200,150,210,80,240,90,170
scale:180,20,280,90,+++-
undo
scale:40,40,120,110,--+
a:300,230,250,180"

click_button 32775                       # "Punkt verschieben, Typ A"
drag 100 60  120 70  150 100  140 95
click_button 32779                       # "Punkt verschieben, Typ B"
drag 200 150  210 140  230 120
click_button 32780                       # "Kurve verschieben": chord, bend, drag
drag 20 200  80 205  150 210
at 60 230; at 80 240
drag 80 240  85 200  90 170
morvane_menu alt+f f                     # "Fenster", "Neues Fenster"
vx=$vx2 vy=$vy2
click_button 32774                       # "Vegrößern / Verkleinern"
drag 180 20  230 60  280 90
click_button 32776; click_button 32776; click_button 32776; click_button 32777
morvane_menu alt+b r                     # "Bearbeiten", "Rückgängig"
drag 40 40  120 110
click_button 32777; click_button 32777; click_button 32776
click_button 32775
drag 300 230  260 200  250 180

xdotool key ctrl+s
# Until the whole picture is written (a loaded machine may take long for it):
# the picture the session should give, from the steps it should record.
printf '%s\n' "$expected" >"$work/expected-steps.txt"
"$batch" --steps "$work/expected-steps.txt" "$work/original.bmp" "$work/expected.bmp"
for _ in $(seq 300); do
  cmp -s "$work/bild.bmp" "$work/expected.bmp" && break
  sleep 0.1
done
# A crash now loses nothing: the recording was written step by step.
kill -KILL "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
editor_pid=""

echo "recorded:"
cat "$work/schritte.txt"
if [ "$(cat "$work/schritte.txt")" != "$expected" ]; then
  echo "the recording is not the session"
  exit 1
fi
if cmp -s "$work/bild.bmp" "$work/original.bmp"; then
  echo "the editor saved nothing"
  exit 1
fi

"$batch" --steps "$work/schritte.txt" "$work/original.bmp" "$work/replayed.bmp"
if cmp "$work/bild.bmp" "$work/replayed.bmp"; then
  echo "the saved picture equals morvane-batch's replay of the recording"
else
  echo "the saved picture differs from the replay"
  exit 1
fi
