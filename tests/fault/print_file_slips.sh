#!/usr/bin/env bash
# A print file that is a file the run reads, however it is named, never
# takes that file's place: the run file is refused before anything runs
# (exit 50), a file read later keeps the listing beside it under the name
# the message gives (exit 50), and an argument that begins with '-', or a
# third one, gets the usage and nothing is written (exit 2). A print file
# that is a file the run writes is treated alike: the listing goes beside it
# before the output is opened (exit 50), and a print file named later in the
# run after an output it wrote is refused. QUORVEX, which also removes its
# step files by pattern, refuses before it writes anything a print file
# among the files it writes or removes. A print file that is a stream
# (/dev/stdout and the like, appended to a log, redirected to a file or a
# pipe) is written where it stands: a log keeps its earlier lines; a pipe
# whose reader is gone or a full disk ends the run with a message (exit 50),
# also when the listing goes to standard output for want of a print file.
# Standard output that is a plain file, with no print file named, is held
# to all of this alike. A batch run's files are known before it starts:
# standard output, or a print file written in place, that is a file a later
# statement names is refused before anything is written; a later SPRINT=
# never replaces the file the listing so far was written to in place.
#
# Started with standard input, output or error closed (`>&- 2>&-`, as
# some daemons start programs), the program opens them on /dev/null first:
# none of its own files takes their numbers, so no message meant for
# standard error lands in the print file, and /dev/stdout is no file the run
# reads.
#
# DEL with a pattern that matches the print file (and the temporary its
# listing is written in) deletes the other matches and leaves the listing,
# which ends whole. A print file that is the sort's scratch file by another
# case keeps the listing beside it, and the scratch file goes.
#
#   print_file_slips.sh KALVENSTAT E2E_DIR STANDIN_DRIVER IMPUTE
set -u
bin="$1"
e2e="$2"
standin="$3"
impute="$4"
. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

# what | arguments | the file read | exit code | where the listing is kept
cases=(
  "the run file|job.run job.run|job.run|50|"
  "the run file by another path|job.run ./sub/../job.run|job.run|50|"
  "the run file by a hard link|job.run hard.lst|job.run|50|"
  "the run file by a symbolic link|job.run link.lst|job.run|50|"
  "the run file appended to|job.run job.run(APPEND)|job.run|50|"
  "a data file|job.run sortdata.dat|sortdata.dat|50|sortdata.dat.lst"
  "a dictionary|job.run sortdata.dic|sortdata.dic|50|sortdata.dic.lst"
  "an included run file|main.run inc.run|inc.run|50|inc.run.lst"
  "--|-- job.run|job.run|2|"
  "-x|-x job.run|job.run|2|"
  "a second run file before the print file|job.run inc.run out.lst|inc.run|2|"
)

