// The run's log <base>.log: one line per step, time stamps, warnings and the
// error line. Unless batch, every line is also shown in the run window.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace impute::runtime {

// Shows one line (at most 80 characters) of the running log.
using RunWindow = std::function<void(std::string_view line)>;

// One per process.
struct LogFileState {
    std::FILE* file = nullptr;  // the open log, or none
    std::string name;
    RunWindow run_window;       // set by the shell while a run window exists
    bool write_failed = false;  // in this run: the log could not be opened, or a line or its close failed
};
LogFileState& log_file_state();

// The shell hands its run window to the log writer for the length of a run.
void attach_run_window(RunWindow window);
void detach_run_window();

// Opens the log on first use (appending, "Can't open logfile"), with an
// empty line. with_time: the 24-character time first, as a line of its own.
// The text is logged cut to 126 characters.
void write_log_line(bool with_time, std::string_view text);
// Closes the log; a later line opens it again.
void close_log_file();
bool log_file_is_open();

// The error exit's lines: an empty line, line and an empty line, without time
// and not shown in the run window. True when they reached the file.
bool write_log_error_lines(std::string_view line);

}  // namespace impute::runtime
