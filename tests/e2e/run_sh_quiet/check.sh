#!/usr/bin/env bash
# ./run.sh on a build that is up to date neither reconfigures nor shows build
# output: a run prints only what kalvenstat prints, and the build's output
# stays in build.log, which names only the programs' targets.
#
#   check.sh REPOSITORY BUILD_DIRECTORY BUILD_TYPE
set -u
root="$1"
export KALV_BUILD_DIR="$2" KALV_BUILD_TYPE="$3" KALV_FIXED_CLOCK="2026-01-02 03:04:05"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/example.* "$work"/
cd "$work"
status=0
"$root/run.sh" example.run example.lst </dev/null >stdout.txt 2>stderr.txt || status=$?
if [ "$status" != 0 ]; then echo "exit code $status"; exit 1; fi
if [ -s stdout.txt ] || [ -s stderr.txt ]; then
  echo "run.sh printed more than the program's output:"; cat stdout.txt stderr.txt; exit 1
fi
grep -q "Using dictionary" example.lst || { echo "no listing"; exit 1; }
log="$KALV_BUILD_DIR/build.log"
grep -q "Built target kalvenstat" "$log" || { echo "no build log"; exit 1; }
# Only the programs and what they are made of: no unit tests, no benchmarks.
if grep -E "Built target (unit_|bench_)" "$log"; then echo "run.sh built more than the programs"; exit 1; fi
if cmake --build "$KALV_BUILD_DIR" --target help 2>/dev/null | grep -qx '\.\.\. impute'; then
  grep -q "Built target impute$" "$log" || { echo "impute was not built"; exit 1; }
fi
if grep -q "Configuring" "$KALV_BUILD_DIR/build.log"; then echo "run.sh configured again"; exit 1; fi
exit 0
