#!/usr/bin/env bash
# Runs every fuzz target of a fuzz tree for a long time (not part of CI), each
# on one core, at most six at once, and prints one line of figures a target:
# executions, edges covered by the seeds and at the end, features, corpus
# size, and the inputs that crashed.
#
#   fuzz/run-long.sh TREE WORK [SECONDS]     (SECONDS defaults to 1800)
#
# TREE is a build configured with -DMORVANE_FUZZ=ON (see README.md); the
# logs, corpora and crashing inputs go to WORK/<target>/.
set -euo pipefail

tree=${1:?usage: run-long.sh TREE WORK [SECONDS]}
work=${2:?usage: run-long.sh TREE WORK [SECONDS]}
seconds=${3:-1800}
slots=${MORVANE_FUZZ_SLOTS:-6}
corpus=${MORVANE_CORPUS_DIR:-$(dirname "$0")/../tests/data/corpus}
mkdir -p "$work"
work=$(cd "$work" && pwd)

"$tree/fuzz/morvane-fuzz-seeds" "$corpus" "$work/seeds" >/dev/null

run_one() {
  local fuzzer=$1 work=$2 seconds=$3 name format
  name=$(basename "$fuzzer")
  format=${name#fuzz_}
  mkdir -p "$work/$name/corpus" "$work/$name/crashes"
  # As in RunFuzzer.cmake: impossible allocations must come back as null.
  ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$work/$name/crashes/" \
      "$work/$name/corpus" "$work/seeds/$format" >"$work/$name/log" 2>&1 || true
}
export -f run_one

find "$tree/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort |
  xargs -P "$slots" -I{} bash -c 'run_one "$@"' _ {} "$work" "$seconds"

# libFuzzer's own figures: "cov:" counts edges, "ft:" features.
printf '%-16s %12s %10s %10s %8s %8s %8s\n' target executions seeds-cov end-cov ft corpus crashes
for log in "$work"/fuzz_*/log; do
  name=$(basename "$(dirname "$log")")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  inited=$(grep -m1 'INITED' "$log" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  last=$(grep -E '#[0-9]+.*cov: ' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  units=$(find "$work/$name/corpus" -type f | wc -l)
  crashes=$(find "$work/$name/crashes" -type f | wc -l)
  printf '%-16s %12s %10s %10s %8s %8s %8s\n' "$name" "${execs:-?}" "${inited:-?}" "${cov:-?}" "${ft:-?}" "$units" "$crashes"
done | tee "$work/summary.txt"
