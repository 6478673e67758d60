#!/usr/bin/env bash
# Commands that read their cases twice, with DATAIN a FIFO or standard input
# (`cat data | kalvenstat job.run job.lst`, DATAIN=/dev/stdin): the later
# pass takes the cases the first one kept, and the listing is the one the
# same data give from a plain file. A command that would read the data again
# some other way (a sort of data out of order) refuses, saying why.
#
# The program never opens the FIFO a second time: that open would wait for
# good for a writer. Once the writer has written the data and closed, and the
# run holds the FIFO no more, a writer that can open it without waiting finds
# a reader that opened it anew: the test says so, and its end of file lets
# that run go on. The data pass the FIFO's 64 KiB, so that the writer ends
# only after the run has opened it.
#
#   piped_passes_table.sh KALVENSTAT E2E_DIR
set -u
bin="$(realpath "$1")"
e2e="$(realpath "$2")"

. "$(dirname "$0")/common.sh"

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
status=0

# The text data file as a pipe's data: its header (HDR, 1, 0, the record
# length in 4 bytes, little-endian, and a blank), then the lines, repeated
# past 64 KiB, as records of the longest line's length without line ends,
# and `tail` after them.
as_pipe_data() {  # text data file, tail
  local width
  width="$(tr -d '\r' <"$1" | awk '{ if (length($0) > m) m = length($0) } END { print m }')"
  printf 'HDR\001\000'
  printf "\\$(printf %03o $((width & 255)))\\$(printf %03o $((width >> 8)))\\000\\000 "
  tr -d '\r' <"$1" | awk -v width="$width" '{ lines[NR] = $0 }
    END { for (r = 0; r * NR * width < 70000; r++) for (i = 1; i <= NR; i++) printf "%-" width "s", lines[i] }'
  printf '%s' "$2"
}

# what | e2e case | data file | run, DATAIN={datain} | the refusal's reason, or none for the listing | tail
cases=(
  "CORRELATIONS PRINT=(PW)|correlations_constant_variable|const.dat|SET DP=.\r\nCORRELATIONS DICTIN=const.dic DATAIN={datain}\r\nItems against the rest\r\nVARS=V1,V2,V4 PRINT=(PAIR,PW,REGR)\r\n|"
  "CORRELATIONS PRINT=(PW), invalid data and MAXCASES reported by both passes|sortdata_basic|sortdata.dat|SET DP=. MAXC=5000\r\nCORRELATIONS DICTIN=sortdata.dic DATAIN={datain}\r\nAt most 5000 cases\r\nVARS=V1,V3,V4 PRINT=(PW)\r\n|"
  "CORRELATIONS PRINT=(PW), the data cut inside their last record|correlations_constant_variable|const.dat|SET DP=.\r\nCORRELATIONS DICTIN=const.dic DATAIN={datain}\r\nCut short\r\nVARS=V1,V2,V4 PRINT=(PAIR,PW)\r\n||  1"
  "DISCRIM, which classifies the cases again|discrim_far_groups|FAR.DAT|SET WI=80 DP=.\r\nDISCRIM DICTIN=FAR.DIC DATAIN={datain}\r\nThree groups\r\nVARS=V2,V3 GROUP=(V1=1\$a/2\$b/3\$c)\r\n|"
  "SCATTERPLOT, its scales and then its plots|scatterplot_grid|plot.dat|SET WI=80 L=66 DP=.\r\nSCATTERPLOT DICTIN=plot.dic DATAIN={datain}\r\nPlots\r\nRECODE=0\r\nX=V1,V2 Y=V3,V4 L='Income and savings'\r\nEND\r\n|"
  "LOGIT_LINEAR, both models|logit_linear_front|VOTE.DAT|SET DP=. OVER=YES\r\nLOGIT_LINEAR DICTIN=VOTE.DIC DATAIN={datain}\r\nINCLUDE V2=20-70\r\nBoth models\r\nLOGIT LINEAR DELETE=MD2 DDELETE=(MD1,MD2) PWEIGHT=4 DEPV=1 VARS=V2,V3 CAT\r\nV3(1,2,3)\r\n|"
  "LISTDATA in two groups of variables, cut short|listdata_groups|people.dat|SET DP=. WIDTH=80\r\nRECODE\r\n RECODE=1\r\n R1=V3*2\r\nEND\r\nLISTDATA DICTIN=people.dic DATAIN={datain}\r\nTwo groups\r\nVARS=V1-V6,R1 R=1 RDEC=2 CASES=3,10,2\r\n|"
  "MONANOVA, data out of order|monanova|shuffled.dat|SET DP=.\r\nMONANOVA DICTIN=conjoint.dic DATAIN={datain}\r\nShuffled\r\nVARS=V3:3,V5:2 DEPV=1\r\n|its cases cannot be read a second time from a pipe"
  "USTATS by groups, data out of order|sortdata_basic|sortdata.dat|SET DP=.\r\nUSTATS DICTIN=sortdata.dic DATAIN={datain}\r\nScores by group\r\nVARS=V2/V4 STAT=(MEAN,SDEV)\r\n|its cases cannot be read a second time from a pipe"
)

