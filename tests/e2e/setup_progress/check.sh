#!/usr/bin/env bash
# tools/setup.sh with a build log, on a terminal: one line counts the files
# compiled ("building 2 of 3 files...") and is cleared at the end, the build's
# output goes only to the log, and a failed build shows the log and fails.
# A stand-in cmake builds three files, each once the terminal shows the count
# of the one before, so the check takes a few seconds however busy the machine.
#
#   check.sh REPOSITORY
set -u
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/build"
printf 'CMAKE_BUILD_TYPE:STRING=Release\nKALV_SANITIZE:BOOL=OFF\n' >"$work/build/CMakeCache.txt"
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
# A dry run lists what it would build; a build builds it, going on once the
# terminal ($SHOWN) counts the file just begun (for a minute at most).
[ "${*: -1}" = -n ] && { for n in 1 2 3; do echo "echo Building CXX object f$n.o"; done; exit 0; }
for n in 1 2 3; do
  echo "Building CXX object f$n.o"
  for ((i = 0; i < 6000; i++)); do
    grep -q "building $n of 3 files" "$SHOWN" 2>/dev/null && break
    sleep 0.01
  done
done
[ -z "${FAIL_BUILD:-}" ] || { echo "f3.cpp:1: error: broken"; exit 2; }
echo "Built target kalvenstat"
FAKE
chmod +x "$work/bin/cmake"

# Runs setup.sh on a terminal; its output (CR and escapes kept) in $1.
on_terminal() {
  SHOWN="$1" PATH="$work/bin:$PATH" KALV_BUILD_DIR="$work/build" KALV_BUILD_LOG="$work/build/build.log" \
    KALV_BUILD_TYPE=Release KALV_WITH_TESTS=OFF KALV_SANITIZE=OFF \
    script -qec "$root/tools/setup.sh kalvenstat" /dev/null </dev/null >"$1" 2>&1
}

on_terminal "$work/ok.txt" || { echo "setup.sh failed:"; cat "$work/ok.txt"; exit 1; }
screen="$(tr -d '\n' <"$work/ok.txt" | tr '\r' '\n')"
for count in 1 3; do
  grep -qx "building $count of 3 files\.\.\." <<<"$screen" ||
    { echo "no line 'building $count of 3 files...':"; cat -v "$work/ok.txt"; exit 1; }
done
[ "$(tail -1 <<<"$screen")" = $'\e[K' ] || { echo "the progress line was not cleared:"; cat -v "$work/ok.txt"; exit 1; }
if grep -q "Building CXX\|Built target" "$work/ok.txt"; then echo "build output on the terminal"; exit 1; fi
grep -q "Built target kalvenstat" "$work/build/build.log" || { echo "build output not in the log"; exit 1; }

if FAIL_BUILD=1 on_terminal "$work/fail.txt"; then echo "a failed build succeeded"; exit 1; fi
grep -q "f3.cpp:1: error: broken" "$work/fail.txt" || { echo "the log was not shown:"; cat -v "$work/fail.txt"; exit 1; }
grep -q "The build failed; its output is in $work/build/build.log" "$work/fail.txt" ||
  { echo "no failure line:"; cat -v "$work/fail.txt"; exit 1; }
exit 0
