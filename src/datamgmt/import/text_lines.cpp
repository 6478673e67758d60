/*
 * Reads a text unit line by line for the import converters, and holds the output opening, the
 * limit message and the savings estimate they share. Failures go through the abort flag: a false
 * from reading means either the end of the file or a failure, and the flag tells which. Reading
 * needs a successful open first.
 */
#include "datamgmt/import/text_lines.h"

#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/user_stop.h"

#include <algorithm>

namespace kalv::datamgmt {

bool TextLineReader::open(std::string_view unit_name) {
    int record_length = core::kMaxRecordLength;
    int recfm = core::kTextRecords;
    core::open_logical_file(unit_name, file_, record_length, recfm, core::kReadMode);
    if (core::aborted()) return false;
    buffer_.assign(static_cast<std::size_t>(core::kMaxRecordLength), ' ');
    line_number_ = 0;
    open_ = true;
    return true;
}

bool TextLineReader::next(std::string& line) {
    if (!open_) return false;
    // Ctrl-C, or a stop asked of a batch run, ends the parse as a failure would.
    if (core::stopped_by_user_at(line_number_)) return false;
    int length = 0;
    if (core::read_record(file_, buffer_, length) != 0) {
        // A nonzero result covers the end of the file too; a positive IoStatus marks a real error.
        if (core::run_status().IoStatus > 0) {
            const auto& entries = core::file_assignment_table().entries;
            // A negative index turns into a huge unsigned value, fails the size test and gives an
            // empty file name.
            const auto index = static_cast<std::size_t>(file_.assignment_index);
            core::report_io_error(index < entries.size() ? entries[index].file_name : std::string());
            core::set_abort_flag();
        }
        return false;
    }
    // Counted before the length test so that the message names the line at fault.
    ++line_number_;
    if (file_.line_cut) {
        core::report_error("Line " + std::to_string(line_number_) + " is longer than " +
                           std::to_string(core::kMaxRecordLength) + " characters");
        core::set_abort_flag();
        return false;
    }
    line.assign(buffer_.data(), std::min(static_cast<std::size_t>(std::max(length, 0)), buffer_.size()));
    return true;
}

// Does nothing on a closed reader, so callers may close early and the destructor can still call
// it.
void TextLineReader::close() {
    if (open_) core::close_logical_file(file_, "KEEP");
    open_ = false;
}

bool open_held_output(std::string_view unit_name, core::LogicalFile& file, int record_length) {
    int recfm = core::kFixedRecords;
    core::open_logical_file(unit_name, file, record_length, recfm, core::kWriteMode | core::kHeldMode);
    return !core::aborted();
}

void refuse_too_many_variables() {
    core::report_error("More than " + std::to_string(core::session_settings().MaxVariables) +
                       " variables found; increase MAXV");
    core::set_abort_flag();
}

std::string megabytes_to_save(long long cases, int record_length) {
    // 50000 cases of 80 bytes are 4000000 bytes, which gives 3.50.
    const float product = static_cast<float>(cases) * static_cast<float>(record_length);
    return core::format_fixed(product * 0.875f / 1.0e6f, 0, 2);
}

}  // namespace kalv::datamgmt
