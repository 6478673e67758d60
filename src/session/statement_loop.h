// The statement loop: takes each statement from the Command Screen or the run
// file, handles the session statements, enters file assignments, runs the
// command and reports its end.
#pragma once

#include <string>

namespace kalv::session {

// Runs statements until the session ends; returns the exit code. Batch stops
// end the program from inside.
int run_statement_loop();

// Deletes the files matching a wildcard pattern (relative patterns lie in the
// data directory). Report mode 2 names the file, 1 prints the count, 0 nothing.
void delete_data_files(const std::string& pattern, int report_mode);

}  // namespace kalv::session
