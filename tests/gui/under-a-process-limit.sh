#!/usr/bin/env bash
# The programs where the system makes no more threads for them: a user's
# process limit (prlimit --nproc, which a root process ignores, so as root
# they run as the user nobody); the window test itself takes up what the
# limit leaves once Qt has its own threads, the batch gets a limit of one. The editor's window tests for it,
# offscreen and on a real X server under a window manager, and a batch run
# on a big picture, which must give the file an unlimited run gives.
# Usage: under-a-process-limit.sh GUI-TESTS MORVANE-BATCH
set -euo pipefail
tests=$1 batch=$2
source "$(dirname "$0")/../support/x-server.sh"
morvane_require_tools prlimit Xvfb openbox xprop
morvane_scratch
chmod 777 "$work"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# run_limited N PROGRAM...: PROGRAM with at most N tasks of its user.
run_limited() {
  local n=$1
  shift
  env HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR= "${as_user[@]}" prlimit --nproc="$n" "$@"
}
# The window tests, limited; fails unless the one test ran and passed.
run_window_tests() {
  local out
  out=$(MORVANE_HOLD_THREADS=1 run_limited 200 "$tests" --gtest_filter='UnderAProcessLimit.*' 2>&1) || { echo "$out"; return 1; }
  grep -q '^\[  PASSED  \] 1 test' <<<"$out" || { echo "$out"; echo "the test did not run"; return 1; }
}

echo "offscreen"
QT_QPA_PLATFORM=offscreen run_window_tests

echo "under a window manager"
morvane_start_x_server 1600x1200x24 openbox -ac
QT_QPA_PLATFORM=xcb run_window_tests

echo "morvane-batch"
"$(dirname "$tests")/../../editor/resources/sample/morvane-make-sample" "$work/gross.jpg" 5000 5000 >/dev/null
chmod 644 "$work/gross.jpg"
steps=(a:400,300,460,260 scale:100,100,300,250,++)
"$batch" "$work/gross.jpg" "$work/frei.bmp" "${steps[@]}"
run_limited 1 "$batch" "$work/gross.jpg" "$work/begrenzt.bmp" "${steps[@]}"
cmp "$work/frei.bmp" "$work/begrenzt.bmp"
echo "the limited run wrote the same file"
