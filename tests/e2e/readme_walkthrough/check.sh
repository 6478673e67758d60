#!/usr/bin/env bash
# The README's interactive walk-through, step by step: kalvenstat started
# without arguments in a copy of examples/, its dialogs answered by
# walkthrough.script as the README tells a reader to answer them (Enter is
# "press 1"). The README must still give those steps, the session must end
# normally and the window must show USTATS' tables of the example survey.
#   check.sh KALVENSTAT PROJECT_FOLDER
set -u
bin="$1"
project="$2"
here="$(cd "$(dirname "$0")" && pwd)"
status=0

for step in 'cd examples && ../build/src/kalvenstat' '`1072 USTATS`' '`1115 example.dic`' \
    '`1061 example.dat`' 'Enter closes Assign Files, Enter again' 'Enter in the USTATS dialog runs it' \
    'Enter shows' '`1072 QUIT` and Enter put QUIT in the Command field, and a second' \
    'Enter (OK) ends the session'; do
  grep -qF -- "$step" "$project/README.md" || { echo "README.md no longer says: $step"; status=1; }
done

work="$(cd "$(mktemp -d)" && pwd -P)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/examples"
cp "$project"/examples/* "$work/examples/"
(cd "$work/examples" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$here/walkthrough.script" \
  "$bin" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
rc=$?
[ "$rc" = 0 ] || { echo "exit code $rc"; status=1; }
if [ -s "$work/stderr.txt" ]; then echo "standard error:"; cat "$work/stderr.txt"; status=1; fi
sed "s|$work/examples/|./|g" "$work/stdout.txt" > "$work/window.txt"
if ! cmp -s "$here/expected.out" "$work/window.txt"; then
  echo "the window differs:"; diff "$here/expected.out" "$work/window.txt"; status=1
fi
exit $status
