#!/usr/bin/env bash
# Runs one end-to-end case: kalvenstat in batch on the case's run file, in a
# scratch copy of the case folder, with the clock fixed and no one to answer.
#
# A case folder NAME holds NAME.run and any files it reads, and may hold:
#   expected.lst  the print file, byte for byte (CR LF records)
#   expected.rc   the exit code (default 0); a non-zero code must leave KALV_STOP<code>
#   expected.err  standard error, exactly
#   expected.err-lines  lines each of which must appear in standard error
#   args          the command line arguments instead of "NAME.run NAME.lst"
#   dialog.script the answers to the run's dialogs (KALV_DIALOG_SCRIPT)
#   env           lines NAME=value: variables set for the run (a program the
#                 run starts, e.g. ./fake_program.sh, is found in the case folder)
#   fixtures      lines naming files under tests/data (e.g. strd/smls01.dat),
#                 copied into the scratch folder, so a fixture is kept once
set -u
bin="$1"
case_dir="$2"
data_dir="$(cd "$(dirname "$0")/../data" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work"/
cd "$work"

if [ -f fixtures ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    cp "$data_dir/$line" . || { echo "no fixture tests/data/$line"; exit 1; }
  done < fixtures
fi

name="$(basename "$case_dir")"
if [ -f args ]; then
  read -r -a argv < args
else
  argv=("$name.run" "$name.lst")
fi

script=""
[ -f dialog.script ] && script="$work/dialog.script"

variables=()
if [ -f env ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && variables+=("$line")
  done < env
fi

# A marker left by an earlier run must be gone afterwards.
touch KALV_STOP90
env "${variables[@]}" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" \
  "$bin" "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt
rc=$?

status=0
want_rc="$(cat expected.rc 2>/dev/null || echo 0)"
if [ "$rc" != "$want_rc" ]; then
  echo "exit code $rc, expected $want_rc"; status=1
fi
markers="$(ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
want_markers=""
[ "$want_rc" != 0 ] && want_markers="KALV_STOP$want_rc "
if [ "$markers" != "$want_markers" ]; then
  echo "markers: '$markers', expected '$want_markers'"; status=1
fi
if [ -f expected.err ] && ! cmp -s expected.err stderr.txt; then
  echo "standard error differs:"; diff expected.err stderr.txt; status=1
fi
if [ -f expected.err-lines ]; then
  while IFS= read -r line; do
    grep -qF -- "$line" stderr.txt || { echo "standard error lacks: $line"; status=1; }
  done < expected.err-lines
fi
if [ -f expected.lst ]; then
  printed="${argv[1]:-}"
  if [ -z "$printed" ] || [ ! -f "$printed" ]; then
    echo "no print file $printed"; status=1
  elif ! cmp -s expected.lst "$printed"; then
    echo "listing differs:"; diff expected.lst "$printed"; status=1
  fi
fi
if [ $status != 0 ]; then
  echo "--- stderr"; cat stderr.txt
fi
exit $status
