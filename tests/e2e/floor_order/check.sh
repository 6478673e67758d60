#!/usr/bin/env bash
# tools/floor_order.py lists each break of the floor order in the fixture's
# tree (and a file over the line limit added to a copy of it), and nothing in
# the source tree.
#
#   check.sh REPOSITORY
set -u
root="$1"
tool="$root/tools/floor_order.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$root/tests/e2e/floor_order/tree" "$work/src"
for i in $(seq 901); do echo "// $i"; done > "$work/src/core/text/long.cpp"
status=0
listed="$("$tool" "$work/src" 2>&1)" || status=$?
expected="extra/: a folder on no floor (add it to FLOORS)
platform/loose.h: a file beside the folders of platform/
core/text/long.cpp: 901 lines, more than 900
core/text/text.cpp: includes session/main.h: an arrow back up (core stands below session)
factor/fa/fa.cpp: includes descriptive/correlations/correlations.h: one command family includes another
factor/fa/fa.cpp: includes descriptive/tables/tables.h: one command family includes another
impute/main.cpp: includes core/text/text.h: impute and kalvenstat share no code
platform/: its folders include one another in a circle: os, terminal
platform/: its files include one another in a circle: platform/os/files, platform/terminal/screen"
if [ "$status" != 1 ] || [ "$listed" != "$expected" ]; then
  echo "fixture: exit code $status, listed:"; echo "$listed"; exit 1
fi
"$tool" "$root/src" || { echo "the source tree breaks its floor order (see tools/floor_order.py)"; exit 1; }
exit 0
