#include "datamgmt/common/dictionary_output.h"

#include "core/dictionary/dictionary_records.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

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

std::string renumbered_follower(std::string_view record, int number, int ref, int sequence) {
    std::string text = core::format_text(record, core::kDictionaryRecordLength);
    text.replace(1, 10, core::format_int(number, 5) + core::format_int(ref, 5));
    std::string digits = std::to_string(sequence);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    text.replace(75, 5, digits.substr(digits.size() - 5));
    return text;
}

}  // namespace kalv::datamgmt
