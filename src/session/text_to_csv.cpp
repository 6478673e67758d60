/*
 * Reads a text listing record by record and hands each line to the CSV converter. The command
 * opens the input first and starts the conversion only if that worked, so a failed input never
 * gets as far as opening the output. The shared abort state links the steps and picks the closing
 * message.
 */
#include "session/text_to_csv.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/csv_copy.h"
#include "core/listing/run_status.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <string>

namespace kalv::session {
namespace {

constexpr int kLineLength = 5000;
constexpr char kFormFeed = '\f';

void convert_text_file(core::LogicalFile& text_file) {
    core::open_csv_output("CSV FILE");
    if (core::aborted()) return;
    std::string buffer(kLineLength, ' ');
    while (!core::aborted()) {
        int length = 0;
        if (core::read_record(text_file, buffer, length) != 0) {
            core::check_io_status();  // end of file, or a failure that sets AbortFlag
            break;
        }
        // A negative length would become a huge size in the cast; clamped to 0 it gives an empty
        // line.
        std::string line = buffer.substr(0, static_cast<std::size_t>(std::clamp(length, 0, kLineLength)));
        // Drops one form feed at most; a record of nothing else still goes on as an empty line.
        if (!line.empty() && line.front() == kFormFeed) line.erase(0, 1);
        core::convert_listing_line_to_csv(line);
    }
    core::close_csv_output();
}

}  // namespace

void run_text_to_csv_command() {
    core::LogicalFile text_file;
    int record_length = kLineLength;
    int recfm = core::kTextRecords;
    // The text file stays open; the statement loop closes the file slots.
    core::open_logical_file("TEXTFILE", text_file, record_length, recfm, core::kReadMode);
    if (!core::aborted()) convert_text_file(text_file);
    const char* message = core::aborted() ? "File not converted" : "File converted to CSV format";
    core::assign_file("CSV FILE", "");
    platform::message_box("CONVERTED", message, platform::BoxIcon::Information, platform::BoxButtons::Ok);
}

}  // namespace kalv::session
