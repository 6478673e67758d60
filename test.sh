#!/usr/bin/env bash
# Install what is missing, build, and run every test.
#   ./test.sh              into build/
#   ./test.sh --sanitize   with AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan/
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
case "${1:-}" in
  "") ;;
  --sanitize)
    export KALV_BUILD_DIR="$root/build-asan" KALV_SANITIZE=ON
    # Leak checks stay on; only glibc's own locale loading is suppressed.
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
    ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
build="${KALV_BUILD_DIR:-$root/build}"
KALV_WITH_TESTS=ON "$root/tools/setup.sh"
jobs="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
ctest --test-dir "$build" -j "$jobs" --output-on-failure </dev/null
