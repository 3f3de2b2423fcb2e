#!/usr/bin/env bash
# Replays one steps file on every frame of a film, one morvane-batch per
# frame, spread by GNU parallel over this machine's cores or over several
# machines. The frames keep their names in OUT.
#
#   replay-frames.sh [-j SLOTS] [-S LOGINS] STEPS OUT FRAME... [-- BATCH-OPTION...]
#
#   -j SLOTS   frames at once on each machine (default: one a core)
#   -S LOGINS  GNU parallel's --sshlogin list, e.g. "8/rechner1,8/rechner2,:"
#              (":" is this machine). The other machines need morvane-batch
#              on their PATH and see the frames, the steps file and OUT
#              under the same paths (a shared folder).
#
# Options after -- go to every morvane-batch, e.g. -- --scale 4 --quality 90.
# Exits non-zero when any frame failed; parallel names the failed ones.
set -euo pipefail

usage() {
  echo "Aufruf: $0 [-j SLOTS] [-S LOGINS] SCHRITTE AUSGABEORDNER BILD... [-- OPTION...]" >&2
  exit 2
}

slots=100%  # one job a core
logins=
while getopts j:S: option; do
  case $option in
    j) slots=$OPTARG ;;
    S) logins=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || usage
steps=$1 out=$2
shift 2
frames=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  frames+=("$1")
  shift
done
[ $# -gt 0 ] && shift
options=("$@")
[ ${#frames[@]} -gt 0 ] || usage

batch=${MORVANE_BATCH:-morvane-batch}
remote=()
if [ -n "$logins" ]; then
  # The remote shell gets absolute paths: its working folder is the home.
  steps=$(realpath "$steps")
  out=$(realpath "$out")
  for i in "${!frames[@]}"; do frames[i]=$(realpath "${frames[i]}"); done
  remote=(--sshlogin "$logins")
fi
mkdir -p "$out"

# {} is a frame, {/} its name without the folder. --halt soon,fail=1 starts
# no new frame after a failure and lets the running ones finish.
printf '%s\0' "${frames[@]}" |
  parallel --will-cite --null -j "$slots" "${remote[@]}" --halt soon,fail=1 \
    "$batch" "${options[@]}" --steps "$steps" {} "$out"/{/}
