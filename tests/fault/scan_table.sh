#!/usr/bin/env bash
# A run is looked over before it runs for the files its statements name, and
# it is read there as the run reads it: a command's own statements up to
# its END (REGRESSION, TRANSFORM), or up to WILDCODE's rule that names no
# variables, do not end the run, a title line is text
# (never a command, never SET DP=), a filter line comes before the title.
# So `kalvenstat job.run >> d.dat` is refused before a byte is written when
# a later command reads d.dat, wherever the statement stands, and so is
# SPRINT=d.dat(APPEND) in a Command Screen session (QUORVEX after a
# command's END: slips_table.sh). A run file already being read (&INCLUDE,
# INCLUDE, SET MS=, x.SET, SOURCE=) is not opened again: the run says so,
# names the chain and ends; an &INCLUDE chain without one is read however
# deep it goes, at a cost per file that does not grow with the files read
# before it, and deeper than the files a process may hold open. A signal
# while the run is looked over, or while it opens a deep chain, stops it
# there. An &INCLUDE file that is there but cannot be read fails the run
# with its reason; a SET whose prompt gets no answer (no terminal, or a
# dialog script with none left) ends the look as it ends the run.
#
#   scan_table.sh KALVENSTAT E2E_DIR FAULT_SHIM
set -u
bin="$(realpath "$1")"
e2e="$(realpath "$2")"
. "$(dirname "$0")/common.sh"
preload="$(shim_preload "$bin" "$(realpath "$3")")"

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
# WILDCODE's rules end at one that names no variables, without an END line.
wildcode='WILDCODE DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nCodes\r\nMAXE=10\r\nVARS=V4 MIN=0 MAX=9\r\n'

