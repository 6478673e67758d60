#include "core/batch_stop.h"

#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/session_state.h"
#include "core/sort/sort_data.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/session_end.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"

#include <cstdlib>
#include <string>

namespace kalv::core {

void finish_print_file() {
    if (!print_file_is_open()) return;
    write_print_file_line("");
    write_print_file_line(session_state().CitationLine);
    close_print_file();
    if (listing_state().OutputUnit == kPrintFileUnit) listing_state().OutputUnit = kWindowUnit;
}

std::string stop_marker_path(int code) { return platform::current_directory() + "KALV_STOP" + std::to_string(code); }

void delete_stale_stop_markers() {
    for (const int code : {kStopRunfileMissing, kStopNotACommand, kStopOutputExists, kStopAssignmentError,
                           kStopPrintFileFailed, platform::kDialogFailureExitCode, kStopAbnormalEnd})
        platform::remove_empty_plain_file(stop_marker_path(code));
}

void write_stop_marker(int code) {
    // Like every output: a link or file planted at the name is replaced,
    // never written through.
    const std::string path = stop_marker_path(code);
    platform::StagedFile marker;
    if (!marker.open(path) || !marker.commit())
        report_to_standard_error("The marker " + path + " could not be written: " +
                                 platform::error_text(marker.error()));
}

void close_batch_run() {
    // Outputs that were to replace their files on success leave them as they were.
    close_file_slots(kFirstFileSlot, kLastFileSlot);
    finish_held_outputs(false);
    // Ending here, no guard's restore runs: the sort's scratch file goes now.
    delete_sort_scratch_in_use();
    finish_print_file();
    close_listing_copy();
}

void record_dialog_failure(std::string_view message) {
    record_in_print_file(message);
    write_stop_marker(platform::kDialogFailureExitCode);
    close_batch_run();
}

void stop_batch_run(int code) {
    // A failure on the way out (the print file's last lines) keeps the code
    // the run is already stopping with.
    static int stopping = 0;
    if (stopping != 0) std::exit(stopping);
    stopping = code;
    write_stop_marker(code);
    close_batch_run();
    platform::end_interactive_session(code);
    std::exit(code);
}

}  // namespace kalv::core
