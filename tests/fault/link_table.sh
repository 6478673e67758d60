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
#   link_table.sh KALVENSTAT E2E_DIR STANDIN_DRIVER IMPUTE
set -u
bin="$1"
e2e="$2"
standin="$3"
impute="$4"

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
  work="$top/work"
  rm -rf "$work"
  mkdir "$work"
  cp "$e2e/sortdata_basic/sortdata.dic" "$e2e/sortdata_basic/sortdata.dat" "$work/"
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
  work="$top/work"
  rm -rf "$work"
  mkdir -p "$work/drvlib"
  cp "$e2e/sortdata_basic/sortdata.dic" "$e2e/sortdata_basic/sortdata.dat" "$work/"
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
exit $status
