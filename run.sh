#!/usr/bin/env bash
# Install what is missing, build the programs, and run kalvenstat.
#   ./run.sh                      runs the bundled example run file
#   ./run.sh RUNFILE [PRINTFILE]  runs RUNFILE in batch
# Only the programs (kalvenstat and impute) are built, without the tests, so
# GoogleTest is not needed. The build output goes to build/build.log and is
# shown when the build fails; on a terminal one line counts the files built.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
KALV_BUILD_LOG="$build/build.log" "$root/tools/setup.sh" kalvenstat impute
if [ $# -eq 0 ]; then
  cd "$root/examples"
  "$build/src/kalvenstat" example.run example.lst && status=0 || status=$?
  echo "Listing written to examples/example.lst (exit code $status)" >&2
  cat example.lst
  exit "$status"
fi
exec "$build/src/kalvenstat" "$@"
