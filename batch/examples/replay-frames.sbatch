#!/usr/bin/env bash
# One frame per task of a Slurm job array: task N replays the steps file on
# the N-th frame (in the order of the shell's sorted glob). Submit from the
# folder that holds frames/ and schritte.txt, one task per frame:
#
#   mkdir -p logs verzerrt
#   n=$(ls frames/*.png | wc -l)
#   sbatch --array=0-$((n - 1))%64 replay-frames.sbatch -- --scale 4
#
# (%64: at most 64 frames at once). Arguments after -- go to every
# morvane-batch, as with replay-frames.sh (a proxy's steps on full-size
# frames need --scale). Slurm does the scheduling and the retries; each task
# is one morvane-batch.
#SBATCH --job-name=morvane-frames
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --output=logs/%A_%a.log
set -euo pipefail
options=()
if [ $# -gt 0 ]; then
  if [ "$1" != -- ]; then
    echo "Aufruf: sbatch --array=… $0 [-- OPTION...]" >&2
    exit 2
  fi
  shift
  options=("$@")
fi
frames=(frames/*.png)
frame=${frames[$SLURM_ARRAY_TASK_ID]}
exec "${MORVANE_BATCH:-morvane-batch}" "${options[@]}" --steps schritte.txt "$frame" "verzerrt/${frame##*/}"
