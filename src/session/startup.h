// The start of the statistics program, before its statement loop.
#pragma once

#include <string>

namespace kalv::session {

// The settings file beside the program: one SET statement.
inline constexpr const char* kSettingsFileName = "KALV.INI";

// Decides between an interactive session and a batch run, prepares the
// session and, in batch, opens the run file and the print file (a failure
// there stops the program with its code). An interactive session opens the
// desktop window when a display is there (--window forces it, --terminal or
// a dialog script keep the terminal form).
void start_session(int argc, char** argv);

// Why the window that was wanted did not open, for the first Command Screen
// in the terminal to show again (the line said at start-up has scrolled away
// by then); blank once taken, and when the session runs where it was meant to.
std::string take_terminal_reason();

// 0 when DataDirectory names an existing directory (a '/' is appended when
// missing), else 1 after a warning box.
int check_data_directory();

}  // namespace kalv::session
