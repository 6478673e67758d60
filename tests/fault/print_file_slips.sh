#!/usr/bin/env bash
# A print file that is a file the run reads, however it is named, never
# takes that file's place: the run file is refused before anything runs
# (exit 50), a file read later keeps the listing beside it under the name
# the message gives (exit 50), and an argument that begins with '-' gets the
# usage and nothing is written (exit 2).
#
#   print_file_slips.sh KALVENSTAT E2E_DIR
set -u
bin="$1"
e2e="$2"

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
)

ustats=$'USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nScores\r\nVARS=V4\r\n'
for row in "${cases[@]}"; do
  IFS='|' read -r what arguments read_file code kept <<<"$row"
  read -r -a argv <<<"$arguments"
  work="$top/work"
  rm -rf "$work"
  mkdir -p "$work/sub"
  cp "$e2e/sortdata_basic/sortdata.dic" "$e2e/sortdata_basic/sortdata.dat" "$work/"
  printf 'SET DP=.\r\n%s' "$ustats" >"$work/job.run"
  printf 'SET DP=.\r\nINCLUDE inc.run\r\n' >"$work/main.run"
  printf '%s' "$ustats" >"$work/inc.run"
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
exit $status
