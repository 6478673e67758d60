// Starting other programs: always by argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace kalv::platform {

// Starts argv[0] (searched on PATH) with its arguments and returns at once.
// Returns true when the program was started.
bool start_program(const std::vector<std::string>& argv);

// Starts the program and waits for it; returns its exit status, or -1 when
// it could not be started (status 127, exec failed, counts as that).
int run_program_and_wait(const std::vector<std::string>& argv);

}  // namespace kalv::platform
