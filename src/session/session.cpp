#include "session/session.h"

#include "core/batch_stop.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "platform/dialogs/session_end.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/system_info.h"
#include "session/startup.h"
#include "session/statement_loop.h"

#include <new>

namespace kalv::session {
namespace {

// Memory ran out where no command can take the failure (the start, the
// look over the run, its end): the run ends as a failed command does, with
// the words a command's own shortage gives.
int end_without_memory() {
    core::check_allocation(1);
    if (core::session_state().BatchModeFlag) {
        core::write_held_reasons_to_standard_error();
        core::stop_batch_run(core::kStopAbnormalEnd);
    }
    core::finish_print_file();
    core::close_listing_copy();
    platform::end_interactive_session(core::kStopAbnormalEnd);
    platform::close_window();
    return core::kStopAbnormalEnd;
}

}  // namespace

int run_session(int argc, char** argv) {
    platform::open_closed_standard_descriptors();
    // A command's own shortage is taken by the statement loop.
    try {
        start_session(argc, argv);
        const int code = run_statement_loop();
        platform::end_interactive_session(code);
        platform::close_window();
        return code;
    } catch (const std::bad_alloc&) {
        return end_without_memory();
    }
}

}  // namespace kalv::session
