#!/usr/bin/env bash
# Closes the built editor's windows as a user does, under a window manager
# with real clicks and keys: a second window on a picture by the close box of
# its title bar, by its system menu's "Schließen" and by Strg+F4, a modified picture's
# last window by its close box (saving it), then the main window by its
# close box, "Beenden" and Alt+F4. The editor must live on after each
# document window and keep the other picture's unsaved work, which it saves
# when asked at the end.
# Usage: close-windows.sh EDITOR BATCH PROBE SAMPLE-MAKER
set -euo pipefail
editor=$1 batch=$2 probe=$3 maker=$4
source "$(dirname "$0")/../support/x-server.sh"
source "$(dirname "$0")/../support/menu-keys.sh"
morvane_require_tools Xvfb openbox xprop xwininfo xdotool
morvane_scratch

"$maker" "$work/sample.jpg" 320 240 >/dev/null
"$batch" "$work/sample.jpg" "$work/original.bmp" undo
"$batch" "$work/original.bmp" "$work/a-expected.bmp" a:100,60,140,95
"$batch" "$work/original.bmp" "$work/b-expected.bmp" a:200,150,230,120

morvane_start_x_server 1600x1200x24 openbox
mkdir -m 700 "$work/config" "$work/runtime"
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

cp "$work/original.bmp" "$work/a.bmp"
cp "$work/original.bmp" "$work/b.bmp"
layout=$("$probe" "$work/a.bmp")
place() { grep "^$1 " <<<"$layout" | cut -d' ' -f2-; }

# start PICTURE: the editor on it, its main window shown.
start() {
  "$editor" "$1" &
  editor_pid=$!
  xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
  sleep 1
}
# alive WHAT: the editor still runs after WHAT.
alive() {
  sleep 0.5
  kill -0 "$editor_pid" 2>/dev/null || { wait "$editor_pid" || echo "$1 ended the editor (exit $?)"; exit 1; }
}
# titled TITLE: the main window's title becomes TITLE.
titled() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowname "$(main_window)" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "the main window is titled '$(xdotool getwindowname "$(main_window)")', not '$1'"
  exit 1
}
main_window() { xdotool search --onlyvisible --name '^Morvane( - .*)?$' | head -n 1; }
# answer KEY: the question that is showing gets KEY ("Return" for "Ja").
answer() {
  local box=""
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null | head -n 1) && [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { echo "no question was asked"; exit 1; }
  sleep 0.3
  xdotool windowactivate --sync "$box" key "$1"
}
# ended: the editor ends on its own, with exit status 0.
ended() {
  local status=0
  for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$editor_pid" || status=$?
  editor_pid=""
  [ "$status" = 0 ] || { echo "$1: the editor ended with exit $status"; exit 1; }
}
click() { xdotool mousemove $(place "$1") click 1; sleep 0.3; }
# drag X1 Y1 X2 Y2: "Punkt verschieben, Typ A" from one picture point to
# another, in the window whose picture starts at the probe's VIEW.
drag() {
  local vx vy
  read -r vx vy <<<"$(place "$1")"
  click 32775
  xdotool mousemove $((vx + $2)) $((vy + $3)) mousedown 1
  sleep 0.2
  xdotool mousemove $((vx + ($2 + $4) / 2)) $((vy + ($3 + $5) / 2))
  sleep 0.1
  xdotool mousemove $((vx + $4)) $((vy + $5))
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

start "$work/a.bmp"
drag view 100 60 140 95
titled 'Morvane - a.bmp'

morvane_menu alt+f f                     # "Fenster", "Neues Fenster"
titled 'Morvane - a.bmp:2'
click close2
alive "the close box of a second window"
titled 'Morvane - a.bmp'
echo "a second window closed by its close box"

morvane_menu alt+f f
titled 'Morvane - a.bmp:2'
click menu2
# The system menu's last entry is "Schließen".
for _ in $(seq 200); do morvane_menu_shown && break; sleep 0.05; done
morvane_menu_shown || { echo "the window's icon opened no system menu"; exit 1; }
xdotool key Up Return
alive "the system menu's Schließen"
titled 'Morvane - a.bmp'
echo "a second window closed by its system menu"

morvane_menu alt+f f
titled 'Morvane - a.bmp:2'
xdotool key ctrl+F4
alive "Strg+F4 in a second window"
titled 'Morvane - a.bmp'
echo "a second window closed by Strg+F4"

# Another picture, changed, its only window closed by the close box: it asks
# to save, saves and goes.
xdotool key ctrl+o
dialog=$(xdotool search --sync --onlyvisible --name '^Öffnen$' | head -n 1)
sleep 0.5
xdotool windowactivate --sync "$dialog" type "$work/b.bmp"
xdotool key Return
titled 'Morvane - b.bmp'
drag view2 200 150 230 120
click close2
answer Return
alive "closing a changed picture's last window"
titled 'Morvane - a.bmp'
cmp "$work/b.bmp" "$work/b-expected.bmp" || { echo "b.bmp was not saved as it was changed"; exit 1; }
echo "a changed picture's last window asked, saved and closed"

# The main window's close box (on the window manager's frame): the first
# picture's change is still there to save.
morvane_click_close_box "$(main_window)"
answer Return
ended "the main window's close box"
cmp "$work/a.bmp" "$work/a-expected.bmp" || { echo "a.bmp lost its change"; exit 1; }
echo "the main window's close box asked for the other picture and saved it"

cp "$work/original.bmp" "$work/a.bmp"
start "$work/a.bmp"
drag view 100 60 140 95
morvane_menu alt+d s                     # "Datei", "Schließen"
answer Return
alive "Schließen of a changed picture"
titled 'Morvane'
cmp "$work/a.bmp" "$work/a-expected.bmp" || { echo "Schließen did not save a.bmp"; exit 1; }
morvane_menu alt+d b                     # "Datei", "Beenden"
ended "Beenden"
echo "Schließen and Beenden"

start "$work/a.bmp"
drag view 100 60 140 95
xdotool key alt+F4
answer n                                 # "Nein"
ended "Alt+F4"
cmp "$work/a.bmp" "$work/a-expected.bmp" || { echo "a.bmp changed although not saved"; exit 1; }
echo "Alt+F4"
