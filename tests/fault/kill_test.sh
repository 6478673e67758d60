#!/usr/bin/env bash
# A long SORTDATA (to another file and in place) and an EXPORT, each killed
# with SIGKILL at 10 random moments of its run: every file is then either as
# it was before or as a whole run writes it, never partly written, and the
# input is intact. The temporaries killed runs leave are removed by the next
# run that writes the same file once they are an hour old, but not one a
# running process still owns, nor one of another machine. (Stops by a
# signal are signal_table.sh's.)
#
#   kill_test.sh KALVENSTAT E2E_DIR FAULT_SHIM
set -u
bin="$1"
e2e="$2"
shim="$3"
kills=10
. "$(dirname "$0")/common.sh"
preload="$(shim_preload "$bin" "$shim")"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
# A killed run can't remove its session folder: keep those in $top.
export TMPDIR="$top/tmp"
mkdir "$TMPDIR"
cp "$e2e/sortdata_basic/sortdata.dic" "$top/"
# 200000 records of 10 characters: long enough to be stopped in the middle.
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "%2d%2d%3d%3d\r\n", i % 90, i % 7, (i * 37) % 199 - 99, i % 50 }' \
  >"$top/big.dat"
printf 'earlier output\r\n' >"$top/earlier.out"
printf 'earlier listing\r\n' >"$top/earlier.lst"
printf 'expect 198\npress 1553\npress 1\n' >"$top/export.script"

printf 'SET DP=. OVER=YES\r\nSORTDATA DICTIN=sortdata.dic DATAIN=big.dat DATAOUT=sorted.dat\r\nID=V3\r\n' \
  >"$top/sort.run"
printf 'SET DP=. OVER=YES\r\nSORTDATA DICTIN=sortdata.dic DATAIN=big.dat DATAOUT=big.dat\r\nID=V3\r\n' \
  >"$top/in_place.run"
printf 'SET DP=. OVER=YES\r\nEXPORT DICTIN=sortdata.dic DATAIN=big.dat CSV FILE=out.csv\r\n' >"$top/export.run"

status=0
fail() {
  echo "$scenario: $*"
  status=1
}

# A work folder holding the input and the earlier outputs.
prepare() {
  work="$top/work"
  rm -rf "$work"
  mkdir "$work"
  cp "$top/sortdata.dic" "$top/big.dat" "$top/$scenario.run" "$work/"
  cp "$top/earlier.lst" "$work/job.lst"
  [ -n "$output" ] && [ "$output" != big.dat ] && cp "$top/earlier.out" "$work/$output"
}

# Starts the run; arguments are more of its environment.
start() {
  local script=""
  [ "$scenario" = export ] && script="$top/export.script"
  (cd "$work" && exec env KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="$script" "$@" \
    "$bin" "$scenario.run" job.lst </dev/null >/dev/null 2>&1) &
  pid=$!
}

# The file is either `earlier` or `whole`, byte for byte.
either() {
  cmp -s "$1" "$2" || cmp -s "$1" "$3"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

for scenario in sort in_place export; do
  case $scenario in
    sort) output=sorted.dat ;;
    in_place) output=big.dat ;;
    export) output=out.csv ;;
  esac
  # A whole run, for what the files hold after one and how long it takes.
  prepare
  begun=$(now_ms)
  start
  wait $pid
  rc=$?
  took=$(($(now_ms) - begun))
  if [ $rc != 0 ]; then
    fail "exit code $rc of a whole run"
    continue
  fi
  cp "$work/$output" "$top/whole.out"
  cp "$work/job.lst" "$top/whole.lst"

  for ((i = 1; i <= kills; i++)); do
    prepare
    delay=$((RANDOM % (took + 1)))
    start
    sleep "$(awk -v ms=$delay 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
    if [ "$output" = big.dat ]; then
      either "$work/big.dat" "$top/big.dat" "$top/whole.out" || fail "killed after ${delay} ms: big.dat partly written"
    else
      cmp -s "$work/big.dat" "$top/big.dat" || fail "killed after ${delay} ms: the input changed"
      either "$work/$output" "$top/earlier.out" "$top/whole.out" ||
        fail "killed after ${delay} ms: $output partly written"
    fi
    either "$work/job.lst" "$top/earlier.lst" "$top/whole.lst" || fail "killed after ${delay} ms: job.lst partly written"
  done

  # What a killed run left, and temporaries planted beside it: of a process
  # that is gone, of one that runs (this script), of another machine or pid
  # namespace, and one of a gone process written in the last hour. The next
  # run removes the killed run's and the gone process's hour-old ones only.
  prepare
  # The run stops itself as it first writes its output, its temporaries
  # there, and is killed once stopped (a minute at most: a safety net only).
  start LD_PRELOAD="$preload" KALV_FAULT_PATH="/$output" KALV_FAULT_CALL=write KALV_FAULT_NTH=1 \
    KALV_FAULT_SIGNAL=STOP
  for ((waited = 0; waited < 6000; waited++)); do
    [ "$(process_state "$pid")" = T ] && break
    sleep 0.01
  done
  [ $waited -lt 6000 ] || fail "the run never stopped at its first write of $output"
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  # This machine's part of a temporary's name, from the print file's.
  tag="$(cd "$work" && ls | sed -n 's/^job\.lst\.kalvnew-\([0-9a-f]\{12\}\)-.*/\1/p' | head -1)"
  [ -n "$tag" ] || fail "the killed run left no temporary of job.lst: $(ls "$work" | grep kalvnew)"
  sh -c 'exit 0' &
  gone=$!
  wait $gone
  (cd "$work" && for t in *.kalvnew-*; do [ -e "$t" ] && touch -d '2 hours ago' "$t"; done)
  kept=()
  for name in "$output" job.lst; do
    touch -d '2 hours ago' "$work/$name.kalvnew-$tag-$gone-abc123" "$work/$name.kalvnew-$tag-$$-abc123" \
      "$work/$name.kalvnew-0123456789ab-$gone-abc123"
    touch "$work/$name.kalvnew-$tag-$gone-fresh1"
    kept+=("$name.kalvnew-$tag-$$-abc123" "$name.kalvnew-0123456789ab-$gone-abc123" "$name.kalvnew-$tag-$gone-fresh1")
  done
  start
  wait $pid || fail "exit code $? of the run after a killed one"
  left="$(cd "$work" && ls | grep kalvnew | sort | tr '\n' ' ')"
  wanted="$(printf '%s\n' "${kept[@]}" | sort | tr '\n' ' ')"
  [ "$left" = "$wanted" ] || fail "temporaries after a whole run: $left (wanted $wanted)"
  cmp -s "$work/$output" "$top/whole.out" || fail "the run after a killed one wrote another $output"
done

exit $status
