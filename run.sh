#!/usr/bin/env bash
# Builds the suite and opens the sample picture.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
morvane_ensure_packages "${MORVANE_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(morvane_jobs)"
exec build/editor/resources/sample/morvane-make-sample build/Test.jpg
