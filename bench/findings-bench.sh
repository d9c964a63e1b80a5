#!/bin/sh
# findings-bench.sh [CLI] [N]
#
# How long does `velview-cli check` take with every family of findings on (structure,
# characters, dates, files, images: docs/CHECKS.md), against the record check alone
# (`--only record`) and against xmllint merely parsing the same PHOTO.XML? A delivery of N
# photo records (default 20000) with its photo and drawing files is written into a temporary
# folder; every command runs RUNS times (default 5) warm, the best wall time and the peak
# resident memory of that run count. Targets: every family within 2 s and within 3x of the
# record check alone. Builds nothing; needs python3 with PIL (python3-pil), xmllint
# (libxml2-utils) and GNU time as /usr/bin/time (time). KEEP=1 keeps the folder.

set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${1:-$root/build/src/cli/velview-cli}
n=${2:-20000}
runs=${RUNS:-5}

for tool in /usr/bin/time xmllint python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "findings-bench: $tool is missing (Debian: time, libxml2-utils, python3)" >&2
        exit 2
    fi
done
if [ ! -x "$cli" ]; then
    echo "findings-bench: no velview-cli at $cli (build it first: scripts/build.sh)" >&2
    exit 2
fi

tmp=$(mktemp -d) || exit 2
if [ "${KEEP:-0}" = 1 ]; then
    echo "keeping $tmp"
else
    trap 'rm -rf "$tmp"' EXIT INT TERM
fi
delivery=$tmp/delivery

echo "writing $n photo records and their files ..."
python3 "$here/make-big-delivery.py" "$delivery" "$n" || exit 2
python3 "$here/make-photo-files.py" "$delivery" || exit 2
# Warm: every file is read once, the way the measured runs will find them.
cat "$delivery"/PIC/* "$delivery"/DRA/* "$delivery/PHOTO.XML" >/dev/null

# CPU time the whole machine and this script (with what it waited for) used, in clock ticks:
# the difference is what other processes took while we measured.
busy_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat 2>/dev/null; }
own_ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$$/stat" 2>/dev/null; }
busy0=$(busy_ticks) own0=$(own_ticks) start=$(date +%s)

# measure NAME OKCODES COMMAND...: best of $runs; prints "seconds kilobytes".
measure() {
    name=$1 ok=$2
    shift 2
    best_t='' best_m=''
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/stderr"
        rc=$?
        case " $ok " in
            *" $rc "*) ;;
            *)
                echo "findings-bench: $name exited with status $rc:" >&2
                head -5 "$tmp/stderr" >&2
                return 1
                ;;
        esac
        t=$(tail -1 "$tmp/time" | cut -d' ' -f1)
        m=$(tail -1 "$tmp/time" | cut -d' ' -f2)
        if [ -z "$best_t" ] || awk "BEGIN { exit !($t < $best_t) }"; then
            best_t=$t best_m=$m
        fi
    done
    echo "$best_t $best_m"
}

xml=$(measure xmllint "0" xmllint --noout "$delivery/PHOTO.XML") || exit 1
# The delivery lacks the DTD and style sheet it names (warnings): exit 0, or 1 with --strict.
record=$(measure "check --only record" "0 1" "$cli" check "$delivery" --only record) || exit 1
all=$(measure "check" "0 1" "$cli" check "$delivery") || exit 1
json=$(measure "check --json" "0 1" "$cli" check "$delivery" --json) || exit 1

row() {  # row LABEL "SECONDS KB"
    printf '%-36s %7s s %9s KB peak\n' "$1" "${2% *}" "${2#* }"
}
echo
row "xmllint --noout PHOTO.XML" "$xml"
row "check --only record" "$record"
row "check (every family)" "$all"
row "check --json (every family)" "$json"
for f in structure characters dates files images; do
    r=$(measure "check --only $f" "0 1" "$cli" check "$delivery" --only "$f") || exit 1
    row "check --only $f" "$r"
done
echo
awk -v a="${all% *}" -v r="${record% *}" -v x="${xml% *}" 'BEGIN {
    if (r > 0) printf "every family / record check alone: %.2f (target 3.0 or less)\n", a / r
    if (x > 0) printf "every family / xmllint:            %.2f\n", a / x
    printf "every family:                      %.2f s (target 2 s or less)\n", a
}'
"$cli" check "$delivery" 2>/dev/null | tail -1

busy1=$(busy_ticks) own1=$(own_ticks) end=$(date +%s)
if [ -n "$busy0" ] && [ -n "$busy1" ]; then
    awk -v b="$((busy1 - busy0))" -v o="$((own1 - own0))" -v hz="$(getconf CLK_TCK)" \
        -v s="$((end - start))" -v cores="$(nproc)" 'BEGIN {
        other = (b - o) / hz; if (other < 0) other = 0; if (s < 1) s = 1
        printf "other processes used %.1f CPU seconds during the %d s of measuring (%.0f%% of %d cores)\n",
               other, s, 100 * other / (s * cores), cores
    }'
fi
