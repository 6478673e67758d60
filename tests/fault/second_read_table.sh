#!/usr/bin/env bash
# Near a perfect fit REGRESSION and CORRELATIONS read their cases a second
# time. A stop during that second read (SIGTERM, SIGHUP, Ctrl-C) is a stop
# as during the first pass: code 90, its marker, the reason on standard
# error, and no later command runs. A data file replaced between the two
# reads (renamed over, written over in place, swapped for a link) is
# refused, naming the file: the command fails and prints no figure of
# either file.
#
# The moments are the program's own: the preloaded fault_shim raises the
# signal at the first read of the data file after the first pass reported
# its cases, or stops the program there (SIGSTOP) for the test to change
# the file, seen stopped in /proc. Which read that is, a run with the signal
# at each read in turn tells, the first pass reading as it does.
#
# A pipe's cases are kept for the second read in a copy: in the data
# folder, or beside the session's other temporaries where the data folder
# is missing or read-only; the figures are then those of the file. Where
# neither folder takes the copy, or a write of it fails, the command fails
# as above, saying why. A copy a killed run left is removed by a later run.
#
#   second_read_table.sh KALVENSTAT FAULT_SHIM
set -u
bin="$1"
shim="$2"

. "$(dirname "$0")/common.sh"
preload="$(shim_preload "$bin" "$shim")"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

# y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-4 on 3000 cases, and the
# fitted part f beside it: 1 - R^2 of y on the x, and 1 - r^2 of y and f,
# about 7E-15, which the sums cannot hold; the same with +- 2E-4 for the
# other file.
make_data() {  # noise [cases]
  awk -v e="$1" -v n="${2:-3000}" 'BEGIN { for (i = 0; i < n; i++) {
    x1 = i % 10007; x2 = (i * 37) % 1009; x3 = (i * 101) % 997; x4 = (i * 13) % 1009;
    s = (int(i / 3) % 2 == 0) ? 1 : -1;
    f = 10000000 + 3000 * x1 + 500 * x2 + 20 * x3 + 40000 * x4; y = f + s * e;
    printf "%9d.%04d%6d.%01d%5d.%02d%4d.%03d%8d%9d.%04d\r\n", int(y / 10000), y % 10000, int(x1 / 10), x1 % 10,
      int(x2 / 100), x2 % 100, int(x3 / 1000), x3 % 1000, x4, int(f / 10000), f % 10000 } }'
}
# V1 y (4 decimals), V2 x1 (1), V3 x2 (2), V4 x3 (3), V5 x4, V6 f (4).
dictionary() {
  printf '   5                    0                                                  00000\r\n'
  local v
  for v in "1 Y D 1 14 4" "2 X1 D 15 8 1" "3 X2 D 23 8 2" "4 X3 D 31 8 3" "5 X4 C 39 8 0" "6 F D 47 14 4"; do
    set -- $v
    printf 'T%5d%5d   %-24s%s%7d%3d%2d                     TST00000\r\n' "$1" "$1" "$2" "$3" "$4" "$5" "$6"
  done
}
make_data 1 >"$top/near.dat"
make_data 2 >"$top/other.dat"

regression='REGRESSION DICTIN=near.dic DATAIN=near.dat\r\nNear-perfect\r\n\r\nDEPV=1 VARS=2-5\r\nEND\r\n'
correlations='CORRELATIONS DICTIN=near.dic DATAIN=near.dat\r\nNear-perfect\r\nVARS=1,6 PRINT=(PAIR,REGR)\r\n'
later='LISTDATA DICTIN=near.dic DATAIN=near.dat\r\nLater\r\nVARS=1\r\n'

prepare() {
  work="$top/work"
  rm -rf "$work"
  mkdir "$work"
  cp "$top/near.dat" "$top/other.dat" "$work/"
  dictionary >"$work/near.dic"
}

# The run in a subshell, which it takes the place of: (run_with_fault N SIGNAL).
run_with_fault() {  # nth signal
  cd "$work" && exec env LD_PRELOAD="$preload" KALV_FAULT_PATH=/near.dat KALV_FAULT_CALL=read KALV_FAULT_NTH="$1" \
    KALV_FAULT_SIGNAL="$2" KALV_FAULT_LOG="$top/fired" KALV_FIXED_CLOCK="2026-01-02 03:04:05" \
    KALV_DIALOG_SCRIPT="" "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt
}

