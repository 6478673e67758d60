#!/usr/bin/env bash
# impute under the faults of a real machine, on a survey of 400 cases whose
# run writes every one of its files (the work files job.wk0 to job.wk4, the
# merge files spilled to the disk by a small memory, the output job.cor, the
# listing and the log). A run that fails must end with exit code 3, name the
# file and the system's reason, leave the earlier job.cor as it was and no
# work file or temporary behind; a run that succeeds must write what a run
# on a clean folder writes.
#
#   impute_faults.sh links IMPUTE IMPUTE_FIXTURE
#       a symbolic link planted at each name the run writes: the link's
#       target is unchanged, the outputs are written.
#   impute_faults.sh table IMPUTE IMPUTE_FIXTURE FAULT_SHIM
#       one write, fsync or close of job.cor or of a work file fails
#       (injected by the preloaded fault_shim).
#   impute_faults.sh kill IMPUTE IMPUTE_FIXTURE
#       a longer run killed (SIGKILL) at random moments: job.cor is the
#       earlier one or the new one, whole.
#   impute_faults.sh pipes IMPUTE IMPUTE_FIXTURE
#       a pipe nobody reads planted at the listing's name, then at the
#       log's: refused at once, "Not a regular file", exit code 3, the pipe
#       left as it was (a minute per run, as a net only); then a pipe nobody
#       writes, or a link to /dev/zero, at each name impute reads: the setup
#       (shown without /batch), the control file, the data set.
#   impute_faults.sh stops IMPUTE IMPUTE_FIXTURE FAULT_SHIM
#       SIGINT, SIGTERM or SIGHUP as impute opens the setup, before its run
#       starts, and as it opens the control file: exit code 2, "User
#       interrupt" in the log, the earlier job.cor as it was.
#   impute_faults.sh file_size_limit IMPUTE IMPUTE_FIXTURE
#       a file-size limit (ulimit -f) smaller than a work file, then smaller
#       than job.cor: "File too large", no work file left.
set -u
mode="$1"
bin="$(realpath "$2")"
fixture="$(realpath "$3")"
shim="${4:+$(realpath "$4")}"
. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0
# The run's files, as the engine names them from job.set.
names=(job.wk0 job.wk1 job.wk2 job.wk3 job.wk4 job.cor job.lst job.log)
# A buffer of 5,000 bytes per file: the merge files job.wk3 and job.wk4
# outgrow theirs and reach the disk.
export KALV_IMPUTE_AVAILABLE_MEMORY=100000 KALV_FIXED_CLOCK="2026-01-02 03:04:05"

# survey CASES MULTIPLES ITERATIONS: job.ctl and survey.dat in $top/inputs. X complete,
# Y (linear) missing in every second case, B (binary, so job.wk2 holds its
# fit cases) in every third.
survey() {
  rm -rf "$top/inputs"
  mkdir "$top/inputs"
  {
    printf 'flags 1\nmultiples %d\niterations %d\nseed 7\nprint-level 2\n' "$2" "$3"
    printf 'text-block "survey"\ndata-file survey.dat\nvariable X 1\nvariable Y 1\nvariable B 2\n'
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) {
      y = i % 2 ? "." : sprintf("%.3f", 2 * i + i % 7)
      b = i % 3 == 0 ? "." : ((i * 7) % 5 < 2 ? 1 : 2)
      printf "record %d %s %s\n", i, y, b } }'
  } >"$top/survey.txt"
  "$fixture" "$top/survey.txt" "$top/inputs/job.ctl" || exit 1
  printf 'earlier output' >"$top/earlier.cor"
}

# A fresh work folder: the inputs and an earlier job.cor.
prepare() {
  work="$top/work"
  rm -rf "$work"
  cp -r "$top/inputs" "$work"
  cp "$top/earlier.cor" "$work/job.cor"
}

# Runs impute on job.set in the work folder (extra environment as arguments).
run() {
  (cd "$work" && exec env "$@" "$bin" job.set /batch </dev/null >stdout.txt 2>stderr.txt)
}

# A whole run on a clean folder: what every successful run must write.
whole_run() {
  prepare
  rm "$work/job.cor"
  run
  local rc=$?
  [ $rc = 0 ] || { echo "exit code $rc of a clean run"; cat "$work/stderr.txt"; exit 1; }
  for file in job.cor job.lst job.log; do cp "$work/$file" "$top/whole.${file#job.}"; done
}

fail() {
  echo "$scenario: $*"
  status=1
  failed=1
}

# The checks of a run that failed: exit code 3, the file and the reason said,
# the earlier job.cor as it was, no work file and no temporary left.
check_failed_run() {
  local rc="$1" file="$2" reason="$3"
  [ "$rc" = 3 ] || fail "exit code $rc, expected 3"
  grep -qF -- "$file: $reason" "$work/stderr.txt" || fail "no '$file: $reason' on standard error"
  grep -qF -- "$file: $reason" "$work/job.log" || fail "no '$file: $reason' in the log"
  cmp -s "$work/job.cor" "$top/earlier.cor" || fail "the earlier job.cor changed"
  check_nothing_left
}

