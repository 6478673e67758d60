// Ctrl-C during a command, and in a batch run SIGTERM and SIGHUP: the
// command stops where it next asks (a batch run's Ctrl-C stops the run as
// SIGTERM does).
#pragma once

namespace kalv::core {

// True once after the user pressed Ctrl-C, or a batch run was sent SIGTERM
// or SIGHUP: "Stopped by the user" (or by the signal) is in the listing and
// AbortFlag is set, so that the command ends abnormally.
bool stopped_by_user();

// stopped_by_user() at every 256th item of a long loop (0, 256, 512, ...): a
// stop is seen soon, without asking at every record.
inline bool stopped_by_user_at(long long item) { return (item & 255) == 0 && stopped_by_user(); }

// stopped_by_user() for a batch run's signal only, never a Ctrl-C at the
// terminal: a stop that cut a wait short (an open or a read of a pipe).
bool stopped_by_batch_signal();

// Between the statements of a batch run: a SIGTERM, SIGHUP or Ctrl-C not
// yet taken stops the run as a failed command does (the reason on standard
// error and in the print file, code 90 and its marker).
void stop_batch_run_when_signalled();

}  // namespace kalv::core
