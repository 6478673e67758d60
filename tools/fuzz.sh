#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   tools/fuzz.sh TARGET SECONDS     (tools/fuzz.sh --list names the targets)
# Builds into build-fuzz/ with clang++ (apt-get install clang libclang-rt-14-dev).
# New inputs collect in build-fuzz/corpus/TARGET/; a finding is written to
# build-fuzz/findings/TARGET/ and goes, with its regression test, into
# tests/fuzz/corpus/TARGET/, which every ./test.sh replays.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KALV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets="$(sed -n 's/^kalv_fuzz_target(\([a-z_]*\).*/\1/p' "$root/tests/fuzz/CMakeLists.txt")"

if [ "${1:-}" = "--list" ]; then
  echo "$targets"
  exit 0
fi
if [ $# -ne 2 ] || ! grep -qx -- "$1" <<<"$targets" || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET SECONDS   (targets: $(echo $targets))" >&2
  exit 2
fi
target="$1"
seconds="$2"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzzing needs clang++: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

jobs="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$build"
# Several targets may run at once: one builds at a time.
(
  flock 9
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALV_FUZZ=ON -DKALV_WITH_TESTS=ON >/dev/null
  cmake --build "$build" --target "fuzz_$target" -j "$jobs" >/dev/null
) 9>"$build/.build-lock"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
inputs=("$corpus")
for kept in "$root/tests/fuzz/corpus/$target" "$root/tests/fuzz/seeds/$target"; do
  [ -d "$kept" ] && inputs+=("$kept")
done
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
# A hang of 10 s or a single allocation above the memory limit is a finding;
# the program's own listing and messages are not shown.
exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
  -max_len="${KALV_FUZZ_MAX_LEN:-8192}" -rss_limit_mb=2048 -close_fd_mask=3 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}"
