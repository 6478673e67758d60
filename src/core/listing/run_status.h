// The shared failure flags and the checks every routine makes after a file
// operation or an allocation.
#pragma once

namespace kalv::core {

struct RunStatus {
    bool AbortFlag = false;   // set by every failure path; callers test it after each call
    bool CancelFlag = false;  // the user cancelled; nothing more is printed
    int IoStatus = 0;         // last file operation: 0 ok, -1 end of file, >0 failure
};

RunStatus& run_status();

inline bool aborted() { return run_status().AbortFlag; }
inline bool cancelled() { return run_status().CancelFlag; }
inline void set_abort_flag() { run_status().AbortFlag = true; }
// A cancelled dialog, prompt or pause: nothing more is printed and the command unwinds.
inline void set_cancelled() {
    run_status().CancelFlag = true;
    run_status().AbortFlag = true;
}

// 1 at end of file, -1 after a failure (sets AbortFlag, reports nothing), else 0.
int check_io_status();
// For a non-zero allocation status: reports the memory message, sets AbortFlag
// and returns -1; 0 otherwise.
int check_allocation(int status);

}  // namespace kalv::core