# The scan's rows: what | the run file's statements after SET DP=. | what
# takes the listing (">> FILE" standard output appended, "> FILE" replaced)
# | exit code | the files that must stay as they were | what the listing of a
# run that ends well shows (USTATS's when not given)
rows=(
  "REGRESSION's END, then a command reading d.dat|${regression}${ustats_d}|>> d.dat|50|d.dat"
  "TRANSFORM's END, then a command reading d.dat|${transform}${ustats_d}|>> d.dat|50|d.dat"
  "REGRESSION's END, then &INCLUDE inc.run|${regression}&INCLUDE inc.run\r\n|>> inc.run|50|inc.run"
  "REGRESSION's END, then a later DICTOUT|${regression}TRANSFORM DICTIN=sortdata.dic DATAIN=sortdata.dat DICTOUT=o.dic DATAOUT=o.dat\r\nT\r\nTYPE=I\r\nEND\r\n|>> o.dic|50|o.dic"
  "RECODE's END, then a command reading d.dat|RECODE\r\n RECODE=1\r\n R101=V4+1\r\nEND\r\n${ustats_d}|>> d.dat|50|d.dat"
  "a title line that reads as a command|${ustats}TEST DATAOUT=out.lst\r\nVARS=V4\r\n|> out.lst|0|"
  "a title after a filter line|${ustats}INCLUDE V2=1,2\r\nTEST DATAOUT=out.lst\r\nVARS=V4\r\n|> out.lst|0|"
  "a title line Set DP=elsewhere|${ustats}Set DP=elsewhere\r\nVARS=V4\r\n${ustats_d}|>> d.dat|50|d.dat"
  "WILDCODE's rule without VARS=, then a command reading d.dat|${wildcode}MIN=0 MAX=99\r\n${ustats_d}|>> d.dat|50|d.dat"
  "WILDCODE's rule VARS=ALL, then a command reading d.dat|${wildcode}VARS=ALL MAX=99\r\n${ustats_d}|>> d.dat|50|d.dat"
  "WILDCODE's last rule, then END and a command reading d.dat|${wildcode}MIN=0\r\nEND\r\n${ustats_d}|>> d.dat|0||WILD CODE"
  "SET with a keyword error, then a command reading d.dat|SET XYZ=1 DP=nowhere\r\n${ustats_d}|>> d.dat|90|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what statements listing code kept shows <<<"$row"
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
  [ "$code" = 0 ] && ! grep -q "${shows:-Univariate\|UNIVARIATE}" "$work/$out" && problems+=" no listing in $out;"
  [ "$code" = 90 ] && ! [ -e "$work/KALV_STOP90" ] && problems+=" no KALV_STOP90 marker;"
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
  "a SOURCE file's &INCLUDE file naming the SOURCE file again|job.run=SET DP=.\r\nUSTATS DICTIN=sortdata.dic DATAIN=sortdata.dat SOURCE=a.inc\r\n;a.inc=&INCLUDE c.inc\r\n;c.inc=Scores\r\nVARS=V4\r\nUSTATS SOURCE=a.inc\r\n|RUN file \"a.inc\" is already being read (job.run > a.inc > c.inc > a.inc)|1"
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

# A chain of &INCLUDE files without a cycle is read to its end, however deep.
for depth in 20 500; do
  sortdata_work
  printf 'SET DP=.\r\n&INCLUDE i1.inc\r\n' >"$work/job.run"
  for ((i = 1; i < depth; i++)); do printf '&INCLUDE i%d.inc\r\n' $((i + 1)) >"$work/i$i.inc"; done
  printf "$once" >"$work/i$depth.inc"
  (cd "$work" && KALV_DIALOG_SCRIPT="" timeout -s KILL 60 "$bin" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc, expected 0;"
  [ -s "$work/stderr.txt" ] && problems+=" standard error is not empty;"
  count="$(grep -c "cases accepted" "$work/job.lst" 2>/dev/null)"
  [ "${count:-0}" = 1 ] || problems+=" USTATS ran ${count:-0} times, expected 1;"
  report "an &INCLUDE chain $depth deep" "$problems"
done

# One signal while the run is looked over stops it there: the look goes no
# further (it would say that the pipe included next cannot be looked at).
for signal in TERM INT HUP; do
  sortdata_work
  mkfifo "$work/fifo.inc"
  printf "SET DP=.\r\n&INCLUDE a.inc\r\n&INCLUDE fifo.inc\r\n$once" >"$work/job.run"
  printf "$once" >"$work/a.inc"
  (cd "$work" && env LD_PRELOAD="$preload" KALV_FAULT_PATH=/a.inc KALV_FAULT_CALL=open KALV_FAULT_NTH=1 \
    KALV_FAULT_SIGNAL=$signal KALV_DIALOG_SCRIPT="" timeout -s KILL 60 "$bin" job.run job.lst \
    </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 90 ] || problems+=" exit code $rc, expected 90;"
  [ -e "$work/KALV_STOP90" ] || problems+=" no KALV_STOP90 marker;"
  grep -q "Stopped by" "$work/stderr.txt" || problems+=" standard error does not say it stopped;"
  grep -q "fifo.inc" "$work/stderr.txt" && problems+=" the look went on after the signal;"
  grep -q "cases accepted" "$work/job.lst" 2>/dev/null && problems+=" USTATS ran;"
  report "SIG$signal while the run is looked over" "$problems"
done

# chain_work DEPTH [FIRST]: job.run includes i1.inc, each iK.inc the next,
# and the last runs USTATS; FIRST: statements of job.run before the chain.
chain_work() {
  sortdata_work
  printf "SET DP=.\r\n${2:-}&INCLUDE i1.inc\r\n" >"$work/job.run"
  (cd "$work" && for ((i = 1; i < $1; i++)); do printf '&INCLUDE i%d.inc\r\n' $((i + 1)) >"i$i.inc"; done)
  printf "$once" >"$work/i$1.inc"
}

# run_job [ENV...]: job.run in batch with job.lst as print file; $rc is its
# exit code. The time limit only keeps a broken build from hanging the test.
run_job() {
  (cd "$work" && env "$@" KALV_DIALOG_SCRIPT="" timeout -s KILL 600 "$bin" job.run job.lst \
    </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
}

ustats_runs() {
  local count
  count="$(grep -c "cases accepted" "$work/job.lst" 2>/dev/null)"
  echo "${count:-0}"
}

# Reading a run's files costs the same per file however many there are: the
# look and the run each open every file once, and look at it a few times,
# not once for every file read before it.
for form in chain flat; do
  files=1000
  if [ $form = chain ]; then
    chain_work $files
  else
    sortdata_work
    printf 'SET DP=.\r\n' >"$work/job.run"
    for ((i = 1; i <= files; i++)); do
      printf '&INCLUDE i%d.inc\r\n' $i >>"$work/job.run"
      : >"$work/i$i.inc"
    done
    printf "$once" >>"$work/job.run"
  fi
  run_job LD_PRELOAD="$preload" KALV_COUNT_PATH=.inc KALV_COUNT_LOG="$work/counts.txt"
  problems=""
  [ $rc = 0 ] || problems+=" exit code $rc, expected 0;"
  [ "$(ustats_runs)" = 1 ] || problems+=" USTATS ran $(ustats_runs) times, expected 1;"
  stats="$(awk '$1 == "stat" { n += $2 } END { if (NR) print n }' "$work/counts.txt" 2>/dev/null)"
  opens="$(awk '$1 == "open" { n += $2 } END { if (NR) print n }' "$work/counts.txt" 2>/dev/null)"
  [ -n "$stats" ] && [ "$stats" -le $((40 * files)) ] || problems+=" ${stats:-no} stat calls on $files files;"
  [ -n "$opens" ] && [ "$opens" -le $((2 * files)) ] || problems+=" ${opens:-no} opens of $files files;"
  report "1,000 &INCLUDE files ($form): work per file" "$problems"
done

# A chain deeper than the files a process may hold open is read to its end:
# no file stays open for the one it includes. depth | open files allowed
# (empty: as the system has it)
for limits in "50000|" "100|64"; do
  IFS='|' read -r depth files <<<"$limits"
  chain_work "$depth"
  if [ -z "$files" ]; then
    run_job
    what="an &INCLUDE chain $depth deep"
  else
    (cd "$work" && ulimit -n "$files" && KALV_DIALOG_SCRIPT="" timeout -s KILL 600 "$bin" job.run job.lst \
      </dev/null >stdout.txt 2>stderr.txt)
    rc=$?
    what="an &INCLUDE chain $depth deep under ulimit -n $files"
  fi
  problems=""
  [ "$rc" = 0 ] || problems+=" exit code $rc, expected 0;"
  [ -s "$work/stderr.txt" ] && problems+=" standard error is not empty;"
  [ "$(ustats_runs)" = 1 ] || problems+=" USTATS ran $(ustats_runs) times, expected 1;"
  report "$what" "$problems"
done

# A signal while the run opens a chain 2,000 deep is taken at that file: the
# run reads no deeper (a missing file further down would be reported) and
# runs no command. The signal comes as the run opens i1000.inc (the look
# opened it first).
for signal in TERM INT HUP; do
  chain_work 2000
  printf '&INCLUDE missing.inc\r\n&INCLUDE i1501.inc\r\n' >"$work/i1500.inc"
  run_job LD_PRELOAD="$preload" KALV_FAULT_PATH=/i1000.inc KALV_FAULT_CALL=open KALV_FAULT_NTH=2 \
    KALV_FAULT_SIGNAL=$signal KALV_FAULT_LOG="$work/fault.log"
  problems=""
  [ -s "$work/fault.log" ] || problems+=" the run never opened i1000.inc a second time;"
  [ $rc = 90 ] || problems+=" exit code $rc, expected 90;"
  [ -e "$work/KALV_STOP90" ] || problems+=" no KALV_STOP90 marker;"
  grep -q "Stopped by" "$work/stderr.txt" || problems+=" standard error does not say it stopped;"
  grep -q "missing.inc" "$work/stderr.txt" && problems+=" the run read on after the signal;"
  [ "$(ustats_runs)" = 0 ] || problems+=" USTATS ran;"
  report "SIG$signal while the run opens a chain 2,000 deep" "$problems"
done

# An &INCLUDE file that is there but cannot be read is no missing file: the
# run names it with the reason and ends as a failed command does, after the
# command before it and before the one after it. The look reads the files
# first, so the run's own open is the second.
once_more="${once}&INCLUDE i5.inc\r\n${once}"
# failed_at SAYS STATEMENT: adds to $problems where the run did not fail at
# the STATEMENT of line 5 with the reason SAYS, after the command before it.
failed_at() {
  [ $rc = 90 ] || problems+=" exit code $rc, expected 90;"
  [ -e "$work/KALV_STOP90" ] || problems+=" no KALV_STOP90 marker;"
  grep -qF -- "$1" "$work/stderr.txt" || problems+=" standard error does not say '$1';"
  grep -qF -- "$1" "$work/job.lst" || problems+=" the listing does not say '$1';"
  grep -qF "Abnormal termination of $2 (line 5 of job.run)" "$work/stderr.txt" ||
    problems+=" standard error does not name the $2 line;"
  grep -q "invalid or does not exist" "$work/stderr.txt" && problems+=" taken for a missing file;"
  [ "$(ustats_runs)" = 1 ] || problems+=" USTATS ran $(ustats_runs) times, expected 1 (the one before);"
}
unreadable=(
  "a folder|mkdir i5.inc||INCLUDE file \"./i5.inc\" cannot be read: Is a directory"
  "too many files open|:|KALV_FAULT_ERRNO=EMFILE|INCLUDE file \"./i5.inc\" cannot be read: Too many open files"
  "no permission|:|KALV_FAULT_ERRNO=EACCES|INCLUDE file \"./i5.inc\" cannot be read: Permission denied"
)
for row in "${unreadable[@]}"; do
  IFS='|' read -r what setup fault says <<<"$row"
  sortdata_work
  printf "SET DP=.\r\n$once_more" >"$work/job.run"
  [ "$setup" = ":" ] && printf 'Scores\r\nVARS=V4\r\n' >"$work/i5.inc"
  (cd "$work" && $setup)
  if [ -n "$fault" ]; then
    run_job LD_PRELOAD="$preload" KALV_FAULT_PATH=/i5.inc KALV_FAULT_CALL=open KALV_FAULT_NTH=2 "$fault"
  else
    run_job
  fi
  problems=""
  failed_at "$says" "&INCLUDE"
  report "an &INCLUDE file that cannot be read: $what" "$problems"
done

# So does the file INCLUDE, SET MS= or a command's SOURCE= names: the
# statement that names it fails. The look opens the file twice (is anything
# there, then its text), so the run's own open is the third.
# what | the statement | the command that fails
named_unreadable=(
  "INCLUDE|INCLUDE i5.inc|INCLUDE"
  "SET MS=|SET MS=i5.inc|SET"
  "SOURCE=|USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat SOURCE=i5.inc|USTATS"
)
for row in "${named_unreadable[@]}"; do
  IFS='|' read -r what statement fails <<<"$row"
  sortdata_work
  printf "SET DP=.\r\n${once}${statement}\r\n${once}" >"$work/job.run"
  printf 'Scores\r\nVARS=V4\r\n' >"$work/i5.inc"
  run_job LD_PRELOAD="$preload" KALV_FAULT_PATH=/i5.inc KALV_FAULT_CALL=open KALV_FAULT_NTH=3 \
    KALV_FAULT_ERRNO=EACCES KALV_FAULT_LOG="$work/fault.log"
  problems=""
  [ -s "$work/fault.log" ] || problems+=" the run never opened i5.inc a third time;"
  failed_at "RUN file \"i5.inc\" cannot be read: Permission denied" "$fails"
  report "a file $what names that cannot be read" "$problems"
done

# A SET with a keyword error stops the run where its replacement prompt gets
# no answer: from a dialog script that has none left, as from nobody. The
# look ends there too, so the listing appended to d.dat, which a later
# command reads, is no reason to refuse the run: the SET's failure is.
for script in "" "# nothing for the prompt"; do
  sortdata_work
  cp "$work/sortdata.dat" "$work/d.dat"
  printf "SET DP=.\r\nSET XYZ=1 DP=nowhere\r\n$ustats_d" >"$work/job.run"
  printf '%s' "$script" >"$work/answers.script"
  before="$(sums d.dat)"
  (cd "$work" && KALV_DIALOG_SCRIPT="$work/answers.script" timeout -s KILL 60 "$bin" job.run \
    </dev/null >>d.dat 2>stderr.txt)
  rc=$?
  problems=""
  [ $rc = 90 ] || problems+=" exit code $rc, expected 90;"
  [ -e "$work/KALV_STOP90" ] || problems+=" no KALV_STOP90 marker;"
  grep -qF "Abnormal termination of SET (line 2 of job.run)" "$work/stderr.txt" ||
    problems+=" standard error does not name the SET;"
  grep -q "Standard output" "$work/stderr.txt" && problems+=" the listing on d.dat was refused;"
  grep -q "cases accepted" "$work/d.dat" && problems+=" USTATS ran;"
  report "SET with a keyword error, a dialog script with no answer left ('$script')" "$problems"
done

exit $status
