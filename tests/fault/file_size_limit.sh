#!/usr/bin/env bash
# SORTDATA under a file-size limit (ulimit -f) smaller than its output: the
# write fails with "File too large" and the run ends with code 90 and its
# marker, instead of being killed by SIGXFSZ; the earlier output is intact
# and no temporary is left.
#
#   file_size_limit.sh KALVENSTAT E2E_DIR
set -u
bin="$1"
e2e="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$e2e/sortdata_basic/sortdata.dic" .
# 120 KB of records; the limit below is 64 KB.
awk 'BEGIN { for (i = 0; i < 10000; i++) printf "%2d%2d%3d%3d\r\n", i % 90, i % 7, (i * 37) % 199 - 99, i % 50 }' >big.dat
printf 'earlier output\r\n' >sorted.dat
printf 'SET DP=. OVER=YES\r\nSORTDATA DICTIN=sortdata.dic DATAIN=big.dat DATAOUT=sorted.dat\r\nID=V3\r\n' >limit.run

(ulimit -f 64 && exec env KALV_FIXED_CLOCK="2026-01-02 03:04:05" "$bin" limit.run job.lst </dev/null \
  >stdout.txt 2>stderr.txt)
rc=$?

status=0
[ $rc = 90 ] || { echo "exit code $rc, expected 90"; status=1; }
markers="$(ls -d KALV_STOP* 2>/dev/null | tr '\n' ' ')"
[ "$markers" = "KALV_STOP90 " ] || { echo "markers: '$markers'"; status=1; }
grep -qF "File too large" job.lst stderr.txt || { echo "no reason given"; status=1; }
[ "$(cat sorted.dat)" = $'earlier output\r' ] || { echo "the earlier sorted.dat changed"; status=1; }
leftovers="$(ls | grep kalvnew)"
[ -z "$leftovers" ] || { echo "temporaries left: $leftovers"; status=1; }
if [ $status != 0 ]; then
  echo "--- stderr"; cat stderr.txt; echo "--- job.lst"; cat job.lst
fi
exit $status
