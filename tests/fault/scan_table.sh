#!/usr/bin/env bash
# A run is looked over before it runs for the files its statements name, and
# it is read there as the run reads it: a command's own statements up to
# its END (REGRESSION, TRANSFORM) do not end the run, a title line is text
# (never a command, never SET DP=), a filter line comes before the title.
# So `kalvenstat job.run >> d.dat` is refused before a byte is written when
# a later command reads d.dat, wherever the statement stands, and so is
# SPRINT=d.dat(APPEND) in a Command Screen session (QUORVEX after a
# command's END: slips_table.sh). A run file already being read (&INCLUDE,
# INCLUDE, SET MS=, x.SET, SOURCE=) is not opened again: the run says so,
# names the chain and ends.
#
#   scan_table.sh KALVENSTAT E2E_DIR
set -u
bin="$(realpath "$1")"
e2e="$(realpath "$2")"
. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

report() {  # what, problems
  [ -z "$2" ] && return
  echo "$1:$2"
  cat "$work/stderr.txt" 2>/dev/null
  status=1
}

sums() { (cd "$work" && sha1sum "$@" 2>&1); }

# Statements as printf writes them.
ustats_d='USTATS DICTIN=sortdata.dic DATAIN=d.dat\r\nReads d.dat\r\nVARS=V4\r\n'
regression='REGRESSION DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nA fit\r\n\r\nDEPV=4 VARS=3\r\nEND\r\n'
transform='TRANSFORM DICTIN=sortdata.dic DATAIN=sortdata.dat DICTOUT=t.dic DATAOUT=t.dat\r\nTyped\r\nTYPE=I\r\nTYPE=F WIDTH=6 VARS=V4\r\nEND\r\n'
ustats='USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\n'

