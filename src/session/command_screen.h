// The Command Screen of an interactive session.
#pragma once

#include <string>

namespace kalv::session {

// Shows the Command Screen and returns the chosen statement. (Until it
// exists, an interactive session ends at once with QUIT.)
std::string show_command_screen();

}  // namespace kalv::session
