// The two input unit sets: for each, the variables a command selected from a
// dictionary (VariableTable), where the case reader finds and delivers them,
// and the state of its data pass. Set 1 serves every command and may carry a
// compiled recode set; set 2 serves the second input of MERGE.
#pragma once

#include "core/files/logical_files.h"
#include "core/recode/recode_set.h"

#include <string>
#include <vector>

namespace kalv::core {

inline constexpr int kUnitSetCount = 2;
inline constexpr char kNotFoundType = '*';  // input type of an entry no record supplied yet

// One selected variable: its field in the data record and its place in CaseValues.
struct VariableEntry {
    int number = 0;  // negative for a variable the recode set creates
    char input_type = kNotFoundType;
    int input_loc = 0;  // 1-based
    int input_width = 0;
    int input_ndec = 0;
    char output_type = ' ';
    int output_loc = 0;  // 1-based position in CaseValues; requested entries only
    int output_width = 0;
    int output_ndec = 0;
};

// Missing-data codes of one entry, as integers and as reals.
struct MissingDataCodes {
    int md1 = 0;
    int md2 = 0;
    double md1_real = 0.0;
    double md2_real = 0.0;
};

// Entries 1..N are the requested variables, then one per filter group, then
// one per variable of the recode set's variable list. Indexes are 1-based,
// as the recode rows and the filter keep them.
struct VariableTable {
    std::vector<VariableEntry> entries;
    std::vector<MissingDataCodes> missing;  // one per entry
    std::vector<std::string> names;         // the requested entries' names, when kept

    VariableEntry& entry(int index) { return entries[static_cast<std::size_t>(index - 1)]; }
    const VariableEntry& entry(int index) const {
        return entries[static_cast<std::size_t>(index - 1)];
    }
    MissingDataCodes& codes(int index) { return missing[static_cast<std::size_t>(index - 1)]; }
    const MissingDataCodes& codes(int index) const {
        return missing[static_cast<std::size_t>(index - 1)];
    }
    int size() const { return static_cast<int>(entries.size()); }
};

struct UnitSetBlock {
    LogicalFile file;               // the dictionary while GETDIC reads it, then the data file
    int variable_count = 0;         // requested entries (after ALL: the number found)
    int recode_set_number = 0;      // 0: none (always 0 for set 2)
    int cases_delivered = 0;        // in the current pass
    int invalid_count = 0;          // in the current pass
    int record_state = 0;           // -1 use the record again, 0 read the next, 1 end of file seen
    int required_input_length = 0;  // covers every requested field
    int header_record_length = 0;   // from the dictionary header; 0 text or self-describing data
    int state = 0;                  // -1 after GETDIC, 0 after SETDIC or a pass, 1 data file open
    int missing_data_option = 0;    // 1: missing-data codes become MissingValue
    char output_type = ' ';         // GetdicFlags position 7
    bool keep_unconverted_text = false;  // a D output that fails to convert gets the field's characters
    bool wide_reals_in_exponent_form = false;  // a D output too wide for its fixed-point form
    bool keep_cases_for_replay = false;  // a pass that cannot be read again keeps its cases for replay_cases
    // A pass read data that cannot be read again (a pipe, a FIFO): a later
    // pass takes its kept cases, or is refused, but never opens them again.
    bool read_once = false;
    long long reals_in_exponent_form = 0;     // in the current pass: written so, whole
    long long reals_rounded = 0;              // in the current pass: so, but not all their digits fit
    long long reals_not_written = 0;          // in the current pass: not even so (asterisks)
    std::string suffix = "    ";    // "IN  ", "IN1 ", "IN2 "; blank: the set is free
    VariableTable variables;

    // InputRecordBuffer, one per set so that a RELEASEd record of set 1
    // survives a read of set 2.
    std::string record;
    int record_length = 0;  // bytes of the record actually read

    // Set 1 only: the loaded recode set and its RecodeVariableTable.
    LoadedRecodeSet recode_set;
    std::vector<RecodeVariableEntry> recode_variables;
};

// Input unit set 1 or 2 (any other number reaches set 1).
UnitSetBlock& unit_set(int set);

// True while the set's suffix is blank.
bool unit_set_is_free(const UnitSetBlock& block);

}  // namespace kalv::core
