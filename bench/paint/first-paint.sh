#!/usr/bin/env bash
# First paint as a user sees it: the time from starting a program to the
# picture's top-left corner showing on the screen, for the editor, feh and
# the bare Qt window, under Xvfb with openbox. The three run in turn, RUNS
# rounds, each round in another order; prints each one's median and the
# medians of the round-by-round ratios.
# Usage: bench/paint/first-paint.sh BUILD-DIR [RUNS [PICTURE...]]
#   PICTURE: sample (the editor's 800 x 600 sample), 24, 100 or 400 (MP JPEGs,
#   rendered from the sample picture at bench time). Default: all four.
#   Environment: CORES (the programs', default 2,3), WATCH_CORE (default 4),
#   X_CORE (the X server's, default 5), PROGRAMS (default "editor feh bare";
#   also editor-without-huge-pages: the editor with transparent huge pages
#   turned off for the process; other-editor: the editor at $OTHER_EDITOR,
#   another build of it; bare-bars: the bare window with a menu bar and a
#   status bar). Ratios are the first program's to each other's. AFTER=feh
#   (or another program of the list) runs that one, untimed, before every
#   timed start, so that each comes right after another program freed a
#   picture of the same size. KEEP_ROUNDS=1 prints every round's times.
set -euo pipefail
build=$(realpath "$1")
runs=${2:-11}
shift $(($# < 2 ? $# : 2))
pictures=("$@")
[ ${#pictures[@]} -gt 0 ] || pictures=(sample 24 100 400)
cores=${CORES:-2,3} watch_core=${WATCH_CORE:-4} x_core=${X_CORE:-5}
here=$(realpath "$(dirname "$0")")
# shellcheck source=bench/paint/x-session.sh
source "$here/x-session.sh"
paint_start_session "$x_core" feh djpeg identify convert

size_of() {
  case $1 in
    sample) echo "" ;;
    24) echo "6000 4000" ;;
    100) echo "10000 10000" ;;
    400) echo "20000 20000" ;;
    *) echo "unknown picture $1" >&2; return 1 ;;
  esac
}

# first_paint NAME PATCHES COMMAND...: one measured start, appended to NAME's
# list. WATCHER_PREFIX goes before the watcher, whose settings its child
# inherits, so that what it costs is not timed.
first_paint() {
  local name=$1 patch=$2
  shift 2
  local ms
  ms=$(${WATCHER_PREFIX:-} taskset -c "$watch_core" "$build/bench/paint/first-paint" "$patch" 120 \
    taskset -c "$cores" "$@") || ms=nan
  echo "$ms" >>"$work/$name"
}

# start_one PROGRAM LIST: one start of PROGRAM, its time appended to LIST.
start_one() {
  local program=$1 list=$2
  case $program in
    editor) first_paint "$list" "$patches" "$build/editor/shell/morvane" "$file" ;;
    editor-without-huge-pages)
      WATCHER_PREFIX="$build/bench/paint/without-huge-pages" \
        first_paint "$list" "$patches" "$build/editor/shell/morvane" "$file" ;;
    other-editor) first_paint "$list" "$patches" "$OTHER_EDITOR" "$file" ;;
    feh) first_paint "$list" "$patches" feh "$file" ;;
    bare) first_paint "$list" "$patches" "$build/bench/paint/bare-window" "$file" ;;
    bare-bars) first_paint "$list" "$patches" "$build/bench/paint/bare-window" --bars "$file" ;;
    *) echo "unknown program $program" >&2; exit 2 ;;
  esac
}

for picture in "${pictures[@]}"; do
  file="$work/$picture.jpg"
  # shellcheck disable=SC2046
  "$build/editor/resources/sample/morvane-make-sample" "$file" $(size_of "$picture") >/dev/null
  # The top-left corner, where the editor and the bare window start, and
  # the centre, where feh shows a picture larger than the screen.
  djpeg -crop 24x24+0+0 -outfile "$work/corner.ppm" "$file"
  read -r width height <<<"$(identify -ping -format '%w %h' "$file")"
  djpeg -crop "24x24+$((width / 2))+$((height / 2))" -outfile "$work/centre.ppm" "$file"
  # A picture larger than the editor's window opens whole, at a zoom step
  # below 1:1: its corner as each of those shows it, averaged.
  patches="$work/corner.ppm,$work/centre.ppm"
  djpeg -crop "$((24 * 64))x$((24 * 64))+0+0" -outfile "$work/corners.ppm" "$file"
  for step in 2 3 4 6 8 12 16 24 32 48 64; do
    if [ $((width / step)) -ge 24 ] && [ $((height / step)) -ge 24 ]; then
      convert "$work/corners.ppm" -crop "$((24 * step))x$((24 * step))+0+0" +repage -scale 24x24 \
        "$work/corner-$step.ppm"
      patches+=",$work/corner-$step.ppm"
    fi
  done
  read -r -a programs <<<"${PROGRAMS:-editor feh bare}"
  for program in "${programs[@]}" djpeg before; do : >"$work/$program"; done
  for round in $(seq "$runs"); do
    rm -rf "$XDG_CONFIG_HOME"
    for i in "${!programs[@]}"; do
      program=${programs[$(((i + round) % ${#programs[@]}))]}
      [ -z "${AFTER:-}" ] || start_one "$AFTER" before
      start_one "$program" "$program"
    done
    start=$(date +%s%N)
    taskset -c "$cores" djpeg -outfile /dev/null "$file"
    echo "$((($(date +%s%N) - start) / 1000))" | awk '{ print $1 / 1000 }' >>"$work/djpeg"
  done
  line="$picture ($runs rounds):"
  for program in "${programs[@]}" djpeg; do line+=" $program $(median <"$work/$program") ms,"; done
  for program in "${programs[@]:1}"; do
    ratios=$(paste "$work/${programs[0]}" "$work/$program" | awk '{ print $1 / $2 }')
    line+=" ${programs[0]}/$program $(median <<<"$ratios") (largest $(sort -g <<<"$ratios" | tail -1))"
  done
  echo "$line"
  [ -z "${KEEP_ROUNDS:-}" ] || paste "${programs[@]/#/$work/}"
  rm -f "$file"
done
