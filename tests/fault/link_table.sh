#!/usr/bin/env bash
# Each name of its own that kalvenstat writes beside the user's files (the
# batch markers, the settings file beside the program, the sort's scratch
# file), with a link to a victim planted at it: the victim keeps its bytes
# and its permissions, and the name ends up holding the program's own file
# (or nothing, for a scratch file), never a link.
#
# Then a pipe nobody reads or writes planted at each fixed name, QUORVEX's
# exchange data and imputed dictionary among them: none is ever opened (an
# open would wait for ever). One read at start-up (KALV.INI) is passed over
# with a word, one written by renaming (a marker, the saved settings) is
# replaced, and one written in place (a scratch file, QUORVEX's files) is
# refused, the command ending abnormally. Each run has a minute, as a net.
#
# Then a pipe given as a command's input (data, dictionary, matrix, MERGE's
# second data file, /dev/stdin fed by a pipe), its writer held open with
# text in it: only a headed data file goes on from the first bytes, so the
# pipe is refused as "not a regular file" and the command ends abnormally,
# never "0 cases" and success, nor an empty output over an earlier one. A run file from a
# pipe (a process substitution, a FIFO, an &INCLUDE file) is read whole and
# runs; a device as the run file is refused (exit 10).
#
#   link_table.sh KALVENSTAT E2E_DIR STANDIN_DRIVER IMPUTE
set -u
bin="$1"
e2e="$2"
standin="$3"
impute="$4"
. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

