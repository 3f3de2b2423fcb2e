#!/usr/bin/env bash
# A picture larger than the screen in the built editor under a real X server
# and openbox: Ctrl+0 ("Ganzes Bild") must show all four of its corners on
# the screen; a drag with real input at that zoom, saved with Ctrl+S, must
# equal morvane-batch's replay of the recording, and the recorded points
# must be the picture pixels under the pointer.
# Usage: zoom-whole-picture.sh EDITOR BATCH
set -euo pipefail
editor=$1 batch=$2
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb xdotool openbox xprop import convert python3
morvane_scratch

# 3072 × 2304, grey with a pure colour 96 pixels square in each corner:
# red top left, green top right, blue bottom left, yellow bottom right.
W=3072 H=2304
python3 - "$work/bild.tga" $W $H <<'PY'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
grey, block = bytes((128, 128, 128)), 96
def row(y):  # y from the top; TARGA rows are stored bottom-up, pixels BGR
    top = y < block
    bottom = y >= h - block
    left = (bytes((0, 0, 255)) if top else bytes((255, 0, 0)) if bottom else grey) * block
    right = (bytes((0, 255, 0)) if top else bytes((0, 255, 255)) if bottom else grey) * block
    return left + grey * (w - 2 * block) + right
with open(path, "wb") as f:
    f.write(bytes((0, 0, 2)) + bytes(9) + struct.pack("<HHBB", w, h, 24, 0))
    for y in range(h - 1, -1, -1):
        f.write(row(y))
PY
cp "$work/bild.tga" "$work/original.tga"

morvane_start_x_server 1600x1200x24 openbox
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

"$editor" --record "$work/schritte.txt" "$work/bild.tga" &
editor_pid=$!
xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
sleep 1
xdotool key ctrl+0
sleep 1

# Where each corner colour shows on the screen: "COLOUR PIXELS MINX MINY MAXX MAXY".
import -window root "$work/shot.png"
corners=$(convert "$work/shot.png" -depth 8 txt:- | awk -F'[ ,:]+' '
  /#FF0000/ { c = "red" } /#00FF00/ { c = "green" } /#0000FF/ { c = "blue" } /#FFFF00/ { c = "yellow" }
  /#FF0000|#00FF00|#0000FF|#FFFF00/ {
    n[c]++; if (!(c in x0) || $1 < x0[c]) x0[c] = $1; if (!(c in y0) || $2 < y0[c]) y0[c] = $2
    if ($1 > x1[c]) x1[c] = $1; if ($2 > y1[c]) y1[c] = $2 }
  { c = "" }
  END { for (c in n) print c, n[c], x0[c], y0[c], x1[c], y1[c] }')
echo "$corners"
corner() { grep "^$1 " <<<"$corners" || { echo "corner $1 not on the screen"; exit 1; }; }
read -r _ nr rx0 ry0 _ _ <<<"$(corner red)"
read -r _ ng _ _ gx1 gy1 <<<"$(corner green)"
read -r _ nb _ _ _ by1 <<<"$(corner blue)"
read -r _ ny _ _ yx1 yy1 <<<"$(corner yellow)"
# The whole picture at 1/n: from the red corner's first pixel to the yellow one's last.
span=$((yx1 - rx0 + 1))
[ $((W % span)) -eq 0 ] || { echo "picture shown $span pixels wide"; exit 1; }
n=$((W / span))
[ $((yy1 - ry0 + 1)) -eq $((H / n)) ] || { echo "picture shown $((yy1 - ry0 + 1)) high at 1/$n"; exit 1; }
[ "$gx1" -eq "$yx1" ] && [ "$by1" -eq "$yy1" ] && [ "$gy1" -lt "$by1" ] || { echo "corners out of place"; exit 1; }
for count in "$nr" "$ng" "$nb" "$ny"; do
  [ "$count" -ge $(((96 / n) * (96 / n))) ] || { echo "a corner shows only $count pixels"; exit 1; }
done
[ "$n" -ge 2 ] || { echo "no zoom below 1:1"; exit 1; }
echo "the whole picture at 1/$n, its top left at $rx0,$ry0"

xdotool mousemove $((rx0 + 300)) $((ry0 + 200)) mousedown 1
sleep 0.2
xdotool mousemove $((rx0 + 320)) $((ry0 + 215))
sleep 0.2
xdotool mousemove $((rx0 + 340)) $((ry0 + 240))
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool key ctrl+s
# Until the picture is written, which a loaded machine may take long for.
for _ in $(seq 300); do
  cmp -s "$work/bild.tga" "$work/original.tga" || break
  sleep 0.1
done
sleep 1

# The pixel under the centre of zoomed pixel d is d · n + n / 2.
expected="a:$((300 * n + n / 2)),$((200 * n + n / 2)),$((340 * n + n / 2)),$((240 * n + n / 2))"
recorded=$(cat "$work/schritte.txt")
[ "$recorded" = "$expected" ] || { echo "recorded \"$recorded\", expected \"$expected\""; exit 1; }
"$batch" --steps "$work/schritte.txt" "$work/original.tga" "$work/batch.tga"
if cmp "$work/bild.tga" "$work/batch.tga"; then
  echo "saved picture equals morvane-batch $expected"
else
  echo "saved picture differs from morvane-batch"
  exit 1
fi
