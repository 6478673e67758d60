#!/usr/bin/env bash
# The example of help/impute.txt, as a reader runs it: the commands of the
# page's EXAMPLE section in a copy of the project folder's examples/, the
# built impute in place of ../../build/src/impute and the built impute_fixture
# for the example script. The run must end with 0 and leave the listing and
# log in expected/.
#   check.sh IMPUTE IMPUTE_FIXTURE PROJECT_FOLDER
set -u
impute="$1"
fixture="$2"
project="$3"
here="$(cd "$(dirname "$0")" && pwd)"
status=0

page="$project/help/impute.txt"
commands="$(awk '/^[^ ]/ { in_example = ($0 == "EXAMPLE") } in_example && /^    / { print substr($0, 5) }' "$page")"
want=$'./impute_example.sh impute_example\ncd impute_example\n../../build/src/impute job.set /batch'
if [ "$commands" != "$want" ]; then
  echo "help/impute.txt's example is no longer the one this case runs:"; echo "$commands"; exit 1
fi

work="$(cd "$(mktemp -d)" && pwd -P)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/examples"
cp "$project"/examples/impute_example.* "$work/examples/"
cd "$work/examples"
# A copy outside the project finds no build folder and says what to do
# (./test.sh --sanitize names its own build folder in KALV_BUILD_DIR).
if env -u KALV_BUILD_DIR -u IMPUTE_FIXTURE ./impute_example.sh impute_example >/dev/null 2>"$work/refused.txt"; then
  echo "the script ran without its tool"; exit 1
fi
grep -qF "KALV_BUILD_DIR=PROJECT/build ./impute_example.sh impute_example" "$work/refused.txt" ||
  { echo "the script did not say how to name the build folder:"; cat "$work/refused.txt"; exit 1; }
[ -e impute_example ] && { echo "the refused script made its folder"; exit 1; }
# Named, the build folder holds the tool where the script looks for it.
mkdir -p "$work/elsewhere/build/tests"
ln -s "$fixture" "$work/elsewhere/build/tests/impute_fixture"
KALV_BUILD_DIR="$work/elsewhere/build" ./impute_example.sh impute_example >/dev/null || { echo "the example script failed"; exit 1; }
cd impute_example
KALV_FIXED_CLOCK="2026-01-02 03:04:05" "$impute" job.set /batch </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt"
rc=$?
[ "$rc" = 0 ] || { echo "exit code $rc"; status=1; }
[ -s "$work/stdout.txt" ] && { echo "standard output:"; cat "$work/stdout.txt"; status=1; }
[ -s "$work/stderr.txt" ] && { echo "standard error:"; cat "$work/stderr.txt"; status=1; }
files="$(ls | tr '\n' ' ')"
[ "$files" = "job.cor job.ctl job.log job.lst job.set survey.dat " ] || { echo "files left: $files"; status=1; }
for file in job.lst job.log; do
  cmp -s "$here/expected/$file" "$file" || { echo "$file differs:"; diff "$here/expected/$file" "$file"; status=1; }
done
exit $status
