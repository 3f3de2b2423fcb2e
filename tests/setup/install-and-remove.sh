#!/usr/bin/env bash
# The distribution as a new user meets it, under a real X server with a
# window manager and real key presses: Setup from a copy of the distribution
# folder, with the build folder out of reach and a home that is not the
# builder's (as another user when run as root), then the installed editor on
# the installed sample picture, the help as its menu entry shows it, then
# the installed Remover through its question to the end, then Setup once
# more; then upgrades from an older distribution (this one with an earlier
# build number stamped in), with and without Remover between, each menu
# entry started by GLib's launcher running this build, the older Setup over
# this one refused, Remover beside Setup or started from another folder
# deleting nothing there. On the way: the windows shown during copying and deleting are
# painted while the work runs, every dialog and message box is centred on
# the screen, and a missing library is named in a message box.
# Usage: install-and-remove.sh DIST BUILD HOLD-UNLINK LIST-MENU
set -euo pipefail
dist=$1 build=$2 hold=$3 list_menu=$4
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb xdotool xwininfo xprop openbox import desktop-file-validate unshare gio readelf objcopy
/usr/bin/python3 -c 'import xdg.Menu' 2>/dev/null || { echo "python3-xdg is missing"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  morvane_clean_up
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The user: nobody when we are root, otherwise ourselves. Either way the
# build folder is hidden under an empty folder for everything the user runs.
if [ "$(id -u)" -eq 0 ]; then
  user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  namespace=(unshare --mount --)
  owner=65534:65534
else
  user=()
  # (mount wants uid 0: the same user, seen as root inside the namespace)
  namespace=(unshare --user --map-root-user --mount --)
  owner=$(id -u):$(id -g)
fi
"${namespace[@]}" sh -c 'mount -t tmpfs -o ro none "$1"' sh "$build" 2>/dev/null ||
  { echo "cannot hide the build folder (no mount namespace)"; exit 77; }

# as_user HOME DIR COMMAND...: runs COMMAND in DIR with a clean environment.
as_user() {
  local home=$1 dir=$2
  shift 2
  "${namespace[@]}" sh -c 'mount -t tmpfs -o ro none "$1" && shift && exec "$@"' sh "$build" \
    "${user[@]}" env -i HOME="$home" XDG_RUNTIME_DIR="$home.run" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    ${MORVANE_PRELOAD:+LD_PRELOAD="$MORVANE_PRELOAD"} ${MORVANE_HOLD_UNLINK:+MORVANE_HOLD_UNLINK="$MORVANE_HOLD_UNLINK"} \
    ${MORVANE_HOLD_UNTIL:+MORVANE_HOLD_UNTIL="$MORVANE_HOLD_UNTIL"} \
    sh -c 'cd "$1" && shift && exec "$@"' sh "$dir" "$@"
}

new_home() {  # NAME: an empty home, and beside it the user's run-time folder
  mkdir -p "$work/$1" "$work/$1.run"
  chmod 700 "$work/$1.run"
  chown "$owner" "$work/$1" "$work/$1.run"
  echo "$work/$1"
}

# --- the display: Xvfb, open to the other user, with openbox on it (whose
# own files go into the scratch folder)
mkdir -p "$work/wm"
HOME="$work/wm" morvane_start_x_server 1600x1200x24 openbox -ac

# window NAME [OTHER-THAN]: the visible window of that exact title.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window \"$1\""
}
gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$2" || return 0
    sleep 0.05
  done
  fail "window \"$1\" stays"
}
press() {  # a real key press into the window
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
  sleep 0.2
  xdotool key --clearmodifiers "$2"
}
centred() {  # the window with its frame: its middle is the screen's
  sleep 0.3
  local x y width height left right top bottom
  x=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left Y: *//p')
  width=$(xwininfo -id "$1" | sed -n 's/^ *Width: *//p')
  height=$(xwininfo -id "$1" | sed -n 's/^ *Height: *//p')
  IFS=', ' read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//')"
  local dx=$((2 * x - 2 * left + width + left + right - 1600)) dy=$((2 * y - 2 * top + height + top + bottom - 1200))
  # Twice the distance of the middles; the frame is not known before the
  # window is shown, so it may shift it by half its own size.
  [ "${dx#-}" -le $((2 * 12)) ] && [ "${dy#-}" -le $((2 * 12)) ] ||
    fail "\"$2\" at $x,$y ${width}x$height (frame $left,$right,$top,$bottom) is not centred"
  echo "\"$2\" centred: $x,$y ${width}x$height"
}
# shows WINDOW NAME dialog|picture: what the window shows on the screen now
# is a painted dialog (a light face with dark text on it) or holds a
# picture (thousands of colours).
shows() {
  import -window "$1" "$work/shot.ppm" 2>/dev/null
  /usr/bin/python3 - "$work/shot.ppm" "$2" "$3" <<'EOF' || exit 1
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pixels = data[pos + 1:]
colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
grey = [sum(pixels[i:i + 3]) / 3 for i in range(0, len(pixels), 3)]
light = sum(g > 200 for g in grey) / len(grey)
dark = sum(g < 80 for g in grey) / len(grey)
print(f'"{sys.argv[2]}": {light:.0%} light, {dark:.1%} dark, {len(colours)} colours')
if sys.argv[3] == "dialog" and (light < 0.6 or dark < 0.002):
    sys.exit(f'FAIL: "{sys.argv[2]}" is not painted')
if sys.argv[3] == "picture" and len(colours) < 5000:
    sys.exit(f'FAIL: "{sys.argv[2]}" shows no picture')
EOF
}

