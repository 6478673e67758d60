#!/usr/bin/env bash
# Slips a real user makes, each of which must lose nothing: files named
# like the program's stop markers (a run file kalv_stop_check.run, notes
# Kalv_Stop_notes.txt, a marker that holds text, a link at a marker's
# name) survive every start, byte for byte, while the empty markers an
# earlier run left go. QUORVEX, whose root name (NAME=) names every file it
# writes and removes (<root>_DATA.* above all), never removes or writes over
# a file the run reads: the dictionary and data, the run file, an included
# one, also those only a later command or &INCLUDE reads; it refuses before
# anything goes, naming the clash and the way around it. Numbers too wide for EXPORT's 16 columns in
# fixed-point form (1E20, the double 1E16) keep their values in exponent
# form, and the listing and standard error count them.
#
#   slips_table.sh KALVENSTAT E2E_DIR STANDIN_DRIVER IMPUTE
set -u
bin="$1"
e2e="$2"
standin="$3"
impute="$4"
. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

# Runs the program in $work with these arguments; its exit code in rc.
run() {
  (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$bin" "$@" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
}

# The checksums of these files of $work, to compare after the run.
sums() { (cd "$work" && sha1sum "$@" 2>&1); }

report() {  # what, problems
  [ -z "$2" ] && return
  echo "$1:$2"
  cat "$work/stderr.txt"
  status=1
}

ustats=$'USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nScores\r\nVARS=V4\r\n'

# Names like the markers': what | the run file | the files that must survive
lookalikes=(
  "a run file named kalv_stop_check.run|kalv_stop_check.run|kalv_stop_check.run"
  "a run file named KALV_STOP10.run|KALV_STOP10.run|KALV_STOP10.run"
  "notes beside the run|job.run|Kalv_Stop_notes.txt kalv_stop90 KALV_STOP90.txt KALV_STOP"
  "a marker holding text, a marker of no stop code|job.run|KALV_STOP50 KALV_STOP11"
  "a link at a marker's name and its file|job.run|KALV_STOP10 target.txt"
)
for row in "${lookalikes[@]}"; do
  IFS='|' read -r what run_file kept <<<"$row"
  sortdata_work
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/$run_file"
  printf 'my notes\n' >"$work/Kalv_Stop_notes.txt"
  : >"$work/kalv_stop90"
  printf 'why run 7 stopped\n' >"$work/KALV_STOP90.txt"
  : >"$work/KALV_STOP"
  printf 'kept\n' >"$work/KALV_STOP50"
  : >"$work/KALV_STOP11"
  : >"$work/target.txt"
  [ "$run_file" = job.run ] && ln -s target.txt "$work/KALV_STOP10"
  # What an earlier run left, which goes.
  : >"$work/KALV_STOP20"
  : >"$work/KALV_STOP70"
  read -r -a files <<<"$kept"
  before="$(sums "${files[@]}")"
  run "$run_file" job.lst
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc;"
  [ "$(sums "${files[@]}")" = "$before" ] || problems+=" changed or gone: $(diff <(echo "$before") <(sums "${files[@]}") | grep '^>');"
  [ "$run_file" = job.run ] && { [ -L "$work/KALV_STOP10" ] || problems+=" the link KALV_STOP10 is gone;"; }
  [ -e "$work/KALV_STOP20" ] && problems+=" the earlier marker KALV_STOP20 stayed;"
  [ -e "$work/KALV_STOP70" ] && problems+=" the earlier marker KALV_STOP70 stayed;"
  grep -qF "Scores" "$work/job.lst" 2>/dev/null || problems+=" the run did not run;"
  report "$what" "$problems"
done

# QUORVEX's root against the files the run reads, also those only a later
# command or a later &INCLUDE reads.
# what | the files read (copied from the survey) | DICTIN | DATAIN | NAME= | run file | exit code | the message says
#   | after QUORVEX: "USTATS DIC DAT" (copies of the survey) or "&INCLUDE FILE" (a USTATS)
#   | before QUORVEX: statements (a command's own statements up to its END, or
#     WILDCODE's up to its rule without variables, do not end the run)
regression='REGRESSION DICTIN=survey.dic DATAIN=survey.dat\r\nA fit\r\n\r\nDEPV=1 VARS=2\r\nEND\r\n'
# WILDCODE's rules end at one that names no variables, without an END line.
wildcode='WILDCODE DICTIN=survey.dic DATAIN=survey.dat\r\nCodes\r\nMAXE=10\r\nMIN=0 MAX=99\r\n'
quorvex=(
  "NAME=SURVEY on survey_data.dic and survey_data.dat|survey_data.dic survey_data.dat|survey_data.dic|survey_data.dat|SURVEY|job.run|90|removes the files ./SURVEY_DATA.*: one of them is the DATAIN file ./survey_data.dat"
  "the data named as the imputed data|survey.dic survey_impute.dat|survey.dic|survey_impute.dat|SURVEY|job.run|90|removes the files ./SURVEY_IMPUTE.*: one of them is the DATAIN file ./survey_impute.dat"
  "the data named as the exchange data|survey.dic SURVEY_data|survey.dic|SURVEY_data|SURVEY|job.run|90|writes ./SURVEY_data over its earlier file: that is the DATAIN file ./SURVEY_data"
  "the run file named as the setup|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|SURVEY.SET|90|writes ./SURVEY.SET over its earlier file: that is the run file"
  "an included run file among the step files|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|main.run|90|removes the files ./SURVEY_DATA.*: one of them is the run file"
  "a root of its own|survey.dic survey.dat|survey.dic|survey.dat|MYDATA|job.run|0|"
  "a later command's dictionary and data|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|job.run|90|removes the files ./SURVEY_DATA.*: one of them is the D|USTATS survey_data.dic survey_data.dat"
  "a later command's data|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|job.run|90|removes the files ./SURVEY_DATA.*: one of them is the DATAIN file ./survey_data.dat, which this run reads|USTATS survey.dic survey_data.dat"
  "a later &INCLUDE file|survey.dic survey.dat|survey.dic|survey.dat|X|job.run|90|removes the files ./X_DATA.*: one of them is the run file ./x_data.inc, which this run reads|&INCLUDE x_data.inc"
  "a later command's files after REGRESSION's END|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|job.run|90|removes the files ./SURVEY_DATA.*: one of them is the D|USTATS survey_data.dic survey_data.dat|$regression"
  "a later command's files after WILDCODE's last rule|survey.dic survey.dat|survey.dic|survey.dat|SURVEY|job.run|90|removes the files ./SURVEY_DATA.*: one of them is the D|USTATS survey_data.dic survey_data.dat|$wildcode"
  "a later &INCLUDE file after REGRESSION's END|survey.dic survey.dat|survey.dic|survey.dat|X|job.run|90|removes the files ./X_DATA.*: one of them is the run file ./x_data.inc, which this run reads|&INCLUDE x_data.inc|$regression"
)
for row in "${quorvex[@]}"; do
  IFS='|' read -r what read_files dictin datain root run_file code says later before <<<"$row"
  work="$top/work"
  rm -rf "$work"
  mkdir -p "$work/program/drvlib"
  cp "$bin" "$work/program/kalvenstat"
  cp "$standin" "$work/program/drvlib/dravlin"
  read -r -a files <<<"$read_files"
  cp "$e2e/quorvex_fake_driver/survey.dic" "$work/${files[0]}"
  cp "$e2e/quorvex_fake_driver/survey.dat" "$work/${files[1]}"
  statements="${before}QUORVEX DICTIN=$dictin DATAIN=$datain\r\nT\r\nNAME=$root VARS=V1,V2 CATV=V3 MULTIPLES=2\r\n"
  case $later in
    USTATS*)
      read -r _ later_dic later_dat <<<"$later"
      cp "$e2e/quorvex_fake_driver/survey.dic" "$work/$later_dic"
      cp "$e2e/quorvex_fake_driver/survey.dat" "$work/$later_dat"
      statements+="USTATS DICTIN=$later_dic DATAIN=$later_dat\r\nT\r\nVARS=V1\r\n"
      files+=("$later_dic" "$later_dat") ;;
    "&INCLUDE "*)
      printf 'USTATS DICTIN=survey.dic DATAIN=survey.dat\r\nT\r\nVARS=V1\r\n' >"$work/${later#&INCLUDE }"
      statements+="$later\r\n"
      files+=("${later#&INCLUDE }") ;;
  esac
  printf "SET DP=.\r\n$statements" >"$work/$run_file"
  # The main run file includes one among SURVEY_DATA.*.
  if [ "$run_file" = main.run ]; then
    printf "$statements" >"$work/survey_data.inc"
    printf 'SET DP=.\r\nINCLUDE survey_data.inc\r\n' >"$work/main.run"
    files+=(survey_data.inc)
  fi
  files+=("$run_file")
  # Another root's step files, which stay whatever happens.
  printf 'other\r\n' >"$work/MYDATA2_DATA.LST"
  files+=(MYDATA2_DATA.LST)
  before="$(sums "${files[@]}")"
  (cd "$work" && KALV_IMPUTE_PROGRAM="$impute" KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    timeout -s KILL 60 program/kalvenstat "$run_file" job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  [ "$(sums "${files[@]}")" = "$before" ] ||
    problems+=" changed or gone: $(diff <(echo "$before") <(sums "${files[@]}") | grep '^>');"
  if [ "$code" = 0 ]; then
    [ -e "$work/MYDATA_impute.dat" ] || problems+=" the run did not impute;"
  else
    grep -qF "QUORVEX NAME=$root $says" "$work/stderr.txt" || problems+=" the message does not say '$says';"
    grep -qF "Give NAME= another root, or the file another name." "$work/stderr.txt" || problems+=" no way around it;"
    [ -e "$work/program/drvlib/dravlin.trace" ] && problems+=" the driver ran;"
    written="$(cd "$work" && ls | grep -i "^${root}[._]" | tr '\n' ' ')"
    for file in "${files[@]}"; do written="${written/$file /}"; done
    [ -z "$written" ] || problems+=" written: $written;"
  fi
  [ -z "$(cd "$work" && find . -name '*.kalvnew-*')" ] || problems+=" a temporary was left;"
  report "QUORVEX, $what" "$problems"
done

# EXPORT of numbers that have no fixed-point form of 16 characters.
what="EXPORT of 1E20 and the double 1E16 to CSV"
work="$top/work"
rm -rf "$work"
mkdir -p "$work"
printf '   5                    0                                                  00000\r\n' >"$work/big.dic"
printf 'T    1    1   BIG                     D      1 20 0                     TST00000\r\n' >>"$work/big.dic"
values=(1E20 1E16 -1E300 12)
for value in "${values[@]}"; do printf '%20s\r\n' "$value"; done >"$work/big.dat"
printf 'expect 198\npress 1\n' >"$work/export.script"
printf 'SET DP=.\r\nEXPORT DICTIN=big.dic DATAIN=big.dat CSV FILE=big.csv\r\n' >"$work/job.run"
(cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$work/export.script" \
  "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
rc=$?
problems=""
[ $rc = 0 ] || problems+=" exit code $rc;"
mapfile -t written < <(tr -d '\r' <"$work/big.csv" 2>/dev/null)
for i in "${!values[@]}"; do
  awk -v a="${values[$i]}" -v b="${written[$i]:-x}" 'BEGIN { exit !(b + 0 == a + 0 && b ~ /^[-+.0-9E]+$/) }' ||
    problems+=" ${values[$i]} written as '${written[$i]:-}';"
done
counted="3 occurrences of numbers too wide for 16 columns in fixed-point form, written in exponent form"
grep -qF "$counted" "$work/job.lst" 2>/dev/null || problems+=" the listing does not count them;"
grep -qF "$counted" "$work/stderr.txt" || problems+=" standard error does not count them;"
report "$what" "$problems"
exit $status
