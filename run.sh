#!/usr/bin/env bash
# Builds the suite, renders the sample picture and opens it in the editor.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
morvane_ensure_packages "${MORVANE_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(morvane_jobs)"
[ -f build/Test.jpg ] || build/editor/resources/sample/morvane-make-sample build/Test.jpg
exec build/editor/shell/morvane build/Test.jpg
