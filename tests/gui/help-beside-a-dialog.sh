#!/usr/bin/env bash
# The built editor under a window manager: saving a JPEG opens its settings
# dialog, whose "Hilfe" opens the help viewer; a click on the viewer's
# contents must reach it while the dialog is open, and the dialog must still
# answer afterwards.
# Usage: help-beside-a-dialog.sh EDITOR SAMPLE-MAKER
set -euo pipefail
editor=$1 maker=$2
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb openbox xprop xdotool import compare
morvane_scratch

"$maker" "$work/bild.jpg" 400 300 >/dev/null
morvane_start_x_server 1280x1024x24 openbox
mkdir -m 700 "$work/config" "$work/runtime"
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
"$editor" "$work/bild.jpg" &
editor_pid=$!
main=$(xdotool search --sync --onlyvisible --name '^Morvane - bild.jpg$' | head -n 1)
sleep 0.5
xdotool windowactivate --sync "$main" key ctrl+s

dialog=$(xdotool search --sync --onlyvisible --name '^JPEG-Einstellungen$' | head -n 1)
sleep 0.5
# "Hilfe" lies at (130, 79) to (180, 93) of the dialog's 187 x 100 units.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH * 155 / 187)) $((HEIGHT * 86 / 100)) click 1

viewer=$(xdotool search --sync --onlyvisible --name '^Hilfethemen: Morvane$' | head -n 1)
# differing A B: how many pixels of two shots differ.
differing() { changed=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true); echo "${changed%% *}"; }
# The viewer painted and at rest: two shots a moment apart agree.
import -window "$viewer" "$work/before.png"
for _ in $(seq 50); do
  sleep 0.2
  import -window "$viewer" "$work/again.png"
  [ "$(differing before again)" = 0 ] && break
  mv "$work/again.png" "$work/before.png"
done
# The first topic of the list on the left, the contents; its answer may
# take a while on a loaded machine.
xdotool mousemove --window "$viewer" 40 22 click 1
for _ in $(seq 50); do
  sleep 0.2
  import -window "$viewer" "$work/after.png"
  [ "$(differing before after)" != 0 ] && break
done
changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
if [ "${changed%% *}" = 0 ]; then
  echo "the click on the help viewer did not reach it while the dialog was open"
  exit 1
fi
echo "the help viewer answered beside the dialog ($changed pixels changed)"

# The dialog still answers: Abbrechen closes it, nothing is written.
before=$(md5sum <"$work/bild.jpg")
xdotool windowactivate --sync "$dialog" || xdotool windowraise "$dialog"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH * 155 / 187)) $((HEIGHT * 59 / 100)) click 1
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^JPEG-Einstellungen$' >/dev/null 2>&1 || break
  sleep 0.1
done
if xdotool search --onlyvisible --name '^JPEG-Einstellungen$' >/dev/null 2>&1; then
  echo "the dialog did not answer after the help"
  exit 1
fi
[ "$(md5sum <"$work/bild.jpg")" = "$before" ] || { echo "cancelled, yet the file changed"; exit 1; }
echo "the dialog answered after the help and was cancelled"