prepare() {  # case data tail
  work="$top/work"
  rm -rf "$work"
  mkdir "$work"
  cp -r "$e2e/$1"/. "$work/"
  rm -f "$work"/*.run "$work/expected".*
  as_pipe_data "$e2e/$1/$2" "$3" >"$top/data"
}

run_job() {  # datain (then the program's standard input)
  printf "${command//\{datain\}/$1}" >"$work/job.run"
  cd "$work" && exec env KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" "$bin" job.run job.lst \
    >stdout.txt 2>stderr.txt
}

# True when the process holds a descriptor of the file.
holds() {  # pid path
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# Waits for the run to end; true when it opened the FIFO again.
opened_again() {  # pid fifo
  while [ -n "$(process_state "$1")" ] && [ "$(process_state "$1")" != Z ]; do
    if ! holds "$1" "$2" && dd if=/dev/null of="$2" oflag=nonblock conv=notrunc status=none 2>/dev/null; then
      wait "$1"
      return 0
    fi
    sleep 0.01
  done
  return 1
}

# The listing without the line that names the data file.
figures() { grep -v "Using data file" "$1"; }

for row in "${cases[@]}"; do
  IFS='|' read -r what case data command reason tail <<<"$row"
  failed=0

  prepare "$case" "$data" "$tail"
  cp "$top/data" "$work/pipe.dat"
  (run_job pipe.dat </dev/null)
  plain_rc=$?
  figures "$work/job.lst" >"$top/plain.lst"
  [ "$plain_rc" = 0 ] || [ -n "$reason$tail" ] || fail "exit code $plain_rc from a plain file"

  for how in fifo stdin; do
    prepare "$case" "$data" "$tail"
    if [ "$how" = fifo ]; then
      mkfifo "$work/pipe.dat"
      (run_job pipe.dat </dev/null) &
      pid=$!
      cat "$top/data" >"$work/pipe.dat" 2>/dev/null &
      writer=$!
      ended=""
      wait -n -p ended $writer $pid
      rc=$?
      if [ "$ended" = "$pid" ]; then
        # A run that ended without reading leaves the writer waiting for a
        # reader: one that opens without waiting lets it go.
        dd if="$work/pipe.dat" of=/dev/null iflag=nonblock count=0 status=none 2>/dev/null
        wait $writer
      else
        if opened_again $pid "$work/pipe.dat"; then
          fail "from a FIFO: the run opened the FIFO a second time"
          continue
        fi
        wait $pid
        rc=$?
      fi
    else
      cat "$top/data" | (run_job /dev/stdin)
      rc=$?
    fi
    if [ -z "$reason" ]; then
      [ "$rc" = "$plain_rc" ] || fail "from $how: exit code $rc, expected $plain_rc: $(head -c 300 "$work/stderr.txt")"
      figures "$work/job.lst" | cmp -s - "$top/plain.lst" ||
        fail "from $how: a listing other than the file's: $(figures "$work/job.lst" | diff "$top/plain.lst" - | grep '^[<>]' | head -4)"
    else
      [ "$rc" = 90 ] || fail "from $how: exit code $rc, expected 90"
      grep -qF "DATAIN FILE " "$work/stderr.txt" && grep -qF "is not a regular file; $reason" "$work/stderr.txt" ||
        fail "from $how: standard error does not say '$reason': $(head -c 300 "$work/stderr.txt")"
    fi
    [ -z "$(find "$work" -name '-ZRX0*')" ] || fail "from $how: copies left: $(find "$work" -name '-ZRX0*')"
  done
done

exit $status
