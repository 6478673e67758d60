#include "session/session.h"

#include "platform/dialogs/session_end.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/system_info.h"
#include "session/startup.h"
#include "session/statement_loop.h"

namespace kalv::session {

int run_session(int argc, char** argv) {
    platform::open_closed_standard_descriptors();
    start_session(argc, argv);
    const int code = run_statement_loop();
    platform::end_interactive_session(code);
    platform::close_window();
    return code;
}

}  // namespace kalv::session
