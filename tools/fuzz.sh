#!/usr/bin/env bash
# Runs fuzz targets under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   tools/fuzz.sh TARGET SECONDS     one target
#   tools/fuzz.sh --all SECONDS      every target in turn, then a table of
#                                    inputs, inputs a second, coverage and findings
#   tools/fuzz.sh --list             the targets
# Builds into build-fuzz/ with clang++ (apt-get install clang libclang-rt-14-dev).
# New inputs collect in build-fuzz/corpus/TARGET/; a finding is written to
# build-fuzz/findings/TARGET/ and goes, with its regression test, into
# tests/fuzz/corpus/TARGET/, which every ./test.sh replays.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KALV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets="$(sed -n 's/^kalv_fuzz_target(\([a-z_]*\).*/\1/p' "$root/tests/fuzz/CMakeLists.txt")"

usage() {
  echo "usage: $0 TARGET SECONDS | --all SECONDS | --list   (targets: $(echo $targets))" >&2
  exit 2
}

if [ "${1:-}" = "--list" ]; then
  echo "$targets"
  exit 0
fi
[ $# -eq 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
if [ "$1" = "--all" ]; then
  chosen="$targets"
else
  grep -qx -- "$1" <<<"$targets" || usage
  chosen="$1"
fi
seconds="$2"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzzing needs clang++: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

jobs="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$build"
# Several runs may start at once: one builds at a time.
(
  flock 9
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALV_FUZZ=ON -DKALV_WITH_TESTS=ON >/dev/null
  cmake --build "$build" --target $(sed 's/^/fuzz_/' <<<"$chosen") -j "$jobs" >/dev/null
) 9>"$build/.build-lock"

# The inputs are small: a small quarantine keeps freed memory warm instead of
# touching fresh pages for every input (a use after free within an input, or
# within the last few dozen, is still caught).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
# Readers that take only a file, and the session's scratch copies, work in
# memory where the system offers it: no disk write per input.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

# run TARGET: fuzzes it for the seconds given. A hang of 10 s or a single
# allocation above the memory limit is a finding; the program's own listing
# and messages are not shown.
run() {
  local target="$1"
  local corpus="$build/corpus/$target"
  local findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  local inputs=("$corpus")
  for kept in "$root/tests/fuzz/corpus/$target" "$root/tests/fuzz/seeds/$target"; do
    [ -d "$kept" ] && inputs+=("$kept")
  done
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -max_len="${KALV_FUZZ_MAX_LEN:-8192}" -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}"
}

if [ "$1" != "--all" ]; then
  run "$chosen"
  exit
fi

logs="$build/logs"
mkdir -p "$logs"
table="$(printf '%-22s %10s %9s %9s %9s\n' target inputs inputs/s coverage findings)"
status=0
for target in $chosen; do
  findings="$build/findings/$target"
  mkdir -p "$findings"
  before="$(ls "$findings" | wc -l)"
  echo "fuzzing $target for $seconds s (log: $logs/$target.log)" >&2
  run "$target" >"$logs/$target.log" 2>&1 || status=1
  log="$logs/$target.log"
  inputs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  found=$(( $(ls "$findings" | wc -l) - before ))
  table+=$'\n'"$(printf '%-22s %10s %9s %9s %9s' "$target" "${inputs:--}" "${rate:--}" "${coverage:--}" "$found")"
done
echo "$table"
exit $status
