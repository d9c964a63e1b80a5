#!/bin/bash
# fileinfo-bench.sh [BENCH] [N]
#
# How soon does the file information list show a large delivery, and how long until the
# details of every row are read? Writes an edition-5 delivery of N photos (default 10000)
# whose files are camera-size JPEGs (make-camera-delivery.sh: DISTINCT files, default 40,
# hard-linked under the N names, so warm-cache figures; every 500th photo without its file,
# as on another medium). Then runs viewer_bench --fileinfo (off-screen, a 1280x860 window):
# switching to the list, its first rows painted, scrolled to the end page by page, the details
# of every row read, the longest time without events, resident memory.
# Targets: first rows and scrolling within 1 s, every row's details within 10 s.
#
# BENCH defaults to build/bench/viewer_bench. Environment: DISTINCT, KEEP=1 keeps the folder.
# Needs python3 with PIL (python3-pil).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
bench=${1:-$root/build/bench/viewer_bench}
n=${2:-${N:-10000}}
distinct=${DISTINCT:-40}
if [ ! -x "$bench" ]; then
    echo "fileinfo-bench: $bench is missing (build the tree first: scripts/build.sh)" >&2
    exit 2
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/velview-fileinfo.XXXXXX") || exit 2
cleanup() { if [ "${KEEP:-0}" = 1 ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi; }
trap cleanup EXIT
trap 'exit 130' INT TERM

MISSING_EVERY=500 "$here/make-camera-delivery.sh" "$tmp" "$n" "$distinct" || exit 2
echo
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" "$tmp/PHOTO" --fileinfo
echo "(targets: first rows and scrolling within 1000 ms, every row's details within 10000 ms)"
