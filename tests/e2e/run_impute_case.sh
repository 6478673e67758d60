#!/usr/bin/env bash
# Runs one end-to-end case of impute: the binary on the case's command line,
# in a scratch copy of the case folder, with the clock fixed and standard
# input from /dev/null.
#
# Usage: run_impute_case.sh IMPUTE CASE_FOLDER [IMPUTE_FIXTURE]
#
# A case folder (impute_NAME, or impute_NAME/SETUP) holds:
#   args          the command line; @WORK@ stands for the scratch folder's path
#   the files the run reads (setup, control file, data set, ...)
# and may hold:
#   NAME.ctl.txt  a text description that IMPUTE_FIXTURE turns into the control
#                 file NAME.ctl (and the data set it names) before the run
#   env           NAME=VALUE lines added to the environment (@WORK@ as above)
#   expected/     the files the run must leave, byte for byte, at the same paths
#   expected.other  paths of further files the run must leave (contents not compared)
#   expected.rc   the exit code (default 0)
#   expected.out  standard output, exactly (default: nothing)
#   expected.err  standard error, exactly (default: nothing)
#   expected.err-lines  lines each of which must appear in standard error
# A file the run creates that is neither in expected/ nor in expected.other
# fails the case.
set -u
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
case_dir="$(cd "$2" && pwd)"
fixture_tool="${3:-}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
work="$scratch/run"
mkdir "$work"
for entry in "$case_dir"/* "$case_dir"/.[!.]*; do
  [ -e "$entry" ] || continue
  case "$(basename "$entry")" in
    args|env|expected|expected.*|SOURCE.md|*.ctl.txt) continue ;;
  esac
  cp -r "$entry" "$work"/
done
for description in "$case_dir"/*.ctl.txt; do
  [ -e "$description" ] || continue
  if [ -z "$fixture_tool" ]; then
    echo "$(basename "$description") needs the fixture tool (third argument)"; exit 1
  fi
  "$fixture_tool" "$description" "$work/$(basename "$description" .txt)" || exit 1
done
cd "$work"
list_files() { find . -type f | sed 's|^\./||' | LC_ALL=C sort; }
list_files > "$scratch/before"

read -r -a argv < <(sed "s|@WORK@|$work|g" "$case_dir/args")
settings=()
if [ -f "$case_dir/env" ]; then
  while IFS= read -r line; do
    [ -n "$line" ] && settings+=("${line//@WORK@/$work}")
  done < "$case_dir/env"
fi

env KALV_FIXED_CLOCK="2026-01-02 03:04:05" "${settings[@]}" \
  "$bin" "${argv[@]}" </dev/null >"$scratch/stdout" 2>"$scratch/stderr"
rc=$?

status=0
want_rc="$(cat "$case_dir/expected.rc" 2>/dev/null || echo 0)"
if [ "$rc" != "$want_rc" ]; then
  echo "exit code $rc, expected $want_rc"; status=1
fi
want_out="$case_dir/expected.out"
[ -f "$want_out" ] || want_out=/dev/null
if ! cmp -s "$want_out" "$scratch/stdout"; then
  echo "standard output differs:"; diff "$want_out" "$scratch/stdout"; status=1
fi
if [ -f "$case_dir/expected.err-lines" ]; then
  while IFS= read -r line; do
    grep -qF -- "$line" "$scratch/stderr" || { echo "standard error lacks: $line"; status=1; }
  done < "$case_dir/expected.err-lines"
else
  want_err="$case_dir/expected.err"
  [ -f "$want_err" ] || want_err=/dev/null
  if ! cmp -s "$want_err" "$scratch/stderr"; then
    echo "standard error differs:"; diff "$want_err" "$scratch/stderr"; status=1
  fi
fi

: > "$scratch/allowed"
if [ -d "$case_dir/expected" ]; then
  (cd "$case_dir/expected" && find . -type f | sed 's|^\./||') >> "$scratch/allowed"
  while IFS= read -r file; do
    if [ ! -f "$file" ]; then
      echo "missing file $file"; status=1
    elif ! cmp -s "$case_dir/expected/$file" "$file"; then
      echo "$file differs:"
      if grep -qI . "$file" 2>/dev/null || [ ! -s "$file" ]; then
        diff "$case_dir/expected/$file" "$file"
      else
        cmp -l "$case_dir/expected/$file" "$file" | head -20
      fi
      status=1
    fi
  done < <(cd "$case_dir/expected" && find . -type f | sed 's|^\./||')
fi
if [ -f "$case_dir/expected.other" ]; then
  while IFS= read -r file; do
    [ -z "$file" ] && continue
    echo "$file" >> "$scratch/allowed"
    [ -f "$file" ] || { echo "missing file $file"; status=1; }
  done < "$case_dir/expected.other"
fi
list_files > "$scratch/after"
LC_ALL=C sort -u "$scratch/allowed" -o "$scratch/allowed"
unexpected="$(LC_ALL=C comm -13 "$scratch/before" "$scratch/after" | LC_ALL=C comm -23 - "$scratch/allowed")"
if [ -n "$unexpected" ]; then
  echo "files the case does not expect:"; echo "$unexpected"; status=1
fi

if [ $status != 0 ]; then
  echo "--- stdout"; cat "$scratch/stdout"
  echo "--- stderr"; cat "$scratch/stderr"
fi
exit $status
