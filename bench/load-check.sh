#!/bin/sh
# load-check.sh [CLI] [N]
#
# Compares how long VelView takes to read and check a large delivery with how long xmllint
# takes merely to parse it: an honest yardstick, since xmllint does less work than a check.
# Builds nothing. CLI defaults to build/src/cli/velview-cli (relative to the repository root),
# N to 20000 photo records. The check runs on three copies: the files present as named, present
# in other letter case, and missing. Each command runs 5 times; the best wall time and the peak
# resident memory of that run are reported, measured with GNU time (/usr/bin/time, package
# "time").

set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${1:-$root/build/src/cli/velview-cli}
n=${2:-20000}
runs=5

for tool in /usr/bin/time xmllint python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "load-check: $tool is missing (Debian: time, libxml2-utils, python3)" >&2
        exit 2
    fi
done

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT INT TERM
delivery=$tmp/delivery

echo "generating $n photo records ..."
python3 "$here/make-big-delivery.py" "$delivery" "$n" || exit 2
size=$(wc -c <"$delivery/PHOTO.XML")
echo "PHOTO.XML: $size bytes"

# measure NAME OKCODES COMMAND...: best of $runs; prints "seconds kilobytes" on stdout.
# OKCODES lists the exit codes that count as a normal run.
measure() {
    name=$1 ok=$2
    shift 2
    best_t='' best_m=''
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/stderr"
        rc=$?  # GNU time passes on the command's exit status
        case " $ok " in
            *" $rc "*) ;;
            *)
                echo "load-check: $name exited with status $rc:" >&2
                head -5 "$tmp/stderr" >&2
                return 1
                ;;
        esac
        # the figures are the last line (a non-zero exit adds a line before them)
        t=$(tail -1 "$tmp/time" | cut -d' ' -f1)
        m=$(tail -1 "$tmp/time" | cut -d' ' -f2)
        if [ -z "$best_t" ] || awk "BEGIN { exit !($t < $best_t) }"; then
            best_t=$t best_m=$m
        fi
    done
    echo "$best_t $best_m"
}

xml=$(measure xmllint "0" xmllint --noout "$delivery/PHOTO.XML") || exit 1
xml_t=${xml% *} xml_m=${xml#* }
printf '%-28s %8s s  %8s KB peak\n' "xmllint --noout" "$xml_t" "$xml_m"

if [ ! -x "$cli" ]; then
    echo "velview-cli not found at $cli: only xmllint was measured"
    exit 0
fi
if ! "$cli" help 2>&1 | grep -q '^ *check'; then
    echo "$cli has no 'check' command yet: only xmllint was measured"
    exit 0
fi

# Three cases on the same PHOTO.XML: the photo and drawing files present as the XML names them,
# present in other letter case (a Windows delivery copied to Linux), and missing. The files
# are hard links to one small JPEG: the check only looks them up, it does not read them.
# (a copy of its own: a file takes at most some 65000 links)
sample=$tmp/sample.jpg
cp "$root/samples/deliveries/r5-clean/PHOTO/PIC/P0000001.JPG" "$sample" || exit 2
make_files() {  # make_files FOLDER upper|lower
    mkdir -p "$1/PIC" "$1/DRA"
    python3 - "$delivery/PHOTO.XML" "$1" "$2" "$sample" <<'PY'
import os, re, sys
xml, folder, case, sample = sys.argv[1:5]
text = open(xml, "rb").read().decode("cp932")
for sub, tag in (("PIC", "写真ファイル名"), ("DRA", "参考図ファイル名")):
    for name in set(re.findall("<%s>([^<]+)</%s>" % (tag, tag), text)):
        target = os.path.join(folder, sub, name.lower() if case == "lower" else name)
        if not os.path.exists(target):
            os.link(sample, target)
PY
}
for c in same other; do
    mkdir -p "$tmp/$c"
    ln "$delivery/PHOTO.XML" "$tmp/$c/PHOTO.XML"
done
make_files "$tmp/same" upper || exit 2
make_files "$tmp/other" lower || exit 2

# What is measured is reading and the record check: a CLI that also checks the delivery as a
# whole (the findings, bench/findings-bench.sh) is asked for the record check alone.
only=''
if "$cli" help 2>&1 | grep -q -- '--only FAMILY'; then only='--only record'; fi

# Exit status 1 is a normal result here: the deliveries have faults (and, in the last case,
# no photo files at all).
for c in "same:files present, same case:$tmp/same" "other:files present, other case:$tmp/other" \
         "missing:files missing:$delivery"; do
    label=${c#*:}
    dir=${label#*:}
    label=${label%%:*}
    # shellcheck disable=SC2086
    vel=$(measure "velview-cli check ($label)" "0 1" "$cli" check "$dir" $only) || exit 1
    vel_t=${vel% *} vel_m=${vel#* }
    printf '%-28s %8s s  %8s KB peak  ' "check, $label" "$vel_t" "$vel_m"
    awk -v a="$vel_t" -v b="$xml_t" 'BEGIN {
        if (b > 0) printf "ratio to xmllint %.2f\n", a / b
        else       printf "(xmllint time below the clock resolution)\n"
    }'
done
