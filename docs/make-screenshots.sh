#!/usr/bin/env bash
# Renders docs/tool-*.png: the editor on the sample picture under Xvfb with a
# window manager (openbox), one shot of its window, as a user sees it, per
# tool at work, driven with real input events. Run after building:
#   docs/make-screenshots.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source tests/support/x-server.sh
morvane_scratch

"$build/editor/resources/sample/morvane-make-sample" "$work/Test.jpg" >/dev/null
morvane_start_x_server 1100x800x24 openbox
export XDG_CONFIG_HOME="$work" QT_QPA_PLATFORM=xcb

layout=$("$build/tests/e2e/e2e_layout_probe" "$work/Test.jpg")
at() { grep "^$1 " <<<"$layout" | cut -d' ' -f2-; }
read -r vx vy <<<"$(at view)"
button() { read -r x y <<<"$(at "$1")"; xdotool mousemove "$x" "$y" click 1; sleep 0.3; }
pic() { echo $(($1 + vx)) $(($2 + vy)); }
# The main window with the window manager's frame around it.
shot() { sleep 0.5; import -frame -window "$window" "docs/$1.png"; echo "docs/$1.png"; }

"$build/editor/shell/morvane" "$work/Test.jpg" &
editor_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Morvane - ' | head -n 1)
sleep 1

# "Punkt verschieben, Typ A": the sun's centre pulled down and left.
button 32775
xdotool mousemove $(pic 576 168) mousedown 1; sleep 0.2
xdotool mousemove $(pic 520 230); sleep 0.2; xdotool mouseup 1
shot tool-point-a
xdotool mousemove 2 2; sleep 0.2

# "Punkt verschieben, Typ  B": the horizon bent upwards.
button 32779
xdotool mousemove $(pic 200 372) mousedown 1; sleep 0.2
xdotool mousemove $(pic 215 300); sleep 0.2; xdotool mouseup 1
shot tool-point-b

# "Kurve verschieben": a grid line laid over, bent, then dragged.
button 32780
xdotool mousemove $(pic 40 120) mousedown 1; sleep 0.2
xdotool mousemove $(pic 360 120); sleep 0.2; xdotool mouseup 1; sleep 0.2
xdotool mousemove $(pic 200 140); sleep 0.3
shot tool-curve-bend
xdotool mousedown 1; sleep 0.2
xdotool mousemove $(pic 200 200); sleep 0.2; xdotool mouseup 1
shot tool-curve

# "Vegrößern / Verkleinern": the lettering's middle enlarged twice.
button 32774
xdotool mousemove $(pic 300 410) mousedown 1; sleep 0.2
xdotool mousemove $(pic 500 480); sleep 0.2
shot tool-scale-rectangle
xdotool mouseup 1; sleep 0.2
button 32776
button 32776
shot tool-scale

# The toolbar undocked by its handle, then its window's right edge drawn in
# so that the buttons wrap into rows.
read -r ox oy <<<"$(at 57601)"
xdotool mousemove $((ox - 16)) "$oy" mousedown 1; sleep 0.2
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((ox - 16 + step * 70)) $((oy + step * 45)); sleep 0.05; done
xdotool mouseup 1; sleep 0.5
bar=$(xdotool search --sync --onlyvisible --name '^Symbolleiste$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$bar")"
xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT / 2)) mousedown 1; sleep 0.2
for step in 1 2 3 4 5 6; do xdotool mousemove $((X + WIDTH - 2 - step * (WIDTH - 150) / 6)) $((Y + HEIGHT / 2)); sleep 0.05; done
xdotool mouseup 1; sleep 0.3
xdotool mousemove 2 2
sleep 0.5; import -window root "docs/floating-toolbar.png"; echo "docs/floating-toolbar.png"
kill "$editor_pid"; wait "$editor_pid" 2>/dev/null || true

# "Ganzes Bild" on a 24-megapixel picture, and the lettering pulled up
# with "Punkt verschieben, Typ A" at that zoom: the shot is taken while the
# button is still down.
"$build/editor/resources/sample/morvane-make-sample" "$work/Gross.jpg" 6000 4000 >/dev/null
layout=$("$build/tests/e2e/e2e_layout_probe" "$work/Gross.jpg")
read -r vx vy <<<"$(at view)"
"$build/editor/shell/morvane" "$work/Gross.jpg" &
editor_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Morvane - ' | head -n 1)
sleep 2
xdotool key ctrl+0; sleep 1
xdotool mousemove $(pic 375 390) mousedown 1; sleep 0.2
xdotool mousemove $(pic 390 360); sleep 0.2
xdotool mousemove $(pic 400 330); sleep 0.3
shot zoom-whole-picture
xdotool mouseup 1