ustats=$'USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nScores\r\nVARS=V4\r\n'
# runs_work [FOLDER]: the sortdata work folder with job.run (USTATS) and
# main.run, which includes inc.run (the same USTATS).
runs_work() {
  sortdata_work "$@"
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
  printf 'SET DP=.\r\nINCLUDE inc.run\r\n' >"$work/main.run"
  printf '%s' "$ustats" >"$work/inc.run"
}
for row in "${cases[@]}"; do
  IFS='|' read -r what arguments read_file code kept <<<"$row"
  read -r -a argv <<<"$arguments"
  runs_work sub
  ln "$work/job.run" "$work/hard.lst"
  ln -s job.run "$work/link.lst"
  before="$(cd "$work" && find . | sort)"
  sum="$(sha1sum <"$work/$read_file")"

  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  [ "$(sha1sum <"$work/$read_file")" = "$sum" ] || problems+=" $read_file changed;"
  [ -L "$work/link.lst" ] || problems+=" link.lst is no longer a link;"
  markers="$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
  if [ "$code" = 2 ]; then
    grep -q '^usage: kalvenstat' "$work/stderr.txt" || problems+=" no usage;"
    now="$(cd "$work" && find . ! -name stdout.txt ! -name stderr.txt | sort)"
    [ "$now" = "$before" ] || problems+=" files written: $(diff <(echo "$before") <(echo "$now") | grep '^>');"
  else
    [ "$markers" = "KALV_STOP$code " ] || problems+=" markers '$markers';"
    grep -qF "$read_file" "$work/stderr.txt" || problems+=" the message does not name $read_file;"
    if [ -n "$kept" ]; then
      grep -qF "the listing is kept in $work/$kept" "$work/stderr.txt" || problems+=" the message does not name $kept;"
      grep -qF "the listing is kept in" "$work/$kept" 2>/dev/null || problems+=" no listing with the reason in $kept;"
    fi
  fi
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "$what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done
# Outputs: TRANSFORM writes t.dic and t.dat over earlier ones (SET OVER=YES),
# or stops at t.dic, which exists, before it opens t.dat; or USTATS stops at
# a missing dictionary before it opens its data, t.dat.
# what | print file | the output | where the listing is kept | the run's statements
transform='TRANSFORM DICTIN=sortdata.dic DATAIN=sortdata.dat DICTOUT=t.dic DATAOUT=t.dat\r\nBinary\r\nTYPE=F\r\n'
outputs=(
  "a DATAOUT file|t.dat|t.dat|t.dat.lst|SET DP=. OVER=YES\r\n$transform"
  "a DICTOUT file|t.dic|t.dic|t.dic.lst|SET DP=. OVER=YES\r\n$transform"
  "a DATAOUT file by a symbolic link|link.dat|t.dat|t.dat.lst|SET DP=. OVER=YES\r\n$transform"
  "a DATAOUT file not there yet by a symbolic link|link.new|new.dat|new.dat.lst|SET DP=.\r\n${transform/t.dat/new.dat}"
  "a DATAOUT file after a DICTOUT file that exists|t.dat|t.dat|t.dat.lst|SET DP=.\r\n$transform"
  "the DATAIN file after a missing dictionary|t.dat|t.dat|t.dat.lst|SET DP=.\r\nUSTATS DICTIN=none.dic DATAIN=t.dat\r\nScores\r\nVARS=V1\r\n"
)
for row in "${outputs[@]}"; do
  IFS='|' read -r what print_file written kept statements <<<"$row"
  sortdata_work
  printf '%b' "$statements" >"$work/job.run"
  printf 'earlier t.dat\r\n' >"$work/t.dat"
  printf 'earlier t.dic\r\n' >"$work/t.dic"
  ln -s t.dat "$work/link.dat"
  ln -s new.dat "$work/link.new"
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" job.run "$print_file" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 50 ] || problems+=" exit code $rc, expected 50;"
  [ -e "$work/new.dat" ] && problems+=" new.dat was written;"
  [ "$(cat "$work/t.dat")" = $'earlier t.dat\r' ] || problems+=" t.dat changed;"
  [ "$(cat "$work/t.dic")" = $'earlier t.dic\r' ] || problems+=" t.dic changed;"
  [ -L "$work/link.dat" ] || problems+=" link.dat is no longer a link;"
  grep -qE "which this run (reads|writes); the listing is kept in $work/$kept" "$work/stderr.txt" ||
    problems+=" the message does not name $kept;"
  grep -qF "the listing is kept in" "$work/$kept" 2>/dev/null || problems+=" no listing with the reason in $kept;"
  grep -qF "$written" "$work/stderr.txt" || problems+=" the message does not name $written;"
  [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP50 " ] || problems+=" no marker KALV_STOP50;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "$what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# A print file that is a link to a listing not there yet: the listing goes
# where the link leads, and the link stays.
sortdata_work
printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
ln -s out.lst "$work/link.lst"
(cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
  "$bin" job.run link.lst </dev/null >stdout.txt 2>stderr.txt)
rc=$?
problems=""
[ $rc = 0 ] || problems+=" exit code $rc;"
[ "$(readlink "$work/link.lst")" = out.lst ] || problems+=" link.lst is no longer the link;"
grep -qF "Scores" "$work/out.lst" 2>/dev/null || problems+=" no listing in out.lst;"
if [ -n "$problems" ]; then
  echo "a link to a listing not there yet:$problems"
  cat "$work/stderr.txt"
  status=1
fi

# QUORVEX writes MYDATA.SET, MYDATA_data and MYDATA_impute.dic, and removes
# MYDATA_DATA.*, MYDATA_IMPUTE.* and the steps' work files by pattern; the
# print file of a name not among them (no DESCRIBE step here) is written.
# what | print file | exit code | the clash the message names
quorvex=(
  "the setup|MYDATA.SET|50|is the QUORVEX setup ./MYDATA.SET, which this run writes"
  "the exchange data|MYDATA_data|50|is the QUORVEX exchange data ./MYDATA_data, which this run writes"
  "the imputed data's dictionary|MYDATA_impute.dic|50|is the imputed data's dictionary ./MYDATA_impute.dic, which this run writes"
  "a step's listing|MYDATA_DATA.lst|50|is among the files ./MYDATA_DATA.* that QUORVEX removes"
  "a step's log|MYDATA_DATA.log|50|is among the files ./MYDATA_DATA.* that QUORVEX removes"
  "the package's data set|MYDATA_data.dat|50|is among the files ./MYDATA_DATA.* that QUORVEX removes"
  "the imputed data's layout|MYDATA_impute.met|50|is among the files ./MYDATA_IMPUTE.* that QUORVEX removes"
  "a name whose temporary is removed|MYDATA_IMPUTE|50|is among the files ./MYDATA_IMPUTE.* that QUORVEX removes"
  "a step not run|MYDATA_DESCRIBE.txt|0|"
)
for row in "${quorvex[@]}"; do
  IFS='|' read -r what print_file code clash <<<"$row"
  work="$top/work"
  rm -rf "$work"
  mkdir -p "$work/program/drvlib"
  cp "$bin" "$work/program/kalvenstat"
  cp "$standin" "$work/program/drvlib/dravlin"
  cp "$e2e/quorvex_fake_driver/survey.dic" "$e2e/quorvex_fake_driver/survey.dat" "$work/"
  printf 'SET DP=.\r\nQUORVEX DICTIN=survey.dic DATAIN=survey.dat\r\nT\r\nVARS=V1,V2 CATV=V3 MULTIPLES=2\r\n' >"$work/job.run"
  printf 'earlier\r\n' >"$work/$print_file"
  (cd "$work" && env KALV_IMPUTE_PROGRAM="$impute" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    timeout -s KILL 60 program/kalvenstat job.run "$print_file" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  if [ "$code" = 0 ]; then
    grep -qF "Kalvenstat 0.1" "$work/$print_file" || problems+=" no listing in $print_file;"
    [ -e "$work/MYDATA_impute.dat" ] || problems+=" the run did not impute;"
  else
    kept="$work/$print_file.lst"
    grep -qF "The print file $work/$print_file $clash; the listing is kept in $kept" "$work/stderr.txt" ||
      problems+=" the message does not name the clash and $kept;"
    grep -qF "the listing is kept in" "$kept" 2>/dev/null || problems+=" no listing with the reason in $kept;"
    [ "$(cat "$work/$print_file")" = $'earlier\r' ] || problems+=" $print_file changed;"
    [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP50 " ] || problems+=" no marker KALV_STOP50;"
    # Nothing written: refused before the setup.
    written="$(cd "$work" && ls | grep -i '^MYDATA' | grep -vxF -e "$print_file" -e "$print_file.lst" | tr '\n' ' ')"
    [ -z "$written" ] || problems+=" written: $written;"
    [ -e "$work/program/drvlib/dravlin.trace" ] && problems+=" the driver ran;"
  fi
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "QUORVEX, print file $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# No print file, standard output appended to a step's listing that QUORVEX
# removes: refused as that print file is, before anything is written, and
# the file keeps its bytes.
what="QUORVEX, standard output appended to a step's listing"
work="$top/work"
rm -rf "$work"
mkdir -p "$work/program/drvlib"
cp "$bin" "$work/program/kalvenstat"
cp "$standin" "$work/program/drvlib/dravlin"
cp "$e2e/quorvex_fake_driver/survey.dic" "$e2e/quorvex_fake_driver/survey.dat" "$work/"
printf 'SET DP=.\r\nQUORVEX DICTIN=survey.dic DATAIN=survey.dat\r\nT\r\nVARS=V1,V2 CATV=V3 MULTIPLES=2\r\n' >"$work/job.run"
printf 'earlier\r\n' >"$work/MYDATA_DATA.lst"
(cd "$work" && env KALV_IMPUTE_PROGRAM="$impute" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
  timeout -s KILL 60 program/kalvenstat job.run </dev/null >>MYDATA_DATA.lst 2>stderr.txt)
rc=$?
problems=""
[ $rc = 50 ] || problems+=" exit code $rc, expected 50;"
[ "$(cat "$work/MYDATA_DATA.lst")" = $'earlier\r' ] || problems+=" MYDATA_DATA.lst changed;"
grep -qF "Standard output (the listing) is among the files ./MYDATA_DATA.* that QUORVEX removes" "$work/stderr.txt" ||
  problems+=" the message does not name the clash;"
written="$(cd "$work" && ls | grep -i '^MYDATA' | grep -vxF MYDATA_DATA.lst | tr '\n' ' ')"
[ -z "$written" ] || problems+=" written: $written;"
[ -e "$work/program/drvlib/dravlin.trace" ] && problems+=" the driver ran;"
if [ -n "$problems" ]; then
  echo "$what:$problems"
  cat "$work/stderr.txt"
  status=1
fi

# A print file named by SPRINT after the run wrote that file: refused (the
# assignment error, exit 40), the output kept as the run wrote it.
what="SPRINT naming an output written before"
sortdata_work
printf 'SET DP=.\r\nSORTDATA DICTIN=sortdata.dic DATAIN=sortdata.dat DATAOUT=sorted.dat\r\nID=V3\r\n%s%s' \
  $'USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat SPRINT=sorted.dat\r\n' $'Scores\r\nVARS=V4\r\n' >"$work/job.run"
(cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
  "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
rc=$?
problems=""
# The assignment error's code.
[ $rc = 40 ] || problems+=" exit code $rc, expected 40;"
grep -qF "Kalvenstat" "$work/sorted.dat" 2>/dev/null && problems+=" the listing took sorted.dat's place;"
[ "$(wc -c <"$work/sorted.dat")" = "$(wc -c <"$work/sortdata.dat")" ] || problems+=" sorted.dat is not SORTDATA's output;"
grep -qF "which this run writes" "$work/stderr.txt" || problems+=" no reason given;"
if [ -n "$problems" ]; then
  echo "$what:$problems"
  cat "$work/stderr.txt"
  status=1
fi

# Streams: the listing on standard output, however it is named and wherever
# that goes. A log appended to keeps its lines, and the listing follows them.
# what | print file | how standard output is given
streams=(
  "/dev/stdout appended to a log|/dev/stdout|append"
  "/proc/self/fd/1 appended to a log|/proc/self/fd/1|append"
  "/dev/fd/1 appended to a log|/dev/fd/1|append"
  "/dev/stdout with standard error appended too|/dev/stdout|both"
  "/dev/stdout redirected to a file|/dev/stdout|file"
  "/dev/stdout into a pipe|/dev/stdout|pipe"
)
for row in "${streams[@]}"; do
  IFS='|' read -r what print_file how <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
  printf 'earlier line 1\nearlier line 2\n' >"$work/run.log"
  cd "$work"
  export KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT=""
  case $how in
    append) "$bin" job.run "$print_file" </dev/null >>run.log 2>stderr.txt ;;
    both) "$bin" job.run "$print_file" </dev/null >>run.log 2>&1 ;;
    file) "$bin" job.run "$print_file" </dev/null >run.log 2>stderr.txt ;;
    pipe) "$bin" job.run "$print_file" </dev/null 2>stderr.txt | cat >run.log ;;
  esac
  rc=$?
  unset KALV_FIXED_CLOCK KALV_DIALOG_SCRIPT
  cd - >/dev/null
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc;"
  if [ "$how" = append ] || [ "$how" = both ]; then
    [ "$(head -2 "$work/run.log")" = $'earlier line 1\nearlier line 2' ] || problems+=" the log lost its earlier lines;"
  fi
  grep -qF "Scores" "$work/run.log" || problems+=" no listing in the log;"
  grep -qF "Kalvenstat 0.1" "$work/run.log" || problems+=" the listing is not whole;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  [ -z "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null)" ] || problems+=" a marker was left;"
  if [ -n "$problems" ]; then
    echo "$what:$problems"
    cat "$work/run.log"
    status=1
  fi
