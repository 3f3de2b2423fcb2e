#!/usr/bin/env bash
# Runs the window tests where a window manager makes the difference on a
# real X server with one (openbox): placement in a decorated and maximised
# main window, titles, the bars and the floating toolbar's own window, the
# help viewer beside a modal dialog, the printer setup dialog, Save As.
# Usage: under-window-manager.sh GUI-TESTS
set -euo pipefail
tests=$1
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done

display=""
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start"; exit 1; }

export QT_QPA_PLATFORM=xcb
filter='EditorWindowTest.*Window*:EditorWindowTest.*Title*:EditorWindowTest.Toolbar*:EditorWindowTest.ContextHelp*'
filter+=':FloatingBarTest.*:HelpViewerTest.*:FrameworkServicesTest.Print*:SaveAsTest.*'
exec "$tests" --gtest_filter="$filter" --gtest_brief=1
