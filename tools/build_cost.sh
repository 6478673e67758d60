#!/usr/bin/env bash
# The CPU cost of a newcomer's first build: the CPU seconds (user + system) of
# a clean build of the programs, as ./run.sh builds them, and of a clean build
# of everything, as ./test.sh builds it, in a scratch copy of a commit and
# without ccache. CPU time, not wall time, is the figure: it does not depend
# on the machine's load or its number of cores.
#
#   tools/build_cost.sh [COMMIT]     COMMIT defaults to HEAD
#
# KALV_JOBS sets the build's parallelism. It takes as long as two first builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$root" rev-parse --short "${1:-HEAD}")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/source"
git -C "$root" archive "$commit" | tar -x -C "$scratch/source"
export CCACHE_DISABLE=1 KALV_JOBS="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
unset KALV_BUILD_TYPE KALV_SANITIZE KALV_BUILD_LOG

# Runs a command with its output in the log; prints "user system wall".
cpu_seconds() {
  local log="$1" times
  shift
  TIMEFORMAT='%U %S %R'
  if ! times="$({ time "$@" >"$log" 2>&1 </dev/null; } 2>&1)"; then
    tail -20 "$log" >&2
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$times"
}

report() {
  awk -v label="$1" -v times="$2" 'BEGIN {
    split(times, t, " ")
    printf "%-32s %6.0f CPU-seconds (user %.0f, system %.0f; %.0f s wall)\n", label, t[1] + t[2], t[1], t[2], t[3]
  }'
}

echo "commit $commit, $KALV_JOBS jobs, ccache off"
# ./run.sh builds the programs and runs the example (a fraction of a second).
programs="$(cpu_seconds "$scratch/programs.log" env KALV_BUILD_DIR="$scratch/programs" "$scratch/source/run.sh")"
report "programs (./run.sh):" "$programs"
everything="$(cpu_seconds "$scratch/everything.log" env KALV_BUILD_DIR="$scratch/everything" KALV_WITH_TESTS=ON \
  "$scratch/source/tools/setup.sh")"
report "everything (./test.sh's build):" "$everything"