done
# The listing written in place on a log (standard output appended to it, or
# /dev/stdout so led), and a later SPRINT= naming that log: it would replace
# the log, its earlier lines and the listing so far; refused (the assignment
# error, exit 40), the log keeps them.
# what | print file (none: empty)
later_sprint=(
  "standard output appended to run.log, no print file|"
  "/dev/stdout appended to run.log|/dev/stdout"
)
for row in "${later_sprint[@]}"; do
  IFS='|' read -r what print_file <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%sUSTATS DICTIN=sortdata.dic DATAIN=sortdata.dat SPRINT=run.log\r\nAgain\r\nVARS=V4\r\n' \
    "$ustats" >"$work/job.run"
  printf 'earlier line 1\nearlier line 2\n' >"$work/run.log"
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" job.run ${print_file:+"$print_file"} </dev/null >>run.log 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 40 ] || problems+=" exit code $rc, expected 40;"
  [ "$(head -2 "$work/run.log")" = $'earlier line 1\nearlier line 2' ] || problems+=" the log lost its earlier lines;"
  grep -qF "Scores" "$work/run.log" || problems+=" the listing so far is gone;"
  grep -qF "which holds this run's listing so far" "$work/stderr.txt" || problems+=" no reason given;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "a later SPRINT=run.log, $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# A stream that cannot take the listing (its reader gone, as when less quit
