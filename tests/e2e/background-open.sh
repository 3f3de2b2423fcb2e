#!/usr/bin/env bash
# A 100-megapixel JPEG in the built editor under a real X server and openbox:
# its first rows must be on the screen while the rest is still being read,
# Escape must then cancel the read, and the editor must be left idle, with
# no document and the picture's memory given back. Alt+F4 then ends it with 0.
# Usage: background-open.sh EDITOR
set -euo pipefail
editor=$1
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb xdotool openbox xprop xwininfo import convert python3 cjpeg
morvane_scratch

# 10000 × 10000 blue noise: red below 128, blue above 191, anything in
# green. Noise takes about three times a smooth picture's time to decode,
# so the read lasts long enough to be watched.
python3 - "$work/gross.ppm" <<'PY'
import os, sys
w = h = 10000
data = bytearray(os.urandom(w * h * 3))
data[0::3] = data[0::3].translate(bytes((x & 0x3F) | 0x40 for x in range(256)))
data[2::3] = data[2::3].translate(bytes(x | 0xC0 for x in range(256)))
with open(sys.argv[1], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    f.write(data)
PY
cjpeg -quality 90 -outfile "$work/gross.jpg" "$work/gross.ppm"
rm -f "$work/gross.ppm"

morvane_start_x_server 1600x1200x24 openbox
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

"$editor" "$work/gross.jpg" &
editor_pid=$!
# Not --sync, which looks only twice a second.
main=
for _ in $(seq 1000); do
  main=$(xdotool search --onlyvisible --name '^Morvane - gross.jpg$' 2>/dev/null | head -1) && [ -n "$main" ] && break
  sleep 0.02
done
[ -n "$main" ] || { echo "no editor window"; exit 1; }
# The keys go to the window with the focus, which a loaded machine may give
# late.
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { print x, $NF }')

# The picture is blue: a strip near the top of the document window shows it
# once the first rows are drawn. The picture opens whole, at 1/24, so the
# strip lies just below the window's own (blue) title bar: a few hundred
# picture rows, not the first third of the read.
picture_shown() {
  import -window root -crop "200x4+$((x + 40))+$((y + 100))" "$work/piece.png" 2>/dev/null || return 1
  local blue
  blue=$(convert "$work/piece.png" -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 < 140 && $5 > 170 { n++ } END { print n + 0 }')
  [ "$blue" -gt 400 ]
}
shown=no
for _ in $(seq 400); do
  if picture_shown; then shown=yes; break; fi
  sleep 0.02
done
[ "$shown" = yes ] || { echo "no rows of the picture on the screen"; exit 1; }
echo "the first rows are on the screen"

# A window whose picture were complete would ignore Escape: its closing
# shows that the read was still going.
xdotool key Escape
closed=no
for _ in $(seq 200); do
  if ! xdotool search --name 'gross.jpg' >/dev/null 2>&1; then closed=yes; break; fi
  sleep 0.05
done
[ "$closed" = yes ] || { echo "Escape did not cancel the read: the window still stands"; exit 1; }
title=$(xdotool getwindowname "$main")
[ "$title" = Morvane ] || { echo "main window titled \"$title\""; exit 1; }

# Idle: no CPU time over a second, and the 300 MB picture given back.
ticks() { awk '{ print $14 + $15 }' "/proc/$editor_pid/stat"; }
sleep 0.5
before=$(ticks)
sleep 1
after=$(ticks)
[ $((after - before)) -le 5 ] || { echo "the editor used $((after - before)) ticks in an idle second"; exit 1; }
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$editor_pid/status")
[ "$rss" -lt 200000 ] || { echo "the editor still holds $rss kB"; exit 1; }
echo "idle with no document: $((after - before)) ticks in a second, $rss kB resident"

xdotool windowactivate --sync "$main" key alt+F4
status=0
wait "$editor_pid" || status=$?
editor_pid=
[ "$status" -eq 0 ] || { echo "the editor ended with $status"; exit 1; }
echo "ended with 0"
