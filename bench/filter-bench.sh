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
"$here/make-camera-delivery.sh" "$tmp" "$n" "$distinct" 10 || exit 2
echo
export XDG_CONFIG_HOME=$tmp/config
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" "$dir" --filter
echo "(target: the filter under 500 ms warm; expected: $((n / 10)) photos listed)"
