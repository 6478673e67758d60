// Ending the program from inside a batch run.
#pragma once

#include <string>
#include <string_view>

namespace kalv::core {

// Batch stop codes; each leaves the empty marker file KALV_STOP<code> in the
// current directory.
inline constexpr int kStopRunfileMissing = 10;
inline constexpr int kStopNotACommand = 20;
inline constexpr int kStopOutputExists = 30;
inline constexpr int kStopAssignmentError = 40;
inline constexpr int kStopPrintFileFailed = 50;
inline constexpr int kStopAbnormalEnd = 90;

// Writes the marker, closes the print output and the listing copy, and ends
// the program with `code` (an interactive session says so first).
[[noreturn]] void stop_batch_run(int code);

// The empty marker file KALV_STOP<code> in the current directory.
void write_stop_marker(int code);
// Its path.
std::string stop_marker_path(int code);

// The markers an earlier batch run left in the current directory go at the
// start: only the names this program writes (KALV_STOP and one of its stop
// codes, in that case) and only empty plain files. A file the user named
// alike (kalv_stop_check.run, KALV_STOP90.txt), one that holds anything,
// and a link stay.
void delete_stale_stop_markers();

// What a batch run leaves when it ends early: outputs held for a success
// stay unplaced, the print output and the listing copy are closed.
void close_batch_run();

// A dialog script failed (the program then ends with the platform's code
// for it, 70): the print file keeps the message, the marker KALV_STOP70 is
// written and the run is closed.
void record_dialog_failure(std::string_view message);

// Closes the print output as every close does: a blank line and the citation
// line first. Nothing when no print file is open.
void finish_print_file();

}  // namespace kalv::core
