#!/usr/bin/env bash
# The full-disk reproducer: SORTDATA (to another file and in place), EXPORT
# and a print file written onto a small, almost full tmpfs. Each run must end
# abnormally (exit code 90; 50 when the print file cannot be written), say
# why ("No space left on device") and leave the earlier file as it was, with
# no temporary behind. Mounting needs root: skipped otherwise.
#
#   tools/full_disk.sh [KALVENSTAT]    (default: build/src/kalvenstat)
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/src/kalvenstat}")"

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
exit $status
