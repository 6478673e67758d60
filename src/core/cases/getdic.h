// Variable selection: GETDIC takes an input unit set, reads its dictionary,
// selects the requested variables with those the filter and the recode set
// need, and lays out CaseValues; UPDIC moves a requested entry and SETDIC
// freezes the layout before the first read_case.
//
// GetdicFlags, 7 characters: position 2 "1" keeps the requested variables'
// names; 3 "1" copies their 'T' (and 'R') records to the DictionaryScratchCopy;
// 5 "1" copies the records following each selected 'T' record; 7 is the output
// type: "O" as input, "F" 8-byte real, "I" 32-bit integer, "D" character real.
#pragma once

#include <string_view>
#include <vector>

namespace kalv::core {

// The flags of most commands: the variables as 8-byte reals, their names
// kept and their value labels copied for the tables' labels.
inline constexpr std::string_view kGetdicRealsWithLabels = "110010F";

// Missing-data options: codes that mark missing data become MissingValue, or
// stay as the data hold them.
inline constexpr int kReplaceMissingData = 1;
inline constexpr int kKeepMissingData = 0;

// Listing levels of GETDIC.
inline constexpr int kListNothing = 0;
inline constexpr int kListRecords = 1;
inline constexpr int kListRecordsAndLabels = 2;

// The listing level of the PRINT=DI (dictionary) and PRINT=CODE (with value
// labels) choices of a command.
inline constexpr int listing_level(bool dictionary, bool labels) {
    if (labels) return kListRecordsAndLabels;
    return dictionary ? kListRecords : kListNothing;
}

// Takes set 1 or 2 (into `set`) for the DICT/DATA units named by `suffix`
// ("IN  ", "IN1 ", "IN2 "). variable_count N > 0 requests the first N numbers
// of variable_list; -M requests ALL, at most M, and returns the count found
// with the numbers in variable_list. recode_set_number 0 means none. AbortFlag
// tells failure; the set is then free again.
void getdic(int& set, std::string_view suffix, std::string_view flags, int listing_level,
            int& variable_count, std::vector<int>& variable_list, int missing_data_option,
            int recode_set_number);

// GETDIC's first step: fills the set's VariableTable from its open
// dictionary. Returns false (AbortFlag set) on failure.
bool select_dictionary_variables(int set, std::string_view flags, int listing_level,
                                 int variable_count, std::vector<int>& variable_list);

// GETDIC's second step: the output columns of the requested entries.
void assign_output_layout(int set);

// Changes requested entry `index` (1-based): a LOC or WIDTH above 0, NDEC of 0
// or more and a type other than 'X' replace the entry's output columns.
void updic(int set, int output_loc, int output_width, int output_ndec, char output_type,
           int index);

// Readies the set for read_case: moves overlapping output fields right and
// finds the record length the requested fields need.
void setdic(int set);

}  // namespace kalv::core
