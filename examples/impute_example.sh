#!/usr/bin/env bash
# Builds the example of help/impute.txt in FOLDER (default: impute_example in
# the current directory): the control file job.ctl and the data set
# survey.dat that examples/impute_example.txt describes, and the setup
# job.set that names the run. Then, in FOLDER: impute job.set /batch
#
#   examples/impute_example.sh [FOLDER]
#
# The control file is written by the tool impute_fixture of the project's
# build folder: ./test.sh builds it, and after ./run.sh so does
#   cmake --build build --target impute_fixture
# in the project folder. The build folder is the one beside examples/; a copy
# of examples/ elsewhere names it with KALV_BUILD_DIR=PROJECT/build.
# IMPUTE_FIXTURE names the tool itself.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
build="${KALV_BUILD_DIR:-$(cd "$here/.." && pwd)/build}"
fixture="${IMPUTE_FIXTURE:-$build/tests/impute_fixture}"
folder="${1:-impute_example}"
if [ ! -x "$fixture" ]; then
  {
    echo "impute_example.sh: the tool impute_fixture is not at $fixture."
    if [ -z "${KALV_BUILD_DIR:-}${IMPUTE_FIXTURE:-}" ] && [ ! -f "$here/../tools/setup.sh" ]; then
      echo "This copy of examples/ is not in the project folder: name the project's build folder,"
      echo "  KALV_BUILD_DIR=PROJECT/build $0 $folder"
      echo "after building the tool there (in PROJECT: cmake --build build --target impute_fixture)."
    else
      echo "Build it in the project folder (after ./run.sh or ./test.sh):"
      echo "  cmake --build $build --target impute_fixture"
    fi
  } >&2
  exit 1
fi
mkdir -p "$folder"
"$fixture" "$here/impute_example.txt" "$folder/job.ctl"
# The driver's setup; impute itself reads job.ctl.
printf 'The example of help/impute.txt\n' > "$folder/job.set"
echo "Written: $folder/job.ctl, $folder/survey.dat, $folder/job.set"
impute="$build/src/impute"
[ -x "$impute" ] && echo "Run it: cd $folder && $impute job.set /batch"
exit 0
