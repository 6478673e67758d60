# Sourced by the fault tests.

# shim_preload PROGRAM SHIM: what LD_PRELOAD holds for the fault shim under
# PROGRAM; under the sanitizers their runtime must come first among
# preloaded libraries.
shim_preload() {
  local asan
  asan="$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3 }')"
  echo "${asan:+$asan }$2"
}

# fail MESSAGE...: the row named by $what fails, and with it the table
# ($status). A table whose rows are named otherwise defines its own.
fail() {
  echo "$what: $*"
  status=1
  failed=1
}

# sortdata_work [FOLDER]: a new work folder $work under $top (with FOLDER in
# it) holding the sortdata dictionary and data of the e2e cases in $e2e.
sortdata_work() {
  work="$top/work"
  rm -rf "$work"
  mkdir -p "$work/${1:-}"
  cp "$e2e/sortdata_basic/sortdata.dic" "$e2e/sortdata_basic/sortdata.dat" "$work/"
}

# process_state PID: the state letter of the process (T stopped, Z ended and
# not yet waited for); empty once it is gone.
process_state() {
  awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null
}

# wait_until_stopped PID: waits until the process stops (T) or ends (30 s at
# most: a safety net only); true when it stopped.
wait_until_stopped() {
  local waited state
  for ((waited = 0; waited < 3000; waited++)); do
    state="$(process_state "$1")"
    [ "$state" = T ] || [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.01
  done
  [ "$(process_state "$1")" = T ]
}
