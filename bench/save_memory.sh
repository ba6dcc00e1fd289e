#!/bin/sh
# Peak memory of `pagimo-cli convert` on long documents, to TIFF and to PDF (goal: a few
# pages, under 300 MB for 100 colour A4 pages, whatever the page count):
#   - 100 colour A4 pages (2480 x 3508, photograph-like plasma with noise, JPEG in TIFF),
#   - 300 blank 16384 x 16384 Group 4 pages (a file of some 100 KB, 9.6 GB decoded).
# The documents are made once with ImageMagick and tiffcp and kept in the data folder.
# Prints the largest resident set of each run (GNU time) and the time it took.
#
# Usage: bench/save_memory.sh [--cli build/dev/bin/pagimo-cli] [--data DIR]
set -eu
cli=build/dev/bin/pagimo-cli
data=${XDG_CACHE_HOME:-$HOME/.cache}/pagimo-bench
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "usage: $0 [--cli PATH] [--data DIR]" >&2; exit 2 ;;
    esac
done
mkdir -p "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

repeat() {  # file count: the file's name count times
    i=0
    while [ "$i" -lt "$2" ]; do printf '%s\n' "$1"; i=$((i + 1)); done
}

colour=$data/colour100.tif
if [ ! -f "$colour" ]; then
    for i in 1 2 3 4; do
        /usr/bin/convert -seed $i -size 620x877 plasma: -resize '2480x3508!' -attenuate 0.15 \
            +noise Gaussian -density 300 -units PixelsPerInch -type TrueColor -depth 8 \
            -compress JPEG -quality 75 "$out/c$i.tif"
    done
    # shellcheck disable=SC2046
    tiffcp $(for k in $(repeat x 25); do echo "$out/c1.tif $out/c2.tif $out/c3.tif $out/c4.tif"; done) "$colour.part"
    mv "$colour.part" "$colour"
fi

blank=$data/blank300.tif
if [ ! -f "$blank" ]; then
    python3 -c "import sys; sys.stdout.buffer.write(b'P4\n16384 16384\n' + bytes(2048 * 16384))" > "$out/blank.pbm"
    "$cli" convert "$out/blank.pbm" "$out/blank.tif" --scanned
    # shellcheck disable=SC2046
    tiffcp $(repeat "$out/blank.tif" 300) "$blank.part" 2>/dev/null
    mv "$blank.part" "$blank"
fi

for input in "$colour" "$blank"; do
    for ext in tif pdf; do
        /usr/bin/time -f '%M %e' -o "$out/time" "$cli" convert "$input" "$out/out.$ext"
        read -r kb seconds < "$out/time"
        printf '%-16s -> %s: peak %6d MB, %6.2f s\n' "$(basename "$input")" "$ext" $((kb / 1024)) "$seconds"
    done
done
