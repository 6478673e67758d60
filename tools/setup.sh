#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, configure the build
# directory when it is new (or was configured for another build type), and
# build.
#
#   tools/setup.sh [TARGET...]   builds the targets; every target without any.
#                                A TARGET ending in '?' is built only when the
#                                build defines it.
#
# KALV_WITH_TESTS=ON (./test.sh) configures the tests and benchmarks as well
# and installs GoogleTest and Google Benchmark for them; without it neither is
# needed, and a build directory that has the tests keeps them.
# KALV_BUILD_TYPE: Release (-O2) unless set; the sanitizer build
# (KALV_SANITIZE=ON) is RelWithDebInfo, which it makes -O1 -g1.
# With KALV_BUILD_LOG=FILE the configure and build output goes to FILE and is
# shown only when a step fails; on a terminal one line counts the files built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
with_tests="${KALV_WITH_TESTS:-OFF}"
sanitize="${KALV_SANITIZE:-OFF}"  # ON: ASan and UBSan (./test.sh --sanitize)

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
if [ "$with_tests" = ON ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev googletest)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
fi
[ -f /usr/include/editline/readline.h ] || need+=(libedit-dev)  # line editing at the terminal
# The desktop window (Qt 6 Widgets) is optional: without it kalvenstat is
# built without its window and its interactive sessions run in the terminal.
has_qt() { compgen -G "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null; }
window=()
has_qt || window+=(qt6-base-dev)
qt_new=false
if [ ${#need[@]} -gt 0 ] || { [ ${#window[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; }; then
  echo "Installing: ${need[*]} ${window[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "Please install as root: apt-get install ${need[*]} ${window[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#need[@]} -eq 0 ] || apt-get install -y -qq "${need[@]}" >/dev/null
  if [ ${#window[@]} -gt 0 ]; then
    if apt-get install -y -qq "${window[@]}" >/dev/null; then
      qt_new=true
    else
      echo "Qt 6 could not be installed: kalvenstat is built without its window." >&2
    fi
  fi
fi

jobs="${KALV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ "$sanitize" = ON ]; then
  type="${KALV_BUILD_TYPE:-RelWithDebInfo}"
else
  type="${KALV_BUILD_TYPE:-Release}"
fi
log="${KALV_BUILD_LOG:-}"
if [ -n "$log" ]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

# Runs a build step; with a log, its output goes there and is shown on failure.
step() {
  if [ -z "$log" ]; then
    "$@"
  elif ! "$@" >>"$log" 2>&1; then
    failed
  fi
}

failed() {
  cat "$log" >&2
  echo "The build failed; its output is in $log" >&2
  exit 1
}

# The build step of a logged build on a terminal: one line counts the files
# compiled ("building 12 of 80 files...") and is cleared when the build ends.
build_with_progress() {
  local total started status=0
  # A dry run of the build lists the files it would compile.
  total="$("$@" -- -n 2>/dev/null | grep -c 'Building CXX object' || true)"
  "$@" >>"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    started="$(grep -c 'Building CXX object' "$log" || true)"
    if [ "$total" -gt 0 ]; then
      printf '\rbuilding %d of %d files...' "$((started < total ? started : total))" "$total" >&2
    else
      printf '\rbuilding %d files...' "$started" >&2
    fi
    sleep 1
  done
  wait "$pid" || status=$?
  printf '\r\033[K' >&2
  [ "$status" -eq 0 ] || failed
}

cached() { grep -qx "$1" "$build/CMakeCache.txt" 2>/dev/null; }

# The build system reconfigures by itself when a CMakeLists.txt changes.
# Qt installed just now: the build looks for it again.
if $qt_new || ! cached "CMAKE_BUILD_TYPE:STRING=$type" || ! cached "KALV_SANITIZE:BOOL=$sanitize" ||
  { [ "$with_tests" = ON ] && ! cached "KALV_WITH_TESTS:BOOL=ON"; }; then
  has_qt || echo "Qt 6 is not installed (apt-get install qt6-base-dev): kalvenstat is built without its window." >&2
  configure=(cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" -DKALV_SANITIZE="$sanitize")
  [ "$with_tests" = ON ] && configure+=(-DKALV_WITH_TESTS=ON)
  if [ -n "$log" ]; then
    echo "Configuring and building in $build (the first build takes a few minutes)..." >&2
    step "${configure[@]}"
  else
    "${configure[@]}" >/dev/null
  fi
fi

targets=()
known=""
for target in "$@"; do
  if [[ "$target" == *'?' ]]; then
    target="${target%'?'}"
    [ -n "$known" ] || known="$(cmake --build "$build" --target help 2>/dev/null || true)"
    grep -Eq "(^|\.\.\. )$target(:| |\$)" <<<"$known" || continue
  fi
  targets+=(--target "$target")
done
if [ -n "$log" ] && [ -t 2 ]; then
  build_with_progress cmake --build "$build" -j "$jobs" "${targets[@]}"
else
  step cmake --build "$build" -j "$jobs" "${targets[@]}"
fi
