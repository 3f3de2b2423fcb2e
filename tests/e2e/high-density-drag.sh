#!/usr/bin/env bash
# The built editor on a 1920 × 1200 screen scaled for a high-density display
# (QT_SCALE_FACTOR 1.25, 1.5 and 2) under a real X server and openbox: the
# main window with its frame must lie inside the work area, and a press at a
# device pixel must take the picture pixel drawn there. The picture's red
# and green are its pixels' x and y, so the screen shows which pixel each
# device pixel draws; real presses on both sides of a column and a row
# boundary are then recorded with --record, and each recorded start must be
# the pixel drawn under it.
# Usage: high-density-drag.sh EDITOR
set -euo pipefail
editor=$1
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb xdotool openbox xprop xwininfo import convert python3
morvane_scratch

# 200 × 150, pixel (x, y) from the top: red x, green y, blue 77.
python3 - "$work/bild.tga" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(bytes((0, 0, 2)) + bytes(9) + struct.pack("<HHBB", 200, 150, 24, 0))
    for y in range(149, -1, -1):
        f.write(b"".join(bytes((77, y, x)) for x in range(200)))
PY

morvane_start_x_server 1920x1200x24 openbox
mkdir -m 700 "$work/config" "$work/runtime"
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
read -r _ _ area_width area_height _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,/ /g')

# lines FILE: how many lines FILE has (0 while it is missing).
lines() { if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi; }
# recorded_after COUNT: whether the steps file has more than COUNT lines.
recorded_after() { [ "$(lines "$steps")" -gt "$1" ]; }
# undone: whether the last step recorded is the undo.
undone() { [ "$(tail -n 1 "$steps")" = undo ]; }

for scale in ${MORVANE_SCALES:-1.25 1.5 2}; do
  steps="$work/schritte-$scale.txt"
  QT_SCALE_FACTOR=$scale "$editor" --record "$steps" "$work/bild.tga" &
  editor_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Morvane - ' | head -n 1)

  # The frame's edges as the window manager put it, inside the work area.
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y width height < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { print x, y, w, $NF }')
  if [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ] || [ $((x + width + right)) -gt "$area_width" ] ||
     [ $((y + height + bottom)) -gt "$area_height" ]; then
    echo "at $scale the main window's frame reaches past the work area: $width x $height at $x,$y"
    exit 1
  fi

  # Until the whole picture stands on the screen (the same in two shots in
  # a row): where to press, and what each press must take.
  points="" last="" stood=""
  for _ in $(seq 100); do
    import -window root "$work/shot.png"
    convert "$work/shot.png" -depth 8 "rgb:$work/shot.rgb"
    points=$(python3 - "$work/shot.rgb" 1920 1200 <<'PY'
import sys
data, w, h = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
def at(x, y):
    r, g, b = data[3 * (y * w + x):3 * (y * w + x) + 3]
    return (r, g) if b == 77 else None
drawn = {(x, y): p for y in range(h) for x in range(w) if (p := at(x, y))}
if len(set(drawn.values())) < 200 * 150:
    sys.exit(0)
def first(pixel):
    return min(d for d, p in drawn.items() if p == pixel)
out = []
# Both sides of the boundaries after columns 60 to 63 on picture row 40,
# and after rows 90 to 93 in picture column 120: at 1.25 every fourth
# boundary falls alike, at 1.5 every second.
for k in (60, 61, 62, 63):
    x, y = first((k + 1, 40))
    out += [(x - 1, y), (x, y)]
    x, y = first((120, k + 30 + 1))
    out += [(x, y - 1), (x, y)]
for x, y in out:
    r, g = drawn[(x, y)]
    print(x, y, r, g)
PY
)
    [ -n "$points" ] && [ "$points" = "$last" ] && { stood=1; break; }
    last=$points
    sleep 0.1
  done
  [ -n "$points" ] || { echo "at $scale the picture never showed whole at 1:1"; exit 1; }
  [ -n "$stood" ] || { echo "at $scale the picture never stood still on the screen"; exit 1; }

  while read -r dx dy px py; do
    before=$(lines "$steps")
    xdotool mousemove "$dx" "$dy" mousedown 1 mousemove $((dx + 20)) $((dy + 15)) mousemove $((dx + 40)) $((dy + 30)) mouseup 1
    morvane_within 10 recorded_after "$before" || { echo "at $scale a drag from $dx,$dy was never recorded"; exit 1; }
    recorded=$(tail -n 1 "$steps")
    start=${recorded#a:}
    start=${start%,*,*}
    if [ "$start" != "$px,$py" ]; then
      echo "at $scale a press at device pixel $dx,$dy, which shows picture pixel $px,$py, took $start ($recorded)"
      exit 1
    fi
    # Back to the picture as the screen showed it.
    xdotool key ctrl+z
    morvane_within 10 undone || { echo "at $scale Strg+Z after the drag from $dx,$dy was never recorded"; exit 1; }
  done <<<"$points"
  echo "at $scale every press took the picture pixel drawn under it"
  kill "$editor_pid"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=""
done