# early; a full disk): the failed write ends the run as any does (exit 50,
# the reason on standard error), not SIGPIPE and never exit 0, and no output
# or temporary is left half made, whether the stream is named as the print
# file or takes the listing for want of one.
# what | print file (none: empty) | standard output | the reason
failing=(
  "/dev/stdout into a pipe nobody reads|/dev/stdout|pipe|Broken pipe"
  "no print file, a pipe nobody reads||pipe|Broken pipe"
  "no print file, a full disk||/dev/full|No space left"
)
for row in "${failing[@]}"; do
  IFS='|' read -r what print_file out reason <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%sSORTDATA DICTIN=sortdata.dic DATAIN=sortdata.dat DATAOUT=sorted.dat\r\nID=V1\r\n' \
    "$ustats" >"$work/job.run"
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" python3 -c '
import os, subprocess, sys
out, argv = sys.argv[1], sys.argv[2:]
if out == "pipe":
    reader, writer = os.pipe()
    os.close(reader)
else:
    writer = os.open(out, os.O_WRONLY)
sys.exit(subprocess.call(argv, stdin=subprocess.DEVNULL, stdout=writer, stderr=open("stderr.txt", "w")))
' "$out" "$bin" job.run ${print_file:+"$print_file"})
  rc=$?
  problems=""
  [ $rc = 50 ] || problems+=" exit code $rc;"
  grep -qF "$reason" "$work/stderr.txt" || problems+=" standard error does not say why;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  [ -e "$work/sorted.dat" ] && problems+=" sorted.dat was written;"
  if [ -n "$problems" ]; then
    echo "$what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# DEL out.* between two commands, the listing going to out.lst.
