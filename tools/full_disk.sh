#!/usr/bin/env bash
# The full-disk reproducer: SORTDATA (to another file and in place), EXPORT
# and a print file written onto a small, almost full tmpfs. Each run must end
# abnormally (exit code 90; 50 when the print file cannot be written), say
# why ("No space left on device") and leave the earlier file as it was, with
# no temporary behind. Then impute runs on the disk, once with a work file
# and once with its output job.cor too large for it: exit code 3, the file
# and the reason said, the earlier job.cor as it was, no work file and no
# temporary behind. Mounting needs root: skipped otherwise.
#
#   tools/full_disk.sh [KALVENSTAT [IMPUTE]]
#       (defaults: build/src/kalvenstat, and impute beside KALVENSTAT)
# impute's runs need the tool impute_fixture (build/tests/, built by ./test.sh
# or by its target), which writes their control files; without it they are skipped.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/src/kalvenstat}")"
impute="$(realpath -m "${2:-$(dirname "$bin")/impute}")"
fixture="$(realpath -m "$(dirname "$bin")/../tests/impute_fixture")"

if [ "$(id -u)" -ne 0 ]; then
  echo "full_disk.sh: skipped (mounting a tmpfs needs root)"
  exit 0
fi
top="$(mktemp -d)"
disk="$top/disk"
mkdir "$disk"
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  echo "full_disk.sh: skipped (no tmpfs could be mounted)"
  rmdir "$disk" "$top"
  exit 0
fi
trap 'umount "$disk"; rm -rf "$top"' EXIT

cp "$root/tests/e2e/sortdata_basic/sortdata.dic" "$top/"
# 10000 records of 10 characters (120 KB): more than the disk holds.
awk 'BEGIN { for (i = 0; i < 10000; i++) printf "%2d%2d%3d%3d\r\n", i % 90, i % 7, (i * 37) % 199 - 99, i % 50 }' \
  >"$top/big.dat"
# 3400 of them (40 KB), to be sorted in place on the disk: twice that does not fit.
head -n 3400 "$top/big.dat" >"$top/small.dat"
printf 'expect 198\npress 1553\npress 1\n' >"$top/export.script"

status=0
# run NAME EXPECTED_CODE EARLIER_FILE RUN_FILE_LINES...: the run file and
# its print file in $top unless the print file is the earlier file.
run() {
  local name="$1" expected="$2" earlier="$3"
  shift 3
  rm -rf "${disk:?}"/* "$top"/KALV_STOP* "$top/job.lst"
  printf '%s\r\n' "$@" >"$top/$name.run"
  # The disk nearly full: what is written does not fit.
  if [ "$name" = in_place ]; then
    cp "$top/small.dat" "$earlier"
  else
    printf 'earlier %s\r\n' "$name" >"$earlier"
    head -c 40k /dev/zero >"$disk/filler"
  fi
  cp "$earlier" "$top/earlier.copy"
  local print="$top/job.lst" script=""
  [ "$name" = print_file ] && print="$earlier"
  [ "$name" = export ] && script="$top/export.script"
  (cd "$top" && KALV_DIALOG_SCRIPT="$script" "$bin" "$name.run" "$print" </dev/null >"$top/stdout" 2>"$top/stderr")
  local rc=$? problems=""
  [ $rc = "$expected" ] || problems+=" exit code $rc, expected $expected;"
  [ -e "$top/KALV_STOP$expected" ] || problems+=" no KALV_STOP$expected;"
  grep -qF "No space left on device" "$top/stderr" "$top/job.lst" 2>/dev/null || problems+=" no reason given;"
  cmp -s "$earlier" "$top/earlier.copy" || problems+=" $(basename "$earlier") changed;"
  ! ls "$disk" | grep -q kalvnew || problems+=" a temporary was left;"
  if [ -n "$problems" ]; then
    echo "$name:$problems"
    cat "$top/stderr"
    status=1
  else
    echo "$name: exit code $rc, the earlier file intact"
  fi
}

run sort 90 "$disk/sorted.dat" "SET DP=. OVER=YES" \
  "SORTDATA DICTIN=sortdata.dic DATAIN=big.dat DATAOUT=$disk/sorted.dat" "ID=V3"
run in_place 90 "$disk/big.dat" "SET DP=. OVER=YES" \
  "SORTDATA DICTIN=sortdata.dic DATAIN=$disk/big.dat DATAOUT=$disk/big.dat" "ID=V3"
run export 90 "$disk/out.csv" "SET DP=. OVER=YES" "EXPORT DICTIN=sortdata.dic DATAIN=big.dat CSV FILE=$disk/out.csv"
run print_file 50 "$disk/job.lst" "SET DP=." "LISTDATA DICTIN=sortdata.dic DATAIN=big.dat" "All records" "VARS=ALL"

# impute_run NAME CASES MULTIPLES FILE: impute on $disk/job.set, its data set
# (CASES cases) off the disk; FILE is the one that must not fit.
impute_run() {
  local name="$1" cases="$2" multiples="$3" file="$4"
  rm -rf "${disk:?}"/* "$top/impute"
  mkdir "$top/impute"
  {
    printf 'flags 1\nmultiples %d\niterations 2\nseed 7\nprint-level 2\n' "$multiples"
    printf 'text-block "%s/impute/survey"\ndata-file survey.dat\nvariable X 1\nvariable Y 1\nvariable B 2\n' "$top"
    awk -v n="$cases" 'BEGIN { for (i = 1; i <= n; i++) {
      y = i % 2 ? "." : sprintf("%.3f", 2 * i + i % 7)
      b = i % 3 == 0 ? "." : ((i * 7) % 5 < 2 ? 1 : 2)
      printf "record %d %s %s\n", i, y, b } }'
  } >"$top/impute/survey.txt"
  "$fixture" "$top/impute/survey.txt" "$top/impute/job.ctl" || { status=1; return; }
  cp "$top/impute/job.ctl" "$disk/"
  printf 'earlier output' >"$disk/job.cor"
  cp "$disk/job.cor" "$top/earlier.copy"
  (cd "$disk" && env KALV_FIXED_CLOCK="2026-01-02 03:04:05" "$impute" job.set /batch </dev/null \
    >"$top/stdout" 2>"$top/stderr")
  local rc=$? problems=""
  [ $rc = 3 ] || problems+=" exit code $rc, expected 3;"
  grep -qF "$file: No space left on device" "$top/stderr" || problems+=" no '$file: No space left on device';"
  cmp -s "$disk/job.cor" "$top/earlier.copy" || problems+=" job.cor changed;"
  ! ls "$disk" | grep -qE 'kalvnew|\.wk[0-4]$' || problems+=" a work file or temporary was left;"
  if [ -n "$problems" ]; then
    echo "$name:$problems"
    cat "$top/stderr"
    status=1
  else
    echo "$name: exit code $rc, the earlier job.cor intact"
  fi
}

if [ ! -x "$impute" ] || [ ! -x "$fixture" ]; then
  echo "impute: skipped (needs $impute and $fixture; ./test.sh builds both)"
else
  # 88 KB of work records; then 400 cases whose work files fit and whose
  # ten multiples' job.cor (about 80 KB) does not.
  impute_run impute_work_file 4000 3 job.wk0
  impute_run impute_output 400 10 job.cor
fi
exit $status
