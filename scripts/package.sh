#!/usr/bin/env bash
# Builds the Debian package of VelView: build/velview_VERSION_amd64.deb (programs in /usr/bin,
# helpers in /usr/libexec/velview, desktop entry, icons, metainfo, manual pages, documentation
# with a sample delivery), its dependencies computed from the libraries the programs link.
#   scripts/package.sh [BUILD_DIR]      (default build; never a sanitizer build)
# Install it with: sudo apt install ./build/velview_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"

scripts/install-deps.sh
scripts/build.sh "$dir"
if grep -q '^VELVIEW_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "package: $dir is a sanitizer build; package a normal one" >&2
  exit 2
fi
(cd "$dir" && cpack -G DEB)
ls -l "$dir"/velview_*_amd64.deb
