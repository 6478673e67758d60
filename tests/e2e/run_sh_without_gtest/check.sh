#!/usr/bin/env bash
# ./run.sh on a machine without GoogleTest: a fresh build directory configured
# as run.sh configures one (no tests), with GoogleTest and Google Benchmark
# made impossible to find, must configure, and must make kalvenstat and impute
# exactly as the tested build made them: the same translation units, compile
# flags and link lines. The tested kalvenstat then runs the example.
# (Comparing the build files instead of compiling a second time keeps the
# check to a few seconds.)
#
#   check.sh REPOSITORY BUILD_DIRECTORY BUILD_TYPE
set -u
root="$1" tested="$2" type="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fresh="$work/build"
sanitize="$(sed -n 's/^KALV_SANITIZE:BOOL=//p' "$tested/CMakeCache.txt")"

if ! cmake -S "$root" -B "$fresh" -DCMAKE_BUILD_TYPE="$type" -DKALV_SANITIZE="${sanitize:-OFF}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1; then
  echo "configuring without GoogleTest failed:"; cat "$work/configure.log"; exit 1
fi
if grep -q "^KALV_WITH_TESTS:BOOL=ON" "$fresh/CMakeCache.txt"; then echo "tests are on by default"; exit 1; fi
targets="$(cmake --build "$fresh" --target help)"
for program in kalvenstat impute; do
  grep -qx "\.\.\. $program" <<<"$targets" || { echo "no target $program"; exit 1; }
done
if grep -E '^\.\.\. (unit_|bench_|fuzz_)' <<<"$targets"; then echo "test targets without the tests"; exit 1; fi

# Every target of the fresh build is a target of the tested one, built from
# the same units with the same flags and link line.
cd "$fresh/src/CMakeFiles"
compared=0
for file in *.dir/flags.make *.dir/link.txt *.dir/Unity/*.cxx; do
  [ -e "$file" ] || continue
  if ! diff <(sed "s|$fresh|BUILD|g" "$file") <(sed "s|$tested|BUILD|g" "$tested/src/CMakeFiles/$file") \
    >"$work/diff.txt" 2>&1; then
    echo "$file differs from the tested build's:"; cat "$work/diff.txt"; exit 1
  fi
  compared=$((compared + 1))
done
[ "$compared" -gt 20 ] || { echo "only $compared build files compared"; exit 1; }

cp "$root"/examples/example.* "$work"/
cd "$work"
KALV_FIXED_CLOCK="2026-01-02 03:04:05" "$tested/src/kalvenstat" example.run example.lst </dev/null >stdout.txt 2>&1 ||
  { echo "the example failed:"; cat stdout.txt; exit 1; }
grep -q "Using dictionary" example.lst || { echo "no listing"; exit 1; }
exit 0