# The scan's rows: what | the run file's statements after SET DP=. | what
# takes the listing (">> FILE" standard output appended, "> FILE" replaced)
# | exit code | the files that must stay as they were
rows=(
  "REGRESSION's END, then a command reading d.dat|${regression}${ustats_d}|>> d.dat|50|d.dat"
  "TRANSFORM's END, then a command reading d.dat|${transform}${ustats_d}|>> d.dat|50|d.dat"
  "REGRESSION's END, then &INCLUDE inc.run|${regression}&INCLUDE inc.run\r\n|>> inc.run|50|inc.run"
  "REGRESSION's END, then a later DICTOUT|${regression}TRANSFORM DICTIN=sortdata.dic DATAIN=sortdata.dat DICTOUT=o.dic DATAOUT=o.dat\r\nT\r\nTYPE=I\r\nEND\r\n|>> o.dic|50|o.dic"
  "RECODE's END, then a command reading d.dat|RECODE\r\n RECODE=1\r\n R101=V4+1\r\nEND\r\n${ustats_d}|>> d.dat|50|d.dat"
  "a title line that reads as a command|${ustats}TEST DATAOUT=out.lst\r\nVARS=V4\r\n|> out.lst|0|"
  "a title after a filter line|${ustats}INCLUDE V2=1,2\r\nTEST DATAOUT=out.lst\r\nVARS=V4\r\n|> out.lst|0|"
  "a title line Set DP=elsewhere|${ustats}Set DP=elsewhere\r\nVARS=V4\r\n${ustats_d}|>> d.dat|50|d.dat"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what statements listing code kept <<<"$row"
  sortdata_work
  mkdir "$work/elsewhere"
  cp "$work/sortdata.dat" "$work/d.dat"
  cp "$work/sortdata.dat" "$work/elsewhere/d.dat"
  printf "$ustats"'Included\r\nVARS=V4\r\n' >"$work/inc.run"
  cp "$work/sortdata.dic" "$work/o.dic"
  printf "SET DP=.\r\n$statements" >"$work/job.run"
  read -r -a files <<<"$kept"
  before="$(sums "${files[@]}")"
  redirect="${listing%% *}"
  out="${listing#* }"
  if [ "$redirect" = ">>" ]; then
    (cd "$work" && KALV_DIALOG_SCRIPT="" timeout -s KILL 60 "$bin" job.run </dev/null >>"$out" 2>stderr.txt)
  else
    (cd "$work" && KALV_DIALOG_SCRIPT="" timeout -s KILL 60 "$bin" job.run </dev/null >"$out" 2>stderr.txt)
  fi
  rc=$?
  problems=""
  [ $rc = "$code" ] || problems+=" exit code $rc, expected $code;"
  [ ${#files[@]} = 0 ] || [ "$(sums "${files[@]}")" = "$before" ] || problems+=" changed: ${files[*]};"
  [ "$code" = 0 ] && ! grep -q "Univariate\|UNIVARIATE" "$work/$out" && problems+=" no listing in $out;"
  report "$what" "$problems"
done

# A Command Screen session that runs a run file: its SPRINT=d.dat(APPEND)
# before a command reading d.dat is refused, as in a batch run.
sortdata_work
cp "$work/sortdata.dat" "$work/d.dat"
printf "SET DP=.\r\nTEST SPRINT=d.dat(APPEND)\r\n$ustats_d" >"$work/job.run"
printf 'expect 117\nset 1646 job.run\npress 1\nexpect 117\npress 1007\n' >"$work/session.script"
before="$(sums d.dat)"
(cd "$work" && KALV_DIALOG_SCRIPT="$work/session.script" timeout -s KILL 60 "$bin" </dev/null >stdout.txt 2>stderr.txt)
rc=$?
problems=""
[ $rc = 0 ] || problems+=" exit code $rc;"
[ "$(sums d.dat)" = "$before" ] || problems+=" d.dat changed;"
grep -qF "SPRINT= must name a file the listing can be written to" "$work/stderr.txt" "$work/stdout.txt" ||
  problems+=" the refusal is not said;"
report "a session's run file appending to a file it reads" "$problems"

# Run files that pull themselves in: each run ends, says so and names the
# chain. what | files (NAME=statements, ';' between files; job.run runs) |
# the message | how many times USTATS runs
once='USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nScores\r\nVARS=V4\r\n'
cycles=(
  "&INCLUDE of the file itself|job.run=SET DP=.\r\n${once}&INCLUDE job.run\r\n|INCLUDE file \"./job.run\" is already being read (job.run > job.run)|1"
  "two &INCLUDE files that include each other|job.run=SET DP=.\r\n&INCLUDE b.inc\r\n;b.inc=${once}&INCLUDE c.inc\r\n;c.inc=&INCLUDE b.inc\r\n|INCLUDE file \"./b.inc\" is already being read (job.run > b.inc > c.inc > b.inc)|1"
  "&INCLUDE of a hard link to the file itself|job.run=SET DP=.\r\n${once}&INCLUDE alias.run\r\n;alias.run=LINK job.run|INCLUDE file \"./alias.run\" is already being read (job.run > alias.run)|1"
  "INCLUDE of a file that INCLUDEs itself|job.run=SET DP=.\r\nINCLUDE inc2.run\r\n;inc2.run=${once}INCLUDE inc2.run\r\n|RUN file \"inc2.run\" is already being read (job.run > inc2.run > inc2.run)|1"
  "SET MS= naming the file itself|job.run=SET DP=.\r\nSET MS=ms.run\r\n;ms.run=${once}SET MS=ms.run\r\n|RUN file \"ms.run\" is already being read (job.run > ms.run > ms.run)|1"
  "x.SET running itself|job.run=SET DP=.\r\nloop.SET\r\n;loop.SET=${once}loop.SET\r\n|RUN file \"loop.SET\" is already being read (job.run > loop.SET > loop.SET)|1"
  "a SOURCE file that &INCLUDEs itself|job.run=SET DP=.\r\nUSTATS DICTIN=sortdata.dic DATAIN=sortdata.dat SOURCE=src.run\r\n;src.run=&INCLUDE src.run\r\nScores\r\nVARS=V4\r\n|INCLUDE file \"./src.run\" is already being read (job.run > src.run > src.run)|1"
)
for row in "${cycles[@]}"; do
  IFS='|' read -r what files says runs <<<"$row"
  sortdata_work
  IFS=';' read -r -a written <<<"$files"
  for file in "${written[@]}"; do
    name="${file%%=*}"
    text="${file#*=}"
    if [ "${text%% *}" = LINK ]; then
      ln "$work/${text#LINK }" "$work/$name"
    else
      printf "$text" >"$work/$name"
    fi
  done
  (cd "$work" && KALV_DIALOG_SCRIPT="" timeout -s KILL 60 "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc, expected 0;"
  grep -qF -- "$says" "$work/stderr.txt" || problems+=" standard error does not say '$says';"
  count="$(grep -c "cases accepted" "$work/job.lst" 2>/dev/null)"
  [ "${count:-0}" = "$runs" ] || problems+=" USTATS ran ${count:-0} times, expected $runs;"
  report "$what" "$problems"
done

exit $status
