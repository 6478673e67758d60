#!/usr/bin/env bash
# Every writer of a file, with one write, fsync or close of that file failing
# (ENOSPC or EIO, injected by the preloaded fault_shim): the run must end with
# its code and say why, and leave the earlier file and every other file as
# they were, with no temporary behind.
#
#   fault_table.sh KALVENSTAT FAULT_SHIM CASES_DIR E2E_DIR
#
# A case folder holds fault.run (run as "fault.run job.lst"), `output` (the
# file the fault is injected on), and may hold `fixture` (an e2e folder whose
# files are copied first), prepare.sh (run in the work folder),
# dialog.script, expected.code (the exit code, 90 unless given; 0 for a
# session, which reports the failure and goes on), clean.code (the exit code
# without a fault, 0 unless given), args (the command line instead of
# "fault.run job.lst"; an empty one starts a session), `program` (a copy of
# kalvenstat runs from the work folder, where it finds its KALV.INI) and
# `faults` (the faults to inject, one a line, instead of all of them). When
# prepare.sh puts a copy of the program at program/kalvenstat, that copy runs.
set -u
bin="$1"
shim="$2"
cases="$3"
e2e="$4"

. "$(dirname "$0")/common.sh"
preload="$(shim_preload "$bin" "$shim")"

all_faults=("write 1 ENOSPC" "write 2 EIO" "write 3 ENOSPC" "fsync 1 EIO" "close 1 ENOSPC")
reasons=("No space left on device" "Input/output error")

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0
runs=0

fail() {
  echo "$case_name, $fault: $*"
  status=1
  failed=1
}

# The case's folder as every run starts from it, with the earlier output in
# place, and the checksums of its files.
prepare_case() {
  template="$top/template"
  rm -rf "$template"
  mkdir -p "$template"
  if [ -f "$case_dir/fixture" ]; then
    cp -r "$e2e/$(cat "$case_dir/fixture")"/. "$template"/
  fi
  cp -r "$case_dir"/. "$template"/
  (cd "$template" && { [ ! -f prepare.sh ] || bash prepare.sh; })
  output="$(cat "$case_dir/output")"
  [ -e "$template/$output" ] || printf 'earlier %s\r\n' "$output" >"$template/$output"
  printf 'earlier listing\r\n' >"$template/job.lst.earlier"
  [ "$output" = job.lst ] && cp "$template/job.lst.earlier" "$template/job.lst"
  [ -f "$case_dir/program" ] && cp "$bin" "$template/kalvenstat"
  before="$(cd "$template" && find . -type f ! -name job.lst ! -name 'KALV_STOP*' -print0 | sort -z | xargs -0 sha1sum)"
}

# A fresh work folder for one run.
prepare() {
  work="$top/work"
  rm -rf "$work"
  cp -a "$template" "$work"
}

run() {
  local script="" program="$bin" argv=(fault.run job.lst)
  [ -f "$work/dialog.script" ] && script="$work/dialog.script"
  [ -f "$work/program" ] && program="$work/kalvenstat"
  [ -x "$work/program/kalvenstat" ] && program="$work/program/kalvenstat"
  [ -f "$work/args" ] && read -r -a argv <"$work/args"
  (cd "$work" && env "$@" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" \
    "$program" "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt)
}

for case_dir in "$cases"/*/; do
  case_dir="${case_dir%/}"
  case_name="$(basename "$case_dir")"
  expected="$(cat "$case_dir/expected.code" 2>/dev/null || echo 90)"
  clean="$(cat "$case_dir/clean.code" 2>/dev/null || echo 0)"
  faults=("${all_faults[@]}")
  [ -f "$case_dir/faults" ] && mapfile -t faults <"$case_dir/faults"

  # Without a fault the run writes the output.
  fault="no fault"
  prepare_case
  # The markers a run with a fault leaves: none when the marker itself failed.
  markers_wanted=""
  [ "$expected" != 0 ] && markers_wanted="KALV_STOP$expected "
  [ "$output" = "KALV_STOP$expected" ] && markers_wanted=""
  prepare
  run
  rc=$?
  if [ $rc != "$clean" ]; then
    fail "exit code $rc without a fault"; cat "$work/stderr.txt"; continue
  fi
  cmp -s "$work/$output" "$work/job.lst.earlier" && fail "the output was not written"

  injected=""
  for index in "${!faults[@]}"; do
    fault="${faults[$index]}"
    read -r call nth code <<<"$fault"
    reason="${reasons[0]}"
    [ "$code" = EIO ] && reason="${reasons[1]}"
    prepare
    failed=0
    rm -f "$top/fired"
    run LD_PRELOAD="$preload" KALV_FAULT_PATH="/$output" KALV_FAULT_CALL="$call" KALV_FAULT_NTH="$nth" \
      KALV_FAULT_ERRNO="$code" KALV_FAULT_LOG="$top/fired"
    rc=$?
    runs=$((runs + 1))
    if [ ! -s "$top/fired" ]; then
      # A file written in fewer calls than N: nothing failed.
      [ "$call $nth" = "write 1" ] && fail "no write of $output was seen"
      [ $rc = "$clean" ] || fail "exit code $rc although nothing failed"
      continue
    fi
    injected+=" $call $nth,"
    [ $rc = "$expected" ] || fail "exit code $rc, expected $expected"
    markers="$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
    [ "$markers" = "$markers_wanted" ] || fail "markers '$markers'"
    grep -qF -- "$reason" "$work/stderr.txt" "$work/job.lst" 2>/dev/null || fail "no reason '$reason' given"
    now="$( (cd "$work" && find . -type f ! -name job.lst ! -name 'KALV_STOP*' ! -name stdout.txt \
      ! -name stderr.txt -print0 | sort -z | xargs -0 sha1sum))"
    [ "$now" = "$before" ] || fail "files changed: $(diff <(echo "$before") <(echo "$now") | grep '^[<>]')"
    leftovers="$(cd "$work" && find . -name '*.kalvnew-*')"
    [ -z "$leftovers" ] || fail "temporaries left: $leftovers"
    if [ "$output" = job.lst ]; then
      cmp -s "$work/job.lst" "$work/job.lst.earlier" || fail "the earlier print file changed"
    fi
    if [ $failed != 0 ]; then
      echo "--- stderr"; cat "$work/stderr.txt"
    fi
  done
  echo "$case_name: ${injected%,}"
done
echo "$runs runs with a fault to inject"
exit $status
