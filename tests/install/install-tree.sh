#!/usr/bin/env bash
# install-tree.sh BUILD_DIR: installs the build into a scratch prefix (not /usr: the programs
# must find their helpers and data from where they lie) and checks it with check-installed.sh.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/opt/velview" >/dev/null
"$here/check-installed.sh" "$scratch/opt/velview"