# what | print file | how standard output is given
deletions=(
  "out.lst replaced at the end|out.lst|"
  "out.lst appended to|out.lst(APPEND)|"
  "/dev/stdout redirected to out.lst|/dev/stdout|redirect"
  "standard output appended to out.lst, no print file||append"
)
for row in "${deletions[@]}"; do
  IFS='|' read -r what print_file how <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%sDEL out.*\r\n%s' "$ustats" "${ustats/Scores/Again}" >"$work/job.run"
  printf 'earlier line\r\n' >"$work/out.lst"
  printf 'scratch\r\n' >"$work/out.tmp"
  kept="out.lst is the print file; it is not deleted"
  if [ "$how" = append ]; then
    kept="out.lst is standard output, the listing; it is not deleted"
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
      "$bin" job.run </dev/null >>out.lst 2>stderr.txt)
  elif [ "$how" = redirect ]; then
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
      "$bin" job.run "$print_file" </dev/null >out.lst 2>stderr.txt)
  else
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
      "$bin" job.run "$print_file" </dev/null >stdout.txt 2>stderr.txt)
  fi
  rc=$?
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc;"
  [ -e "$work/out.tmp" ] && problems+=" out.tmp was not deleted;"
  grep -qF "Scores" "$work/out.lst" 2>/dev/null || problems+=" the first command's listing is gone;"
  grep -qF "Again" "$work/out.lst" 2>/dev/null || problems+=" the second command's listing is missing;"
  grep -qF "$kept" "$work/out.lst" 2>/dev/null || problems+=" the listing does not say the print file was kept;"
  grep -qF "Files deleted: 1" "$work/out.lst" 2>/dev/null || problems+=" not one file deleted;"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  [ -z "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null)" ] || problems+=" a marker was left;"
  if [ -n "$problems" ]; then
    echo "DEL, the print file $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# The print file ./-zrx02 while a grouped USTATS reads its sorted input from
