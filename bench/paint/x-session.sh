# The benchmarks' X session: Xvfb with openbox, its server pinned to
# processors of its own, a scratch folder (work) with a fresh configuration
# and runtime folder for the programs, and median; sourced.
# shellcheck shell=bash

# shellcheck source=tests/support/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/x-server.sh"

# paint_start_session X-CORES TOOL...: the X server on X-CORES; skips (77)
# without one of the tools.
paint_start_session() {
  local x_core=$1
  shift
  morvane_require_tools Xvfb openbox taskset "$@"
  morvane_scratch
  morvane_start_x_server 1600x1200x24 openbox
  taskset -pc "$x_core" "$x_server_pid" >/dev/null
  mkdir -m 700 "$work/runtime"
  export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
