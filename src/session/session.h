// The main routine of the statistics program.
#pragma once

namespace kalv::session {

// Runs the whole session; returns the program's exit code.
int run_session(int argc, char** argv);

}  // namespace kalv::session