# the scratch file -ZRX02: the run stops there (exit 50), the listing is kept
# beside, and the scratch file does not outlive the run.
what="the sort's scratch file by another case"
sortdata_work
printf 'SET DP=.\r\nUSTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nBy group\r\nVARS=V2/V4 STAT=(MEAN)\r\n' >"$work/job.run"
(cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
  "$bin" job.run ./-zrx02 </dev/null >stdout.txt 2>stderr.txt)
rc=$?
problems=""
[ $rc = 50 ] || problems+=" exit code $rc, expected 50;"
grep -qF "the listing is kept in $work/./-zrx02.lst" "$work/stderr.txt" || problems+=" the message does not name -zrx02.lst;"
[ -e "$work/-ZRX02" ] && problems+=" the scratch file -ZRX02 was left;"
[ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
if [ -n "$problems" ]; then
  echo "$what:$problems"
  cat "$work/stderr.txt"
  status=1
fi

# No print file, standard output a plain file: it is held to what a print
# file is. Appended to the run file, a data file or a dictionary the run
# reads, or led to an output the run writes, it is refused (exit 50) before
# the file is touched, and the file keeps its bytes; so is a file named only
# by a later command or an &INCLUDE after the first command, and a file
# standard output writes over from its start (1<>).
# what | run file | standard output appended to | exit code | the message names | redirection (>> unless given)
standard_output=(
  "an &INCLUDE file after the first command|later_include.run|inc.run|50|Standard output (the listing) is the run file ./inc.run, which this run reads; line 5 of later_include.run names it"
  "the DATAIN file of the second command|later_data.run|example.dat|50|Standard output (the listing) is the DATAIN file ./example.dat, which this run reads; line 5 of later_data.run names it"
  "the DATAIN file of the second command, written over|later_data.run|example.dat|50|Standard output (the listing) is the DATAIN file ./example.dat, which this run reads; line 5 of later_data.run names it|1<>"
  "the DICTOUT file of the second command|later_output.run|t.dic|50|Standard output (the listing) is the DICTOUT file ./t.dic, which this run writes; line 5 of later_output.run names it"
  "the run file|job.run|job.run|50|Standard output cannot take the listing: it is the run file $top/work/job.run"
  "the DATAIN file|job.run|sortdata.dat|50|Standard output (the listing) is the DATAIN file ./sortdata.dat, which this run reads"
  "the DICTIN file|job.run|sortdata.dic|50|Standard output (the listing) is the DICTIN file ./sortdata.dic, which this run reads"
  "an included run file|main.run|inc.run|50|Standard output (the listing) is the run file ./inc.run, which this run reads"
  "the run's DATAOUT|transform.run|t.dat|50|Standard output (the listing) is the DATAOUT file ./t.dat, which this run writes"
  "the run's DICTOUT|transform.run|t.dic|50|Standard output (the listing) is the DICTOUT file ./t.dic, which this run writes"
  "a log of its own|job.run|run.log|0|"
)
for row in "${standard_output[@]}"; do
  IFS='|' read -r what run_file appended code message redirection <<<"$row"
  runs_work
  printf "SET DP=. OVER=YES\r\n$transform" >"$work/transform.run"
  printf 'SET DP=.\r\n%s&INCLUDE inc.run\r\n' "$ustats" >"$work/later_include.run"
  printf 'SET DP=.\r\n%s%s' "$ustats" "${ustats/sortdata.dat/example.dat}" >"$work/later_data.run"
  printf "SET DP=. OVER=YES\r\n%s$transform" "$ustats" >"$work/later_output.run"
  cp "$work/sortdata.dat" "$work/example.dat"
  printf 'earlier t.dat\r\n' >"$work/t.dat"
  printf 'earlier t.dic\r\n' >"$work/t.dic"
  printf 'earlier log\n' >"$work/run.log"
  sum="$(sha1sum <"$work/$appended")"
  if [ "${redirection:->>}" = "1<>" ]; then
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
      "$bin" "$run_file" </dev/null 1<>"$appended" 2>stderr.txt)
  else
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
      "$bin" "$run_file" </dev/null >>"$appended" 2>stderr.txt)
  fi
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  if [ "$code" = 0 ]; then
    [ "$(head -1 "$work/run.log")" = "earlier log" ] || problems+=" the log lost its earlier lines;"
    grep -qF "Scores" "$work/run.log" || problems+=" no listing in the log;"
  else
    [ "$(sha1sum <"$work/$appended")" = "$sum" ] || problems+=" $appended changed;"
    grep -qF "$message" "$work/stderr.txt" || problems+=" the message does not say '$message';"
    [ "$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')" = "KALV_STOP$code " ] || problems+=" no marker;"
  fi
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "standard output appended to $what:$problems"
    cat "$work/stderr.txt"
    status=1
  fi
