#!/usr/bin/env bash
# Builds everything and runs every test: the quick unit tests first, so that a
# broken build fails in minutes, then the rest (the conformance corpus, the
# sanitizer builds, short fuzzing runs, the window tests under X, the package,
# clang-tidy).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
morvane_ensure_packages "${MORVANE_BUILD_PACKAGES[@]}" "${MORVANE_TEST_PACKAGES[@]}"

# Warnings are errors here (CMakePresets.json, "ci", in build-ci/), not in
# ./run.sh, which builds build/.
cmake --preset ci >/dev/null
cmake --build build-ci -j "$(morvane_jobs)"
cd build-ci
# The summary lines come last, after the failures' output.
set +e
run_tests() {
  ctest -j "$(morvane_jobs)" --output-on-failure --timeout 600 --no-label-summary "$@" | tee -a ctest-output.txt
  return "${PIPESTATUS[0]}"
}
: >ctest-output.txt
run_tests -L unit
status=$?
if [ "$status" -eq 0 ]; then
  run_tests -LE unit
  status=$?
fi
grep -E '^[0-9]+% tests passed' ctest-output.txt
exit "$status"