# No work file and no temporary left in the run's folder.
check_nothing_left() {
  local left
  left="$(cd "$work" && ls | grep -E 'kalvnew|\.wk[0-4]$' | tr '\n' ' ')"
  [ -z "$left" ] || fail "left behind: $left"
}

# The scenario's line when every check held, else its standard error.
verdict() {
  if [ $failed = 0 ]; then
    echo "$scenario: $*"
  else
    echo "--- stderr"; cat "$work/stderr.txt"
  fi
}

case "$mode" in
links)
  survey 400 3 2
  whole_run
  prepare
  printf 'victim' >"$top/victim"
  for name in "${names[@]}"; do
    rm -f "$work/$name"
    ln -s "$top/victim" "$work/$name"
  done
  scenario="links"
  failed=0
  run
  rc=$?
  [ $rc = 0 ] || fail "exit code $rc"
  [ "$(cat "$top/victim")" = victim ] || fail "the link's target was written"
  # Every name was taken over: the work files' links are gone with them.
  for name in "${names[@]}"; do
    [ -L "$work/$name" ] && fail "$name is still a link: the run never wrote it"
  done
  for file in job.cor job.lst job.log; do
    cmp -s "$work/$file" "$top/whole.${file#job.}" || fail "$file differs from a clean run's"
  done
  [ $failed = 0 ] && echo "links: every name taken over, the target unchanged"
  ;;

table)
  [ -n "$shim" ] || { echo "table needs the fault shim"; exit 2; }
  preload="$(shim_preload "$bin" "$shim")"
  survey 400 3 2
  whole_run
  faults=("write 1 ENOSPC" "write 2 EIO" "fsync 1 EIO" "close 1 ENOSPC" "close 2 EIO")
  for output in job.cor job.wk0 job.wk1 job.wk2 job.wk3 job.wk4; do
    injected=""
    for fault in "${faults[@]}"; do
      read -r call nth code <<<"$fault"
      scenario="$output, $fault"
      reason="No space left on device"
      [ "$code" = EIO ] && reason="Input/output error"
      prepare
      printf 'setup\n' >"$work/job.set"
      failed=0
      rm -f "$top/fired"
      run LD_PRELOAD="$preload" KALV_FAULT_PATH="/$output" KALV_FAULT_CALL="$call" KALV_FAULT_NTH="$nth" \
        KALV_FAULT_ERRNO="$code" KALV_FAULT_LOG="$top/fired"
      rc=$?
      if [ ! -s "$top/fired" ]; then
        # Fewer such calls than N (a work file is never synced): nothing failed.
        [ "$call $nth" = "write 1" ] && fail "no write of $output was seen"
        [ $rc = 0 ] || fail "exit code $rc although nothing failed"
        cmp -s "$work/job.cor" "$top/whole.cor" || fail "job.cor differs from a clean run's"
        continue
      fi
      injected+=" $call $nth,"
      check_failed_run $rc "$output" "$reason"
      [ $failed = 0 ] || { echo "--- stderr"; cat "$work/stderr.txt"; }
    done
    echo "$output: ${injected%,}"
  done
  ;;

kill)
  kills=10
  # A job.cor of 4 MB, in writes of 5,000 bytes: long enough to be hit.
  survey 20000 10 1
  begun=$(date +%s%N)
  whole_run
  took_ms=$((($(date +%s%N) - begun) / 1000000))
  # The waits are builtins, so that a loaded machine's slow process starts do
  # not stretch them: a read that times out on a pipe that never gets a line.
  exec {never}<> <(:)
  nap_ms() {
    local seconds
    printf -v seconds '0.%03d' "$1"
    read -r -t "$seconds" -u "$never"
  }
  for ((i = 1; i <= kills; i++)); do
    prepare
    (cd "$work" && exec "$bin" job.set /batch </dev/null >/dev/null 2>&1) &
    pid=$!
    # Every second run is killed while job.cor is being written: up to 40 ms
    # after the log says so. The others at any moment of the run.
    if ((i % 2 == 0)); then
      log=()
      while kill -0 $pid 2>/dev/null && [[ "${log[*]}" != *"Output data"* ]]; do
        nap_ms 1
        [ -e "$work/job.log" ] && mapfile -t log <"$work/job.log"
      done
      delay=$((RANDOM % 41))
      scenario="killed $delay ms into the output"
    else
      delay=$((RANDOM % (took_ms + 1)))
      scenario="killed after $delay ms"
    fi
    for ((waited = 0; waited + 999 < delay; waited += 999)); do nap_ms 999; done
    nap_ms $((delay - waited))
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
    cmp -s "$work/job.cor" "$top/earlier.cor" || cmp -s "$work/job.cor" "$top/whole.cor" ||
      fail "job.cor partly written"
  done
  [ $status = 0 ] && echo "kill: $kills runs killed, job.cor always whole (a run takes $took_ms ms)"
  ;;

