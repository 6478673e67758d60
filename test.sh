#!/usr/bin/env bash
# Install what is missing, build, and run every test.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh"
jobs="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
ctest --test-dir "$build" -j "$jobs" --output-on-failure </dev/null
