// The box at the end of a command in an interactive session: its message,
// and the choice to save the statements as a run file and the output.
#pragma once

#include <string>

namespace kalv::session {

// Shows `message`; on OK saves the run file and/or the output as checked.
void show_termination_box(const std::string& message);

}  // namespace kalv::session
