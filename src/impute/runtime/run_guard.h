// The guard around one run of the engine and its single error exit.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace impute::runtime {

// The run's result, also the program's exit code.
enum class RunExitCode : int { Normal = 0, Interrupted = 2, Error = 3 };

// What ends a run, or the program outside one, when memory runs out where
// the tracked allocator has no word of its own for it (a std::bad_alloc).
inline constexpr const char* kNoMemoryMessage = "Not enough memory";

// Memory ran out outside a run (the start, the end, the window): the error
// line on standard error, as a failed run leaves it, and the exit code 3.
// Inline, for the window's module too, and written without taking memory:
// there may be none.
inline int end_program_without_memory() {
    std::fputs("Error: ", stderr);
    std::fputs(kNoMemoryMessage, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return static_cast<int>(RunExitCode::Error);
}

using EngineProcedure = std::function<int(int argc, char** argv)>;

// Runs the procedure (the program's is procedure::run_impute_procedure; tests
// run their own) under the guard and returns 0, 2 or 3. With fewer than two
// arguments nothing runs and nothing is written: 3.
int run_procedure_guarded(int argc, char** argv, const EngineProcedure& procedure);

// The error line the last run ended with, as its log shows it ("Error: ..."):
// its fatal error, else the first output that could not be written; empty
// after a normal end.
const std::string& last_run_error();

// Ends the run from any depth (inside a guarded run only): logs "Error: " and
// the message (none: the system error of errno), closes everything down and
// returns to the guard with 2 for exactly "User interrupt", else 3.
[[noreturn]] void abort_with_error(const char* message);
[[noreturn]] void abort_with_error(const std::string& message);

// A file that could not be opened, read or written: what (ending in a blank),
// the file's name and, for an error number other than 0, the system's reason
// ("Can't write job.cor: No space left on device"); a long name is shortened
// from its start so that the reason always shows.
std::string file_error_message(std::string_view what, std::string_view name, int error_number);
// Ends the run with that message. writing: the file was being written, and
// the line also goes to standard error, as a failed listing or log does.
[[noreturn]] void abort_with_file_error(std::string_view what, std::string_view name, int error_number,
                                        bool writing);

// Releases everything of the run: traps off, block files, log, listing,
// tracked memory. Called at the normal end of the procedure; safe to repeat.
void shut_down_engine();

// A listing or log write that failed (error_number: errno's value then): the
// run can no longer end with 0. Says so on standard error, once per file.
void report_output_failure(const std::string& file_name, int error_number);

// Ends the run with the code and no message (arguments the guard would have refused).
[[noreturn]] void end_run_silently(RunExitCode code);

// Used by the floating-point signal handler: leaves the handler for the guard,
// which ends the run with the message for the trap. Returns only when no run
// is in progress.
void return_to_guard_from_trap(int trap_kind);

}  // namespace impute::runtime
