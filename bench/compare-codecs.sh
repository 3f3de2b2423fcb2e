#!/usr/bin/env bash
# Whole-process load and save of a 24-megapixel picture (and a JPEG load of
# a 2-megapixel one) through the documents, each beside the bare tool on the
# same file with the same settings: cat and cp for TARGA and BMP, djpeg for
# JPEG loads, and for JPEG saves cjpeg reading the same pixels as a PPM
# file, which it encodes as it reads (from a BMP it would first read the
# whole picture into memory, and be slower than need be). The two
# commands run in turn, so a drift of the machine's speed hits both; the
# table gives each one's median and the median of the paired ratios.
#
#   bench/compare-codecs.sh [BUILD_DIR [RUNS]]
#
# BUILD_DIR (default: build) must hold bench/formats/morvane-bench-io.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
io=$build/bench/formats/morvane-bench-io
if [[ ! -x $io ]]; then
    echo "no $io: build it with  cmake --build $build --target morvane-bench-io" >&2
    exit 2
fi
if ! command -v djpeg >/dev/null || ! command -v cjpeg >/dev/null; then
    echo "djpeg and cjpeg are missing: apt-get install libjpeg-turbo-progs" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-codecs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$io" make .
mkdir small
"$io" make small 1732 1155

# Microseconds of wall time for one run of a command line.
wall_us() {
    local t0=$EPOCHREALTIME
    eval "$1" >/dev/null 2>&1 </dev/null
    local t1=$EPOCHREALTIME
    echo $((10#${t1/./} - 10#${t0/./}))
}

# label, our command, the reference command
row() {
    local i
    wall_us "$2" >/dev/null  # warm-up: file cache, libraries
    wall_us "$3" >/dev/null
    for ((i = 0; i < runs; i++)); do
        echo "$(wall_us "$2") $(wall_us "$3")"
    done | awk -v label="$1" -v ours="$2" -v ref="$3" '
        { a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        END {
            gsub(/[^ ]*morvane-bench-io/, "morvane-bench-io", ours)
            printf "| %s | %.1f ms | %.1f ms | %.2f | `%s` vs `%s` |\n", label, median(a, NR) / 1000, median(b, NR) / 1000, median(r, NR), ours, ref
        }'
}

q=$(printf %q "$io")
echo "| operation (6000 × 4000) | ours, median | reference, median | ratio | commands |"
echo "|---|---|---|---|---|"
row "TARGA 24-bit load" "$q load picture.tga" "cat picture.tga"
row "TARGA 24-bit RLE load" "$q load picture-rle.tga" "cat picture-rle.tga"
row "BMP 24-bit load" "$q load picture.bmp" "cat picture.bmp"
row "JPEG baseline load" "$q load picture.jpg" "djpeg -outfile /dev/null picture.jpg"
row "JPEG progressive load" "$q load picture-progressive.jpg" "djpeg -outfile /dev/null picture-progressive.jpg"
row "JPEG baseline load, 1732 × 1155" "$q load small/picture.jpg" "djpeg -outfile /dev/null small/picture.jpg"
row "TARGA 24-bit load and save" "$q save picture.tga out.tga" "cp picture.tga copy.tga"
row "BMP 24-bit load and save" "$q save picture.bmp out.bmp" "cp picture.bmp copy.bmp"
row "JPEG q80 load and save (TARGA in)" "$q save picture.tga out.jpg -quality 80" "cjpeg -quality 80 -outfile copy.jpg picture.ppm"
row "JPEG q80 progressive load and save (TARGA in)" "$q save picture.tga out.jpg -quality 80 -progressive" \
    "cjpeg -quality 80 -progressive -outfile copy.jpg picture.ppm"
