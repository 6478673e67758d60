#!/usr/bin/env bash
# Pictures of the Command Screen and five command dialogs as the desktop
# window draws them, and of impute's window and its run window, for the
# README: builds tools/desktop_screenshots.cpp and tools/impute_screenshots.cpp
# and runs them on Qt's offscreen platform (no display needed).
#   tools/screenshots.sh [DIRECTORY]   default docs/screenshots/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
"$root/tools/setup.sh" 'desktop_screenshots?' 'impute_screenshots?'
if [ ! -x "$build/tools/desktop_screenshots" ]; then
  echo "This build has no desktop window (apt-get install qt6-base-dev)." >&2
  exit 1
fi
mkdir -p "$out"
"$build/tools/desktop_screenshots" "$out"
"$build/tools/impute_screenshots" "$out"
echo "Pictures written to $out" >&2
