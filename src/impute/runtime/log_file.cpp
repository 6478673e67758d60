/*
 * Appends the run's messages to a log that opens itself on the first line and again after a close.
 * Each line is flushed to the file and, unless the run is batch, handed to the attached run
 * window. A failed write is recorded and the run goes on; a failed open ends the run.
 */
#include "impute/runtime/log_file.h"

#include <cerrno>

#include "impute/runtime/engine_options.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/staged_file.h"
#include "impute/runtime/system_services.h"

namespace impute::runtime {
namespace {

constexpr std::size_t kLogWidth = 126;
constexpr std::size_t kWindowWidth = 80;

LogFileState log_state;

// The run guard reads write_failed after closing the log, to decide whether standard error must
// carry the error line as well.
void note_failure(int error) {
    if (log_state.write_failed) return;
    log_state.write_failed = true;
    report_output_failure(log_state.name, error);
}

// Each line reaches the file at once: a driver or a user may watch the log.
bool put_line(std::string_view text) {
    std::FILE* file = log_state.file;
    // The chain stops at the first step that fails, so errno still belongs to that step. The file
    // must be open.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fputc('\n', file) != EOF && std::fflush(file) == 0;
    if (!written) note_failure(errno);
    return written;
}

void show_in_run_window(std::string_view text) {
    if (engine_options().batch || !log_state.run_window) return;
    log_state.run_window(text.substr(0, kWindowWidth));
}

void open_log_file() {
    const std::string name = run_file_name("log");
    // Appended to run after run, but never through a link planted at its name.
    std::FILE* file = open_for_appending(name);
    if (file == nullptr) {
        // log_state.file is still null here, so the error exit skips the log and does not try to
        // open it again.
        log_state.write_failed = true;
        abort_with_file_error("Can't open logfile ", name, errno, true);
    }
    log_state.file = file;
    log_state.name = name;
    log_state.write_failed = false;
    put_line("");
}

}  // namespace

LogFileState& log_file_state() { return log_state; }

void attach_run_window(RunWindow window) { log_state.run_window = std::move(window); }

void detach_run_window() { log_state.run_window = nullptr; }

void write_log_line(bool with_time, std::string_view text) {
    if (log_state.file == nullptr) open_log_file();
    if (with_time) {
        const std::string time = current_time_text();
        put_line(time);
        show_in_run_window(time);
    }
    // A text of 130 characters leaves 126 in the log and 80 in the window.
    put_line(text.substr(0, kLogWidth));
    show_in_run_window(text);
}

bool write_log_error_lines(std::string_view line) {
    // The error exit calls this, so a closed log stays closed: opening it could fail and enter
    // that exit again.
    if (log_state.file == nullptr) return false;
    const bool first = put_line("");
    // Each line is tried even when the one before failed; only the result combines them.
    const bool second = put_line(line);
    const bool third = put_line("");
    return first && second && third;
}

void close_log_file() {
    if (log_state.file == nullptr) return;
    const bool closed = std::fclose(log_state.file) == 0;
    const int error = errno;
    // Cleared even when the close failed, since the stream is gone either way; the name stays for
    // the report.
    log_state.file = nullptr;
    if (!closed) note_failure(error);
}

bool log_file_is_open() { return log_state.file != nullptr; }

}  // namespace impute::runtime
