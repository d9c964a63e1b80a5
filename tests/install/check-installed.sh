#!/usr/bin/env bash
# check-installed.sh PREFIX: the programs of an installed tree (PREFIX/bin, PREFIX/libexec/
# velview, PREFIX/share) work from there: velview-cli checks the sample delivery installed with
# the documentation, alone and with --recursive, prints through velview-print from the helper
# folder, both manual pages render, and the desktop files are in place.
set -euo pipefail
prefix=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Neither the user's settings nor a runtime folder of the caller are touched.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data TMPDIR=$scratch
unset XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8

fail() {
  echo "check-installed: $*" >&2
  exit 1
}
cli=$prefix/bin/velview-cli
examples=$prefix/share/doc/velview/examples
[ -x "$cli" ] || fail "$cli is missing"
[ -d "$examples/r5-sjis" ] || fail "$examples/r5-sjis is missing"

status=0
"$cli" check "$examples/r5-sjis" --standard C0000R503 >"$scratch/check.txt" || status=$?
[ "$status" -eq 1 ] || fail "check of the sample gave $status, not 1 (faults found)"
grep -q "写真 12 枚、不備のある写真 7 枚" "$scratch/check.txt" || fail "check printed: $(cat "$scratch/check.txt")"

status=0
"$cli" check "$examples" --recursive --jobs 2 --jsonl "$scratch/all.jsonl" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "check --recursive gave $status, not 1"
[ "$(wc -l <"$scratch/all.jsonl")" -eq 2 ] || fail "check --recursive wrote: $(cat "$scratch/all.jsonl")"
grep -q '"path":"[^"]*/r5-clean","status":"clean"' "$scratch/all.jsonl" || fail "r5-clean is not clean"

# velview-print lies in the helper folder, not beside velview-cli.
if [ -x "$prefix/libexec/velview/velview-print" ]; then
  [ ! -e "$prefix/bin/velview-print" ] || fail "velview-print lies in bin"
  "$cli" print "$examples/r5-clean" --pdf "$scratch/list.pdf" >/dev/null 2>"$scratch/print.err" ||
    fail "print failed: $(cat "$scratch/print.err")"
  head -c 5 "$scratch/list.pdf" | grep -q '%PDF-' || fail "print wrote no PDF"
fi
[ -x "$prefix/libexec/velview/velview-render" ] || fail "velview-render is not in libexec/velview"

for page in velview-cli velview; do
  file=$prefix/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "$file is missing"
  MANWIDTH=80 man --warnings -l "$file" >"$scratch/$page.txt" 2>"$scratch/$page.err" || fail "man -l $file failed"
  [ ! -s "$scratch/$page.err" ] || fail "man -l $file: $(cat "$scratch/$page.err")"
  grep -q "^NAME" "$scratch/$page.txt" || fail "man -l $file shows no NAME section"
done

for f in applications/jp.lumora.VelView.desktop metainfo/jp.lumora.VelView.metainfo.xml \
  icons/hicolor/scalable/apps/jp.lumora.VelView.svg icons/hicolor/48x48/apps/jp.lumora.VelView.png; do
  [ -f "$prefix/share/$f" ] || fail "share/$f is missing"
done
echo "check-installed: $prefix works"
