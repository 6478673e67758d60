/*
 * Deletes files by wildcard pattern while sparing the listing, and refuses text records that still
 * hold a CR. Deletion leaves two results, a count and possibly the spared file's name, from which
 * the messages are then chosen. The record check is independent of it.
 */
#include "core/files/data_files.h"

#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"

#include <cstring>

namespace kalv::core {
namespace {

std::string in_data_directory(const std::string& name) {
    const std::string& directory = session_settings().DataDirectory;
    // No separator is added between the two, so a non-empty DataDirectory must end in its own.
    return directory.empty() || platform::is_absolute_path(name) ? name : directory + name;
}

}  // namespace

void delete_data_files(const std::string& pattern, int report_mode) {
    const std::string trimmed(trim(pattern));
    // The listing being written stays whatever the pattern says: deleted
    // while open, the run's listing would go with it.
    std::string print_file;
    // Besides answering, this leaves the matched name in print_file; a non-empty name is what
    // brings on the notice below.
    const auto spared = [&](const std::string& path) {
        if (!is_print_file(path)) return false;
        print_file = std::string(platform::last_name_of(path));
        return true;
    };
    // A blank pattern never reaches the directory and counts as 0 deleted, so mode 1 reports 0 and
    // mode 2 prints its "Unable to delete" line.
    const int deleted = trimmed.empty() ? 0 : platform::delete_matching_files(in_data_directory(trimmed), spared);
    if (report_mode != 0 && !print_file.empty()) {
        const char* what = print_file_is_open() ? " is the print file" : " is standard output, the listing";
        print_line("0" + print_file + what + "; it is not deleted_");
    }
    if (report_mode == 2) {
        print_line(deleted > 0 ? "0" + trimmed + " deleted_" : "0Unable to delete " + trimmed + "_");
    } else if (report_mode == 1) {
        print_line("0Files deleted: " + format_int(deleted, 0));
    }
}

bool refuse_cr_line_ends(std::string_view record, std::string_view unit_name) {
    if (std::memchr(record.data(), '\r', record.size()) == nullptr) return false;
    report_error("Data file " + find_assigned_file(unit_name) + " has CR line ends; save it with LF or CR LF line ends");
    set_abort_flag();
    return true;
}

}  // namespace kalv::core
