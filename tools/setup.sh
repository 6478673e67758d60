#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, configure the build
# directory when it is new (or was configured for another build type), and
# build.
#
#   tools/setup.sh [TARGET...]   builds the targets; every target without any.
#                                A TARGET ending in '?' is built only when the
#                                build defines it.
#
# With KALV_BUILD_LOG=FILE the configure and build output goes to FILE and is
# shown only when a step fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALV_BUILD_DIR:-$root/build}"

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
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
type="${KALV_BUILD_TYPE:-RelWithDebInfo}"
sanitize="${KALV_SANITIZE:-OFF}"  # ON: ASan and UBSan (./test.sh --sanitize)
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
    cat "$log" >&2
    echo "The build failed; its output is in $log" >&2
    exit 1
  fi
}

# The build system reconfigures by itself when a CMakeLists.txt changes.
# Qt installed just now: the build looks for it again.
if $qt_new || ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$build/CMakeCache.txt" 2>/dev/null ||
  ! grep -qx "KALV_SANITIZE:BOOL=$sanitize" "$build/CMakeCache.txt" 2>/dev/null; then
  has_qt || echo "Qt 6 is not installed (apt-get install qt6-base-dev): kalvenstat is built without its window." >&2
  if [ -n "$log" ]; then
    echo "Configuring and building in $build (the first build takes a few minutes)..." >&2
    step cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" -DKALV_SANITIZE="$sanitize"
  else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" -DKALV_SANITIZE="$sanitize" >/dev/null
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
step cmake --build "$build" -j "$jobs" "${targets[@]}"
