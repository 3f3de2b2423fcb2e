#!/usr/bin/env bash
# Checks every tracked C and C++ source against .clang-format without
# changing it; lists the files that differ and exits 1 if there are any.
# Usage: scripts/check-format.sh [CLANG_FORMAT]   (default: clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${1:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check-format: $clang_format is not installed" >&2; exit 1; }

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cpp' '*.h' ':!:tests/data/**')
[ ${#files[@]} -gt 0 ] || { echo "check-format: no sources found" >&2; exit 1; }
bad=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run -Werror --style=file "$f" 2>/dev/null || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} of ${#files[@]} files are not formatted as .clang-format says" \
       "(\"$clang_format -i FILE\", or \"git clang-format\" for the lines you changed)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
