#!/usr/bin/env bash
# The README's example and every help page's example, one after another in
# one copy of examples/, and then all of them again, as a reader who tries
# the pages in turn runs them: none may stop at a file an earlier one wrote
# (exit code 30), and each listing stays the one run_example.sh expects.
#   run_all_twice.sh KALVENSTAT HELP_DIR LISTING_DIR
set -u
bin="$1"
help="$2"
listings="$3"
here="$(cd "$(dirname "$0")" && pwd)"
examples="$(cd "$here/../../../examples" && pwd)"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
for file in "$examples"/*; do
  case "$file" in *.lst) ;; *) cp "$file" "$folder"/ ;; esac
done

status=0
for round in 1 2; do
  sources=("$examples/example.run")
  expected=("$listings/readme_example")
  for page in "$help"/*.txt; do
    topic="$(basename "$page" .txt)"
    [ -f "$listings/$topic.lst" ] || continue
    sources+=("$page")
    expected+=("$listings/$topic")
  done
  for ((i = 0; i < ${#sources[@]}; i++)); do
    if ! report="$(KALV_EXAMPLE_FOLDER="$folder" "$here/run_example.sh" "$bin" "${sources[$i]}" "${expected[$i]}")"; then
      echo "round $round, $(basename "${expected[$i]}"):"
      echo "$report"
      status=1
    fi
  done
done
exit $status
