#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, the sanitizer build of the
# picture core, the conformance corpus and short fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
morvane_ensure_packages "${MORVANE_BUILD_PACKAGES[@]}" "${MORVANE_TEST_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(morvane_jobs)"
cd build
# The summary line comes last, after the failures' output.
set +e
ctest -j "$(morvane_jobs)" --output-on-failure --timeout 600 --no-label-summary | tee ctest-output.txt
status=${PIPESTATUS[0]}
grep -E '^[0-9]+% tests passed' ctest-output.txt | tail -n 1
exit "$status"
