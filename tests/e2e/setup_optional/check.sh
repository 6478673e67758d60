#!/usr/bin/env bash
# tools/setup.sh run by a user who is not root: libedit and Qt 6 missing
# leave a build without line editing and without the window, as README
# says, while a missing required tool stops it with the command to run as
# root. Stand-ins: `id` says uid 1000, cmake only notes its calls, and the
# headers are looked for in an empty folder (KALV_SETUP_SYSROOT).
#
#   check.sh REPOSITORY
set -u
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build" "$work/sysroot"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\necho "cmake $*" >>"%s/calls.txt"\n' "$work" >"$work/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/g++"
cp "$work/bin/g++" "$work/bin/make"
chmod +x "$work/bin"/*
# Only these commands are found: a stand-in left out is a missing tool.
for tool in bash env dirname cat grep mkdir nproc sleep; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done

setup() {
  : >"$work/calls.txt"
  PATH="$work/bin" KALV_SETUP_SYSROOT="$work/sysroot" KALV_BUILD_DIR="$work/build" KALV_WITH_TESTS=OFF \
    KALV_SANITIZE=OFF KALV_BUILD_TYPE=Release "$work/bin/bash" "$root/tools/setup.sh" kalvenstat \
    </dev/null >"$work/out.txt" 2>&1
}

status=0
if ! setup; then echo "setup.sh failed without the optional packages:"; cat "$work/out.txt"; status=1; fi
grep -q "Please install as root" "$work/out.txt" && { echo "asked for root:"; cat "$work/out.txt"; status=1; }
for line in "libedit is not installed (apt-get install libedit-dev)" "Qt 6 is not installed (apt-get install qt6-base-dev)"; do
  grep -qF "$line" "$work/out.txt" || { echo "no line '$line':"; cat "$work/out.txt"; status=1; }
done
grep -q "^cmake --build .* --target kalvenstat" "$work/calls.txt" || { echo "nothing built:"; cat "$work/calls.txt"; status=1; }

rm "$work/bin/make"
if setup; then echo "setup.sh went on without make"; status=1; fi
grep -qxF "Please install as root: apt-get install make (optional: libedit-dev qt6-base-dev)" "$work/out.txt" ||
  { echo "no request to install make as root:"; cat "$work/out.txt"; status=1; }
[ -s "$work/calls.txt" ] && { echo "cmake ran without make:"; cat "$work/calls.txt"; status=1; }
exit $status
