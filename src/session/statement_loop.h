// The statement loop: takes each statement from the Command Screen or the run
// file, handles the session statements, enters file assignments, runs the
// command and reports its end.
#pragma once

namespace kalv::session {

// Runs statements until the session ends; returns the exit code. Batch stops
// end the program from inside.
int run_statement_loop();

}  // namespace kalv::session
