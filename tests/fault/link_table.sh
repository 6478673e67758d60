#!/usr/bin/env bash
# Each name of its own that kalvenstat writes beside the user's files (the
# batch markers, the settings file beside the program, the sort's scratch
# file), with a link to a victim planted at it: the victim keeps its bytes
# and its permissions, and the name ends up holding the program's own file
# (or nothing, for a scratch file), never a link.
#
#   link_table.sh KALVENSTAT E2E_DIR
set -u
bin="$1"
e2e="$2"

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
exit $status
