#!/usr/bin/env bash
# QUORVEX end to end with the stand-in driver and the real impute: a copy of
# kalvenstat in a scratch folder, the stand-in at drvlib/dravlin beside it,
# the 30-case survey of the fake-driver fixture in a data folder.
#   quorvex_impute.sh KALVENSTAT STANDIN_DRIVER IMPUTE FIXTURE
set -u
bin="$1"
standin="$2"
impute="$3"
fixture="$4"
survey="$fixture/../quorvex_fake_driver"

work="$(cd "$(mktemp -d)" && pwd -P)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$1"; status=1; }

prepare() {  # scenario, folder of its run file
  mkdir -p "$work/$1/program/drvlib" "$work/$1/data"
  cp "$bin" "$work/$1/program/kalvenstat"
  cp "$standin" "$work/$1/program/drvlib/dravlin"
  cp "$survey/survey.dic" "$survey/survey.dat" "$work/$1/data/"
  [ -f "$2/job.run" ] && cp "$2/job.run" "$work/$1/data/"
  return 0
}

run() {  # scenario, arguments...; leaves the exit code in $rc
  local scenario="$1"
  shift
  (cd "$work/$scenario/data" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_IMPUTE_PROGRAM="$impute" \
    "$work/$scenario/program/kalvenstat" "$@" </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
}

compare_listing() {  # scenario, expected listing
  sed "s|$work/$1/data/|./|g" "$work/$1/data/job.lst" > "$work/$1.listing"
  cmp -s "$2" "$work/$1.listing" || { fail "$1: listing differs:"; diff "$2" "$work/$1.listing"; }
}

# The 8-byte cells of the imputed data against the exchange data: observed
# cells byte-equal, V2's imputed cells finite, V3's 1 or 2, then the multiple
# and the observation number.
check_imputed_cells() {  # exchange, imputed data, variables, cases
  awk -v n="$3" -v cases="$4" '
    NR == FNR { exchange[NR - 1] = $0; next }
    {
      record = FNR - 1; c = record % cases; m = int(record / cases) + 1
      split(exchange[c], x, " ")
      for (v = 0; v < n; ++v) {
        observed = ""; imputed = ""
        for (b = 1; b <= 8; ++b) { observed = observed " " x[8 * v + b]; imputed = imputed " " $(8 * v + b) }
        if (observed != " 0 0 0 192 11 90 214 65") {
          if (imputed != observed) { print "case " c + 1 " multiple " m ": observed V" v + 1 " changed"; bad = 1 }
        } else if (v == 1 && ($(8 * v + 8) % 128 == 127 && $(8 * v + 7) >= 240 || imputed == observed)) {
          print "case " c + 1 " multiple " m ": V2 not imputed"; bad = 1
        } else if (v == 2 && imputed != " 0 0 0 0 0 0 240 63" && imputed != " 0 0 0 0 0 0 0 64") {
          print "case " c + 1 " multiple " m ": V3 imputed as" imputed; bad = 1
        }
      }
      numbers = sprintf("%c%c%c", $(8 * n + 1), $(8 * n + 2), $(8 * n + 3))
      if (numbers != sprintf("%1d%2d", m, c + 1)) { print "record " record + 1 ": numbers \"" numbers "\""; bad = 1 }
    }
    END { if (FNR != 2 * cases) { print FNR " records"; bad = 1 }; exit bad }
  ' <(od -A n -v -t u1 -w$((8 * $3)) "$1") <(od -A n -v -t u1 -w$((8 * $3 + 3)) "$2")
}

# One 8-byte value of a data file as a number.
value_at() {  # file, byte offset
  dd if="$1" bs=1 skip="$2" count=8 2>/dev/null | od -A n -t f8 | tr -d ' '
}

# Main run: the imputation with USTATS on it, then the deterministic one.
prepare main "$fixture"
run main job.run job.lst
[ "$rc" = 0 ] || fail "main: exit code $rc"
compare_listing main "$fixture/expected.lst"
data="$work/main/data"
cmp -s "$survey/canned/expected.SET" "$data/MYDATA.SET" || fail "main: the setup differs from the golden one"
[ "$(wc -c < "$data/MYDATA_impute.dat")" = 1620 ] || fail "main: MYDATA_impute.dat is not 60 records of 27 bytes"
check_imputed_cells "$data/MYDATA_data" "$data/MYDATA_impute.dat" 3 30 || fail "main: imputed cells"
left="$(cd "$data" && ls | tr '\n' ' ')"
want="DET.SET DET_data DET_data.dat DET_impute.dat DET_impute.dic MYDATA.SET MYDATA_data MYDATA_data.dat \
MYDATA_impute.dat MYDATA_impute.dic job.lst job.run stderr.txt stdout.txt survey.dat survey.dic "
[ "$left" = "$want" ] || fail "main: files left: $left"
# The deterministic multiples: R's lm(V2 ~ V1) predictions in cases 3, 9, 14, 22, 27 of both.
predictions=(2443.2948222321 1886.6309018315 3079.4821598327 3238.5289942328 2403.5331136320)
cases=(3 9 14 22 27)
for m in 1 2; do
  for i in 0 1 2 3 4; do
    value="$(value_at "$data/DET_impute.dat" $(( ((m - 1) * 30 + ${cases[$i]} - 1) * 19 + 8 )))"
    awk -v a="$value" -v b="${predictions[$i]}" 'BEGIN { d = (a - b) / b; exit !(d < 1e-9 && d > -1e-9) }' ||
      fail "main: DET multiple $m case ${cases[$i]}: $value, expected ${predictions[$i]}"
  done
done
# The same run file again gives the same imputed data.
cp "$data/MYDATA_impute.dat" "$work/first_impute.dat"
run main job.run job.lst
[ "$rc" = 0 ] || fail "main again: exit code $rc"
cmp -s "$work/first_impute.dat" "$data/MYDATA_impute.dat" || fail "main again: MYDATA_impute.dat differs"
# A later command that names the imputed data reads the new one: the files
# an earlier run left under that name are replaced, not a clash.
sed '0,/^USTATS$/s//USTATS DICTIN=MYDATA_impute.dic DATAIN=MYDATA_impute.dat/' "$data/job.run" >"$data/named.run"
run main named.run named.lst
[ "$rc" = 0 ] || fail "imputed data named by a later command: exit code $rc: $(cat "$data/stderr.txt")"
cmp -s "$work/first_impute.dat" "$data/MYDATA_impute.dat" || fail "imputed data named: MYDATA_impute.dat differs"
grep -qF "USTATS on the imputed data" "$data/named.lst" || fail "imputed data named: USTATS did not run"

# Links planted at every name of the run, QUORVEX's and the package's, each
# to a file of someone else's: the run is the main run all the same, every
# link is replaced, and no file a link pointed at changes.
prepare links "$fixture"
mkdir "$work/links/victims"
for name in MYDATA.SET MYDATA_data MYDATA_impute.dic MYDATA_DATA.LST MYDATA_DATA.log MYDATA_data.dat \
            MYDATA_IMPUTE.lst MYDATA_IMPUTE.log MYDATA_IMPUTE.ctl MYDATA_impute.dat MYDATA_impute.met; do
  printf 'not yours\n' > "$work/links/victims/$name"
  ln -s "$work/links/victims/$name" "$work/links/data/$name"
done
run links job.run job.lst
[ "$rc" = 0 ] || fail "links: exit code $rc"
compare_listing links "$fixture/expected.lst"
for victim in "$work/links/victims"/*; do
  [ "$(cat "$victim")" = "not yours" ] || fail "links: $(basename "$victim") was written through its link"
done
linked="$(cd "$work/links/data" && find . -type l | sort | tr '\n' ' ')"
[ -z "$linked" ] || fail "links: links left: $linked"
cmp -s "$data/MYDATA.SET" "$work/links/data/MYDATA.SET" || fail "links: the setup differs from the main run's"
cmp -s "$data/MYDATA_impute.dic" "$work/links/data/MYDATA_impute.dic" || fail "links: the dictionary differs"

# The engine fails: nothing to impute.
prepare failure "$fixture/failure"
run failure job.run job.lst
[ "$rc" = 90 ] || fail "failure: exit code $rc"
compare_listing failure "$fixture/failure/expected.lst"
[ -e "$work/failure/data/FULL_impute.dat" ] && fail "failure: imputed data were written"

# Dialog 214 from the Command Screen, its run file saved and run in batch.
prepare dialog "$fixture/dialog"
printf "SET L=32000 DP='%s/'\r\n" "$work/dialog/data" > "$work/dialog/program/KALV.INI"
cp "$fixture/dialog/dialog.script" "$work/dialog/data/"
(cd "$work/dialog/data" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_IMPUTE_PROGRAM="$impute" \
  KALV_DIALOG_SCRIPT=dialog.script "$work/dialog/program/kalvenstat" </dev/null >stdout.txt 2>stderr.txt)
rc=$?
[ "$rc" = 0 ] || { fail "dialog: exit code $rc"; cat "$work/dialog/data/stderr.txt"; }
data="$work/dialog/data"
mv "$data/MYDATA.SET" "$work/dialog.SET"
mv "$data/MYDATA_impute.dat" "$work/dialog_impute.dat"
rm "$work/dialog/program/KALV.INI"
run dialog saved.run saved.lst
[ "$rc" = 0 ] || fail "dialog's run file: exit code $rc"
normalize() { tr -d '\r' < "$1" | sed -e 's/^PRINT=STANDARD;$/PRINT STANDARD;/' -e '/^MAXLOGI 50;$/d'; }
diff <(normalize "$work/dialog.SET") <(normalize "$data/MYDATA.SET") ||
  fail "dialog: the setups differ beyond their PRINT and MAXLOGI statements"
cmp -s "$work/dialog_impute.dat" "$data/MYDATA_impute.dat" || fail "dialog: the imputed data differ"

exit $status
