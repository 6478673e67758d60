// Dictionary files: 80-column text records, a header first, then per variable
// its variable record ('T') and its value-label records ('L', continued by
// 'K'), optionally closed by a trailer section from an 'M' record to the end.
// Columns 2-6 and 76-80 (variable number and sequence) order the records.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr int kDictionaryRecordLength = 80;
// The widest field and the most decimals a variable record's columns hold
// (WIDTH has 3 columns, NDEC 2).
inline constexpr int kMaxDictionaryWidth = 999;
inline constexpr int kMaxDictionaryDecimals = 99;

// The fields of a variable record.
struct DictionaryVariable {
    int number = 0;
    int loc = 0;        // first byte of the field in the data record, 1-based
    int width = 0;
    int ndec = 0;
    char type = ' ';    // I F C A D
    int ref = 0;
    int md1 = 0;        // blank columns read as MissingValue
    int md2 = 0;        // blank columns read as InvalidValue
    std::string id;     // 3 characters
    std::string name;   // 24 characters
};

// One code of a variable and its label.
struct DictionaryLabel {
    int code = 0;
    std::string label;  // 16 characters, blank-padded
};

// DictionaryRecordText: the current dictionary record.
std::string& dictionary_record_text();

// The header record; data_record_length 0 for text data or data with a header.
std::string format_dictionary_header_record(int data_record_length);
// A 'T' record in the current layout; codes outside -99999999..999999999 are left blank.
std::string format_dictionary_variable_record(const DictionaryVariable& variable);
// A wide label record of the variable with one or two pairs and its sequence number.
std::string format_dictionary_label_record(int variable_number, int second_number,
                                           std::span<const DictionaryLabel> pairs, int sequence);

// Reads DictionaryRecordText as a variable record of either layout. Returns the
// position of the type in "IFCAD"; 0 after reporting an invalid type or record
// (no flag is set; the fields hold what could be read). A 'T' record without
// a valid field position (has_valid_field_position) is an invalid record.
int decode_dictionary_record(DictionaryVariable& variable);
// LOC and WIDTH from 1, NDEC from 0: readers skip a variable without them.
bool has_valid_field_position(const DictionaryVariable& variable);
// True when the field lies within bytes 1-64000 of a record; otherwise reports
// which end it crosses and sets AbortFlag.
bool check_field_in_record(int number, int loc, int width);
// The present pairs of a wide or narrow label record; `error` tells that a code
// did not read, and that pair is left out.
std::vector<DictionaryLabel> decode_dictionary_label_pairs(std::string_view record, bool& error);

// Checks a header record (AbortFlag when invalid) and returns its data record
// length; a length above 64000 is reported with the file's name.
int check_dictionary_descriptor(std::string_view record, std::string_view file_name);

// Sorts the dictionary assigned to the unit (or its held output) into variable
// order, in place. The header stays first and an 'M' trailer section last; on
// any failure the file is left as it was.
void sort_dictionary_file(std::string_view unit_name);

}  // namespace kalv::core
