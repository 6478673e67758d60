#!/usr/bin/env bash
# Builds the example of help/impute.txt in FOLDER (default: impute_example in
# the current directory): the control file job.ctl and the data set
# survey.dat that examples/impute_example.txt describes, and the setup
# job.set that names the run. Then, in FOLDER: impute job.set /batch
#
#   examples/impute_example.sh [FOLDER]
#
# The control file is written by impute_fixture, built with the tests
# (./test.sh, or: cmake --build build --target impute_fixture); IMPUTE_FIXTURE
# names another copy.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
fixture="${IMPUTE_FIXTURE:-$here/../build/tests/impute_fixture}"
folder="${1:-impute_example}"
if [ ! -x "$fixture" ]; then
  echo "impute_example.sh: no $fixture; build it with: cmake --build build --target impute_fixture" >&2
  exit 1
fi
mkdir -p "$folder"
"$fixture" "$here/impute_example.txt" "$folder/job.ctl"
# The driver's setup; impute itself reads job.ctl.
printf 'The example of help/impute.txt\n' > "$folder/job.set"
echo "Written: $folder/job.ctl, $folder/survey.dat, $folder/job.set"
