#include "core/user_stop.h"

#include "core/batch_stop.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "platform/os/terminal.h"

#include <string>

namespace kalv::core {
namespace {

// Who asked a batch run to stop: the signal by its name, Ctrl-C as the user.
std::string stop_signal_taken() {
    std::string by = platform::take_termination_signal();
    return by == "SIGINT" ? "the user" : by;
}

}  // namespace

bool stopped_by_user() {
    // Asked for every case of a pass: the common answer costs no string.
    std::string by = platform::pending_termination_signal() != 0 ? stop_signal_taken() : std::string();
    if (by.empty()) {
        if (!platform::take_interrupt()) return false;
        by = "the user";
    }
    const std::string stopped = "Stopped by " + by;
    // In batch the failure is reported as every other; at the terminal the
    // termination box follows, and the line stays in the listing.
    if (session_state().BatchModeFlag) {
        report_error(stopped);
    } else {
        print_line("0***** " + stopped);
    }
    set_abort_flag();
    return true;
}

bool stopped_by_batch_signal() { return platform::pending_termination_signal() != 0 && stopped_by_user(); }

void stop_batch_run_when_signalled() {
    const std::string by = stop_signal_taken();
    if (by.empty()) return;
    report_batch_reason("Stopped by " + by);
    stop_batch_run(kStopAbnormalEnd);
}

}  // namespace kalv::core