# The distribution folder as a user copies it, and reads it as another user.
dist_copy="$work/Morvane Verteilung"
cp -r "$dist" "$dist_copy"
chmod -R a+rX "$dist_copy"

# --- a missing library: Remover alone, for a user with no libraries
home=$(new_home alone)
mkdir "$work/alone-dist"
cp "$dist/Remover.exe" "$work/alone-dist/"
as_user "$home" "$work/alone-dist" ./Remover.exe >"$work/alone.out" 2>&1 &
pid=$!
pids+=($pid)
id=$(window Remover.exe)
centred "$id" "Remover.exe"
press "$id" Return
status=0; wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "Remover without its libraries ended with $status"
grep -q "Die Datei Mfc40loc.dll wurde nicht gefunden." "$work/alone.out" || fail "$(cat "$work/alone.out")"

# --- Setup cancelled with Escape: nothing made in the new user's home
home=$(new_home cancelled)
as_user "$home" "$dist_copy" ./Setup.exe &
pid=$!
pids+=($pid)
id=$(window "Installation beginnen"); press "$id" Escape
id=$(window "Installation abgebrochen"); press "$id" Return
wait "$pid" || fail "Setup ended with $?"
[ -z "$(ls -A "$home")" ] || fail "cancelled Setup left $(ls -A "$home")"

# --- Setup, held while copying: a distribution whose sample picture is
# slow to come (a pipe), for another new user
home=$(new_home slow)
cp -r "$dist" "$work/slow-dist"
rm "$work/slow-dist/Test.jpg"
mkfifo -m 644 "$work/slow-dist/Test.jpg"
chmod -R a+rX "$work/slow-dist"
as_user "$home" "$work/slow-dist" ./Setup.exe &
pid=$!
pids+=($pid)
id=$(window "Installation beginnen"); centred "$id" "Installation beginnen"; press "$id" Return
id=$(window "Verzeichnis wählen"); centred "$id" "Verzeichnis wählen"; press "$id" Return
id=$(window "Dateien kopieren")
sleep 0.5
shows "$id" "Dateien kopieren" dialog
centred "$id" "Dateien kopieren"
: >"$work/slow-dist/Test.jpg"  # the pipe opens: it is no file, and the copy fails
id=$(window "Installation abgebrochen"); centred "$id" "Installation abgebrochen"; press "$id" Return
wait "$pid" || fail "Setup ended with $?"
[ "$(ls "$home/Morvane")" = "$(printf 'Morvane.exe\nMorvane.hlp')" ] || fail "held Setup left $(ls -A "$home/Morvane")"

# --- the installation: a copy of the distribution folder, its own user
home=$(new_home home)
as_user "$home" "$dist_copy" ./Setup.exe &
pid=$!
pids+=($pid)
id=$(window "Installation beginnen"); press "$id" Return
id=$(window "Verzeichnis wählen"); press "$id" Return
id=$(window "Installation beendet"); centred "$id" "Installation beendet"; press "$id" Return
wait "$pid" || fail "Setup ended with $?"
target=$home/Morvane
[ "$(ls "$target" | tr '\n' ' ')" = "Morvane.exe Morvane.hlp Remover.exe Test.jpg " ] || fail "installed: $(ls -A "$target")"
[ "$(ls "$home/.local/lib" | tr '\n' ' ')" = "Ctl3d32.dll Mfc40.dll Mfc40loc.dll Msvcrt40.dll " ] ||
  fail "libraries: $(ls -A "$home/.local/lib")"