# The first read of near.dat after the first pass of `command` reported its
# cases: the least N at which a SIGTERM leaves that report in the listing.
first_read_after_pass() {  # command
  local n
  for ((n = 1; n <= 100; n++)); do
    prepare
    printf "SET DP=.\r\n$1" >"$work/job.run"
    rm -f "$top/fired"
    (run_with_fault $n TERM)
    [ -s "$top/fired" ] || break
    grep -q " 3000 cases accepted" "$work/job.lst" && { echo $n; return; }
  done
  echo 0
}
nth_regression="$(first_read_after_pass "$regression$later")"
nth_correlations="$(first_read_after_pass "$correlations$later")"
[ "$nth_regression" -gt 0 ] && [ "$nth_correlations" -gt 0 ] ||
  { echo "no read of near.dat after the first pass"; exit 1; }
nth_of() { case "$1" in REGRESSION*) echo "$nth_regression" ;; *) echo "$nth_correlations" ;; esac; }

# what | command | signal | reason
stop_cases=(
  "SIGTERM in REGRESSION's second read|$regression|TERM|Stopped by SIGTERM"
  "SIGHUP in REGRESSION's second read|$regression|HUP|Stopped by SIGHUP"
  "SIGINT in REGRESSION's second read|$regression|INT|Stopped by the user"
  "SIGTERM in CORRELATIONS' second read|$correlations|TERM|Stopped by SIGTERM"
)
for row in "${stop_cases[@]}"; do
  IFS='|' read -r what command signal reason <<<"$row"
  failed=0
  prepare
  printf "SET DP=.\r\n$command$later" >"$work/job.run"
  rm -f "$top/fired"
  (run_with_fault "$(nth_of "$command")" "$signal")
  rc=$?
  [ -s "$top/fired" ] || fail "the signal was never sent"
  [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP90 " ] || fail "no marker KALV_STOP90"
  grep -qF "$reason" "$work/stderr.txt" || fail "standard error does not say '$reason'"
  grep -qF "$reason" "$work/job.lst" || fail "the listing does not say '$reason'"
  grep -q "Later" "$work/job.lst" && fail "the next command ran"
  grep -qE "STANDARD ERROR OF ESTIMATE|Invalid regression|F-RATIO|V1     V6" "$work/job.lst" && fail "figures printed"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done

# The run stopped at its first read of near.dat after the first pass, the
# file changed, then the run goes on.
# what | command | the change
change_cases=(
  "REGRESSION, the file renamed over|$regression|mv other.dat near.dat"
  "REGRESSION, the file written over in place|$regression|cat other.dat >near.dat"
  "REGRESSION, the file swapped for a link|$regression|rm near.dat && ln -s other.dat near.dat"
  "REGRESSION, the file cut short|$regression|truncate -s 100000 near.dat"
  "CORRELATIONS, the file renamed over|$correlations|mv other.dat near.dat"
)
for row in "${change_cases[@]}"; do
  IFS='|' read -r what command change <<<"$row"
  failed=0
  prepare
  printf "SET DP=.\r\n$command$later" >"$work/job.run"
  nth="$(nth_of "$command")"
  (run_with_fault "$nth" STOP) &
  pid=$!
  if ! wait_until_stopped $pid; then
    fail "the run never stopped after its first pass"
  else
    (cd "$work" && eval "$change")
    kill -CONT $pid
  fi
  wait $pid
  rc=$?
  [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
  grep -qF "near.dat changed while it was read" "$work/stderr.txt" ||
    fail "standard error does not name the changed file"
  grep -qE "STANDARD ERROR OF ESTIMATE|Invalid regression|F-RATIO|V1     V6" "$work/job.lst" && fail "figures printed"
  grep -q "Later" "$work/job.lst" && fail "the next command ran"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done

# ---- The copy of a pipe's cases ----------------------------------------------

# A pipe's data follow their header (HDR, 1, 0, the record length in 4
# bytes, little-endian, and a blank) as records without line ends.
as_pipe_data() {  # text data file
  printf 'HDR\001\000<\000\000\000 '
  tr -d '\r\n' <"$1"
}
as_pipe_data "$top/near.dat" >"$top/near.pipe"
# 40000 cases: their copy passes 1 MB, and is written while the pass reads.
make_data 1 40000 | as_pipe_data /dev/stdin >"$top/many.pipe"

# read_only FOLDER COMMAND...: COMMAND with FOLDER and all in it read-only,
# as on a read-only share: by its permissions for a user; for root, whom
# they don't stop, by a read-only bind mount in a mount namespace of its own.
# What a file created there meets, $read_only_reason, differs.
read_only() {
  local folder="$1" rc
  shift
  if [ "$(id -u)" = 0 ]; then
    unshare -m sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$folder" "$@"
    return
  fi
  chmod -R a-w "$folder"
  "$@"
  rc=$?
  chmod -R u+w "$folder"
  return $rc
}
read_only_works=1
read_only_reason="Permission denied"
[ "$(id -u)" = 0 ] && read_only_reason="Read-only file system"
if [ "$(id -u)" = 0 ] && ! unshare -m true 2>/dev/null; then
  read_only_works=0
  echo "the rows with a read-only folder: skipped (root can't mount a read-only folder here)"
fi

piped_regression='REGRESSION DICTIN={work}/near.dic DATAIN={datain}\r\nNear-perfect\r\n\r\nDEPV=1 VARS=2-5\r\nEND\r\n'
piped_correlations='CORRELATIONS DICTIN={work}/near.dic DATAIN={datain}\r\nNear-perfect\r\nVARS=1,6 PRINT=(PAIR,REGR)\r\n'

# job.run in $work: SET DP=`dp`, then `command` reading `data`.pipe through
# a FIFO (a writer started for it, $writer) or, as `cat |` gives it,
# standard input.
piped_job() {  # command how dp
  local command="${1//\{work\}/$work}" datain=/dev/stdin
  writer=""
  mkdir -p "$work/ro/tmp" "$work/tmp"
  if [ "$2" = fifo ]; then
    datain="$work/pipe.dat"
    mkfifo "$datain"
    cat "$top/$data.pipe" >"$datain" &
    writer=$!
  fi
  printf "SET DP=$3\r\n${command//\{datain\}/$datain}" >"$work/job.run"
}

# The writer of the FIFO, ended if the run never read it all.
end_writer() {
  [ -n "$writer" ] && { kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; }
  rm -f "$work/pipe.dat"
}

# Runs `command` (piped_job) with TMPDIR `tmp` (under $work), the folder ro
# read-only when `read_only` says so, and more of the environment after.
run_piped() {  # command how data dp tmp read_only [VAR=value...]
  local how="$2" tmp="$5" ro="$6"
  data="$3"
  piped_job "$1" "$how" "$4"
  shift 6
  local program=(env "$@" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" TMPDIR="$work/$tmp"
    "$bin" job.run job.lst)
  [ -n "$ro" ] && program=(read_only "$work/ro" "${program[@]}")
  (
    cd "$work" || exit
    if [ "$how" = fifo ]; then
      "${program[@]}" </dev/null >stdout.txt 2>stderr.txt
    else
      cat "$top/$data.pipe" | "${program[@]}" >stdout.txt 2>stderr.txt
    fi
  )
  local rc=$?
  end_writer
  return $rc
}

# The figures of each command, read from the file through a FIFO with the
# copy in the data folder.
for command in "$piped_regression" "$piped_correlations"; do
  prepare
  run_piped "$command" fifo near . tmp ""
  rc=$?
  name="$(echo "$command" | cut -c1-4)"
  grep -v "^ Using data file" "$work/job.lst" >"$top/$name.lst"
  if [ $rc != 0 ] || grep -q "Invalid regression" "$top/$name.lst" ||
    ! grep -qE "STANDARD ERROR|F-RATIO" "$top/$name.lst"; then
    what="${command%% *} with the copy in the data folder"
    fail "no figures (exit code $rc)"
    cat "$work/stderr.txt"
  fi
done

# what | command | how | data | data folder | TMPDIR | read-only | fault | the refusal's reason, or none for the fit
copy_cases=(
  "REGRESSION from a FIFO, the data folder missing|$piped_regression|fifo|near|./missing|tmp|||"
  "REGRESSION from standard input, the data folder read-only|$piped_regression|stdin|near|./ro|tmp|ro||"
  "CORRELATIONS from a FIFO, the data folder read-only|$piped_correlations|fifo|near|./ro|tmp|ro||"
  "REGRESSION from a FIFO, the data folder missing, TMPDIR read-only|$piped_regression|fifo|near|./missing|ro/tmp|ro||No such file or directory"
  "REGRESSION from standard input, the data folder and TMPDIR read-only|$piped_regression|stdin|near|./ro|ro/tmp|ro||$read_only_reason"
  "CORRELATIONS from a FIFO, the data folder and TMPDIR read-only|$piped_correlations|fifo|near|./ro|ro/tmp|ro||$read_only_reason"
  "REGRESSION from a FIFO, the data folder full at 1 MB of the copy|$piped_regression|fifo|many|.|tmp||write 1 ENOSPC|No space left on device"
)
for row in "${copy_cases[@]}"; do
  IFS='|' read -r what command how data dp tmp ro fault reason <<<"$row"
  [ -n "$ro" ] && [ $read_only_works = 0 ] && continue
  failed=0
  prepare
  environment=()
  if [ -n "$fault" ]; then
    read -r call nth code <<<"$fault"
    rm -f "$top/fired"
    environment=(LD_PRELOAD="$preload" KALV_FAULT_PATH=/-ZRX03. KALV_FAULT_CALL="$call" KALV_FAULT_NTH="$nth"
      KALV_FAULT_ERRNO="$code" KALV_FAULT_LOG="$top/fired")
  fi
  run_piped "$command" "$how" "$data" "$dp" "$tmp" "$ro" "${environment[@]}"
  rc=$?
  [ -n "$fault" ] && [ ! -s "$top/fired" ] && fail "no write of the copy was seen"
  if [ -z "$reason" ]; then
    [ "$rc" = 0 ] || fail "exit code $rc, expected 0"
    name="$(echo "$command" | cut -c1-4)"
    grep -v "^ Using data file" "$work/job.lst" >"$work/figures.lst"
    cmp -s "$work/figures.lst" "$top/$name.lst" ||
      fail "figures other than the file's: $(diff "$top/$name.lst" "$work/figures.lst" | grep '^[<>]' | head -4)"
  else
    [ "$rc" = 90 ] || fail "exit code $rc, expected 90"
    [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP90 " ] || fail "no marker KALV_STOP90"
    grep -qF "its cases could not be read again ($reason)" "$work/stderr.txt" ||
      fail "standard error does not say the cases could not be read again ($reason)"
    grep -qE "STANDARD ERROR OF ESTIMATE|Invalid regression|F-RATIO|V1     V6" "$work/job.lst" && fail "figures printed"
  fi
  [ -z "$(find "$work" -name '-ZRX03*')" ] || fail "copies left: $(find "$work" -name '-ZRX03*')"
  [ "$failed" = 0 ] || cat "$work/stderr.txt"
done

# A run killed while it writes the copy leaves it behind; once it is an hour
# old a later run that keeps a pipe's cases there removes it.
what="the copy a killed run left"
failed=0
prepare
data=near
piped_job "$piped_regression" fifo .
(cd "$work" && exec env LD_PRELOAD="$preload" KALV_FAULT_PATH=/-ZRX03. KALV_FAULT_CALL=write KALV_FAULT_NTH=1 \
  KALV_FAULT_SIGNAL=STOP TMPDIR="$work/tmp" KALV_DIALOG_SCRIPT="" "$bin" job.run job.lst \
  </dev/null >stdout.txt 2>stderr.txt) &
pid=$!
wait_until_stopped $pid || fail "the run never stopped at its first write of the copy"
kill -KILL $pid 2>/dev/null
wait $pid 2>/dev/null
end_writer
left="$(cd "$work" && ls -d -- -ZRX03.kalvnew-* 2>/dev/null)"
if [ -z "$left" ]; then
  fail "the killed run left no copy"
else
  (cd "$work" && touch -d '2 hours ago' -- $left)
  run_piped "$piped_regression" fifo near . tmp ""
  rc=$?
  [ "$rc" = 0 ] || fail "exit code $rc of the run after the killed one"
  [ -z "$(find "$work" -name '-ZRX03*')" ] || fail "copies left: $(find "$work" -name '-ZRX03*')"
fi
[ "$failed" = 0 ] || cat "$work/stderr.txt"

exit $status
