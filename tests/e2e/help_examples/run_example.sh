#!/usr/bin/env bash
# Runs an example the way a reader would: in a scratch copy of examples/,
# kalvenstat in batch with the clock fixed and no one to answer.
#   run_example.sh KALVENSTAT SOURCE EXPECTED
# SOURCE is a run file, or a help page whose EXAMPLE section holds the run
# file as its lines indented by 4 blanks, and whose DIALOG SCRIPT section,
# when it has one, holds the dialog script the same way. EXPECTED names the
# expected files without their extension:
#   EXPECTED.lst     the print file (required); the scratch directory, which is
#                    the data directory, reads as "./" in it
#   EXPECTED.err     standard error, exactly (default: empty)
#   EXPECTED.script  dialog actions, for a run file that shows a dialog
#   EXPECTED.env     lines NAME=value set for the run; @HERE@ in a value is
#                    the folder of EXPECTED (for a fake outside program there)
# The run must end normally (exit code 0). With KALV_EXAMPLE_FOLDER set, the
# example runs in that folder as it stands (a copy of examples/ where other
# examples ran before), which the caller makes and removes.
set -u
bin="$1"
source_file="$2"
expected="$3"
examples="$(cd "$(dirname "$0")/../../../examples" && pwd)"

if [ -n "${KALV_EXAMPLE_FOLDER:-}" ]; then
  work="$(cd "$KALV_EXAMPLE_FOLDER" && pwd -P)"
else
  work="$(cd "$(mktemp -d)" && pwd -P)"
  trap 'rm -rf "$work"' EXIT
  for file in "$examples"/*; do
    case "$file" in *.lst) ;; *) cp "$file" "$work"/ ;; esac
  done
fi

case "$source_file" in
  *.txt)
    awk '/^[^ ]/ { in_example = ($0 == "EXAMPLE") }
         in_example && /^    / { print substr($0, 5) }' "$source_file" > "$work/job.run"
    if [ ! -s "$work/job.run" ]; then echo "no example in $source_file"; exit 1; fi
    awk '/^[^ ]/ { in_script = ($0 == "DIALOG SCRIPT") }
         in_script && /^    / { print substr($0, 5) }' "$source_file" > "$work/job.script"
    ;;
  *) cp "$source_file" "$work/job.run" ;;
esac

script=""
[ -f "$expected.script" ] && script="$expected.script"
[ -s "$work/job.script" ] && script="$work/job.script"
variables=()
if [ -f "$expected.env" ]; then
  here="$(cd "$(dirname "$expected")" && pwd)"
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && variables+=("${line//@HERE@/$here}")
  done < "$expected.env"
fi
cd "$work"
env "${variables[@]}" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" \
  "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt
rc=$?

status=0
if [ "$rc" != 0 ]; then echo "exit code $rc"; status=1; fi
if [ -f job.lst ]; then
  sed "s|$work/|./|g" job.lst > listing.txt
  if ! cmp -s "$expected.lst" listing.txt; then
    echo "listing differs:"; diff "$expected.lst" listing.txt; status=1
  fi
else
  echo "no print file"; status=1
fi
want_err=/dev/null
[ -f "$expected.err" ] && want_err="$expected.err"
if ! cmp -s "$want_err" stderr.txt; then
  echo "standard error differs:"; diff "$want_err" stderr.txt; status=1
fi
[ $status != 0 ] && { echo "--- run file"; cat job.run; }
exit $status