file_size_limit)
  survey 400 3 2
  whole_run
  # KB: the first work file (9,600 bytes) does not fit in 8; job.cor (24,362)
  # does not fit in 20, all the work files do.
  for limit in 8:job.wk0 20:job.cor; do
    file="${limit#*:}"
    scenario="ulimit -f ${limit%%:*}"
    prepare
    failed=0
    (ulimit -f "${limit%%:*}" && cd "$work" && exec "$bin" job.set /batch </dev/null >stdout.txt 2>stderr.txt)
    rc=$?
    check_failed_run $rc "$file" "File too large"
    verdict "$file too large, exit code 3"
  done
  ;;

pipes)
  survey 400 3 2
  for pair in lst:lstfile log:logfile; do
    name="job.${pair%%:*}"
    scenario="a pipe at $name"
    prepare
    failed=0
    mkfifo "$work/$name"
    (cd "$work" && exec timeout -s KILL 60 "$bin" job.set /batch </dev/null >stdout.txt 2>stderr.txt)
    rc=$?
    [ "$rc" = 3 ] || fail "exit code $rc, expected 3"
    # Standard error only: the log may be the pipe, which nobody must read.
    grep -qF "Can't open ${pair#*:} $name: Not a regular file" "$work/stderr.txt" ||
      fail "no 'Can't open ${pair#*:} $name: Not a regular file'"
    [ -p "$work/$name" ] || fail "$name is no longer the pipe"
    cmp -s "$work/job.cor" "$top/earlier.cor" || fail "the earlier job.cor changed"
    verdict "refused, exit code 3"
  done
  # The names impute reads: refused before they are opened, so that a pipe
  # nobody writes holds nothing up. name|what is said|impute's option
  for row in "job.set|impute: cannot open job.set: Not a regular file|" \
    "job.ctl|Error: Can't open job.ctl: Not a regular file|/batch" \
    "survey.dat|Error: Can't open survey.dat: Not a regular file|/batch"; do
    IFS='|' read -r name said option <<<"$row"
    for plant in pipe /dev/zero; do
      scenario="a ${plant/\/dev\/zero/link to /dev/zero} at $name${option:+ ($option)}"
      prepare
      failed=0
      rm -f "$work/$name"
      if [ "$plant" = pipe ]; then mkfifo "$work/$name"; else ln -s /dev/zero "$work/$name"; fi
      (cd "$work" && exec timeout -s KILL 60 "$bin" job.set $option </dev/null >stdout.txt 2>stderr.txt)
      rc=$?
      [ "$rc" = 3 ] || fail "exit code $rc, expected 3"
      # With /batch the log takes the error line, without it standard error.
      grep -qxF "$said" "$work/stderr.txt" "$work/job.log" 2>/dev/null || fail "no '$said' said"
      cmp -s "$work/job.cor" "$top/earlier.cor" || fail "the earlier job.cor changed"
      verdict "refused, exit code 3"
    done
  done
  ;;

stops)
  [ -n "$shim" ] || { echo "stops needs the fault shim"; exit 2; }
  preload="$(shim_preload "$bin" "$shim")"
  survey 400 3 2
  for signal in INT TERM HUP; do
    # name opened|impute's option
    for row in "job.set|" "job.ctl|/batch"; do
      IFS='|' read -r name option <<<"$row"
      scenario="SIG$signal as $name is opened${option:+ ($option)}"
      prepare
      printf 'setup\n' >"$work/job.set"
      failed=0
      rm -f "$top/fired"
      (cd "$work" && exec env LD_PRELOAD="$preload" KALV_FAULT_PATH="$name" KALV_FAULT_CALL=open KALV_FAULT_NTH=1 \
        KALV_FAULT_SIGNAL="$signal" KALV_FAULT_LOG="$top/fired" timeout -s KILL 60 "$bin" job.set $option \
        </dev/null >stdout.txt 2>stderr.txt)
      rc=$?
      [ -s "$top/fired" ] || fail "the signal was never sent (no open of $name)"
      [ "$rc" = 2 ] || fail "exit code $rc, expected 2"
      grep -qF "Error: User interrupt" "$work/job.log" || fail "no 'User interrupt' in the log"
      cmp -s "$work/job.cor" "$top/earlier.cor" || fail "the earlier job.cor changed"
      check_nothing_left
      verdict "stopped, exit code 2"
    done
  done
  ;;

*)
  echo "usage: impute_faults.sh links|table|kill|pipes|stops|file_size_limit IMPUTE IMPUTE_FIXTURE [FAULT_SHIM]"
  exit 2
  ;;
esac
exit $status
