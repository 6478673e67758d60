# Sourced by the fault tests.

# shim_preload PROGRAM SHIM: what LD_PRELOAD holds for the fault shim under
# PROGRAM; under the sanitizers their runtime must come first among
# preloaded libraries.
shim_preload() {
  local asan
  asan="$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3 }')"
  echo "${asan:+$asan }$2"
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