# name | exit code | run file (empty: a session saving the settings) | the name afterwards
cases=(
  "KALV_STOP20|20|NOSUCHCMD|file"
  "KALV_STOP90|90|USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nTitle\r\nVARS=V99|file"
  "KALV.INI|0||file"
  "-ZRX02|0|USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nBy group, sorted first\r\nVARS=V2/V4|gone"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name code statements after <<<"$row"
  sortdata_work
  cp "$bin" "$work/kalvenstat"
  printf 'SET MAXD=300\r\n' >"$top/victim"
  chmod 640 "$top/victim"
  ln -s "$top/victim" "$work/$name"
  argv=()
  script=""
  if [ -n "$statements" ]; then
    printf "SET DP=.\r\n$statements\r\n" >"$work/job.run"
    argv=(job.run job.lst)
  else
    script="$work/save.script"
    printf 'expect 117\npress 1135\nexpect 117\npress 1007\n' >"$script"
  fi
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" \
    ./kalvenstat "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  [ "$(cat "$top/victim")" = $'SET MAXD=300\r' ] || problems+=" the victim changed;"
  [ "$(stat -c %a "$top/victim")" = 640 ] || problems+=" the victim's permissions changed;"
  if [ -L "$work/$name" ]; then
    problems+=" still a link;"
  elif [ "$after" = file ] && [ ! -f "$work/$name" ]; then
    problems+=" no file of its own;"
  elif [ "$after" = gone ] && [ -e "$work/$name" ]; then
    problems+=" left behind;"
  fi
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "$name:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done
# name | exit code | run file (empty: a session saving the settings; QUORVEX: the
# QUORVEX run) | the name afterwards | on standard error
pipes=(
  "KALV.INI|0|USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nTitle\r\nVARS=V4|pipe|KALV.INI is not a regular file"
  "KALV.INI|0||file|KALV.INI is not a regular file"
  "KALV_STOP20|20|NOSUCHCMD|file|"
  "-ZRX02|90|USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nBy group, sorted first\r\nVARS=V2/V4|pipe|-ZRX02 is not a regular file"
  "MYDATA_data|90|QUORVEX|pipe|MYDATA_data is not a regular file"
  "MYDATA_impute.dic|90|QUORVEX|pipe|MYDATA_impute.dic is not a regular file"
)
for row in "${pipes[@]}"; do
  IFS='|' read -r name code statements after says <<<"$row"
  sortdata_work drvlib
  cp "$e2e/quorvex_fake_driver/survey.dic" "$e2e/quorvex_fake_driver/survey.dat" "$work/"
  cp "$bin" "$work/kalvenstat"
  cp "$standin" "$work/drvlib/dravlin"
  mkfifo "$work/$name"
  argv=()
  script=""
  if [ "$statements" = QUORVEX ]; then
    printf 'SET DP=.\r\nQUORVEX DICTIN=survey.dic DATAIN=survey.dat\r\nTitle\r\nVARS=V1,V2 CATV=V3 MULTIPLES=2 ITERATIONS=3 SEED=7\r\n' \
      >"$work/job.run"
    argv=(job.run job.lst)
  elif [ -n "$statements" ]; then
    printf "SET DP=.\r\n$statements\r\n" >"$work/job.run"
    argv=(job.run job.lst)
  else
    script="$work/save.script"
    printf 'expect 117\npress 1135\nexpect 117\npress 1007\n' >"$script"
  fi
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" KALV_IMPUTE_PROGRAM="$impute" \
    timeout -s KILL 60 ./kalvenstat "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  if [ "$after" = pipe ] && [ ! -p "$work/$name" ]; then
    problems+=" no longer the pipe;"
  elif [ "$after" = file ] && { [ -L "$work/$name" ] || [ ! -f "$work/$name" ]; }; then
    problems+=" no file of its own;"
  fi
  [ -z "$says" ] || grep -qF -- "$says" "$work/stderr.txt" || problems+=" standard error does not say '$says';"
  [ "$name" = MYDATA_data ] && [ -e "$work/drvlib/dravlin.trace" ] && problems+=" the driver was started;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "$name, a pipe:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done
# A device at KALV.INI is passed over with the same word, never opened: the
# terminal's device, with no terminal to open, must not pass for a missing file.
sortdata_work
cp "$bin" "$work/kalvenstat"
ln -s /dev/tty "$work/KALV.INI"
printf 'SET DP=.\r\nUSTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nTitle\r\nVARS=V4\r\n' >"$work/job.run"
(cd "$work" && KALV_DIALOG_SCRIPT="" timeout -s KILL 60 setsid ./kalvenstat job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
rc=$?
if [ $rc != 0 ] || ! grep -qF "KALV.INI is not a regular file" "$work/stderr.txt"; then
  echo "KALV.INI, a link to /dev/tty: exit code $rc, expected 0 and a word on standard error"
  cat "$work/stderr.txt"
  status=1
fi
# what | the run file's statements (in.dat is the pipe) | exit code | on standard error
inputs=(
  "DATAIN|USTATS DICTIN=sortdata.dic DATAIN=in.dat\r\nTitle\r\nVARS=V4|90|in.dat is not a regular file"
  "DATAIN=/dev/stdin|USTATS DICTIN=sortdata.dic DATAIN=/dev/stdin\r\nTitle\r\nVARS=V4|90|/dev/stdin is not a regular file"
  "DICTIN|USTATS DICTIN=in.dat DATAIN=sortdata.dat\r\nTitle\r\nVARS=V4|90|in.dat is not a regular file"
  "SORTDATA's DATAIN|SORTDATA DICTIN=sortdata.dic DATAIN=in.dat DATAOUT=sorted.dat\r\nID=V3|90|in.dat is not a regular file"
  "TRANSFORM's DATAIN|TRANSFORM DICTIN=sortdata.dic DATAIN=in.dat DICTOUT=t.dic DATAOUT=sorted.dat\r\nTitle\r\n|90|in.dat is not a regular file"
  "MERGE's DATAIN2|MERGE DICTIN1=sortdata.dic DATAIN1=sortdata.dat DICTIN2=sortdata.dic DATAIN2=in.dat DICTOUT=m.dic DATAOUT=sorted.dat\r\nTitle\r\nIDVARS=1 VARS=V2 ADDVARS=V3 MATCH=UNION|90|DATAIN2 FILE ./in.dat is not a regular file"
  "MATIN|CANCORR MATIN=in.dat\r\nTitle\r\nV=V1/V2 M=1|90|in.dat is not a regular file"
)
for row in "${inputs[@]}"; do
  IFS='|' read -r what statements code says <<<"$row"
  sortdata_work
  printf 'earlier sorted.dat\r\n' >"$work/sorted.dat"
  printf "SET DP=. OVER=YES\r\n$statements\r\n" >"$work/job.run"
  mkfifo "$work/in.dat"
  # The writer held open with the data in the pipe: a reader gets all of it
  # and then waits, so a pipe read as empty cannot pass for a refusal.
  exec 3<>"$work/in.dat"
  cat "$work/sortdata.dat" >&3
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    timeout -s KILL 60 "$bin" job.run job.lst <&3 >stdout.txt 2>stderr.txt)
  rc=$?
  exec 3>&-
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  grep -qF -- "$says" "$work/stderr.txt" || problems+=" standard error does not say '$says';"
  grep -qF -- "$says" "$work/job.lst" || problems+=" the listing does not say '$says';"
  printf 'earlier sorted.dat\r\n' | cmp -s - "$work/sorted.dat" || problems+=" sorted.dat changed;"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP$code " ] || problems+=" no marker KALV_STOP$code;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "a pipe as $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# Run files from a pipe: each runs its command. The FIFOs' writers end once
# their text is read; a run that never reads it leaves them to be killed.
# what | arguments (FIFO: run.fifo is fed the run file) | exit code | in the listing or on standard error
runfiles=(
  "a process substitution|PROCESS|0|cases accepted"
  "a FIFO|run.fifo job.lst|0|cases accepted"
  "an &INCLUDE file that is a FIFO|main.run job.lst|0|cases accepted"
  "a device|/dev/null job.lst|10|RUN file \"/dev/null\" is neither a regular file nor a pipe"
)
ustats=$'USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nTitle\r\nVARS=V4\r\n'
for row in "${runfiles[@]}"; do
  IFS='|' read -r what arguments code says <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
  printf 'SET DP=.\r\n&INCLUDE inc.fifo\r\n' >"$work/main.run"
  mkfifo "$work/run.fifo" "$work/inc.fifo"
  (cat "$work/job.run" >"$work/run.fifo") &
  feed_run=$!
  (printf '%s' "$ustats" >"$work/inc.fifo") &
  feed_include=$!
  cd "$work"
  export KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT=""
  if [ "$arguments" = PROCESS ]; then
    timeout -s KILL 60 "$bin" <(cat job.run) job.lst </dev/null >stdout.txt 2>stderr.txt
  else
    read -r -a argv <<<"$arguments"
    timeout -s KILL 60 "$bin" "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt
  fi
  rc=$?
  unset KALV_FIXED_CLOCK KALV_DIALOG_SCRIPT
  cd - >/dev/null
  kill $feed_run $feed_include 2>/dev/null
  wait $feed_run $feed_include 2>/dev/null
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  cat "$work/job.lst" "$work/stderr.txt" 2>/dev/null | grep -qF -- "$says" || problems+=" nowhere says '$says';"
  if [ "$code" = 0 ]; then
    grep -qF "Title" "$work/job.lst" || problems+=" the command's listing is missing;"
  else
    [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP$code " ] || problems+=" no marker KALV_STOP$code;"
  fi
  if [ -n "$problems" ]; then
    echo "a run file from $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done
exit $status
