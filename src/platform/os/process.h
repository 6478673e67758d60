// Starting other programs: always by argument vector, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalv::platform {

// Starts argv[0] (searched on PATH) with its arguments and returns at once.
// Returns true when the program was started.
bool start_program(const std::vector<std::string>& argv);

// Starts the program and waits for it; returns its exit status, or -1 when
// it could not be started (status 127, exec failed, counts as that).
// `started`, when given, runs once the program has started, before the wait.
int run_program_and_wait(const std::vector<std::string>& argv,
                         const std::function<void()>& started = {});

// The words of an environment variable's value, split at blanks, as $PAGER
// is; empty when the variable is unset or blank.
std::vector<std::string> environment_command(const char* variable);

}  // namespace kalv::platform
