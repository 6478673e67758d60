#!/usr/bin/env bash
# The look over a run before it runs takes as many lines after each command
# line as the command itself reads: its filter and title lines, its option
# lines, its own statements and the END it takes. Each case is a run file of
# a command's lines followed by the probe, a later command that reads d.dat:
#
#   SET DP=.
#   the command's lines
#   USTATS DICTIN=probe.dic DATAIN=d.dat
#   Probe
#   VARS=V1
#
# The run tells what the lines are: `kalvenstat job.run out.lst` runs the
# probe or not. When the command fails, an interactive session that runs
# the same run file from the Command Screen goes on at the next command
# line, and may reach the probe there. The look tells what it took them
# for: `kalvenstat job.run >> d.dat` is refused before a byte is written,
# naming the probe's line, exactly when the run runs the probe. The look
# cannot know that a command will fail; after a failure it must only not
# miss a probe that a session runs.
#
# Each command's lines are those of its help page's example, on the files
# in examples/, tried as written, with a title that reads as a command,
# after a filter line, with END in place of the title, with the first
# option line continued, with END in place of the option lines, with an END
# after them, and without the command's own END. Then each command's own
# ways of ending its lines, titles that read as SET DP= or QUIT, and option
# lines that begin with a word the statement loop takes for a command.
#
#   command_lines_table.sh KALVENSTAT EXAMPLES_DIR E2E_DIR STANDIN_DRIVER IMPUTE
set -u
bin="$(realpath "$1")"
examples="$(realpath "$2")"
e2e="$(realpath "$3")"
standin="$(realpath "$4")"
impute="$(realpath "$5")"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0
workers=2

# QUORVEX runs the stand-in driver beside a copy of the program.
mkdir -p "$top/program/drvlib"
cp "$bin" "$top/program/kalvenstat"
cp "$standin" "$top/program/drvlib/dravlin"
program="$top/program/kalvenstat"
export KALV_IMPUTE_PROGRAM="$impute"
export KALV_SPREADSHEET="$e2e/help_examples/KALVDATA.fake"