done

# Closed standard descriptors: what the run writes, and what it must not.
# what | descriptors closed | print file | run file | exit code
closed=(
  "output and error closed, a failing command|>&- 2>&-|job.lst|bad.run|90"
  "all three closed, a failing command|<&- >&- 2>&-|job.lst|bad.run|90"
  "output closed, /dev/stdout the print file|>&-|/dev/stdout|job.run|0"
  "output and error closed, no print file|>&- 2>&-||job.run|0"
)
for row in "${closed[@]}"; do
  IFS='|' read -r what closes print_file run_file code <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
  printf 'SET DP=.\r\n%s' "${ustats/VARS=V4/VARS=V4,V99}" >"$work/bad.run"
  sum="$(sha1sum <"$work/$run_file")"
  (cd "$work" && eval "KALV_FIXED_CLOCK='2026-01-02 03:04:05' KALV_DIALOG_SCRIPT='' \"\$bin\" $run_file $print_file $closes")
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  [ "$(sha1sum <"$work/$run_file")" = "$sum" ] || problems+=" $run_file changed;"
  if [ "$print_file" = job.lst ]; then
    grep -qF "Variable V99 not defined" "$work/job.lst" || problems+=" the listing does not say why;"
    # Standard error's lines (***** at the line's start, the failed statement) stayed out of it.
    grep -qE '^\*\*\*\*\*|\(line [0-9]+ of' "$work/job.lst" && problems+=" standard error's lines are in the listing;"
  fi
  markers="$(cd "$work" && ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
  [ "$code" = 0 ] && [ -n "$markers" ] && problems+=" markers '$markers';"
  [ "$code" = 0 ] || [ "$markers" = "KALV_STOP$code " ] || problems+=" markers '$markers';"
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "closed descriptors, $what:$problems"
    status=1
  fi
done
exit $status
