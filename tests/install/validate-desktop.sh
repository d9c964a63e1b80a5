#!/usr/bin/env bash
# validate-desktop.sh DESKTOP METAINFO: the desktop entry and the AppStream metainfo pass their
# validators without warnings. Skipped (77) when a validator is not installed
# (scripts/install-deps.sh installs both: desktop-file-utils, appstream).
set -euo pipefail
desktop=$1 metainfo=$2
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "validate-desktop: $tool is not installed: skipped"
    exit 77
  fi
done
status=0
# desktop-file-validate prints warnings and errors; either fails the test.
out=$(desktop-file-validate "$desktop" 2>&1) || status=1
if [ -n "$out" ]; then
  echo "$out"
  status=1
fi
# appstreamcli fails on errors and warnings; infos and pedantic notes are allowed. The network
# is not asked (the screenshot and home page are published elsewhere).
appstreamcli validate --no-net --explain "$metainfo" || status=1
# The metainfo names the desktop entry it belongs to.
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" || {
  echo "validate-desktop: $metainfo does not name $(basename "$desktop")"
  status=1
}
exit $status
