#!/usr/bin/env bash
# The settings file KALV.INI beside the program: its absence is silent, and
# its SET statement is applied at start-up, except that a batch run keeps its
# 256 x 32000 pages and the run file of its command line. Runs a copy of
# kalvenstat in a scratch directory, never the build's own.
set -u
bin="$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/data" "$work/start"
cp "$bin" "$work/program/kalvenstat"
citation=' Kalvenstat 0.1, statistical analysis and data management system for survey and research data.'
status=0

# Runs the copy from the start directory with no one to answer.
run() {
  (cd "$work/start" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$work/program/kalvenstat" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
}

check() {  # name, exit code, expected exit code, print file, expected listing
  if [ "$2" != "$3" ]; then echo "$1: exit code $2, expected $3"; status=1; fi
  if [ -s "$work/stderr.txt" ] || [ -s "$work/stdout.txt" ]; then
    echo "$1: output not silent:"; cat "$work/stdout.txt" "$work/stderr.txt"; status=1
  fi
  if ! printf '%s' "$5" | cmp -s - "$4"; then
    echo "$1: listing differs:"; printf '%s' "$5" | diff - "$4"; status=1
  fi
}

# Without a settings file: the data directory is where the run starts.
printf 'DEL *.tmp\r\n' > "$work/start/job.run"
touch "$work/start/a.tmp" "$work/start/b.tmp"
run job.run job.lst
check "no settings file" $? 0 "$work/start/job.lst" $'\r\n Files deleted: 2\r\n\r\n'"$citation"$'\r\n'

# With one: DP holds; WI, L and MS do not in batch. With 6-line pages
# the four DEL lines would start a new page; other.run would replace job.run.
printf "SET WI=40 L=6 MAXV=2000 DP='%s' MS=other.run\r\n" "$work/data" > "$work/program/KALV.INI"
printf 'DEL none\r\nDEL none\r\nDEL none\r\nDEL none\r\nDEL *.tmp\r\n' > "$work/data/job.run"
printf 'DEL *.tmp\r\n' > "$work/data/other.run"
touch "$work/data/c.tmp" "$work/start/d.tmp"
run job.run job.lst
expected=""
for _ in 1 2 3 4; do expected+=$'\r\n Files deleted: 0\r\n'; done
expected+=$'\r\n Files deleted: 1\r\n\r\n'"$citation"$'\r\n'
check "settings file" $? 0 "$work/data/job.lst" "$expected"
[ -e "$work/start/d.tmp" ] || { echo "settings file: the start directory was used"; status=1; }

exit $status
