// The end of an interactive session as its user sees it: the program's
// termination message with the exit status.
#pragma once

#include <string>

namespace kalv::platform {

// The message the end of an interactive session shows, followed by the exit
// status. Blank (batch runs): nothing is shown. A signal that ends the
// terminal form shows it with the status the shell sees (130 for Ctrl-C).
void set_termination_message(std::string message);

// The session ends with `status`: the window shows the message in a box
// when the status is not 0 (the output can still be read behind it; QUIT
// closes the window at once), then closes; the terminal form writes it as
// its last line. A dialog script's session shows nothing, its output being
// the script's. Once only: later calls do nothing.
void end_interactive_session(int status);

}  // namespace kalv::platform
