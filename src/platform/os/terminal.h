// The terminal the session runs on: Ctrl-C, SIGTERM and SIGHUP, and the
// terminal's state, which every way out of the program restores.
#pragma once

#include <string>

namespace kalv::platform {

// Installs the handlers once, at start-up. Ctrl-C then no longer ends the
// program: it is taken as Cancel by the prompt that reads the terminal, or
// stops the running command where it asks (take_interrupt); a second Ctrl-C
// within a second ends the program. SIGTERM and SIGHUP end it as before,
// and so does every other signal that ends a program, a normal or an error
// exit: all of them restore the terminal first, and Ctrl-C, SIGTERM and
// SIGHUP remove the temporaries too.
void install_terminal_handling();

// How a batch run ends when a second stop comes: the empty marker file
// `marker`, created as `temporary` (a staged name beside it) and renamed
// over it, and the exit code.
struct SecondStopEnd {
    std::string marker;
    std::string temporary;
    int code = 0;
};

// From now on (a batch run) SIGTERM, SIGHUP and Ctrl-C (SIGINT) no longer
// end the program at once: the run stops where it next asks
// (take_termination_signal), so that it can tidy up. A second one ends the
// program at once, but tidily, as `end` says: the temporaries go
// (temporaries.h), the marker is written, standard error says which stops
// came; except while a program's group is being ended for the first
// (run_program_group_and_wait). Such a signal also ends a system call that
// waits (an open of a pipe nobody writes, a write to a pipe nobody reads),
// so that nothing outlives the stop.
void stop_at_termination_signals(const SecondStopEnd& end);

// True once for each Ctrl-C not yet taken.
bool take_interrupt();
// Forgets a Ctrl-C nobody took (a command that ended before it asked).
void discard_interrupt();
// "SIGTERM", "SIGHUP" or "SIGINT", once, when such a signal asked the run to
// stop; empty otherwise.
std::string take_termination_signal();
// The number of the signal that asked the run to stop and was not yet
// taken; 0 when none did.
int pending_termination_signal();

// While a program runs in a process group of its own (`group`, its process
// id), a session's Ctrl-C is passed on to that group, and a signal that ends
// this program ends the group first. 0: none runs.
void note_child_group(int group);

// The terminal form's last line when a signal ends it: `message` followed
// by the status the shell then sees (128 and the signal's number). Blank:
// nothing is said.
void say_at_signal_end(const std::string& message);

// The program changed the terminal's colours or cursor: the reset sequence
// is written when the program ends.
void note_terminal_attributes_changed();

// Colours reset, cursor shown, and the input modes (echo) the terminal had
// at start-up. Runs by itself at exit.
void restore_terminal();

// While another program runs in the foreground (a pager, the spreadsheet),
// Ctrl-C is its own: the session neither counts nor keeps it.
class ForegroundProgram {
public:
    ForegroundProgram();
    ~ForegroundProgram();
    ForegroundProgram(const ForegroundProgram&) = delete;
    ForegroundProgram& operator=(const ForegroundProgram&) = delete;
};

}  // namespace kalv::platform