# The files every case starts from: the examples, the probe's dictionary and
# data (also in elsewhere/, where a wrongly taken SET DP= would lead), the
# workbook KALVDATA opens, and the sorted data and the means that
# AGGREGATION and MERGE read.
base="$top/base"
mkdir -p "$base/elsewhere"
for file in "$examples"/*; do
  case "$file" in *.lst) ;; *) cp "$file" "$base/" ;; esac
done
cp "$examples/../data/KALVDATA.XLS" "$base/"
for folder in "$base" "$base/elsewhere"; do
  cp "$examples/example.dic" "$folder/probe.dic"
  cp "$examples/example.dat" "$folder/d.dat"
done
setup='SET DP=.\r\nSORTDATA DICTIN=example.dic DATAIN=example.dat DATAOUT=bysex.dat\r\nID=V3\r\n'
setup+='AGGREGATION DICTIN=example.dic DATAIN=bysex.dat DICTOUT=means.dic DATAOUT=means.dat\r\n'
printf "$setup"'Means\r\nIDVARS=V3\r\nSTATS=MEAN VARS=V2\r\nEND\r\n' >"$base/setup.run"
(cd "$base" && KALV_DIALOG_SCRIPT="" "$program" setup.run setup.lst </dev/null >/dev/null 2>&1) ||
  { echo "the sorted data and the means were not made"; exit 1; }
rm -f "$base/setup.run" "$base/setup.lst"
# A command's lines in files of their own.
printf 'WT=V3\r\nVARS=V2 STRATA=V1\r\nEND\r\n' >"$base/tables.inc"
printf 'Opinion\r\nWT=V3\r\nVARS=V2 STRATA=V1\r\n' >"$base/tables.src"
printf 'Ages\r\nVARS=V1\r\n' >"$base/ustats.src"

probe='USTATS DICTIN=probe.dic DATAIN=d.dat\r\nProbe\r\nVARS=V1\r\n'
d_dat="$(<"$base/d.dat")"
reads_d='USTATS DICTIN=probe.dic DATAIN=d.dat'
session_start='expect 117\nset 1646 job.run\npress 1\n'

# Makes the folder a fresh copy of the files with the case's run file and
# dialog script, and goes there.
start_in() {  # folder
  cp -r "$base" "$1" && cd "$1" && printf '%s' "$text" >job.run && printf "$script" >script
}

# One case, in a background job of its own: the look, the run, and a
# session after a failure; problems go to the case's report. expect (not
# checked when empty):
#   runs   the probe runs
#   ends   the run ends without failing before the probe (END, or the
#          command takes the probe's lines as its own)
#   stops  the command fails; a session does not reach the probe either
#   skips  the command fails; a session goes on to the probe and runs it
check_case() {  # number, what, the lines before the probe, expect, dialog script
  local what="$2" expect="$4" script="${5:-}" text
  printf -v text "SET DP=.\r\n$3$probe"
  local newlines="${text//[!$'\n']/}"
  local probe_line=$((${#newlines} - 2))
  local case_dir="$top/case$1" script_file="" problems=""
  [ -z "$script" ] || script_file=script
  # A run that never ends is killed once it has used a minute of processor
  # time (a run here takes a second at most).
  ulimit -t 60

  # The look: refused at once, naming the probe's line?
  start_in "$case_dir.look"
  KALV_DIALOG_SCRIPT="$script_file" "$program" job.run </dev/null >>d.dat 2>stderr.txt
  local look=$? refused=no for_probe=no said
  said="$(<stderr.txt)"
  [ $look = 50 ] && [ "$(<d.dat)" = "$d_dat" ] && refused=yes
  [ $refused = yes ] && [[ $said == *"line $probe_line of job.run names it"* ]] && for_probe=yes

  # The run; a look refused at once left the files as they were.
  [ $refused = yes ] || start_in "$case_dir.run"
  KALV_DIALOG_SCRIPT="$script_file" "$program" job.run out.lst </dev/null >stdout.txt 2>stderr.txt
  local rc=$? outcome=ends failure=""
  if [ $rc = 0 ]; then
    [[ $(<out.lst) == *"Using dictionary ./probe.dic"* ]] && outcome=runs
  else
    failure="$(<stderr.txt)"
    failure="${failure%%$'\n'*}"
    start_in "$case_dir.session"
    printf "$session_start$script" >script
    KALV_DIALOG_SCRIPT=script "$program" </dev/null >stdout.txt 2>stderr.txt
    outcome=stops
    [[ $(<stdout.txt) == *"Using dictionary ./probe.dic"* ]] && outcome=skips
  fi
  cd "$top" && rm -rf "$case_dir".*

  [ -z "$expect" ] || [ $outcome = "$expect" ] ||
    problems+=" the case $outcome (exit code $rc${failure:+: $failure}), expected: $expect;"
  case $outcome in
    runs)
      [ $for_probe = yes ] ||
        problems+=" the probe on line $probe_line runs, but \`>> d.dat\` was not refused for it (exit code $look: ${said%%$'\n'*});" ;;
    ends)
      [ $look != 50 ] || problems+=" the probe does not run, but \`>> d.dat\` was refused: ${said%%$'\n'*};" ;;
    skips)
      [ $refused = yes ] ||
        problems+=" a session goes on to the probe on line $probe_line after the failure ($failure), but \`>> d.dat\` was not refused (exit code $look);" ;;
  esac
  [ -z "$problems" ] || { echo "$what:$problems"; show_run_file; } >"$top/report$1"
}

# The case's run file, a line repeated shown once with its count.
show_run_file() {
  local line last="" count=0
  while IFS= read -r line; do
    line="${line%$'\r'}"
    if [ "$line" = "$last" ] && [ $count -gt 0 ]; then
      count=$((count + 1))
      continue
    fi
    [ $count -lt 2 ] || echo "    ($count times)"
    echo "    $line"
    last="$line" count=1
  done <<<"${text%$'\n'}"
  [ $count -lt 2 ] || echo "    ($count times)"
}

cases=0
running=0
check() {  # what, lines, expect, dialog script
  cases=$((cases + 1))
  if [ $running -ge $workers ]; then
    wait -n
    running=$((running - 1))
  fi
  check_case "$cases" "$@" &
  running=$((running + 1))
}

# Each command's lines, after its help page's example: name | the lines up to
# its command line | its title | its option lines (with its END) | what the
# case does | the answers to its dialogs.
commands=(
  'AGGREGATION|AGGREGATION DICTIN=example.dic DATAIN=bysex.dat DICTOUT=sexes.dic DATAOUT=sexes.dat|Income and age by sex|IDVARS=V3 WT=V4 PRINT=(N,OUTD)\r\nSTATS=(N,MEAN,STD) VARS=V2\r\nSTATS=(MIN,MAX) VARS=V1\r\nEND|runs|'
  'ANOVA|ANOVA DICTIN=example.dic DATAIN=example.dat|Age and income by sex|PRINT=DICT\r\nDELETE=MD1 VARS=V3 DEPV=V1,V2\r\nEND|runs|'
  'ANOVAR|ANOVAR DICTIN=tasting.dic DATAIN=tasting.dat|Three recipes tasted by ten people|VARS=V1-V3 REPETITION=(V4=1$Home cooks/2$Chefs)|runs|'
  'CANCORR|CANCORR DICTIN=abilities.dic DATAIN=abilities.dat|Verbal against performance tests|VARS=V1,V2/V3,V4|runs|'
  'CAP|CAP MATIN=shops.mat|Ten shops on their principal axes|MATIN=1 CENTER PRAXIS ROTATE=(DEGREES=90,DIM=1,2) ORDER|runs|'
  'CHANGE_RESPONSE|CHANGE_RESPONSE TABLE1=party01.mat TABLE2=party02.mat PATTERN=moves.mat|Three parties|T=1,2,1 TS=0,1,2,5 D1=1 D2=(1,2)|runs|'
  'CLUSTER|CLUSTER MATIN=shops.mat|Shops by location|MATRIX=1 TYPE=PAM MINC=2 MAXC=3|runs|'
  'COMPARE|COMPARE MATIN=shop_sketch.mat TMATIN=shops.mat|The sketch against the map|CONTRACT PROB=(MATRIX=5,ROWV=V1-V10,COLV=1-2) -\r\nTARGET=(MATRIX=1,ROWV=V1-V10,COLV=1-2)|runs|'
  'CONCHECK|RECODE\r\n RECODE=1\r\n IF V2 GT 3000 THEN R101=1 ELSE R101=0\r\nEND\r\nCONCHECK DICTIN=example.dic DATAIN=example.dat|Checking income|RECODE=1 VARS=V1\r\nTEST=R101 VARS=V2 NAME=High\r\nEND|runs|'
  'CONJOINT|CONJOINT DICTIN=conjoint.dic DATAIN=conjoint.dat|Prices and brands|VARS=V3:3,V5:2 DEPV=1 REPVAR=7|runs|'
  'CORRELATIONS|CORRELATIONS DICTIN=example.dic DATAIN=example.dat|Age, income and sex|VARS=V1-V3 PRINT=(PAIR,PART) LEVEL=.05|runs|'
  'DICTIONARY|DICTIONARY DICTIN=example.dic DICTOUT=labelled.dic|Labels for sex and a region|VARS=ALL PRINT=OUTC\r\nVARS=V3 LABELS=(1=Male,2=Female)\r\nVARS=V5 NAME=Region MD1=9\r\nEND|runs|'
  'DISCRIM|DISCRIM DICTIN=iris30.dic DATAIN=iris30.dat|Iris species|VARS=V1-V4 GROUP=(V5=1$Setosa/2$Versicolor/3$Virginica) P=MEAN|runs|'
  'EXPORT|EXPORT DICTIN=example.dic DATAIN=example.dat CSV FILE=example.csv|||runs|expect 198\nset 1129 V1-V3\npress 1553\npress 1\n'
  'FACTOR_ANALYSIS|FACTOR_ANALYSIS DICTIN=abilities.dic DATAIN=abilities.dat SCORES=ab.rec|Five ability tests|PRINT=COR\r\nVARS=V1-V5 KAISER\r\nVARS=V1-V5 KAISER COMM=(SMR,MAXC=25) VARIMAX OBLIMIN=(SCORES=101)\r\nEND|runs|'
  'FIXDATA|FIXDATA DICTIN=example.dic DATAIN=example.dat DATAOUT=fixed.dat|||skips|'
  'FIXDICT|FIXDICT DICTIN=example.dic DICTOUT=fixed.dic|||skips|'
  'INDEX_RELIABILITY|INDEX_RELIABILITY DICTIN=abilities.dic DATAIN=abilities.dat|Five ability tests|DELETE=CASE\r\nALPHA VARS=V1-V5 NAME=Five\r\nITEM VARS=V1-V3\r\nSCOTT VARS=V3-V5\r\nEND|runs|'
  'ITEM_ANALYSIS|ITEM_ANALYSIS DICTIN=abilities.dic DATAIN=abilities.dat|Five ability tests as a scale|VARS=V1-V5 PRINT=RSUM|runs|'
  'QUORVEX|QUORVEX IN=example|Income imputed|VARS=V1,V2 CATV=V3 MULTIPLES=5 SEED=17|runs|'
  'LIFETABLE|LIFETABLE DICTIN=followup.dic DATAIN=followup.dat|Relapse after treatment|DVAR=V1 TVAR=V2 DCODES=(6,12,18,24) TCODES=(1,8,9) PRINT=CATE|runs|'
  'LISTDATA|LISTDATA DICTIN=example.dic DATAIN=example.dat|Age and sex of some respondents|VARS=V1,V3 CASES=1,10,2|runs|'
  'LISTDICT|LISTDICT DICTIN=example.dic|Two variables of the example survey|PRINT=CODE VARS=V3,V4|runs|'
  'LOGIT_LINEAR|LOGIT_LINEAR DICTIN=voting.dic DATAIN=voting.dat|Voting by age and region|DEPV=1 VARS=V2,V3 LOGIT LINEAR CAT\r\nV3(1,2,3)|runs|'
  'MANOVA|MANOVA DICTIN=m17.dic DATAIN=m17.dat|Two variates by A and B|VARS=V3,V4 PRINT=MEANS\r\nFACTOR=(V10,2)\r\nFACTOR=(V11,3)\r\nNAME=GRAND\r\nNAME=B\r\nNAME=A\r\nNAME=AB\r\nEND|runs|'
  'MATRANS|MATRANS MATIN=shops.mat|Shops, signs reversed|REVERSE PRINT=(M,OUTM) MATOUT=2|runs|'
  'MCA|MCA DICTIN=classes.dic DATAIN=classes.dat|Score by group and sex|DEPV=1 VARS=V2,V3 TEST=CUTOFF PRINT=TABL|runs|'
  'MERGE|MERGE DICTIN1=example.dic DATAIN1=bysex.dat DICTIN2=means.dic DATAIN2=means.dat DICTOUT=people.dic DATAOUT=people.dat|Each person with the mean income of the sex|IDVARS=3 VARS=V1-V4 ADDVARS=V5 MATCH=F1 DUP PRINT=OUTD|runs|'
  'MINISSA|MINISSA MATIN=shop_distances.mat|Shops from their distances|MATRIX=2 DISS|runs|'
  'MNA|MNA DICTIN=party.dic DATAIN=party.dat|Party by class and area|DEPV=1 VARS=V2,V3 WT=4|runs|'
  'MONANOVA|MONANOVA DICTIN=conjoint.dic DATAIN=conjoint.dat|Prices and brands|VARS=V3:3,V5:2 DEPV=1 REPVAR=7|runs|'
  'NONPARAMETRIC|NONPARAMETRIC DICTIN=opinion.dic DATAIN=opinion.dat|Opinion survey, cases|PRINT=CODES\r\nVARS=V2 STRATA=V1 STAT=(CHI,MW) PRINT=RANK\r\nEND|runs|'
  'PROBABILITY|PROBABILITY|||runs|expect 139\nset 1063 2.0\nset 1125 20\npress 1\n'
  'RECODE|RECODE|| RECODE=1\r\n IF MDATA(V2) THEN R1=99999 ELSE R1=V2*12\r\n IF V1 LT 30 THEN R2=1 ELSE R2=2\r\nEND|runs|'
  'REGRESSION|REGRESSION DICTIN=example.dic DATAIN=example.dat|Monthly income by age and sex|CAT PRINT=U\r\nV3(1,2)\r\nDEPV=2 VARS=1,3\r\nEND|runs|'
  'SCATTERPLOT|SCATTERPLOT DICTIN=example.dic DATAIN=example.dat|Income and age|PRINT=DICT\r\nX=V1 Y=V2 XSCALE=(10,80,10) YSCALE=(1500,5000,500)\r\nEND|runs|'
  'SEARCH|SEARCH DICTIN=scores.dic DATAIN=scores.dat|Test scores by grade and region|DEP=V1 MIN=3 MAX=2 PRINT=TABLES\r\nVARS=V2 CODES=1-4\r\nVARS=V3 CODES=1-3 F\r\nEND|runs|'
  'SORTDATA|SORTDATA DICTIN=example.dic DATAIN=example.dat DATAOUT=sorted.dat||ID=V3,V1|runs|'
  'TABLES|TABLES DICTIN=opinion.dic DATAIN=opinion.dat|Opinion survey, weighted|WT=V3\r\nVARS=V2 STRATA=V1 STAT=CHI PRINT=ROW\r\nVARS=V2 STAT=GCHI EP=(50,25,25)\r\nEND|runs|'
  'TRANSFORM|TRANSFORM DICTIN=example.dic DATAIN=example.dat DICTOUT=binary.dic DATAOUT=binary.dat|The example survey in binary fields|TYPE=F PRINT=OUTD\r\nTYPE=I VARS=V3,V4\r\nEND|runs|'
  'T-TEST|T-TEST DICTIN=example.dic DATAIN=example.dat|Age against 40, income by sex|PRINT=DICT\r\nVARS=V1 MEAN=40\r\nVARS=V2 GROUP=V3\r\nEND|runs|'
  'TEXT-TO-CSV|TEXT-TO-CSV TEXTFILE=example.prt CSV FILE=example_prt.csv|||runs|'
  'USTATS|USTATS DICTIN=example.dic DATAIN=example.dat|Example survey: all respondents|VARS=V1,V2 NDEC=2|runs|'
  'WILDCODE|WILDCODE DICTIN=example.dic DATAIN=example.dat|Checking age and sex|MAXERR=20\r\nVARS=V1 MIN=15 MAX=90\r\nVARS=V3 CODES=1,2\r\nEND|runs|'
  'IMPORT|IMPORT|||runs|expect 153\nset 1550 households.csv\npress 1544\nset 1186 V2:5\npress OK\n'
  'TEST|TEST DICTIN=example.dic DATAIN=example.dat MATOUT=new.mat|||runs|'
  'KALVDATA|KALVDATA|||runs|expect 208\nset 1550 entry.csv\npress OK\n'
  'XYZZY|XYZZY|||runs|'
)

# The lines of a command with its title and option lines (either may be
# empty), as printf writes them, into $lines.
lines_of() {  # command, title, options
  lines="$1\r\n"
  [ -z "$2" ] || lines+="$2\r\n"
  [ -z "$3" ] || lines+="$3\r\n"
}

# Under the sanitizers a run takes the better part of a second, so there
# only the commands' own endings below run: every batch run of the other
# tests looks over its run file as well.
[ -z "$(ldd "$bin" 2>/dev/null | awk '/libasan/')" ] || commands=()
for row in "${commands[@]}"; do
  IFS='|' read -r name command title options expect script <<<"$row"
  lines_of "$command" "$title" "$options"
  check "$name as written" "$lines" "$expect" "$script"
  if [ -n "$title" ]; then
    lines_of "$command" "$reads_d" "$options"
    check "$name, a title that reads as a command" "$lines" "" "$script"
    lines_of "$command" "INCLUDE V3>0\r\n$reads_d" "$options"
    check "$name, a filter line, then a title that reads as a command" "$lines" "" "$script"
    lines_of "$command" END "$options"
    check "$name, END in place of its title" "$lines" "" "$script"
  fi
  if [ -n "$options" ]; then
    # The first option line broken after its first "=".
    first="${options%%\\r\\n*}"
    lines_of "$command" "$title" "${first%%=*}=-\r\n${first#*=}${options:${#first}}"
    check "$name, its first option line continued" "$lines" "" "$script"
    lines_of "$command" "$title" END
    check "$name, END in place of its option lines" "$lines" "" "$script"
    lines_of "$command" "$title" "$options\r\nEND"
    check "$name, then END" "$lines" "" "$script"
    if [ "${options%\\r\\nEND}" != "$options" ]; then
      lines_of "$command" "$title" "${options%\\r\\nEND}"
      check "$name without its END" "$lines" "" "$script"
    fi
  else
    lines_of "$command" "" END
    check "$name, then END" "$lines" "" "$script"
  fi
done

# Each command's own ways of ending its lines, and option lines that begin
# with a word the statement loop takes for its own: what | the lines before
# the probe | what the case does | the answers to its dialogs.
wildcode='WILDCODE DICTIN=example.dic DATAIN=example.dat\r\nChecking age\r\nMAXERR=20\r\nVARS=V1 MIN=15 MAX=90\r\n'
# 97 rules of 256 codes: the 97th does not fit in 25000 entries.
full_rules="$(for ((i = 0; i < 97; i++)); do printf '%s' 'VARS=V1 CODES=1-256\r\n'; done)"
logit='LOGIT_LINEAR DICTIN=voting.dic DATAIN=voting.dat\r\nVoting\r\n'
sortdata='SORTDATA DICTIN=example.dic DATAIN=example.dat DATAOUT=sorted.dat\r\n'
own=(
  "WILDCODE, a last rule without VARS= and no END|${wildcode}CODES=1,2\r\n|runs|"
  "WILDCODE, a last rule with VARS=ALL and no END|${wildcode}VARS=ALL MIN=0 MAX=99\r\n|runs|"
  "WILDCODE, a rule without VARS=, then END|${wildcode}CODES=1,2\r\nEND\r\n|ends|"
  "WILDCODE, VARS=ALL as its only rule|WILDCODE DICTIN=example.dic DATAIN=example.dat\r\nAll\r\nMAXERR=20\r\nVARS=ALL MIN=0 MAX=99\r\n|runs|"
  "WILDCODE, its rules past 25000 entries, no END|${wildcode}${full_rules}|runs|"
  "WILDCODE, its rules past 25000 entries, then END|${wildcode}${full_rules}END\r\n|ends|"
  "SORTDATA, a blank line before its key line|${sortdata}\r\nID=V3\r\n|runs|"
  "SORTDATA, ID=ALL, then its key line|${sortdata}ID=ALL\r\nID=V3\r\n|runs|"
  "SORTDATA, ID=ALL, then END|${sortdata}ID=ALL\r\nEND\r\n|skips|"
  "SORTDATA, ID=ALL, then the probe|${sortdata}ID=ALL\r\n|stops|"
  "RECODE, an indented END ends a set and a second set follows|RECODE\r\n RECODE=1\r\n R1=V1*2\r\n END\r\n RECODE=2\r\n R1=V1*3\r\nEND\r\n|runs|"
  "RECODE, a statement labelled CAP in column 1|RECODE\r\n RECODE=1\r\nCAP R1=V1*2\r\nEND\r\n|runs|"
  "LOGIT_LINEAR without CAT, no description line|${logit}DEPV=1 VARS=V2 LOGIT\r\n|runs|"
  "LOGIT_LINEAR with CAT, END as its description line|${logit}DEPV=1 VARS=V2,V3 LOGIT CAT\r\nEND\r\n|skips|"
  "LOGIT_LINEAR with CAT and no description line|${logit}DEPV=1 VARS=V2,V3 LOGIT CAT\r\n|stops|"
  "REGRESSION without CAT, no description line|REGRESSION DICTIN=example.dic DATAIN=example.dat\r\nIncome\r\nPRINT=U\r\nDEPV=2 VARS=1\r\nEND\r\n|runs|"
  "SEARCH, a predefined split (G=) after its predictors|SEARCH DICTIN=scores.dic DATAIN=scores.dat\r\nScores\r\nDEP=V1 MIN=3 MAX=2\r\nVARS=V2 CODES=1-4\r\nVARS=V3 CODES=1-3 F\r\nG=1 VARS=V2 CODES=1,2\r\nEND\r\n|runs|"
  "MANOVA, END after its factors without a test|MANOVA DICTIN=m17.dic DATAIN=m17.dat\r\nNo tests\r\nVARS=V3,V4\r\nFACTOR=(V10,2)\r\nEND\r\n|skips|"
  "T-TEST, END after its general option line|T-TEST DICTIN=example.dic DATAIN=example.dat\r\nNothing\r\nPRINT=DICT\r\nEND\r\n|skips|"
  "TABLES, an analysis line with an error is passed over|TABLES DICTIN=opinion.dic DATAIN=opinion.dat\r\nOpinion\r\n\r\nVARS=V2 NOSUCH=1\r\nVARS=V2\r\nEND\r\n|runs|"
  "ANOVA, an analysis line without DEPV= is passed over|ANOVA DICTIN=example.dic DATAIN=example.dat\r\nIncome\r\n\r\nVARS=V3\r\nVARS=V3 DEPV=V2\r\nEND\r\n|runs|"
  "USTATS, the title Set DP=elsewhere|USTATS DICTIN=example.dic DATAIN=example.dat\r\nSet DP=elsewhere\r\nVARS=V1\r\n|runs|"
  "TABLES, the title SET DP=elsewhere|TABLES DICTIN=opinion.dic DATAIN=opinion.dat\r\nSET DP=elsewhere\r\n\r\nVARS=V2\r\nEND\r\n|runs|"
  "CAP, the title SET DP=elsewhere|CAP MATIN=shops.mat\r\nSET DP=elsewhere\r\nMATIN=1 CENTER\r\n|runs|"
  "USTATS, an empty title line|USTATS DICTIN=example.dic DATAIN=example.dat\r\n\r\nVARS=V1\r\n|runs|"
  "USTATS, its title and option line from a SOURCE file|USTATS DICTIN=example.dic DATAIN=example.dat SOURCE=ustats.src\r\n|runs|"
  "TABLES, its lines from a SOURCE file without END|TABLES DICTIN=opinion.dic DATAIN=opinion.dat SOURCE=tables.src\r\n|runs|"
  "TABLES, its option lines and END from an &INCLUDE file|TABLES DICTIN=opinion.dic DATAIN=opinion.dat\r\nOpinion\r\n&INCLUDE tables.inc\r\n|runs|"
  "USTATS, the title QUIT|USTATS DICTIN=example.dic DATAIN=example.dat\r\nQUIT\r\nVARS=V1\r\n|runs|"
  "USTATS, the option line RECODE = 0 VARS=V1|USTATS DICTIN=example.dic DATAIN=example.dat\r\nAges\r\nRECODE = 0 VARS=V1\r\n|runs|"
  "QUORVEX, the option line CLUSTER = 4 ...|QUORVEX IN=example\r\nIncome imputed\r\nCLUSTER = 4 VARS=V1,V2 CATV=V3 MULTIPLES=5 SEED=17\r\n|runs|"
  "CONJOINT, the option line REGRESSION = SECONDARY ...|CONJOINT DICTIN=conjoint.dic DATAIN=conjoint.dat\r\nPrices\r\nREGRESSION = SECONDARY VARS=V3:3,V5:2 DEPV=1 REPVAR=7\r\n|runs|"
  "MCA, the option line TEST = CUTOFF ...|MCA DICTIN=classes.dic DATAIN=classes.dat\r\nScores\r\nTEST = CUTOFF DEPV=1 VARS=V2,V3\r\n|runs|"
)
for row in "${own[@]}"; do
  IFS='|' read -r what lines expect script <<<"$row"
  check "$what" "$lines" "$expect" "$script"
done

wait
for ((n = 1; n <= cases; n++)); do
  [ -f "$top/report$n" ] || continue
  cat "$top/report$n"
  status=1
done
exit $status
