#include "session/command_screen.h"

#include "platform/output_window.h"

namespace kalv::session {

std::string show_command_screen() {
    platform::output_window().write_line(
        " The Command Screen is not available yet; run kalvenstat RUNFILE [PRINTFILE].");
    return "QUIT ";
}

}  // namespace kalv::session
