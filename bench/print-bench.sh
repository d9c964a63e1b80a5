#!/bin/bash
# print-bench.sh [VELVIEW_CLI] [N] [DISTINCT]
#
# The photo-list print of a camera delivery to PDF: N photos (default 1000) of 4000x3000
# JPEGs (make-camera-delivery.sh, DISTINCT different files, default 40) printed 4 x 8 on A4
# (N/32 pages) by `velview-cli print`. Prints the wall time, the peak resident memory of the
# printing process (velview-print, which velview-cli waits for) and the size of the PDF.
# Needs python3 with PIL and GNU time as /usr/bin/time (scripts/install-deps.sh --dev).
set -u
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/velview-cli}
n=${2:-1000}
distinct=${3:-40}
[ -x "$cli" ] || { echo "no velview-cli at $cli (build first)"; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash "$here/make-camera-delivery.sh" "$tmp" "$n" "$distinct" >/dev/null || exit 2
for run in 1 2 3; do
    rm -f "$tmp/out.pdf"
    # GNU time measures the child processes too: its maximum resident size is that of the
    # largest process, the printing one.
    /usr/bin/time -f "%e %M" -o "$tmp/time" "$cli" print "$tmp/PHOTO" --pdf "$tmp/out.pdf" --columns 4 --rows 8 \
        --items 1,8 --title "print-bench" > /dev/null 2> "$tmp/err"
    rc=$?
    [ $rc -le 1 ] || { cat "$tmp/err"; exit 2; }
    read -r secs kb < "$tmp/time"
    pages=$(pdfinfo "$tmp/out.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    size=$(stat -c %s "$tmp/out.pdf")
    printf 'run %d: %d photos, %s pages, %.1f s, peak %d MB, PDF %.1f MB\n' "$run" "$n" "$pages" "$secs" \
        $((kb / 1024)) "$(echo "$size / 1048576" | bc -l)"
done
