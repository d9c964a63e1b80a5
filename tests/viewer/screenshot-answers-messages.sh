#!/usr/bin/env bash
# The viewer's headless screenshot mode never waits for an answer: on deliveries that make the
# viewer switch the standard (or report load problems), each message is answered with its
# default and written to stderr, and the picture is saved.
# It also makes the picture of the main window at 200 % that docs/screenshots holds (saved
# there with VELVIEW_SCREENSHOT_DIR, else compared in size with the committed one).
#   screenshot-answers-messages.sh VELVIEW SAMPLES_DIR
set -u
viewer=$1
samples=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data TMPDIR=$scratch
unset XDG_RUNTIME_DIR
status=0
for d in ed1 ed3 expressway broken/truncated; do
  out=$scratch/$(echo "$d" | tr / -).png
  timeout 120 "$viewer" "$samples/$d" --screenshot "$out" --size 800x600 >"$scratch/out" 2>"$scratch/err"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "FAIL $d: exit status $rc (124: it waited for an answer)"; cat "$scratch/err"; status=1; continue
  fi
  if [ ! -s "$out" ]; then
    echo "FAIL $d: no picture written"; status=1; continue
  fi
  if ! grep -q "^velview: \(message\|warning\|question (answered No)\): " "$scratch/err"; then
    echo "FAIL $d: the message was not written to stderr"; cat "$scratch/err"; status=1; continue
  fi
  echo "ok $d: $(grep -c '^velview: ' "$scratch/err") message(s) answered"
done

png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
out=$scratch/main-window-200-percent.png
QT_SCALE_FACTOR=2 timeout 120 "$viewer" "$samples/r5-sjis" --screenshot "$out" --size 1280x860 >/dev/null 2>&1
committed=$(dirname "$0")/../../docs/screenshots/main-window-200-percent.png
if [ ! -s "$out" ]; then
  echo "FAIL main window at 200 %: no picture written"; status=1
elif [ -n "${VELVIEW_SCREENSHOT_DIR:-}" ]; then
  cp "$out" "$VELVIEW_SCREENSHOT_DIR/main-window-200-percent.png"
elif [ "$(png_size "$out")" != "$(png_size "$committed")" ]; then
  echo "FAIL docs/screenshots/main-window-200-percent.png is $(png_size "$committed"), the window now $(png_size "$out"): make it again (README)"
  status=1
else
  echo "ok main window at 200 %: $(png_size "$out")"
fi
exit $status
