# Opening the editor's menus with real keys; sourced after x-server.sh, with
# the editor's process id in editor_pid.
# shellcheck shell=bash

# morvane_menu_shown: whether one of the editor's menus is open: a window
# of its own that the window manager leaves alone and that is no tooltip. Qt
# marks a menu's window as a menu only the first time it opens.
morvane_menu_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_TOOLTIP' || return 0
  done
  return 1
}

# morvane_menu KEY ITEM-KEY...: opens a menu with KEY and presses the
# ITEM-KEYs in it. Waits for the menu to show and then to be gone: while it
# shows, it holds the pointer, and a press meant for a window would go to
# the menu.
morvane_menu() {
  local open=$1
  shift
  xdotool key "$open"
  for _ in $(seq 200); do morvane_menu_shown && break; sleep 0.05; done
  morvane_menu_shown || { echo "$open opened no menu"; exit 1; }
  xdotool key "$@"
  for _ in $(seq 200); do morvane_menu_shown || break; sleep 0.05; done
  ! morvane_menu_shown || { echo "$* did not close the menu"; exit 1; }
  sleep 0.3
}
