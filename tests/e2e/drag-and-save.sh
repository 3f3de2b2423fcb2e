#!/usr/bin/env bash
# Drives the built editor under a real X server with real input events:
# choose "Punkt verschieben, Typ A" on the toolbar, drag over the picture,
# save with Ctrl+S, and compare the file with morvane-batch's result.
# Usage: drag-and-save.sh EDITOR BATCH PROBE SAMPLE-MAKER
set -euo pipefail
editor=$1 batch=$2 probe=$3 maker=$4
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb xdotool
morvane_scratch

"$maker" "$work/sample.jpg" 400 300 >/dev/null
"$batch" "$work/sample.jpg" "$work/bild.tga" undo
cp "$work/bild.tga" "$work/original.tga"

"$batch" "$work/original.tga" "$work/expected.tga" a:100,60,140,95

morvane_start_x_server 1600x1200x24
export XDG_CONFIG_HOME="$work" QT_QPA_PLATFORM=xcb

layout=$("$probe" "$work/bild.tga")
read -r _ bx by <<<"$(grep '^32775 ' <<<"$layout")"
read -r _ vx vy <<<"$(grep '^view ' <<<"$layout")"
echo "toolbar button at $bx,$by; picture at $vx,$vy"

"$editor" "$work/bild.tga" &
editor_pid=$!
xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
sleep 1

xdotool mousemove "$bx" "$by" click 1
sleep 0.3
xdotool mousemove $((vx + 100)) $((vy + 60)) mousedown 1
sleep 0.2
xdotool mousemove $((vx + 140)) $((vy + 95))
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool key ctrl+s
# Until the whole picture is written, which a loaded machine may take long for.
for _ in $(seq 300); do
  cmp -s "$work/bild.tga" "$work/expected.tga" && break
  sleep 0.1
done

if cmp "$work/bild.tga" "$work/expected.tga"; then
  echo "saved picture equals morvane-batch a:100,60,140,95"
else
  echo "saved picture differs from morvane-batch"
  exit 1
fi
