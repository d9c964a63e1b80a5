#!/usr/bin/env bash
# batch-check.sh [CLI] [DELIVERIES] [PHOTOS]
#
# How fast does `velview-cli check ROOT --recursive` check many deliveries, and how well do its
# worker processes use the cores? Builds nothing. CLI defaults to build/src/cli/velview-cli,
# DELIVERIES to 200, PHOTOS (per delivery) to 500. Writes DELIVERIES edition-5 deliveries
# (make-big-delivery.py, the same PHOTO.XML in each, the photo files as hard links to one small
# JPEG per delivery, so the check finds them) and measures, best of RUNS (default 3) runs each:
#   - the check of one delivery alone (`check DIR`, a process of its own), in photos per second:
#     SINGLE (default 20) deliveries checked one after another, as a shell loop over the
#     deliveries would (GNU time's 10 ms would not resolve one of them);
#   - the whole folder with --jobs 1 and --jobs 2 (and --jobs N for N in JOBS, default "1 2");
# then prints photos per second, each figure's ratio to --jobs 1 and to the single check, and
# the peak resident memory of the largest process (GNU time, /usr/bin/time). Needs python3.
# The machine must be quiet: the last line says how much CPU other processes took meanwhile.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${1:-$root/build/src/cli/velview-cli}
deliveries=${2:-200}
photos=${3:-500}
runs=${RUNS:-3}
jobs_list=${JOBS:-"1 2"}
singles=${SINGLE:-20}

for tool in /usr/bin/time python3; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "batch-check: $tool is missing (Debian: time, python3)" >&2
        exit 2
    }
done
[ -x "$cli" ] || {
    echo "batch-check: no $cli (build first: scripts/build.sh)" >&2
    exit 2
}

tmp=$(mktemp -d) || exit 2
# The programs' private runtime folder on a memory file system, as a desktop session's
# XDG_RUNTIME_DIR is: on a disk, writing out the built-in files at each start waits for the disk
# (some 0.1 s a process on a busy machine), which would be measured instead of the check.
rt=''
if [ -d /dev/shm ] && rt=$(mktemp -d /dev/shm/velview-bench-XXXXXX 2>/dev/null); then
    chmod 700 "$rt"
    export XDG_RUNTIME_DIR=$rt
fi
trap 'rm -rf "$tmp" ${rt:+"$rt"}' EXIT INT TERM
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data

echo "generating $deliveries deliveries of $photos photos ..."
python3 "$here/make-big-delivery.py" "$tmp/one" "$photos" >/dev/null || exit 2
python3 - "$tmp/one/PHOTO.XML" "$tmp/all" "$deliveries" \
    "$root/samples/deliveries/r5-clean/PHOTO/PIC/P0000001.JPG" <<'PY' || exit 2
import os, re, shutil, sys
xml, out, count, sample = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
text = open(xml, "rb").read().decode("cp932")
names = {"PIC": set(re.findall("<写真ファイル名>([^<]+)</写真ファイル名>", text)),
         "DRA": set(re.findall("<参考図ファイル名>([^<]+)</参考図ファイル名>", text))}
for i in range(count):
    # Construction folders with their PHOTO folder, as deliveries arrive.
    d = os.path.join(out, "%04d" % (i + 1), "PHOTO")
    os.makedirs(d)
    os.link(xml, os.path.join(d, "PHOTO.XML"))
    # One JPEG per delivery, linked under every name (a file takes some 65000 links at most).
    own = os.path.join(out, "%04d" % (i + 1), "sample.jpg")
    shutil.copyfile(sample, own)
    for sub, files in names.items():
        os.makedirs(os.path.join(d, sub), exist_ok=True)
        for n in files:
            os.link(own, os.path.join(d, sub, n))
PY
total=$((deliveries * photos))
# Read everything once, so that every measurement finds the files in the cache.
"$cli" check "$tmp/all" --recursive >/dev/null 2>&1

now() { date +%s%N; }
busy_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat 2>/dev/null; }
own_ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$$/stat" 2>/dev/null; }

# measure COMMAND...: best of $runs; prints "seconds kilobytes". Exit status 1 is a normal
# result here (the deliveries have faults); anything else stops the script.
measure() {
    best_t='' best_m=''
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/stderr"
        rc=$?
        if [ "$rc" -gt 1 ]; then
            echo "batch-check: $* exited with status $rc:" >&2
            head -5 "$tmp/stderr" >&2
            exit 1
        fi
        t=$(tail -1 "$tmp/time" | cut -d' ' -f1) m=$(tail -1 "$tmp/time" | cut -d' ' -f2)
        if [ -z "$best_t" ] || awk "BEGIN { exit !($t < $best_t) }"; then best_t=$t best_m=$m; fi
    done
    echo "$best_t $best_m"
}

busy0=$(busy_ticks) own0=$(own_ticks) start_ns=$(now)
[ "$singles" -le "$deliveries" ] || singles=$deliveries
printf '#!/bin/sh\nfor d in "$@"; do "%s" check "$d" >/dev/null || [ $? -eq 1 ] || exit 2; done\n' "$cli" \
    >"$tmp/singles.sh"
single=$(measure sh "$tmp/singles.sh" $(seq -f "$tmp/all/%04g" 1 "$singles")) || exit 1
single_rate=$(awk -v t="${single% *}" -v n="$((singles * photos))" 'BEGIN { printf "%.0f", n / t }')
printf '%-34s %8s s %10s photos/s %8s KB peak\n' "check DIR, $singles deliveries in turn" "${single% *}" \
    "$single_rate" "${single#* }"
one_rate=''
for j in $jobs_list; do
    r=$(measure "$cli" check "$tmp/all" --recursive --jobs "$j") || exit 1
    rate=$(awk -v t="${r% *}" -v n="$total" 'BEGIN { printf "%.0f", n / t }')
    [ -n "$one_rate" ] || one_rate=$rate
    printf '%-34s %8s s %10s photos/s %8s KB peak  %.2fx --jobs 1  %.2fx single\n' \
        "check --recursive --jobs $j" "${r% *}" "$rate" "${r#* }" \
        "$(awk -v a="$rate" -v b="$one_rate" 'BEGIN { print a / b }')" \
        "$(awk -v a="$rate" -v b="$single_rate" 'BEGIN { print a / b }')"
done

busy1=$(busy_ticks) own1=$(own_ticks) end_ns=$(now)
if [ -n "$busy0" ] && [ -n "$busy1" ]; then
    awk -v b="$((busy1 - busy0))" -v o="$((own1 - own0))" -v hz="$(getconf CLK_TCK)" \
        -v ns="$((end_ns - start_ns))" -v cores="$(nproc)" 'BEGIN {
        other = (b - o) / hz; if (other < 0) other = 0
        printf "other processes used %.1f CPU seconds during the %.0f s of measuring (%.0f%% of %d cores)\n",
               other, ns / 1e9, 100 * other / (ns / 1e9 * cores), cores
    }'
fi
