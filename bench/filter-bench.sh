#!/bin/bash
# filter-bench.sh [BENCH] [N]
#
# How long does the filter "写真の撮影日(Exif)がない写真" take over a delivery of N camera-size
# photos (default 3000), and does the window keep handling its events meanwhile? The delivery
# is written as viewer-bench.sh writes it (make-big-delivery.py, make-jpegs.py camera; DISTINCT
# distinct files, default 40, hard-linked under the N names, so the figures are warm-cache
# figures); one photo in ten gets a file without Exif. Then runs viewer_bench --filter
# (off-screen, 1280x860): the filter with the files read for the first time, then again.
# Target: under 500 ms warm.
#
# BENCH defaults to build/bench/viewer_bench. Environment: DISTINCT, KEEP=1 keeps the folder.
# Needs python3 with PIL (python3-pil).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
bench=${1:-$root/build/bench/viewer_bench}
n=${2:-${N:-3000}}
distinct=${DISTINCT:-40}
if [ ! -x "$bench" ]; then
    echo "filter-bench: $bench is missing (build the tree first: scripts/build.sh)" >&2
    exit 2
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/velview-filter.XXXXXX") || exit 2
cleanup() { if [ "${KEEP:-0}" = 1 ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi; }
trap cleanup EXIT
trap 'exit 130' INT TERM

dir=$tmp/PHOTO
echo "writing $n records and $distinct camera files ..."
python3 "$here/make-big-delivery.py" "$dir" "$n" || exit 2
python3 "$here/make-jpegs.py" "$tmp/jpegs" camera $((distinct * 2)) >/dev/null || exit 2
# A copy of one picture without its Exif block, for the photos the filter must find.
python3 - "$tmp/jpegs/$(head -1 "$tmp/jpegs/with-thumb.txt")" "$tmp/noexif.jpg" <<'PY' || exit 2
import sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"\xff\xd8\xff\xe1"
length = int.from_bytes(data[4:6], "big")
open(sys.argv[2], "wb").write(data[:2] + data[4 + length:])
PY
mkdir -p "$dir/PIC"
mapfile -t files < "$tmp/jpegs/with-thumb.txt"
for ((i = 1; i <= n; i++)); do
    if (( i % 10 == 0 )); then src=$tmp/noexif.jpg; else src=$tmp/jpegs/${files[$(((i - 1) % ${#files[@]}))]}; fi
    ln "$src" "$(printf '%s/PIC/P%07d.JPG' "$dir" "$i")"
done
cat "$tmp"/jpegs/*.jpg "$tmp/noexif.jpg" > /dev/null  # warm
echo
export XDG_CONFIG_HOME=$tmp/config
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" "$dir" --filter
echo "(target: the filter under 500 ms warm; expected: $((n / 10)) photos listed)"
