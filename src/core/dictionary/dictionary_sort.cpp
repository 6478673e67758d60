// sort_dictionary_file: the records are read, sorted on their key and written
// through the file layer beside the dictionary (beside the file a held output
// will replace), which the sorted copy then replaces, so that a failure at
// any point leaves the dictionary as it was.
#include "core/dictionary/dictionary_records.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/sort/sort.h"

#include <string>
#include <vector>

namespace kalv::core {
namespace {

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

// Writes the sorted dictionary through the unit: beside the dictionary (or
// beside the file it waits to replace, when held), which the sorted copy
// replaces only once it is complete.
void write_sorted_copy(std::string_view unit_name, int recfm, const DictionaryContents& contents) {
    const int staging = held_output_path(unit_name).empty() ? kReplaceOnKeepMode : kHeldMode;
    LogicalFile output;
    int record_length = kDictionaryRecordLength;
    open_logical_file(unit_name, output, record_length, recfm, kWriteMode | kReplaceMode | staging);
    if (aborted()) return;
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
}

}  // namespace

void sort_dictionary_file(std::string_view unit_name) {
    LogicalFile input;
    int record_length = kDictionaryRecordLength;
    int recfm = kTextRecords;
    open_logical_file(unit_name, input, record_length, recfm, kReadMode);
    if (aborted()) return;
    const std::string assigned = find_assigned_file(unit_name);

    DictionaryContents contents;
    const bool complete = read_dictionary(input, assigned, contents);
    close_logical_file(input, "KEEP");
    if (!complete) return;
    sort_strings_shell(contents.entries);
    write_sorted_copy(unit_name, recfm, contents);
}

}  // namespace kalv::core
