#!/usr/bin/env bash
# QUORVEX with scripted fake drivers: a copy of kalvenstat in a scratch
# folder, the fake at drvlib/dravlin beside it (or at ../drvlib/dravlin, or
# nowhere), the data in a folder of their own that is the data directory.
#   quorvex_fake_driver.sh KALVENSTAT FIXTURE
set -u
bin="$1"
fixture="$2"

work="$(cd "$(mktemp -d)" && pwd -P)"
trap 'rm -rf "$work"' EXIT
status=0

# A fresh scratch folder: the program in $work/$1/program, the data in $work/$1/data.
prepare() {
  mkdir -p "$work/$1/program" "$work/$1/data"
  cp "$bin" "$work/$1/program/kalvenstat"
  cp "$fixture/survey.dic" "$fixture/survey.dat" "$fixture/job.run" "$work/$1/data/"
}

install_driver() {  # scenario, folder below the scenario
  mkdir -p "$work/$1/$2"
  cp "$fixture/dravlin" "$work/$1/$2/dravlin"
  cp -r "$fixture/canned" "$work/$1/$2/"
}

run() {  # scenario; leaves the exit code in $rc
  (cd "$work/$1/data" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
    "$work/$1/program/kalvenstat" job.run job.lst </dev/null >stdout.txt 2>stderr.txt)
  rc=$?
}

fail() { echo "$1"; status=1; }

# The driver beside the program: the whole run, then USTATS on the imputed data.
prepare main
install_driver main program/drvlib
run main
[ "$rc" = 0 ] || fail "main: exit code $rc"
sed "s|$work/main/data/|./|g" "$work/main/data/job.lst" > "$work/listing.txt"
cmp -s "$fixture/expected.lst" "$work/listing.txt" || { fail "main: listing differs:"; diff "$fixture/expected.lst" "$work/listing.txt"; }
printf '%s\n' "$work/main/program/drvlib/dravlin" "$work/main/data/MYDATA.SET" "/batch" > "$work/args.txt"
cmp -s "$work/args.txt" "$work/main/data/driver.args" || fail "main: the driver's arguments differ: $(cat "$work/main/data/driver.args" 2>/dev/null)"
left="$(cd "$work/main/data" && ls | tr '\n' ' ')"
want="MYDATA.SET MYDATA_data MYDATA_data.dat MYDATA_impute.dic driver.args job.lst job.run mydata_impute.DAT stderr.txt stdout.txt survey.dat survey.dic "
[ "$left" = "$want" ] || fail "main: files left: $left"

# Only the second place holds a driver.
prepare second
install_driver second drvlib
run second
[ "$rc" = 0 ] || fail "second place: exit code $rc"
[ "$(head -n 1 "$work/second/data/driver.args" 2>/dev/null)" = "$work/second/program/../drvlib/dravlin" ] ||
  fail "second place: the driver did not run"

# No driver: the run ends after its clean-up; the setup and data, which
# nobody reads, go.
prepare none
run none
[ "$rc" = 90 ] || fail "no driver: exit code $rc"
grep -qx ' \*\*\*\*\* DRAVLIN software not installed\.'$'\r' "$work/none/data/job.lst" ||
  fail "no driver: no message in the print file"
for file in MYDATA.SET MYDATA_data; do
  [ ! -e "$work/none/data/$file" ] || fail "no driver: $file is left"
done

# A data directory whose name begins with "-": the driver gets the setup as
# ./-data/MYDATA.SET, which no program can take for an option.
prepare dash
install_driver dash program/drvlib
mkdir "$work/dash/data/-data"
mv "$work/dash/data/survey.dic" "$work/dash/data/survey.dat" "$work/dash/data/-data/"
{ printf 'SET DP=-data\r\n'; cat "$fixture/job.run"; } > "$work/dash/data/job.run"
run dash
[ "$rc" = 0 ] || fail "dash: exit code $rc"
printf '%s\n' "$work/dash/program/drvlib/dravlin" "./-data/MYDATA.SET" "/batch" > "$work/dash_args.txt"
cmp -s "$work/dash_args.txt" "$work/dash/data/-data/driver.args" ||
  fail "dash: the driver's arguments differ: $(cat "$work/dash/data/-data/driver.args" 2>/dev/null)"

[ $status = 0 ] || { echo "--- stderr of the main run"; cat "$work/main/data/stderr.txt"; }
exit $status
