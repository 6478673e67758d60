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
# Only cmake, make and g++ are required (and, for the tests, GoogleTest and
# Google Benchmark); libedit and Qt 6 are installed when run as root, and a
# build without them reads plain lines and has no desktop window.
# KALV_SETUP_SYSROOT (tests only) is where the headers are looked for.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"
with_tests="${KALV_WITH_TESTS:-OFF}"
sanitize="${KALV_SANITIZE:-OFF}"  # ON: ASan and UBSan (./test.sh --sanitize)
sysroot="${KALV_SETUP_SYSROOT:-}"

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
if [ "$with_tests" = ON ]; then
  [ -f "$sysroot/usr/include/gtest/gtest.h" ] || need+=(libgtest-dev googletest)
  [ -f "$sysroot/usr/include/benchmark/benchmark.h" ] || need+=(libbenchmark-dev)
fi
# Line editing at the terminal (libedit) and the desktop window (Qt 6
# Widgets) are optional: without them the terminal reads plain lines and
# interactive sessions run in the terminal. Only root installs them.
has_libedit() { [ -f "$sysroot/usr/include/editline/readline.h" ]; }
has_qt() { compgen -G "$sysroot/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null; }
optional=()
has_libedit || optional+=(libedit-dev)
has_qt || optional+=(qt6-base-dev)
root_user=false
[ "$(id -u)" -eq 0 ] && root_user=true
optional_new=false
if [ ${#need[@]} -gt 0 ] || { [ ${#optional[@]} -gt 0 ] && $root_user; }; then
  if ! $root_user; then
    echo "Please install as root: apt-get install ${need[*]}${optional[*]:+ (optional: ${optional[*]})}" >&2
    exit 1
  fi
  echo "Installing: ${need[*]} ${optional[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#need[@]} -eq 0 ] || apt-get install -y -qq "${need[@]}" >/dev/null
  for package in ${optional[@]+"${optional[@]}"}; do
    if apt-get install -y -qq "$package" >/dev/null; then
      optional_new=true
    elif [ "$package" = qt6-base-dev ]; then
      echo "Qt 6 could not be installed: kalvenstat is built without its window." >&2
    else
      echo "libedit could not be installed: the terminal reads plain lines, without editing keys or history." >&2
    fi
  done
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
# libedit or Qt installed just now: the build looks for them again.
if $optional_new || ! cached "CMAKE_BUILD_TYPE:STRING=$type" || ! cached "KALV_SANITIZE:BOOL=$sanitize" ||
  { [ "$with_tests" = ON ] && ! cached "KALV_WITH_TESTS:BOOL=ON"; }; then
  has_qt || echo "Qt 6 is not installed (apt-get install qt6-base-dev): kalvenstat is built without its window." >&2
  has_libedit || echo "libedit is not installed (apt-get install libedit-dev): the terminal reads plain lines, without editing keys or history." >&2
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
