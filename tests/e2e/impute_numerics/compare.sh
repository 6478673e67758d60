#!/usr/bin/env bash
# Runs the numerics printer in a scratch folder and compares its output with
# expected.txt; the run must end normally and leave no file behind.
set -u
program="$1"
expected="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && "$program" >output.txt 2>errors.txt)
rc=$?
status=0
[ "$rc" = 0 ] || { echo "exit code $rc"; status=1; }
if ! diff "$expected" "$scratch/output.txt"; then status=1; fi
if [ -s "$scratch/errors.txt" ]; then echo "standard error:"; cat "$scratch/errors.txt"; status=1; fi
left="$(cd "$scratch" && ls | grep -v -x -e output.txt -e errors.txt)"
[ -z "$left" ] || { echo "files left: $left"; status=1; }
exit $status
