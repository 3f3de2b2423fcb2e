#!/usr/bin/env bash
# Times 20 frames replayed by morvane-batch one after the other against the
# same 20 spread over K processes with xargs -P K, each pass on the same K
# cores (taskset), in alternating rounds; prints each round's seconds and the
# median speed-up.
#
#   bench/frames/frames.sh BUILD K [ROUNDS]     (ROUNDS defaults to 5)
#
# BUILD is a build tree of the repository; the frames (3840 × 2160 JPEGs made
# by the sample picture's program) and the steps go to a scratch folder.
set -euo pipefail

build=${1:?usage: frames.sh BUILD K [ROUNDS]}
k=${2:?usage: frames.sh BUILD K [ROUNDS]}
rounds=${3:-5}
batch=$build/batch/morvane-batch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/frames" "$work/out"
"$build/editor/resources/sample/morvane-make-sample" "$work/frames/f00.jpg" 3840 2160 >/dev/null
for i in $(seq -w 1 19); do cp "$work/frames/f00.jpg" "$work/frames/f$i.jpg"; done
# A recorded session's worth of gestures: drags of each tool and a scaled rectangle.
cat >"$work/steps.txt" <<'STEPS'
a:400,300,460,260
b:900,500,980,560
curve:200,800,1200,820,700,700,720,600
scale:1000,200,1700,900,++-+
a:1500,900,1450,950
STEPS

# The first K of the cores the caller gave this script (taskset -c 4-7
# frames.sh BUILD 2 uses 4 and 5), never cores outside them.
allowed=$(taskset -cp $$ | sed 's/.*: //')
cores=$(awk -v list="$allowed" -v k="$k" 'BEGIN {
  n = split(list, parts, ",")
  for (i = 1; i <= n && got < k; i++) {
    m = split(parts[i], ends, "-"); last = m == 2 ? ends[2] : ends[1]
    for (c = ends[1]; c <= last && got < k; c++) out = out (got++ ? "," : "") c
  }
  if (got < k) exit 1
  print out
}') || { echo "frames.sh: fewer than $k cores allowed ($allowed)" >&2; exit 2; }
serial() {
  for f in "$work"/frames/*.jpg; do
    "$batch" --steps "$work/steps.txt" "$f" "$work/out/${f##*/}"
  done
}
spread() {
  printf '%s\0' "$work"/frames/*.jpg |
    xargs -0 -P "$k" -I{} sh -c 'exec "$1" --steps "$2" "$3" "$4/${3##*/}"' _ "$batch" "$work/steps.txt" {} "$work/out"
}
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
export -f serial spread
export batch work k

serial  # warm-up: page cache, first touch
ratios=()
for r in $(seq "$rounds"); do
  s=$(seconds taskset -c "$cores" bash -c serial)
  p=$(seconds taskset -c "$cores" bash -c spread)
  ratio=$(awk -v s="$s" -v p="$p" 'BEGIN { printf "%.3f", s / p }')
  ratios+=("$ratio")
  echo "round $r: serial ${s}s, xargs -P $k ${p}s, speed-up $ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{a[NR]=$1} END {print "median speed-up on '"$k"' cores: " a[int((NR+1)/2)]}'
