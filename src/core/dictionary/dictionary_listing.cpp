/*
 * Lists a dictionary file in one pass, printing the selected variable records and, from level 2,
 * the label records behind them. Labels are gathered until the next variable record, the trailer
 * or the end of the file closes the group, and then go to print_label_list in one call, so wide
 * pairs from several records can share a line. Each variable record reaches
 * print_dictionary_record through the shared dictionary_record_text.
 */
#include "core/dictionary/dictionary_listing.h"

#include "core/dictionary/code_labels.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"

#include <string>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

constexpr int kListRecordsAndLabels = 2;

bool is_variable_record(const std::string& record) { return record[0] == 'T' || record[0] == 'R'; }

}  // namespace

void list_dictionary_file(std::string_view unit_name, std::string_view title, int listing_level) {
    list_dictionary_file(unit_name, title, listing_level, [](int) { return true; });
}

void list_dictionary_file(std::string_view unit_name, std::string_view title, int listing_level,
                          const std::function<bool(int)>& selected) {
    if (listing_level <= 0) return;
    LogicalFile file;
    int record_length = kDictionaryRecordLength;
    int recfm = kFixedRecords;
    open_logical_file(unit_name, file, record_length, recfm, kReadMode);
    if (aborted()) return;
    set_listing_title(title);

    const bool with_labels = listing_level >= kListRecordsAndLabels;
    std::vector<std::string> labels;  // the records after the variable just listed
    bool listed = false;              // a variable record was listed
    const auto end_variable = [&]() {
        if (with_labels && listed) print_label_list(labels, static_cast<int>(labels.size()));
        labels.clear();
        return !run_status().CancelFlag;
    };

    std::string record;
    int length = 0;
    bool header = true;
    bool failed = false;
    while (true) {
        record.assign(kDictionaryRecordLength, ' ');
        const int status = read_record(file, record, length);
        if (status != 0) {
            // Any nonzero status ends the reading, but only a negative one on a file that is not
            // of text records counts as a failure.
            failed = status < 0 && file.recfm != kTextRecords;
            break;
        }
        record.resize(kDictionaryRecordLength, ' ');
        if (std::exchange(header, false)) continue;
        if (record[0] == 'M') break;
        if (!is_variable_record(record)) {
            // Records of a variable that was passed over, or ahead of the first variable, are
            // dropped.
            if (listed && with_labels) labels.push_back(record);
            continue;
        }
        // Must run before listed changes, since it still describes the previous variable.
        if (!end_variable()) break;
        dictionary_record_text() = record;
        DictionaryVariable variable;
        decode_dictionary_record(variable);
        listed = selected(variable.number);
        if (!listed) continue;
        print_dictionary_record();
        if (run_status().CancelFlag) break;
        listed = true;
    }
    // The last variable has no successor to close its group.
    if (!failed && !run_status().CancelFlag) end_variable();
    close_logical_file(file, "KEEP");
    if (failed || run_status().CancelFlag) set_abort_flag();
}

}  // namespace kalv::core
