#include "core/user_stop.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "platform/os/terminal.h"

namespace kalv::core {

bool stopped_by_user() {
    if (!platform::take_interrupt()) return false;
    constexpr const char* kStopped = "Stopped by the user";
    // In batch the failure is reported as every other; at the terminal the
    // termination box follows, and the line stays in the listing.
    if (session_state().BatchModeFlag) {
        report_error(kStopped);
    } else {
        print_line(std::string("0***** ") + kStopped);
    }
    set_abort_flag();
    return true;
}

}  // namespace kalv::core
