#!/usr/bin/env bash
# Escape while a progressive JPEG is read: how long from the key (sent by
# xdotool, its round trip included) until the reading thread has ended (its
# /proc task is gone), and the editor's resident memory before and 1 s later.
# The reader is the task beside the main thread with the most processor time
# 0.3 s after the window shows; the picture must take longer than that to read.
# Usage: bench/paint/escape-progressive.sh EDITOR PICTURE
set -euo pipefail
editor=$1 picture=$2
source "$(dirname "$0")/../../tests/support/x-server.sh"
morvane_scratch
morvane_start_x_server 1600x1200x24 openbox
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
"$editor" "$picture" &
editor_pid=$!
win=$(xdotool search --sync --onlyvisible --name '^Morvane - ' | head -1)
rss() { awk '/VmRSS/ { print $2 }' /proc/$editor_pid/status; }
# The reader: the task that uses the most processor time now.
sleep 0.3
# The main thread is left out: it may be busy showing a scan.
reader=$(for t in /proc/$editor_pid/task/*; do [ "${t##*/}" = "$editor_pid" ] || echo "$(awk '{print $14}' $t/stat) ${t##*/}"; done | sort -n | tail -1 | cut -d' ' -f2)
xdotool windowactivate --sync "$win"
before=$(rss)
t0=$(date +%s%N)
xdotool key Escape
while [ -e /proc/$editor_pid/task/$reader ]; do :; done
t1=$(date +%s%N)
sleep 1
echo "reader $reader gone $(( (t1 - t0) / 1000000 )) ms after Escape (xdotool included); RSS $((before / 1024)) MiB before, $(( $(rss) / 1024 )) MiB 1 s later"
