# A private X server for a test or a script, optionally with a window
# manager, and the scratch folder and cleanup around it; sourced. Sets
# DISPLAY, and x_server_pid and window_manager_pid for the cleanup.
# shellcheck shell=bash

# morvane_require_tools TOOL...: a test without one of them is skipped (77).
morvane_require_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
  done
}

# morvane_clean_up: kills the caller's editor (editor_pid), the window
# manager and the X server, and removes the scratch folder (work), those of
# them that are set. Installed as the EXIT trap by morvane_scratch.
morvane_clean_up() {
  local pid
  for pid in ${editor_pid:-} ${window_manager_pid:-} ${x_server_pid:-}; do kill "$pid" 2>/dev/null || true; done
  [ -z "${work:-}" ] || rm -rf "$work"
}

# morvane_scratch: a fresh scratch folder as work, cleaned up on exit.
morvane_scratch() {
  work=$(mktemp -d)
  trap morvane_clean_up EXIT
}

# morvane_start_x_server SCREEN [openbox [XVFB-ARG...]]: SCREEN as
# "1600x1200x24"; XVFB-ARGs go to the server as they are (-ac for one open to
# other users). The server picks a free display itself, so parallel runs
# never meet; both wait up to 20 seconds, as a loaded machine may need. It
# never resets: by default a server resets when its last client leaves, and a
# client that connects meanwhile (openbox after the first check for it, the
# editor after the layout probe) is turned away.
morvane_start_x_server() {
  local screen=$1 wm=${2:-} number_file
  shift $(($# < 2 ? $# : 2))
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$number_file" >/dev/null 2>&1 &
  x_server_pid=$!
  for _ in $(seq 400); do [ -s "$number_file" ] && break; sleep 0.05; done
  [ -s "$number_file" ] || { rm -f "$number_file"; echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(tr -d '\n' <"$number_file")"
  rm -f "$number_file"
  if [ "$wm" = openbox ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    window_manager_pid=$!
    for _ in $(seq 400); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.05
    done
    echo "openbox did not start"
    return 1
  fi
}

# morvane_click_close_box WINDOW: a real click on the close box of the
# window manager's frame around WINDOW (openbox: the title bar's right end).
morvane_click_close_box() {
  local right top x y width
  read -r _ right top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y width < <(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { print x, y, $NF }')
  xdotool mousemove $((x + width + right - top / 2 - 1)) $((y - top / 2)) click 1
}

# morvane_within SECONDS COMMAND...: runs COMMAND until it succeeds; fails
# once SECONDS have passed without.
morvane_within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