for entry in "$home/.local/share/applications/Morvane/"*.desktop "$home/.local/share/desktop-directories/Morvane.directory"; do
  desktop-file-validate "$entry" || fail "$entry is no valid desktop entry"
done
menu() { HOME=$home XDG_DATA_DIRS=/nonexistent XDG_CONFIG_DIRS=/nonexistent /usr/bin/python3 "$list_menu"; }
menu >"$work/menu.txt"
cat "$work/menu.txt"
grep -qx "folder	Morvane	Morvane" "$work/menu.txt" || fail "no folder Morvane in the applications menu"
# An entry's command and working directory, as the menu gives them.
entry() { grep "^Morvane	$1	" "$work/menu.txt" | cut -f "$2"; }

# --- the installed editor on the installed sample picture, as its menu entry starts it
exec_line=$(entry Morvane 3)
eval "program=$exec_line"
[ "$program" = "$target/Morvane.exe" ] || fail "the editor's entry starts $exec_line"
as_user "$home" "$(entry Morvane 4)" "$program" Test.jpg &
pid=$!
pids+=($pid)
id=$(window "Morvane - Test.jpg")
sleep 1
shows "$id" "Morvane - Test.jpg" picture
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" -gt 300 ] && [ "$HEIGHT" -gt 200 ] || fail "the editor's window is ${WIDTH}x$HEIGHT"
echo "editor shows Test.jpg in ${WIDTH}x$HEIGHT"
# The running editor maps the four libraries from the system directory Setup
# put them in, the framework among them, and none from anywhere else.
editor_pid=$(xdotool getwindowpid "$id")
libraries=$(grep -o '/[^ ]*\.dll$' "/proc/$editor_pid/maps" | sort -u | tr '\n' ' ')
[ "$libraries" = "$(printf "$home/.local/lib/%s " Ctl3d32.dll Mfc40.dll Mfc40loc.dll Msvcrt40.dll)" ] ||
  fail "the editor maps $libraries"
echo "the editor runs on $libraries"
press "$id" alt+F4
wait "$pid" || fail "the editor ended with $?"
grep -q "Test.jpg" "$home/.config/Morvane.ini" || fail "no recent-file list in ~/.config/Morvane.ini"

# --- "Morvane Hilfe", started by a GLib launcher from its menu entry: the
# editor's help window alone, and closing it ends the program
as_user "$home" "$home" gio launch "$home/.local/share/applications/Morvane/Morvane Hilfe.desktop" ||
  fail "the help entry does not launch"
id=$(window "Hilfethemen: Morvane")
sleep 0.5
shows "$id" "Hilfethemen: Morvane" dialog
help_pid=$(xdotool getwindowpid "$id")
pids+=($help_pid)
tr '\0' ' ' <"/proc/$help_pid/cmdline" | grep -qx "$target/Morvane.exe --hilfe $target/Morvane.hlp " ||
  fail "the help window is $(tr '\0' ' ' <"/proc/$help_pid/cmdline")"
[ -z "$(xdotool search --onlyvisible --pid "$help_pid" --name 'Morvane' 2>/dev/null | grep -vx "$id")" ] ||
  fail "the help entry shows more than the help window"
press "$id" alt+F4
for _ in $(seq 100); do kill -0 "$help_pid" 2>/dev/null || break; sleep 0.05; done
! kill -0 "$help_pid" 2>/dev/null || fail "the help window closed, its program runs on"
echo "the help entry shows the help and ends with it"
# A help file that is not there is told, and the program ends with 1.
as_user "$home" "$target" ./Morvane.exe --hilfe Fehlt.hlp &
pid=$!
pids+=($pid)
id=$(window Morvane)
press "$id" Return
status=0; wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "the help of a missing file ended with $status"

# --- the installed Remover, as its menu entry starts it, held while deleting
exec_line=$(entry "Morvane Uninstaller" 3)
eval "program=$exec_line"
[ "$program" = "$target/Remover.exe" ] || fail "the uninstaller's entry starts $exec_line"
cp "$hold" "$work/hold-unlink.so"
MORVANE_PRELOAD=$work/hold-unlink.so MORVANE_HOLD_UNLINK=Morvane.exe MORVANE_HOLD_UNTIL=$work/go \
  as_user "$home" "$(entry "Morvane Uninstaller" 4)" "$program" &
