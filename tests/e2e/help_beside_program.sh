#!/usr/bin/env bash
# The help buttons show help/TOPIC.txt beside the program. The build puts a
# current copy of help/ there; each way to ask for help names the topic it
# should, and finds its page. Without a terminal the page is not shown: a box
# says a viewer needs one, while a missing page gets "No help page for TOPIC".
# Runs copies of kalvenstat in a scratch directory, with and without pages.
set -u
bin="$1"
pages="$2"

status=0
if ! diff -r "$pages" "$(dirname "$bin")/help" >/dev/null 2>&1; then
  echo "the build's help/ beside $bin is not a copy of $pages"; status=1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bare" "$work/paged" "$work/data"
cp "$bin" "$work/bare/kalvenstat"
cp "$bin" "$work/paged/kalvenstat"
cp -r "$pages" "$work/paged/help"
printf '   2                    0                                                  00000\n' > "$work/data/a.dic"
printf 'T    1    1   Age                     C      1  2 0                     TST00000\n' >> "$work/data/a.dic"
printf '23\n' > "$work/data/a.dat"

# way, topic, script, run file ("" for the Command Screen)
ways=(
  "Command Screen HELP|Introduction|expect 117\npress 1006\n|"
  "Guide to Commands|GUIDE|expect 117\nselect 1072 Guide to Commands\n|"
  "What Statistic to use?|TREE|expect 117\npress 1148\n|"
  "Kalvenstat Manual|MANUAL|expect 117\npress 1154\n|"
  "About box|README|expect 117\npress 1102\nexpect 213\npress 2\n|"
  "keyword error prompt|USTATS|expect 123\npress 1006\nexpect 138\npress 1\n|USTATS IN=a\nAges\nXYZ=1\n"
  "filter error prompt|Filters|expect 123\npress 1006\n|USTATS IN=a\nINCLUDE V1=\nAges\nVARS=V1\n"
)
for way in "${ways[@]}"; do
  IFS='|' read -r name topic actions run <<<"$way"
  printf "$actions" > "$work/script.txt"
  args=()
  if [ -n "$run" ]; then printf "$run" > "$work/data/job.run"; args=(job.run job.lst); fi
  for program in bare paged; do
    (cd "$work/data" && KALV_DIALOG_SCRIPT="$work/script.txt" \
      "$work/$program/kalvenstat" "${args[@]}" </dev/null >/dev/null 2>"$work/stderr.txt")
    if [ $program = bare ]; then want="Help: No help page for $topic"; else want="Help: A viewer needs a terminal"; fi
    if ! grep -qxF "$want" "$work/stderr.txt"; then
      echo "$name, $program program: no \"$want\""; cat "$work/stderr.txt"; status=1
    fi
    if [ $program = paged ] && grep -q "No help page" "$work/stderr.txt"; then
      echo "$name: a page is missing:"; cat "$work/stderr.txt"; status=1
    fi
  done
done
exit $status
