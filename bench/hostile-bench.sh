#!/usr/bin/env bash
# Time and peak memory of velview-cli on each hostile file of bench/make-hostile.py.
#   bench/hostile-bench.sh [CLI] [CASE...]    (CLI defaults to build/src/cli/velview-cli)
# Each run is stopped after LIMIT_SECONDS (default 120) and limited to LIMIT_KB of address
# space (default 12 GB), so that a regression shows as a number, not as a frozen machine.
# Needs python3 with PIL for the big pictures, GNU time as /usr/bin/time (package time).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="$(realpath "${1:-$here/../build/src/cli/velview-cli}")"
shift || true
limit_s="${LIMIT_SECONDS:-120}"
limit_kb="${LIMIT_KB:-12000000}"
python=python3
python3 -c "import PIL" 2>/dev/null || python=/usr/bin/python3

work="$(mktemp -d /tmp/velview-hostile.XXXXXX)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
cases=("$@")
files=()
for c in "${cases[@]}"; do [ "$c" = stdout-full ] || files+=("$c"); done
if [ ${#cases[@]} -eq 0 ] || [ ${#files[@]} -gt 0 ]; then
    "$python" "$here/make-hostile.py" "$work/in" "${files[@]}" || exit 2
fi
samples="$here/../samples/deliveries"

printf '%-20s %-28s %5s %8s %9s  %s\n' case command exit "wall s" "peak MB" note
run() {  # run CASE LABEL NOTE-COMMAND -- CLI-ARGS...
    local name="$1" label="$2" note="$3"
    shift 4
    compgen -G "$work/in/$name*" >/dev/null 2>&1 || return 0
    local out="$work/out-$name-${label// /_}"
    mkdir -p "$out"
    (
        ulimit -v "$limit_kb"
        cd "$out" && /usr/bin/time -f "%e %M" -o "$out/time" timeout -s KILL "$limit_s" "$cli" "$@" \
            >"$out/stdout" 2>"$out/stderr"
    )
    local rc=$?
    read -r wall kb < <(tail -n 1 "$out/time" 2>/dev/null) || { wall=?; kb=0; }
    [[ "$kb" =~ ^[0-9]+$ ]] || { wall=?; kb=0; }
    local prefix=""
    [ "$rc" = 137 ] && prefix="killed after ${limit_s} s; "
    [ "$rc" -gt 128 ] && [ "$rc" != 137 ] && prefix="signal $((rc - 128)); "
    printf '%-20s %-28s %5s %8s %9s  %s\n' "$name" "$label" "$rc" "$wall" "$((kb / 1024))" \
        "$prefix$(cd "$out" && eval "$note" 2>/dev/null | tr '\n\t' '  ' | head -c 90)"
}
in="$work/in"
run thumbs-link "thumbs" "cat $in/thumbs-link-outside/victim.JPG | head -c 40" -- thumbs "$in/thumbs-link" --size 160x120 --out thumbs
run exif-bomb "exif" "head -c 80 stdout" -- exif "$in/exif-bomb/PIC/P0000001.JPG"
run exif-bomb "thumbs" "tail -1 stdout" -- thumbs "$in/exif-bomb" --size 160x120 --out thumbs
run svg-nest "thumbs" "tail -1 stdout" -- thumbs "$in/svg-nest" --size 160x120 --out thumbs
run svg-entities "thumbs" "tail -1 stdout" -- thumbs "$in/svg-entities" --size 160x120 --out thumbs
run xml-badbytes "check" "grep -c encoding stdout; wc -l <stdout" -- check "$in/xml-badbytes" --standard C0000R503
run xml-overlong "check" "wc -l <stdout" -- check "$in/xml-overlong" --standard C0000R503
run csv-badbytes "check" "wc -l <stdout" -- check "$in/csv-badbytes" --standard C0000R503
run bmp-masks "thumbs" "tail -1 stdout" -- thumbs "$in/bmp-masks" --size 160x120 --out thumbs
run tin-deep "settings dump" "tail -1 stderr" -- settings dump "$in/tin-deep.tin"
run tin-siblings "settings dump" "wc -l <stdout" -- settings dump "$in/tin-siblings.tin"
run tin-badbytes "settings dump" "wc -l <stderr" -- settings dump "$in/tin-badbytes.tin"
run csv-backup-damaged "info --json" "grep -o '\"number\"' stdout | wc -l" -- info "$in/csv-backup-damaged" --json
run csv-backup-deep "check" "grep -m1 -o '写真 [0-9]* 枚' stdout; tail -1 stderr" -- check "$in/csv-backup-deep" --standard C0000R503
run csv-blank "check" "grep -m1 '枚' stdout" -- check "$in/csv-blank" --standard C0000R503
run xml-empty-records "check" "grep -m1 '枚' stdout" -- check "$in/xml-empty-records" --standard C0000R503
run xml-groups "check" "grep -m1 '枚' stdout" -- check "$in/xml-groups" --standard C0000R503
run xml-drawings "check" "grep -m1 '枚' stdout" -- check "$in/xml-drawings" --standard C0000R503
run csv-badlines "check" "grep -c 'Shift_JIS として' stdout" -- check "$in/csv-badlines" --standard C0000R503
run big-tiff "thumbs" "tail -1 stdout" -- thumbs "$in/big-tiff" --size 160x120 --out thumbs --jobs 1
run big-png "thumbs" "tail -1 stdout" -- thumbs "$in/big-png" --size 160x120 --out thumbs --jobs 1
run big-jpeg "thumbs" "tail -1 stdout" -- thumbs "$in/big-jpeg" --size 160x120 --out thumbs --jobs 1
run out-fifo "history export" "stat -c %F $in/out-fifo/target.csv" -- history export "$samples/r5-clean" --out "$in/out-fifo/target.csv"
# Standard output that cannot take the output: the command must fail (exit 2).
if [ ${#cases[@]} -eq 0 ] || [[ " ${cases[*]} " == *" stdout-full "* ]]; then
    /usr/bin/time -f "%e %M" -o "$work/time-full" "$cli" info "$samples/r5-clean" --json >/dev/full 2>/dev/null
    rc=$?
    read -r wall kb < <(tail -n 1 "$work/time-full")
    printf '%-20s %-28s %5s %8s %9s  %s\n' stdout-full "info --json >/dev/full" "$rc" "$wall" "$((kb / 1024))" ""
fi