pid=$!
pids+=($pid)
question=$(window Desinstallation)
centred "$question" "Desinstallation"
press "$question" Return
id=$(window Dialog)
sleep 0.5
shows "$id" "Dialog" dialog
centred "$id" "Dialog"
touch "$work/go"
id=$(window Desinstallation "$question"); centred "$id" "Desinstallation (Ende)"; press "$id" Return
wait "$pid" || fail "Remover ended with $?"
[ "$(ls -A "$target")" = "Remover.exe" ] || fail "Remover left $(ls -A "$target")"
[ ! -e "$home/.local/share/applications/Morvane" ] || fail "the link folder stays"
[ ! -e "$home/.config/menus/applications-merged/Morvane.menu" ] || fail "the menu file stays"
[ ! -e "$home/.local/share/desktop-directories/Morvane.directory" ] || fail "the directory entry stays"
[ -z "$(menu)" ] || fail "the menu still shows $(menu)"
[ "$(ls "$home/.local/lib" | wc -l)" -eq 4 ] || fail "the libraries were touched"
grep -q "Test.jpg" "$home/.config/Morvane.ini" || fail "the editor's recent-file list went too"

# --- installed again by the same user, from the copied distribution folder:
# Remover.exe, left behind, holds what Setup would copy
as_user "$home" "$dist_copy" ./Setup.exe &
pid=$!
pids+=($pid)
id=$(window "Installation beginnen"); press "$id" Return
id=$(window "Verzeichnis wählen"); press "$id" Return
id=$(window "Installation beendet"); press "$id" Return
wait "$pid" || fail "Setup ended with $?"
[ "$(ls "$target" | tr '\n' ' ')" = "Morvane.exe Morvane.hlp Remover.exe Test.jpg " ] || fail "reinstalled: $(ls -A "$target")"
menu >"$work/menu.txt"
[ "$(grep -c "^Morvane	" "$work/menu.txt")" -eq 3 ] || fail "the menu after reinstalling: $(cat "$work/menu.txt")"
echo "installed, started, removed and installed again"

