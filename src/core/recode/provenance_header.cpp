/*
 * Writes generated text files whose first records tell when and from which statements they were
 * made. One function opens the unit and writes that header; the other builds on it, adds the
 * caller's lines and closes the unit. Failure travels through the abort flag alone, so the flag is
 * tested before the next record is written.
 */
#include "core/recode/provenance_header.h"

#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/text/text_utils.h"
#include "platform/os/system_info.h"

#include <string>

namespace kalv::core {
namespace {

constexpr int kGeneratedRecordLength = 128;

// Logged statements follow "&*", so that one beginning with a directive word
// (a filter "INCLUDE V5=1-3") still reads back as a comment.
constexpr std::string_view kStatementMark = "&*";

void write_line(LogicalFile& file, const std::string& line) {
    write_record(file, line, static_cast<int>(line.size()));
}

}  // namespace

void open_file_with_provenance(std::string_view unit_name, LogicalFile& file, std::string_view title) {
    int record_length = kGeneratedRecordLength;
    int recfm = kTextRecords;
    open_logical_file(unit_name, file, record_length, recfm, kWriteMode | kReplaceOnKeepMode);
    if (aborted()) return;

    write_line(file, "&" + platform::date_time_text(platform::current_date_time()));
    if (aborted()) return;
    write_line(file, std::string(trim_right("&" + std::string(title) + " FROM:")));
    if (aborted()) return;
    // Blank log lines give no record, and trailing blanks are cut before the mark goes in front.
    for (const std::string& statement : statement_log_lines()) {
        const std::string_view text = trim_right(statement);
        if (text.empty()) continue;
        write_line(file, std::string(kStatementMark) + std::string(text));
        if (aborted()) return;
    }
    write_line(file, "&");
}

void write_file_with_provenance(std::string_view unit_name, std::string_view title,
                                const std::vector<std::string>& lines) {
    LogicalFile file;
    open_file_with_provenance(unit_name, file, title);
    if (aborted()) return;
    for (const std::string& line : lines) {
        write_line(file, line);
        if (aborted()) {
            // An earlier file stays as it was.
            close_logical_file(file, "DELETE");
            // Set again after the close, so that the caller learns of the failed write whatever
            // the close leaves in the flag.
            set_abort_flag();
            return;
        }
    }
    close_logical_file(file, "KEEP");
}

}  // namespace kalv::core
