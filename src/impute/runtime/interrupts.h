// The user's request to stop a run: SIGINT, SIGTERM and SIGHUP stand for the
// window's quit message. The handlers only set a flag that the poll reads.
#pragma once

#include <functional>

namespace impute::runtime {

// True when the run must stop; the caller then ends it with "User interrupt".
// Where the CPU cannot trap, also tests the floating-point exception flags.
bool poll_for_interrupt();

// The window's message queue: while a dispatcher is set, every poll lets it
// process the window's pending events first; it returns true when the user
// closed the window, which stops the run like a signal. None: unset.
using EventDispatcher = std::function<bool()>;
void set_event_dispatcher(EventDispatcher dispatcher);

// From the program's start: a write beyond a file-size limit (ulimit -f)
// fails with EFBIG, reported like any failed write, instead of killing the
// program by SIGXFSZ without a word.
void ignore_file_size_signal();

// For the length of a run (the guard): catch the three signals, nothing
// pending; true when they were not caught before. Where they are caught
// already, nothing changes: a stop that came before the run still ends it,
// and the handlers stay for whoever took them.
bool install_interrupt_handlers();
void restore_interrupt_handlers();

}  // namespace impute::runtime