# --- upgrades: an older distribution (this one with release 1.6 stamped
# into the version resources of its programs and libraries: older whatever
# the build number, 0 too where git cannot count the commits), then
# this one, with and without Remover between them; the menu entries then
# start this build. This one over an older is refused, and Remover started
# from the distribution folder or from another folder deletes nothing there.
version=$(readelf -p .morvane.version "$dist/Morvane.exe" | sed -n 's/.*\] *Version=//p')
build_number=${version#*.*.}
build_number=${build_number%%+*}
older_version=1.6.$build_number
older="$work/Morvane $older_version"
cp -r "$dist" "$older"
for file in "$older"/*.exe "$older"/*.dll; do
  objcopy -O binary --only-section=.morvane.version "$file" "$work/stamp"
  /usr/bin/python3 - "$work/stamp" "$build_number" <<'PYTHON'
import re, sys
path, build = sys.argv[1], sys.argv[2].encode()
stamp = open(path, "rb").read()
text = re.sub(rb"1\.7\." + build + rb"(\.0|\+dirty)?", lambda m: b"1.6." + build + (m.group(1) if m.group(1) == b".0" else b""), stamp)
assert len(text) <= len(stamp), "the older stamp does not fit"
open(path, "wb").write(text + b"\0" * (len(stamp) - len(text)))
PYTHON
  objcopy --update-section .morvane.version="$work/stamp" "$file"
done
chmod -R a+rX "$older"
stamp_of() { readelf -p .morvane.version "$1" | sed -n 's/.*\] *Version=//p'; }
[ "$(stamp_of "$older/Remover.exe")" = "$older_version" ] || fail "the older Remover is $(stamp_of "$older/Remover.exe")"

setup_from() {  # FOLDER HOME RESULT: Setup from FOLDER with its defaults, ending in the window RESULT
  as_user "$2" "$1" ./Setup.exe &
  local pid=$! id
  pids+=($pid)
  id=$(window "Installation beginnen"); press "$id" Return
  id=$(window "Verzeichnis wählen"); press "$id" Return
  id=$(window "$3"); press "$id" Return
  wait "$pid" || fail "Setup ended with $?"
}
remove_with_menu_entry() {  # HOME: the uninstaller's menu entry, through its question and end
  as_user "$1" "$1" gio launch "$1/.local/share/applications/Morvane/Morvane Uninstaller.desktop" ||
    fail "the uninstaller's entry does not launch"
  local question
  question=$(window Desinstallation)
  press "$question" Return
  press "$(window Desinstallation "$question")" Return
  gone Desinstallation "$question"
}
# installed_are HOME VERSION: the programs and libraries Setup put there are of VERSION
installed_are() {
  local file
  for file in "$1/Morvane/Morvane.exe" "$1/Morvane/Remover.exe" "$1"/.local/lib/*.dll; do
    [ "$(stamp_of "$file")" = "$2" ] || fail "$file is $(stamp_of "$file"), not $2"
  done
}
# entries_start HOME VERSION: each menu entry, started by GLib's launcher,
# runs a program of VERSION with libraries of VERSION, as it reports
entries_start() {
  local entry title id pid lib
  for entry in "Morvane:Morvane" "Morvane Hilfe:Hilfethemen: Morvane" "Morvane Uninstaller:Desinstallation"; do
    title=${entry#*:}
    entry=${entry%%:*}
    as_user "$1" "$1" gio launch "$1/.local/share/applications/Morvane/$entry.desktop" ||
      fail "\"$entry\" does not launch"
    id=$(window "$title")
    pid=$(xdotool getwindowpid "$id")
    [ "$(stamp_of "/proc/$pid/exe")" = "$2" ] || fail "\"$entry\" runs $(stamp_of "/proc/$pid/exe")"
    for lib in $(grep -o '/[^ ]*\.dll$' "/proc/$pid/maps" | sort -u); do
      [ "$(stamp_of "$lib")" = "$2" ] || fail "\"$entry\" loaded $lib of $(stamp_of "$lib")"
    done
    [ "$entry" = "Morvane Uninstaller" ] && press "$id" Escape || press "$id" alt+F4
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    ! kill -0 "$pid" 2>/dev/null || fail "\"$entry\" runs on"
    echo "\"$entry\" starts $2"
  done
  [ "$(as_user "$1" "$1" "$1/Morvane/Morvane.exe" --version)" = "Morvane.exe $2" ] || fail "Morvane.exe --version"
}

# Older, its Remover, then this one.
home=$(new_home upgraded)
setup_from "$older" "$home" "Installation beendet"
installed_are "$home" "$older_version"
remove_with_menu_entry "$home"
[ "$(ls -A "$home/Morvane")" = "Remover.exe" ] || fail "the older Remover left $(ls -A "$home/Morvane")"
setup_from "$dist_copy" "$home" "Installation beendet"
installed_are "$home" "$version"
entries_start "$home" "$version"
echo "an older installation, removed, then this one: the entries start $version"

# Older, then this one over it; then the older again, which is refused by
# name and changes nothing.
home=$(new_home over)
setup_from "$older" "$home" "Installation beendet"
setup_from "$dist_copy" "$home" "Installation beendet"
installed_are "$home" "$version"
entries_start "$home" "$version"
echo "this one over an older installation: the entries start $version"
snapshot() { (cd "$1" && find . -type f -exec sha256sum {} + | sort); }
before=$(snapshot "$home")
setup_from "$older" "$home" "Installation abgebrochen"
[ "$(snapshot "$home")" = "$before" ] || fail "the refused older Setup changed the installation"
echo "the older Setup over this one stops and changes nothing"

# Remover in the distribution folder, beside Setup: it says so, deletes
# nothing there and nothing of the installation.
dist_before=$(snapshot "$dist_copy")
as_user "$home" "$dist_copy" ./Remover.exe &
pid=$!
pids+=($pid)
press "$(window "Desinstallation abgebrochen")" Return
wait "$pid" || fail "Remover ended with $?"
[ "$(snapshot "$dist_copy")" = "$dist_before" ] || fail "Remover deleted in the distribution folder"
[ "$(snapshot "$home")" = "$before" ] || fail "Remover from the distribution folder touched the installation"

# The installed Remover started from a terminal in another folder that holds
# files of those names: it removes its installation and leaves that folder.
mkdir "$work/mine"
cp "$dist/Test.jpg" "$dist/Morvane.hlp" "$dist/Morvane.exe" "$work/mine/"
chown -R "$owner" "$work/mine"
mine_before=$(snapshot "$work/mine")
as_user "$home" "$work/mine" "$home/Morvane/Remover.exe" &
pid=$!
pids+=($pid)
question=$(window Desinstallation)
press "$question" Return
press "$(window Desinstallation "$question")" Return
wait "$pid" || fail "Remover ended with $?"
[ "$(snapshot "$work/mine")" = "$mine_before" ] || fail "Remover deleted in the folder it was started from"
[ "$(ls -A "$home/Morvane")" = "Remover.exe" ] || fail "Remover left $(ls -A "$home/Morvane")"
echo "Remover removes its own installation only, wherever it is started"
