#!/usr/bin/env bash
# CPU per mouse move in a real X window: the editor's "Punkt verschieben,
# Typ A" drag and a move without a button (hover), beside the bare Qt window
# repainting what the editor repaints, on a 1 MP and a 100 MP picture, under
# Xvfb with openbox. xdotool sends the moves through XTest, one every 4 ms so
# that no two are merged; the CPU time of the program (all its threads) and
# of the X server comes from /proc/PID/task/*/schedstat before and after.
# Usage: bench/paint/mouse-cost.sh BUILD-DIR [ROUNDS [MOVES [MP...]]]
#   MP: 1 or 100, the picture's megapixels (default both).
#   Environment: CORES (the programs', default 2,3), X_CORE (default 5),
#   XDOTOOL_CORE (default 6).
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-5} moves=${3:-400}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 100)
cores=${CORES:-2,3} x_core=${X_CORE:-5} xdotool_core=${XDOTOOL_CORE:-6}
# shellcheck source=bench/paint/x-session.sh
source "$(dirname "$0")/x-session.sh"
paint_start_session "$x_core" xdotool

# Nanoseconds on a processor, all threads of PID.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

# Waits until PID has used no processor time for half a second.
settle() {
  local before after
  after=$(cpu_ns "$1")
  while sleep 0.5; before=$after; after=$(cpu_ns "$1"); [ "$after" != "$before" ]; do :; done
}

# drive X Y DRAG: MOVES moves from (X, Y), 20 to 99 pixels right of it and
# a little down, with the left button held when DRAG is 1.
drive() {
  local x=$1 y=$2 drag=$3 args=() k
  args+=(mousemove "$x" "$y" sleep 0.2)
  [ "$drag" = 1 ] && args+=(mousedown 1 sleep 0.1)
  for k in $(seq "$moves"); do args+=(mousemove $((x + 20 + k % 80)) $((y + k % 7)) sleep 0.004); done
  [ "$drag" = 1 ] && args+=(mouseup 1)
  taskset -c "$xdotool_core" xdotool "${args[@]}"
}

# measure PROGRAM-PID X Y DRAG: prints µs per move of the program and of the X server.
measure() {
  local pid=$1 p0 x0 p1 x1
  settle "$pid"
  p0=$(cpu_ns "$pid") x0=$(cpu_ns "$x_server_pid")
  drive "$2" "$3" "$4"
  settle "$pid"
  p1=$(cpu_ns "$pid") x1=$(cpu_ns "$x_server_pid")
  echo "$(((p1 - p0) / moves / 1000)) $(((x1 - x0) / moves / 1000))"
}

for mp in "${sizes[@]}"; do
  side=$((mp == 1 ? 1000 : 10000))
  file="$work/picture.jpg"
  "$build/editor/resources/sample/morvane-make-sample" "$file" "$side" "$side" >/dev/null
  layout=$("$build/tests/e2e/e2e_layout_probe" "$file")
  read -r _ bx by <<<"$(grep '^32775 ' <<<"$layout")"
  read -r _ vx vy <<<"$(grep '^view ' <<<"$layout")"
  : >"$work/results"
  for _ in $(seq "$rounds"); do
    rm -rf "$XDG_CONFIG_HOME"
    taskset -c "$cores" "$build/editor/shell/morvane" "$file" &
    editor_pid=$!
    xdotool search --sync --onlyvisible --name '^Morvane - ' >/dev/null
    settle "$editor_pid"
    xdotool mousemove "$bx" "$by" click 1
    read -r edrag exdrag <<<"$(measure "$editor_pid" $((vx + 100)) $((vy + 100)) 1)"
    read -r ehover exhover <<<"$(measure "$editor_pid" $((vx + 100)) $((vy + 300)) 0)"
    kill "$editor_pid"; wait "$editor_pid" 2>/dev/null || true
    editor_pid=

    taskset -c "$cores" "$build/bench/paint/bare-window" "$file" &
    editor_pid=$!
    window=$(xdotool search --sync --onlyvisible --name '^bare-window$' | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    settle "$editor_pid"
    read -r bdrag bxdrag <<<"$(measure "$editor_pid" $((X + 100)) $((Y + 100)) 1)"
    read -r bhover bxhover <<<"$(measure "$editor_pid" $((X + 100)) $((Y + 300)) 0)"
    kill "$editor_pid"; wait "$editor_pid" 2>/dev/null || true
    editor_pid=
    echo "$edrag $exdrag $ehover $exhover $bdrag $bxdrag $bhover $bxhover" >>"$work/results"
  done
  # col EXPRESSION: the median of an awk expression over the rounds' columns.
  col() { awk "{ print $1 }" "$work/results" | median; }
  # shellcheck disable=SC2016 # awk's columns, not the shell's
  printf '%s MP drag: editor %s µs + X %s µs, bare %s µs + X %s µs, ratio (editor+X)/(bare+X) %s\n' "$mp" \
    "$(col '$1')" "$(col '$2')" "$(col '$5')" "$(col '$6')" "$(col '($1 + $2) / ($5 + $6)')"
  # shellcheck disable=SC2016 # awk's columns, not the shell's
  printf '%s MP hover: editor %s µs + X %s µs, bare %s µs + X %s µs, ratio (editor+X)/(bare+X) %s\n' "$mp" \
    "$(col '$3')" "$(col '$4')" "$(col '$7')" "$(col '$8')" "$(col '($3 + $4) / ($7 + $8)')"
  [ -z "${KEEP_ROUNDS:-}" ] || cat "$work/results"
done
