/*
 * Writes a command's new dictionary to DICTOUT and copies variables into it from a set's scratch
 * copy. The constructor opens the file and writes the header, write() adds records, and keep() has
 * to run before destruction, or the output is closed with DELETE. write_copied_variables passes
 * each variable to a callback that accepts or refuses it, and sends the records after an accepted
 * one through renumbered_follower. Failures show in the shared abort flag, which write() tests
 * before it touches the file.
 */
#include "datamgmt/common/dictionary_output.h"

#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <cstdlib>

namespace kalv::datamgmt {

DictionaryOutput::DictionaryOutput() {
    int record_length = core::kDictionaryRecordLength;
    int recfm = core::kFixedRecords;
    core::open_logical_file("DICTOUT", file_, record_length, recfm, core::kWriteMode | core::kHeldMode);
    if (!core::aborted()) write(core::format_dictionary_header_record(0));
}

DictionaryOutput::~DictionaryOutput() { core::close_logical_file(file_, "DELETE"); }  // a kept file is closed already

void DictionaryOutput::write(std::string_view record) {
    if (!core::aborted()) core::write_record(file_, record, core::kDictionaryRecordLength);
}

void DictionaryOutput::keep() { core::close_logical_file(file_, "KEEP"); }

bool record_length_fits(long long record_end) {
    if (record_end <= core::kMaxRecordLength) return true;
    core::report_error("Record length exceeds maximum allowed");
    core::set_abort_flag();
    return false;
}

std::string renumbered_follower(std::string_view record, int number, int ref, int sequence) {
    std::string text = core::format_text(record, core::kDictionaryRecordLength);
    // Offsets count from 0, so offset 1 is column 2 and offset 75 below is column 76.
    text.replace(1, 10, core::format_int(number, 5) + core::format_int(ref, 5));
    std::string digits = std::to_string(sequence);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    // Just the last five digits fit: 20 gives "00020", and 100000 would give "00000".
    text.replace(75, 5, digits.substr(digits.size() - 5));
    return text;
}

void write_copied_variables(int set, DictionaryOutput& output,
                            const std::function<bool(core::DictionaryVariable&)>& take) {
    bool taking = false;
    int number = 0;
    int ref = 0;
    int sequence = 0;
    for (;;) {
        const int kind = core::classify_next_dictionary_record(set);
        if (kind == 2 || core::aborted()) break;
        if (kind == 1) {
            // Followers of a refused variable are dropped with it.
            if (taking) {
                sequence += 10;
                output.write(renumbered_follower(core::dictionary_record_text(), number, ref, sequence));
            }
            continue;
        }
        core::DictionaryVariable variable;
        core::decode_dictionary_record(variable);
        if (kind == -1) variable.number = -std::abs(variable.number);
        taking = take(variable);
        if (!taking) continue;
        output.write(core::format_dictionary_variable_record(variable));
        // Taken after take() has run, so followers carry the output number and reference, not the
        // input ones.
        number = variable.number;
        ref = variable.ref;
        sequence = 0;
    }
    core::dictionary_scratch_copy(set).next = 0;
}

}  // namespace kalv::datamgmt
