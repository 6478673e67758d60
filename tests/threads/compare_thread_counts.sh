#!/usr/bin/env bash
# Runs one case with 1, 2, 7 and 8 worker threads (KALV_THREADS) and compares
# everything the runs leave behind: the exit code, standard output and error,
# the print file and every file written, byte for byte.
#
# A case folder NAME holds NAME.run and may hold generate.sh, which writes the
# data the run reads into the current folder (large enough that the work is
# split between threads; generated the same way for each run), and
# expected.rc, the exit code of the runs (default 0).
set -u
bin="$1"
case_dir="$2"
name="$(basename "$case_dir")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for threads in 1 2 7 8; do
  dir="$work/t$threads"
  mkdir "$dir"
  cp -r "$case_dir"/. "$dir"/
  (
    cd "$dir" || exit 1
    if [ -f generate.sh ]; then bash generate.sh || exit 1; fi
    KALV_THREADS=$threads KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT= \
      "$bin" "$name.run" "$name.lst" </dev/null >stdout.txt 2>stderr.txt
    echo $? >rc.txt
  ) || { echo "threads $threads: the case could not be prepared"; exit 1; }
done

want_rc="$(cat "$case_dir/expected.rc" 2>/dev/null || echo 0)"
if [ "$(cat "$work/t1/rc.txt")" != "$want_rc" ]; then
  echo "exit code $(cat "$work/t1/rc.txt") with one thread, expected $want_rc"
  cat "$work/t1/stderr.txt"
  status=1
fi
if [ ! -s "$work/t1/$name.lst" ]; then
  echo "no print file"
  status=1
fi
for threads in 2 7 8; do
  if ! diff -r "$work/t1" "$work/t$threads" >"$work/diff.txt"; then
    echo "the run with $threads threads differs from the run with one:"
    head -40 "$work/diff.txt"
    status=1
  fi
done
exit $status
