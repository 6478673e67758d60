#include "impute/runtime/run_guard.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <set>

#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/fp_traps.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/staged_file.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::runtime {
namespace {

// Thrown by the error exit; caught only by the guard (engine code never
// catches everything).
struct RunEnded {
    int exit_code;
};

bool output_failed = false;
std::set<std::string> failed_outputs;
std::string run_error;

// A floating-point trap leaves its signal handler by a jump to the guard: an
// exception cannot pass through the C library's math routines, which are
// declared not to throw. The frames in between are left without their
// destructors, which is why a run keeps its data in tracked memory and block
// files that close-down releases.
sigjmp_buf trap_return_point;
volatile std::sig_atomic_t trap_return_ready = 0;
volatile std::sig_atomic_t trap_kind = 0;

void close_down() {
    disable_fp_traps();
    close_all_block_files();
    close_log_file();
    close_listing_file();
    free_all_memory();
}

constexpr std::size_t kMessageWidth = 120;

std::string reason_text(int error_number) {
    if (error_number == kNotAPlainFile) return "Not a regular file";
    char buffer[256];
    return strerror_r(error_number, buffer, sizeof buffer);
}

std::string system_error_line(int error_number) {
    if (error_number == 0) return "System error";
    return "System error: " + reason_text(error_number).substr(0, 113);
}

// The error exit up to the return to the guard; returns the run's exit code.
// on_stderr: the line goes to standard error even where the log took it.
int end_run_with_error(const char* message, int error_number, bool on_stderr = false) {
    std::string line;
    int code = static_cast<int>(RunExitCode::Error);
    if (message != nullptr) {
        line = "Error: " + std::string(message).substr(0, kMessageWidth);
        if (std::strcmp(message, "User interrupt") == 0) code = static_cast<int>(RunExitCode::Interrupted);
    } else {
        line = system_error_line(error_number);
    }
    run_error = line;
    // Only an open log is written to, so a log that cannot be opened cannot recurse.
    bool logged = false;
    if (log_file_is_open()) {
        logged = write_log_error_lines(line);
        close_log_file();
        logged = logged && !log_file_state().write_failed;
    }
    // Where no run window shows the run, or the log did not take the line,
    // standard error does: a driver must never see a silent failure.
    if (!logged || !engine_options().batch || on_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    close_down();
    return code;
}

// The error exit for memory that ran out. Its line takes a little memory
// too; where even that is not there, the run is closed down all the same.
int end_run_without_memory() {
    try {
        return end_run_with_error(kNoMemoryMessage, 0);
    } catch (const std::bad_alloc&) {
        close_down();
        return end_program_without_memory();
    }
}

int run_under_guard(int argc, char** argv, const EngineProcedure& procedure) {
    if (sigsetjmp(trap_return_point, 1) != 0) {
        trap_return_ready = 0;
        const std::string message = fp_error_message(static_cast<FpErrorKind>(trap_kind));
        return end_run_with_error(message.c_str(), 0);
    }
    trap_return_ready = 1;
    int code = 0;
    try {
        procedure(argc, argv);
        shut_down_engine();
    } catch (const RunEnded& ended) {
        code = ended.exit_code;
    } catch (const std::bad_alloc&) {
        code = end_run_without_memory();
    } catch (const std::exception& error) {
        const std::string message = std::string("Internal error: ") + error.what();
        code = end_run_with_error(message.c_str(), 0);
    }
    trap_return_ready = 0;
    return code;
}

}  // namespace

int run_procedure_guarded(int argc, char** argv, const EngineProcedure& procedure) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return static_cast<int>(RunExitCode::Error);
    reset_engine_options();
    output_failed = false;
    failed_outputs.clear();
    run_error.clear();
    log_file_state().write_failed = false;
    const bool caught_here = install_interrupt_handlers();
    int code = run_under_guard(argc, argv, procedure);
    if (caught_here) restore_interrupt_handlers();
    if (code == static_cast<int>(RunExitCode::Normal) && output_failed) {
        code = static_cast<int>(RunExitCode::Error);
    }
    return code;
}

const std::string& last_run_error() { return run_error; }

void abort_with_error(const char* message) {
    const int error_number = errno;
    throw RunEnded{end_run_with_error(message, error_number)};
}

void abort_with_error(const std::string& message) { abort_with_error(message.c_str()); }

std::string file_error_message(std::string_view what, std::string_view name, int error_number) {
    const std::string reason = error_number != 0 ? ": " + reason_text(error_number) : "";
    std::string shown(name);
    // A long path gives way from its start: the file's own name and the
    // reason are what a reader needs.
    const std::size_t room = kMessageWidth - std::min(kMessageWidth, what.size() + reason.size());
    if (shown.size() > room && room > 3) shown = "..." + shown.substr(shown.size() - (room - 3));
    return std::string(what) + shown + reason;
}

void abort_with_file_error(std::string_view what, std::string_view name, int error_number, bool writing) {
    const std::string message = file_error_message(what, name, error_number);
    throw RunEnded{end_run_with_error(message.c_str(), 0, writing)};
}

void end_run_silently(RunExitCode code) {
    close_down();
    throw RunEnded{static_cast<int>(code)};
}

void shut_down_engine() {
    check_fp_exception_flags();
    close_down();
}

void report_output_failure(const std::string& file_name, int error_number) {
    output_failed = true;
    if (failed_outputs.insert(file_name).second) {
        const std::string message = file_error_message("Can't write ", file_name, error_number);
        if (run_error.empty()) run_error = "Error: " + message;
        std::fprintf(stderr, "Error: %s\n", message.c_str());
        std::fflush(stderr);
    }
}

void return_to_guard_from_trap(int kind) {
    if (trap_return_ready == 0) return;
    trap_kind = kind;
    siglongjmp(trap_return_point, 1);
}

}  // namespace impute::runtime
