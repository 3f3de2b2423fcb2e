#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks it with lintian,
# unpacks it into a scratch root and uses it from there as a user would: the
# desktop entry validated, morvane-batch's help and a conversion, and the
# editor started under a real X server with a window manager, the way the
# desktop entry's Exec line starts it, on two PNG pictures (one with a space
# in its name), then its help (F1) and its open dialog, which starts where
# the sample picture lies.
# Usage: unpacked-package.sh BUILD-DIR REFERENCE-BATCH
set -euo pipefail
build=$1 reference_batch=$2
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate readelf man Xvfb openbox xprop xdotool convert identify
morvane_scratch
fail() { echo "FAILED: $*" >&2; exit 1; }

# --- The package -----------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/morvane_*_"$(dpkg --print-architecture)".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single morvane_VERSION_ARCH.deb: $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# One version: the package's, its changelog's, and below the manual pages'
# and the programs' own.
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/morvane/changelog.gz | zcat |
  sed -n '1s/^morvane (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is $changelog_version, the package $version"

# Pedantic lintian: nothing but the tags packaging/lintian-tags names with
# their reasons, and each of those still there.
lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root' | tee "$work/lintian.txt" ||
  fail "lintian did not run"
grep -v '^#' "$(dirname "$0")/../../packaging/lintian-tags" | grep -v '^$' >"$work/expected-tags.txt"
sed -n 's/^[A-Z]: morvane: //p' "$work/lintian.txt" >"$work/tags.txt"
# Whether the tag is the line of the list, where * stands for any text.
listed() {
  local pattern=${2//[/\\[}
  pattern=${pattern//]/\\]}
  # shellcheck disable=SC2053  # a pattern
  [[ $1 == $pattern ]]
}
while IFS= read -r tag; do
  matched=0
  while IFS= read -r line; do listed "$tag" "$line" && { matched=1; break; }; done <"$work/expected-tags.txt"
  [ "$matched" -eq 1 ] || fail "lintian: $tag (not in packaging/lintian-tags)"
done <"$work/tags.txt"
while IFS= read -r line; do
  matched=0
  while IFS= read -r tag; do listed "$tag" "$line" && { matched=1; break; }; done <"$work/tags.txt"
  [ "$matched" -eq 1 ] || fail "packaging/lintian-tags names '$line', which lintian no longer reports"
done <"$work/expected-tags.txt"
! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian reports errors or warnings"

# An older package of this tree (release 1.6: older whatever the build
# number, 0 too where git cannot count the commits), then this one: an
# upgrade, as dpkg orders the versions; this one then the older: a
# downgrade. In a scratch root of dpkg's own (no maintainer scripts to run).
build_number=${version#*.*.}
build_number=${build_number%%+*}
older=1.6.$build_number
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/older" -D MORVANE_PACKAGE_VERSION="$older" \
  >"$work/cpack-older.log" 2>&1 || { cat "$work/cpack-older.log"; fail "cpack of the older package"; }
older_deb=$work/older/morvane_${older}_$(dpkg --print-architecture).deb
[ "$(dpkg-deb -f "$older_deb" Version)" = "$older" ] || fail "the older package is $(dpkg-deb -f "$older_deb" Version)"
dpkg --compare-versions "$older" lt "$version" || fail "dpkg orders $older after $version"
inst=$work/installed
mkdir -p "$inst/var/lib/dpkg/info" "$inst/var/lib/dpkg/updates"
: >"$inst/var/lib/dpkg/status"
: >"$inst/var/lib/dpkg/available"
scratch_dpkg() { dpkg --root="$inst" --force-not-root --force-depends --force-script-chrootless --log=/dev/null "$@"; }
installed_version() { dpkg-query --admindir="$inst/var/lib/dpkg" -W -f='${Version}' morvane; }
scratch_dpkg -i "$older_deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i of the older package"; }
[ "$(installed_version)" = "$older" ] || fail "installed: $(installed_version)"
scratch_dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i of this package"; }
grep -qF "over ($older)" "$work/dpkg.log" || fail "not an upgrade: $(cat "$work/dpkg.log")"
[ "$(installed_version)" = "$version" ] || fail "after the upgrade: $(installed_version)"
scratch_dpkg -i "$older_deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i of the older package again"; }
grep -qF "downgrading morvane from $version to $older" "$work/dpkg.log" || fail "no downgrade: $(cat "$work/dpkg.log")"
echo "$older upgraded to $version, and back as a downgrade"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libqt6widgets6 libqt6printsupport6 libjpeg62-turbo libpng16-16 qt6-translations-l10n; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
# The libraries are private to the programs: a folder of their own.
private=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/morvane
for file in usr/bin/morvane usr/bin/morvane-batch \
            "$private/Mfc40loc.dll" "$private/Msvcrt40.dll" "$private/Ctl3d32.dll" \
            usr/share/morvane/morvane.hlp usr/share/morvane/Test.jpg \
            usr/share/applications/morvane.desktop \
            usr/share/man/de/man1/morvane.1.gz usr/share/man/de/man1/morvane-batch.1.gz \
            usr/share/man/man1/morvane.1.gz usr/share/man/man1/morvane-batch.1.gz \
            usr/share/doc/morvane/copyright usr/share/doc/morvane/changelog.gz; do
  [ -f "$root/$file" ] || fail "/$file is missing"
done
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/morvane.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon ${size}x${size}"
done

# Found through the program's own place, never the machine that built it.
runpath=$(readelf -d "$root/usr/bin/morvane" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../${private#usr/}" ] || fail "morvane's run-time path is '$runpath'"
if grep -rlF "$build" "$root" >"$work/leaks.txt"; then fail "files name the build folder: $(cat "$work/leaks.txt")"; fi

# --- The desktop entry ------------------------------------------------------
entry=$root/usr/share/applications/morvane.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
value() { sed -n "s/^$1=//p" "$entry"; }
for type in image/jpeg image/bmp image/x-tga image/png; do
  grep -q "\(^\|;\)$type;" <<<"$(value MimeType)" || fail "MimeType lacks $type"
done
[ "$(value Icon)" = morvane ] || fail "Icon is $(value Icon)"
read -r -a exec_line <<<"$(value Exec)"
[ "${exec_line[0]}" = morvane ] && [ "${exec_line[*]:1}" = %F ] || fail "Exec is '${exec_line[*]}'"

# --- morvane-batch from the unpacked tree -------------------------------
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME
export PATH=$root/usr/bin:$PATH
[ "$(command -v morvane-batch)" = "$root/usr/bin/morvane-batch" ] || fail "PATH"

for program in morvane morvane-batch; do
  [ "$("$program" --version)" = "$program $version" ] || fail "$program --version: $("$program" --version)"
  for page in "$root/usr/share/man/de/man1/$program.1.gz" "$root/usr/share/man/man1/$program.1.gz"; do
    zcat "$page" | head -n 1 | grep -qF "\"Morvane $version\"" || fail "$page is not of version $version"
  done
  # man finds the English page in the C locale, the German one when asked.
  english=$(LC_ALL=C LANG=C LANGUAGE= MANPATH=$root/usr/share/man man -w "$program") || fail "man -w $program"
  [ "$english" = "$root/usr/share/man/man1/$program.1.gz" ] || fail "man $program in the C locale: $english"
  LC_ALL=C LANG=C MANPATH=$root/usr/share/man MANWIDTH=80 man "$program" 2>/dev/null | grep -q '^OPTIONS' ||
    fail "man $program in the C locale shows no English page"
  german=$(LC_ALL=C MANPATH=$root/usr/share/man man -L de -w "$program") || fail "man -L de -w $program"
  [ "$german" = "$root/usr/share/man/de/man1/$program.1.gz" ] || fail "man -L de $program: $german"
done
morvane-batch --help >"$work/help.txt" || fail "morvane-batch --help"
# Each manual page says what --help says, word for word, before the files
# the package adds.
words() { tr -s ' \t\n' '\n\n\n' | grep -v '^$'; }
for program in morvane morvane-batch; do
  "$program" --help | words >"$work/help-words.txt"
  LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$root/usr/share/man/de/man1/$program.1.gz" | sed '1d;$d' |
    sed '/^DATEIEN$/,$d; /^SIEHE AUCH$/,$d' | words >"$work/page-words.txt"
  diff "$work/help-words.txt" "$work/page-words.txt" || fail "$program.1 differs from $program --help"
done
grep -q '^AUFRUF' "$work/help.txt" || fail "morvane-batch --help says: $(head -3 "$work/help.txt")"

convert -size 61x37 gradient:'#c03020-#2040d0' -alpha set -channel A -evaluate set 70% +channel \
        -define png:color-type=6 "$work/Bild eins.png"
convert -size 45x29 plasma:fractal -seed 7 -depth 8 "$work/zwei.png"
morvane-batch "$work/Bild eins.png" "$work/unpacked.jpg" a:20,15,31,22 curve:5,5,50,30,25,12,28,20 ||
  fail "conversion with the unpacked morvane-batch"
"$reference_batch" "$work/Bild eins.png" "$work/built.jpg" a:20,15,31,22 curve:5,5,50,30,25,12,28,20
cmp "$work/unpacked.jpg" "$work/built.jpg" || fail "the unpacked morvane-batch converts differently"
echo "morvane-batch converts from the unpacked tree as the built one does"

# --- The editor, started as the desktop starts it ---------------------------
morvane_start_x_server 1600x1200x24 openbox
export QT_QPA_PLATFORM=xcb

# Exec with %F replaced by the files, each one word; in the entry's Path.
args=()
for word in "${exec_line[@]}"; do
  if [ "$word" = %F ]; then args+=("$work/Bild eins.png" "$work/zwei.png"); else args+=("$word"); fi
done
path=$(value Path)
( cd "$root$path" && exec "${args[@]}" ) >"$work/editor.log" 2>&1 &
editor_pid=$!

wait_window() {  # NAME-PATTERN: the id of a visible window of that name
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || true
  [ -n "$id" ] || { cat "$work/editor.log" >&2; fail "no window '$1'"; }
  echo "$id"
}
main=$(wait_window '^Morvane - ')
echo "editor window: $(xdotool getwindowname "$main")"
xdotool getwindowname "$main" | grep -qF 'zwei.png' || fail "the last file is not the active window"
profile=$HOME/.config/morvane.ini
# The editor writes its recent-file list on a thread of its own, a moment
# after the window shows.
in_profile() {
  for _ in $(seq 50); do grep -qF "$1" "$profile" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
for picture in "Bild eins.png" zwei.png; do
  in_profile "$work/$picture" || fail "$picture did not open (recent files: $(cat "$profile"))"
done
echo "both files of %F opened"

xdotool windowactivate --sync "$main"
xdotool key F1
help=$(wait_window '^Hilfethemen: Morvane')
echo "F1 shows: $(xdotool getwindowname "$help")"
xdotool windowactivate --sync "$help" key Escape
sleep 0.5

xdotool windowactivate --sync "$main" key ctrl+o
dialog=$(wait_window '^Öffnen')
sleep 0.5
xdotool windowactivate --sync "$dialog" type Test.jpg
xdotool key Return
for _ in $(seq 50); do
  xdotool getwindowname "$main" | grep -qF 'Test.jpg' && break
  sleep 0.1
done
xdotool getwindowname "$main" | grep -qF 'Test.jpg' || fail "the open dialog did not start where Test.jpg lies"
in_profile "$root/usr/share/morvane/Test.jpg" || fail "Test.jpg not from /usr/share/morvane"
echo "the open dialog starts in /usr/share/morvane and opens the sample"

kill "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
editor_pid=""
echo "the unpacked package works"
