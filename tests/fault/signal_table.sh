#!/usr/bin/env bash
# A batch run stopped by a signal in the middle of a long pass stops at the
# next safe point: SIGTERM and SIGHUP in EXPORT's data pass, Ctrl-C (SIGINT)
# during SORTDATA's load and its write and during IMPORT's parsing, and
# there too SIGTERM and SIGHUP; SIGTERM and SIGHUP while QUORVEX waits for its
# driver (which takes the signal with every process it started), and
# SIGTERM while the print file, a pipe nobody reads, is being opened, and a
# second signal while QUORVEX gives its stubborn driver time to end. Each
# run ends with code 90 and its marker, says why on standard error and in
# the listing, and leaves the earlier output, no temporary and none of the
# QUORVEX run's exchange files.
#
# A stop also comes while the listing waits to be written to a pipe whose
# reader stopped (a pager left open): on standard output, /dev/stdout or a
# FIFO named as the print file. And a second stop comes before the first
# was dealt with (Ctrl-C twice, SIGTERM then SIGHUP, both at once) during
# SORTDATA, MERGE and TRANSFORM: the run then ends at once, but still with
# code 90, its marker and the reason, and without a temporary or its
# session folder.
#
# The signals come at moments the program reaches, never after a time: the
# preloaded fault_shim raises one at the Nth read or write of a file, or
# stops the program as the first stop writes its marker (or at a write) for
# the test to send the next; the stand-in driver sends one once it runs, and
# the pipe's open and the full pipe's write are waited for in /proc.
#
#   signal_table.sh KALVENSTAT E2E_DIR FAULT_SHIM STANDIN_DRIVER
set -u
bin="$1"
e2e="$2"
shim="$3"
standin="$4"

. "$(dirname "$0")/common.sh"
preload="$(shim_preload "$bin" "$shim")"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

cp "$e2e/sortdata_basic/sortdata.dic" "$top/"
# 200000 records of 10 characters: the sort writes them in many writes.
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "%2d%2d%3d%3d\r\n", i % 90, i % 7, (i * 37) % 199 - 99, i % 50 }' \
  >"$top/big.dat"
# 20000 lines: the parser reads them in many reads.
awk 'BEGIN { print "id,name,score,weight"; for (i = 1; i <= 20000; i++) printf "%d,\"N%d\",%d.5,%d\n", i, i % 97, i % 13, i % 3 }' \
  >"$top/big.csv"
printf 'expect 153\nset 1550 big.csv\npress 1544\nset 1186 V2:10\npress 1\n' >"$top/import.script"
printf 'expect 198\npress 1553\npress 1\n' >"$top/export.script"
sort_run='SET DP=. OVER=YES\r\nSORTDATA DICTIN=sortdata.dic DATAIN=big.dat DATAOUT=sorted.dat\r\nID=V3\r\n'

# what | run file | dialog script | the output kept | fault (call nth path signal) | reason
cases=(
  "SIGTERM in EXPORT's data pass|SET DP=. OVER=YES\r\nEXPORT DICTIN=sortdata.dic DATAIN=big.dat CSV FILE=out.csv\r\n|export.script|out.csv|write 2 /out.csv.kalvnew- TERM|Stopped by SIGTERM"
  "SIGHUP in EXPORT's data pass|SET DP=. OVER=YES\r\nEXPORT DICTIN=sortdata.dic DATAIN=big.dat CSV FILE=out.csv\r\n|export.script|out.csv|write 2 /out.csv.kalvnew- HUP|Stopped by SIGHUP"
  "SIGINT in SORTDATA's load|$sort_run||sorted.dat|read 3 /big.dat INT|Stopped by the user"
  "SIGINT in SORTDATA's write|$sort_run||sorted.dat|write 2 /sorted.dat.kalvnew- INT|Stopped by the user"
  "SIGTERM in SORTDATA's write|$sort_run||sorted.dat|write 2 /sorted.dat.kalvnew- TERM|Stopped by SIGTERM"
  "SIGINT in IMPORT's parsing|SET DP=. OVER=YES\r\nIMPORT\r\n|import.script|big.dat|read 3 /big.csv INT|Stopped by the user"
  "SIGHUP in IMPORT's parsing|SET DP=. OVER=YES\r\nIMPORT\r\n|import.script|big.dat|read 3 /big.csv HUP|Stopped by SIGHUP"
)

