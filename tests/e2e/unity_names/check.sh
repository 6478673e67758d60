#!/usr/bin/env bash
# tools/unity_names.py lists the names local to two files of one folder (the
# fixture's), and the source tree has none: every folder compiles as one unit.
#
#   check.sh REPOSITORY
set -u
root="$1"
tool="$root/tools/unity_names.py"
case_dir="$root/tests/e2e/unity_names"
cd "$case_dir"
status=0
listed="$("$tool" tree 2>&1)" || status=$?
expected="tree/one: Row in first.cpp, second.cpp
tree/one: counted in first.cpp, second.cpp
tree/one: kWidth in first.cpp, second.cpp
tree/one: pad in first.cpp, second.cpp"
if [ "$status" != 1 ] || [ "$listed" != "$expected" ]; then
  echo "fixture: exit code $status, listed:"; echo "$listed"; exit 1
fi
"$tool" tree/two || { echo "names of two folders listed as one unit's"; exit 1; }
cd "$root"
"$tool" src tests/unit tests/fuzz || { echo "rename the names listed above (see README.md, unity build)"; exit 1; }
exit 0
