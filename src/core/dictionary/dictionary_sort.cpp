// sort_dictionary_file: the records are read, sorted on their key and written
// to a scratch file beside the dictionary (beside the held file of a held
// output), which then replaces it, so that a failure at any point leaves the
// dictionary as it was.
#include "core/dictionary/dictionary_records.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/sort/sort.h"
#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kalv::core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScratchSuffix = ".kalvsort";
constexpr std::size_t kKeyLength = 10;  // columns 2-6 and 76-80

struct DictionaryContents {
    std::string header;
    std::vector<std::string> entries;  // key followed by the 80-column record
    std::vector<std::string> trailer;  // the 'M' record and the rest, as read
};

// Reads the next record into DictionaryRecordText, blank-padded to 80
// columns. Returns false at the end or after a failure (AbortFlag).
bool read_dictionary_record(LogicalFile& file, const std::string& file_name, int& length) {
    std::string& record = dictionary_record_text();
    record.assign(kDictionaryRecordLength, ' ');
    if (read_record(file, record, length) == 0) return true;
    if (run_status().IoStatus > 0) {
        report_io_error(file_name);
        set_abort_flag();
    }
    return false;
}

bool fits_dictionary(int length) {
    if (length <= kDictionaryRecordLength) return true;
    report_error("File not a dictionary");
    set_abort_flag();
    return false;
}

// False when the file cannot be sorted (reported, AbortFlag).
bool read_dictionary(LogicalFile& file, const std::string& file_name, DictionaryContents& contents) {
    int length = 0;
    const bool has_header = read_dictionary_record(file, file_name, length);
    if (aborted() || (has_header && !fits_dictionary(length))) return false;
    const std::string& record = dictionary_record_text();
    contents.header = record.substr(0, kDictionaryRecordLength);
    check_dictionary_descriptor(contents.header, file_name);
    if (aborted()) return false;

    while (read_dictionary_record(file, file_name, length)) {
        if (!fits_dictionary(length)) return false;
        if (!contents.trailer.empty() || record[0] == 'M') {
            contents.trailer.push_back(record.substr(0, static_cast<std::size_t>(length)));
            continue;
        }
        contents.entries.push_back(record.substr(1, 5) + record.substr(75, 5) +
                                   record.substr(0, kDictionaryRecordLength));
    }
    return !aborted();
}

// The file behind a path, so that a link keeps pointing at the sorted dictionary.
std::string real_path(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

void report_file_error(const std::error_code& error, const std::string& file_name) {
    run_status().IoStatus = error.value() > 0 ? error.value() : EIO;
    report_io_error(file_name);
    set_abort_flag();
}

// Removes the scratch file when it is still there (never anything else).
void remove_scratch(const std::string& scratch) {
    std::error_code error;
    if (fs::is_regular_file(scratch, error)) fs::remove(scratch, error);
}

// Writes the sorted dictionary through the unit, assigned for the while to
// the scratch file; returns the path written, empty after a failure.
std::string write_scratch_copy(std::string_view unit_name, const std::string& scratch, int recfm,
                               const DictionaryContents& contents) {
    {
        // An input unit may only be assigned an existing file.
        errno = 0;
        std::ofstream create(scratch, std::ios::binary | std::ios::trunc);
        if (!create.is_open()) {
            report_file_error(std::error_code(errno, std::generic_category()), scratch);
            return {};
        }
    }
    assign_file(unit_name, scratch);
    LogicalFile output;
    int record_length = kDictionaryRecordLength;
    if (!aborted()) open_logical_file(unit_name, output, record_length, recfm, kWriteMode | kReplaceMode);
    if (aborted()) {
        remove_scratch(scratch);
        return {};
    }
    const std::string written = platform::resolve_existing_path(find_assigned_file(unit_name));
    write_record(output, contents.header, kDictionaryRecordLength);
    for (const std::string& entry : contents.entries) {
        if (aborted()) break;
        write_record(output, std::string_view(entry).substr(kKeyLength), kDictionaryRecordLength);
    }
    for (const std::string& record : contents.trailer) {
        if (aborted()) break;
        write_record(output, record, static_cast<int>(record.size()));
    }
    close_logical_file(output, aborted() ? "DELETE" : "KEEP");
    if (!aborted()) return written;
    remove_scratch(scratch);
    return {};
}

}  // namespace

void sort_dictionary_file(std::string_view unit_name) {
    LogicalFile input;
    int record_length = kDictionaryRecordLength;
    int recfm = kTextRecords;
    open_logical_file(unit_name, input, record_length, recfm, kReadMode);
    if (aborted()) return;
    const std::string assigned = find_assigned_file(unit_name);
    // A held dictionary is sorted where it waits.
    const std::string held = held_output_path(unit_name);
    const std::string target = held.empty() ? real_path(platform::resolve_existing_path(assigned)) : held;

    DictionaryContents contents;
    const bool complete = read_dictionary(input, assigned, contents);
    close_logical_file(input, "KEEP");
    if (!complete) return;
    sort_strings_shell(contents.entries);

    const std::string scratch = target + std::string(kScratchSuffix);
    const std::string written = write_scratch_copy(unit_name, scratch, recfm, contents);
    restore_file_assignment(unit_name, assigned);
    if (written.empty()) return;
    std::error_code error;
    fs::permissions(written, fs::status(target, error).permissions(), error);
    fs::rename(written, target, error);
    if (error) report_file_error(error, assigned);
    remove_scratch(scratch);
}

}  // namespace kalv::core