# A work folder with the inputs and an earlier output.
prepare() {
  work="$top/work"
  rm -rf "$work"
  mkdir "$work"
  cp "$top/sortdata.dic" "$top/big.dat" "$top/big.csv" "$top/import.script" "$top/export.script" "$work/"
  printf 'earlier output\r\n' >"$work/$1"
}

# The checks every stopped run must pass.
check_stopped() {  # exit code, reason, earlier output
  [ "$1" = 90 ] || fail "exit code $1, expected 90"
  local markers
  markers="$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
  [ "$markers" = "KALV_STOP90 " ] || fail "markers '$markers'"
  grep -qF "$2" "$work/stderr.txt" || fail "standard error does not say '$2'"
  grep -qF "$2" "$work/job.lst" 2>/dev/null || fail "the listing does not say '$2'"
  [ -z "$3" ] || [ "$(cat "$work/$3")" = $'earlier output\r' ] || fail "$3 changed"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || fail "temporaries left: $(cd "$work" && find . -name '*.kalvnew-*')"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
}

for row in "${cases[@]}"; do
  IFS='|' read -r what statements script output fault reason <<<"$row"
  read -r call nth path signal <<<"$fault"
  failed=0
  prepare "$output"
  printf "$statements" >"$work/job.run"
  [ -n "$script" ] && script="$work/$script"
  (cd "$work" && env LD_PRELOAD="$preload" KALV_FAULT_PATH="$path" KALV_FAULT_CALL="$call" KALV_FAULT_NTH="$nth" \
    KALV_FAULT_SIGNAL="$signal" KALV_FAULT_LOG="$top/fired" KALV_FIXED_CLOCK="2026-01-02 03:04:05" \
    KALV_DIALOG_SCRIPT="$script" "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  if [ ! -s "$top/fired" ]; then
    fail "the signal was never sent (no $call $nth of $path)"
    continue
  fi
  rm -f "$top/fired"
  check_stopped $rc "$reason" "$output"
done

# QUORVEX: the stand-in driver starts a helper, sends the signal to the run
# and waits; the run passes it on to the driver's process group. A driver
# that signals the run again when the signal reaches it, and outlasts it with
# its helper, changes nothing: the run still ends the group after its wait.
# signal | the signal sent again
quorvex_cases=("TERM|" "HUP|" "TERM|TERM" "HUP|TERM")
for row in "${quorvex_cases[@]}"; do
  IFS='|' read -r signal again <<<"$row"
  what="SIG$signal while QUORVEX's driver runs${again:+, then SIG$again}"
  failed=0
  prepare unused.out
  mkdir -p "$work/program/drvlib"
  cp "$bin" "$work/program/kalvenstat"
  cp "$standin" "$work/program/drvlib/dravlin"
  cp "$e2e/quorvex_fake_driver/survey.dic" "$e2e/quorvex_fake_driver/survey.dat" "$work/"
  printf 'SET DP=.\r\nQUORVEX DICTIN=survey.dic DATAIN=survey.dat\r\nStopped\r\nVARS=V1,V2 CATV=V3 MULTIPLES=2\r\n' \
    >"$work/job.run"
  (cd "$work" && env KALV_STANDIN_STOP="$signal" KALV_STANDIN_AGAIN="$again" KALV_FIXED_CLOCK="2026-01-02 03:04:05" \
    KALV_DIALOG_SCRIPT="" timeout -s KILL 60 program/kalvenstat job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  check_stopped $rc "Stopped by SIG$signal" ""
  [ -z "$again" ] || [ -e "$work/program/drvlib/dravlin.again" ] || fail "the driver never sent SIG$again"
  left="$(cd "$work" && ls | grep -i '^MYDATA' | tr '\n' ' ')"
  [ -z "$left" ] || fail "the run's files left: $left"
  # The driver and its helper went with the signal (a zombie nobody reaped yet counts as gone).
  read -r driver helper <"$work/program/drvlib/dravlin.pids" || fail "the driver never ran"
  for pid in ${driver:-} ${helper:-}; do
    for ((waited = 0; waited < 1000; waited++)); do
      [ -e "/proc/$pid" ] || break
      [ "$(process_state "$pid")" = Z ] && break
      sleep 0.01
    done
    [ $waited -lt 1000 ] || { fail "process $pid of the driver's group still runs"; kill -KILL "$pid"; }
  done
done

# A pipe nobody reads or writes where the run opens a file: the open waits,
# SIGTERM ends the wait, and the run says it was stopped, not that a call was
# interrupted or a file is missing.
# what | run file | print file | the pipe
pipe_cases=(
  "the print file|USTATS DICTIN=sortdata.dic DATAIN=big.dat\r\nScores\r\nVARS=V4\r\n|pipe.lst|pipe.lst"
  "the data file|USTATS DICTIN=sortdata.dic DATAIN=pipe.dat\r\nScores\r\nVARS=V4\r\n|job.lst|pipe.dat"
  "SPRINT=|USTATS DICTIN=sortdata.dic DATAIN=big.dat SPRINT=pipe.lst\r\nScores\r\nVARS=V4\r\n|job.lst|pipe.lst"
  "an &INCLUDE file on the last line|USTATS DICTIN=sortdata.dic DATAIN=big.dat\r\nScores\r\nVARS=V4\r\n&INCLUDE pipe.inc\r\n|job.lst|pipe.inc"
  "the run file|unused|job.lst|job.run"
)
# The run's end and its exit code in rc; a run that does not end is killed
# after a minute (a safety net only), with the failure given.
wait_for_end() {
  for ((waited = 0; waited < 6000; waited++)); do
    [ -z "$(process_state "$pid")" ] || [ "$(process_state "$pid")" = Z ] && break
    sleep 0.01
  done
  [ $waited -lt 6000 ] || { fail "$1"; kill -KILL $pid; }
  wait $pid
  rc=$?
}
# SIGTERM (or the signal given second) to the run waiting in an open, a read
# or a write (the kernel names where in wchan), and its end.
stop_when_waiting_in() {
  for ((waited = 0; waited < 6000; waited++)); do
    grep -q "$1" "/proc/$pid/wchan" 2>/dev/null && break
    sleep 0.01
  done
  kill -"${2:-TERM}" $pid
  wait_for_end "SIG${2:-TERM} did not end the wait"
}
for row in "${pipe_cases[@]}"; do
  IFS='|' read -r where statements print pipe <<<"$row"
  what="SIGTERM while $where, a pipe, is opened"
  failed=0
  prepare unused.out
  printf "SET DP=.\r\n$statements" >"$work/job.run"
  rm -f "$work/$pipe"
  mkfifo "$work/$pipe"
  (cd "$work" && exec env KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" job.run "$print" </dev/null >stdout.txt 2>stderr.txt) &
  pid=$!
  stop_when_waiting_in wait_for_partner
  [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP90 " ] || fail "no marker KALV_STOP90"
  grep -qF "Stopped by SIGTERM" "$work/stderr.txt" || fail "standard error does not say the run was stopped"
  grep -qE "Interrupted system call|does not exist" "$work/stderr.txt" && fail "standard error blames the file"
  [ -p "$work/$pipe" ] || fail "the pipe was replaced"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done

# A data file read from a pipe whose writer stalls: SIGTERM comes while the
# pass waits for the next record, and when the pipe then ends, the output the
# pass wrote never takes the earlier output's place.
what="SIGTERM while the data pass waits on a pipe"
failed=0
prepare out.dat
head -n 40 "$work/big.dat" >"$work/few.dat"
printf 'SET DP=.\r\nTRANSFORM DICTIN=sortdata.dic DATAIN=few.dat DICTOUT=hdr.dic DATAOUT=hdr.dat\r\nBinary\r\nTYPE=F\r\n' \
  >"$work/make.run"
(cd "$work" && env KALV_DIALOG_SCRIPT="" "$bin" make.run make.lst </dev/null >/dev/null 2>&1) || fail "no header file made"
rm -f "$work"/KALV_STOP*
printf 'SET DP=. OVER=YES\r\nTRANSFORM DICTIN=hdr.dic DATAIN=pipe.dat DICTOUT=out.dic DATAOUT=out.dat\r\nBinary\r\nTYPE=F\r\n' \
  >"$work/job.run"
mkfifo "$work/pipe.dat" "$work/go"
# The header and the first half of the records, then nothing until told.
size=$(stat -c %s "$work/hdr.dat")
(head -c $((size / 2)) "$work/hdr.dat"; read -r _ <"$work/go") >"$work/pipe.dat" &
writer=$!
(cd "$work" && exec env KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
  "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt) &
pid=$!
# Waiting on the pipe once its output is open: then stopped, then the pipe ends.
for ((waited = 0; waited < 6000; waited++)); do
  [ -n "$(cd "$work" && find . -name 'out.dat.kalvnew-*')" ] && grep -q pipe_read "/proc/$pid/wchan" 2>/dev/null && break
  sleep 0.01
done
kill -TERM $pid
# The signal reached the run (its pending stop), then the writer lets the pipe end.
for ((waited = 0; waited < 6000; waited++)); do
  grep -q '^SigPnd:[[:space:]]*0*$' "/proc/$pid/status" 2>/dev/null && grep -q '^ShdPnd:[[:space:]]*0*$' "/proc/$pid/status" && break
  sleep 0.01
done
echo go >"$work/go"
wait $writer
wait_for_end "the run did not end"
check_stopped $rc "Stopped by SIGTERM" out.dat

# The listing waits on a full pipe whose reader stopped (this shell holds
# the FIFO's reading end and never reads): the stop is taken in the write.
# what | print file | standard output | signal
listdata='SET DP=.\r\nLISTDATA DICTIN=sortdata.dic DATAIN=big.dat\r\nAll\r\nVARS=ALL\r\n'
blocked_cases=(
  "no print file, standard output a pipe nobody reads||out.fifo|TERM"
  "/dev/stdout a pipe nobody reads|/dev/stdout|out.fifo|TERM"
  "a FIFO nobody reads as the print file|out.fifo|stdout.txt|HUP"
)
for row in "${blocked_cases[@]}"; do
  IFS='|' read -r where print out signal <<<"$row"
  what="SIG$signal while the listing waits on a full pipe, $where"
  failed=0
  prepare unused.out
  mkdir "$work/tmp"
  printf "$listdata" >"$work/job.run"
  mkfifo "$work/out.fifo"
  exec 7<>"$work/out.fifo"
  (cd "$work" && exec env TMPDIR="$work/tmp" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" job.run ${print:+"$print"} </dev/null >"$out" 2>stderr.txt) &
  pid=$!
  stop_when_waiting_in pipe_write "$signal"
  exec 7<&-
  [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP90 " ] || fail "no marker KALV_STOP90"
  grep -qF "Stopped by SIG$signal" "$work/stderr.txt" || fail "standard error does not say the run was stopped"
  grep -qE "Interrupted system call|Broken pipe" "$work/stderr.txt" && fail "standard error blames the listing"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || fail "temporaries left"
  [ -z "$(ls -A "$work/tmp")" ] || fail "the session's folder was left"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done

# A second stop before the first was dealt with. The first comes at a known
# read or write of a pass; the program is then held as the first stop
# writes its marker, and the second is sent there. In the last rows both
# come while the program is held at a write of its output.
# what | run file | the output kept | first stop (call nth path signal) | second | held at
merge_run='SET DP=. OVER=YES\r\nMERGE DICTIN1=people.dic DATAIN1=people.dat DICTIN2=incomes.dic DATAIN2=incomes.dat -\r\n DICTOUT=merged.dic DATAOUT=merged.dat\r\nPeople\r\nIDVARS=1 VARS=V1,V2 ADDVARS=V3 MATCH=UNION\r\n'
transform_run='SET DP=. OVER=YES\r\nTRANSFORM DICTIN=sortdata.dic DATAIN=big.dat DICTOUT=t.dic DATAOUT=t.dat\r\nBinary\r\nTYPE=F\r\n'
second_cases=(
  "Ctrl-C twice in SORTDATA's write|$sort_run|sorted.dat|write 2 /sorted.dat.kalvnew- INT|INT|marker"
  "SIGTERM then SIGHUP in SORTDATA's load|$sort_run|sorted.dat|read 3 /big.dat TERM|HUP|marker"
  "Ctrl-C twice in MERGE|$merge_run|merged.dat|write 2 /merged.dat.kalvnew- INT|INT|marker"
  "SIGTERM then SIGHUP in MERGE|$merge_run|merged.dat|write 2 /merged.dat.kalvnew- TERM|HUP|marker"
  "Ctrl-C twice in TRANSFORM|$transform_run|t.dat|write 2 /t.dat.kalvnew- INT|INT|marker"
  "SIGTERM then SIGHUP in TRANSFORM|$transform_run|t.dat|write 2 /t.dat.kalvnew- TERM|HUP|marker"
  "SIGTERM and SIGHUP at once in TRANSFORM's write|$transform_run|t.dat|write 2 /t.dat.kalvnew- TERM|HUP|write"
  "SIGTERM and SIGHUP at once in SORTDATA's write|$sort_run|sorted.dat|write 2 /sorted.dat.kalvnew- TERM|HUP|write"
)
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "%6d%2d\r\n", i, i % 90 }' >"$top/people.dat"
awk 'BEGIN { for (i = 1; i <= 100000; i += 2) printf "%6d%5d\r\n", i, i % 9000 }' >"$top/incomes.dat"
printf '   5                    0                                                  00000\r\nT    1    1   ID                      C      1  6 0                     TST00000\r\nT    2    2   AGE                     C      7  2 0                     TST00000\r\n' >"$top/people.dic"
printf '   5                    0                                                  00000\r\nT    1    1   ID                      C      1  6 0                     TST00000\r\nT    3    3   INCOME                  C      7  5 0                     TST00000\r\n' >"$top/incomes.dic"
for row in "${second_cases[@]}"; do
  IFS='|' read -r what statements output fault second held <<<"$row"
  read -r call nth path first <<<"$fault"
  failed=0
  prepare "$output"
  cp "$top/people.dat" "$top/incomes.dat" "$top/people.dic" "$top/incomes.dic" "$work/"
  mkdir "$work/tmp"
  printf 'earlier listing\r\n' >"$work/job.lst"
  printf "$statements" >"$work/job.run"
  pause="KALV_STOP90.kalvnew-"
  sent="$first"
  if [ "$held" = write ]; then pause=""; sent=STOP; fi
  (cd "$work" && exec env TMPDIR="$work/tmp" LD_PRELOAD="$preload" KALV_FAULT_PATH="$path" KALV_FAULT_CALL="$call" \
    KALV_FAULT_NTH="$nth" KALV_FAULT_SIGNAL="$sent" KALV_FAULT_PAUSE="$pause" KALV_FIXED_CLOCK="2026-01-02 03:04:05" \
    KALV_DIALOG_SCRIPT="" "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt) &
  pid=$!
  # Held: the signals go to it there, then it goes on.
  for ((waited = 0; waited < 6000; waited++)); do
    [ "$(process_state "$pid")" = T ] || [ -z "$(process_state "$pid")" ] || [ "$(process_state "$pid")" = Z ] && break
    sleep 0.01
  done
  if [ "$(process_state "$pid")" != T ]; then
    fail "the program was never held"
  else
    [ "$held" = write ] && kill -"$first" $pid
    kill -"$second" $pid
    kill -CONT $pid
  fi
  wait_for_end "the second stop did not end the run"
  [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP90 " ] || fail "no marker KALV_STOP90"
  grep -qE "^\*\*\*\*\* Stopped by .*, then again by .*: the run ends at once" "$work/stderr.txt" ||
    fail "standard error does not say why the run ended at once"
  [ "$(cat "$work/$output")" = $'earlier output\r' ] || fail "$output changed"
  [ "$(cat "$work/job.lst")" = $'earlier listing\r' ] || fail "the earlier listing changed"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] ||
    fail "temporaries left: $(cd "$work" && find . -name '*.kalvnew-*')"
  [ -z "$(ls -A "$work/tmp")" ] || fail "the session's folder was left"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done
exit $status
