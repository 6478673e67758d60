// Starting other programs: always by argument vector, never through a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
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

// Starts the program in a process group of its own and waits for it, as
// run_program_and_wait does. A stop asked for while it runs (SIGTERM,
// SIGHUP, a batch run's Ctrl-C: pending_termination_signal) is passed on to
// the whole group; what of the group is still there `grace` later is
// killed; a further stop signal meanwhile keeps that course. The stop itself
// is left for the caller to take.
int run_program_group_and_wait(const std::vector<std::string>& argv, std::chrono::milliseconds grace);

// A process as /proc shows it: its state letter and its process group.
struct ProcessStatus {
    char state = '?';
    pid_t group = 0;
    // Ended, but perhaps not yet reaped (a zombie).
    bool ended() const { return state == 'Z' || state == 'X'; }
};
// Nothing when /proc does not tell (the process gone, or no /proc).
std::optional<ProcessStatus> process_status(pid_t pid);

// The words of an environment variable's value, split at blanks, as $PAGER
// is; empty when the variable is unset or blank.
std::vector<std::string> environment_command(const char* variable);

}  // namespace kalv::platform
