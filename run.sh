#!/usr/bin/env bash
# Install what is missing, build, and run kalvenstat.
#   ./run.sh                      runs the bundled example run file
#   ./run.sh RUNFILE [PRINTFILE]  runs RUNFILE in batch
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" >&2
if [ $# -eq 0 ]; then
  cd "$root/examples"
  "$build/src/kalvenstat" example.run example.lst && status=0 || status=$?
  echo "Listing written to examples/example.lst (exit code $status)" >&2
  cat example.lst
  exit "$status"
fi
exec "$build/src/kalvenstat" "$@"
