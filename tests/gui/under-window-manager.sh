#!/usr/bin/env bash
# Runs the window tests where a window manager makes the difference on a
# real X server with one (openbox): placement in a decorated and maximised
# main window, titles, the bars and the floating toolbar's own window, the
# help viewer beside a modal dialog, message boxes over their owner, the
# printer setup dialog, Save As, a progressive and an interlaced picture
# shown pass by pass.
# Usage: under-window-manager.sh GUI-TESTS
set -euo pipefail
tests=$1
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools Xvfb openbox xprop
trap morvane_clean_up EXIT
morvane_start_x_server 1600x1200x24 openbox

export QT_QPA_PLATFORM=xcb
filter='EditorWindowTest.*Window*:EditorWindowTest.*Title*:EditorWindowTest.Toolbar*:EditorWindowTest.ContextHelp*'
filter+=':EditorWindowTest.TheCursor*:ZoomViewTest.PagesAndLines*:BackgroundOpenTest.ProgressiveAndInterlaced*'
filter+=':FloatingBarTest.*:HelpViewerTest.*:MessageBoxTest.*:FrameworkServicesTest.Print*:SaveAsTest.*'
"$tests" --gtest_filter="$filter" --gtest_brief=1
