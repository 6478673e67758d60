// WILDCODE: reads a data file and reports every value that breaks the code
// rules: outside a minimum-maximum range, not among the valid codes,
// among the invalid codes, or not a number. Each record with a wild code is
// identified by its ID variables or its record number.
#pragma once

#include "resources/wildcode_keywords.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

inline constexpr int kCodeSpecificationCapacity = 25000;

// One code rule: its variables take the next positions of the
// variable list, in statement order.
struct CodeSpecification {
    int VariableCount = 0;  // 0: every selected variable
    int Minimum = resources::kWildcodeDefaultMinimum;
    int Maximum = resources::kWildcodeDefaultMaximum;
    int CodeCount = 0;      // > 0 the valid codes, < 0 the invalid ones
    std::vector<int> Codes;

    int stored_size() const { return 4 + static_cast<int>(Codes.size()); }
};

// The command's private block, kept for the session.
struct WildcodeModuleData {
    int RecordsRead = 0;
    int WildCodesFound = 0;
    int RecordsWithWildCodes = 0;
    int VariableCount = 0;           // requested (below 1: all), then selected
    std::vector<int> VariableList;   // the rules' variables, then the IDs
    std::vector<int> IdVariables;    // numbers, then positions in VariableList
    int MaxErrors = resources::kWildcodeDefaultMaxErrors;
    int RecodeSetNumber = 0;
    int ListingLevel = 0;
    std::vector<CodeSpecification> Specifications;
    int StoredLength = 0;            // entries the rules take of the capacity
    int CoveredPositions = 0;        // VariableList positions the rules cover
    int UnitSet = 0;
    int LastReportedRecord = -1;
};

WildcodeModuleData& wildcode_module_data();

// The command entry.
void run_wildcode_command();

// The general options and the rules (run file or dialog 186), the
// heading and the opened data. AbortFlag on failure or cancel.
void read_wildcode_options();

// The lines a run file gives WILDCODE after its title, read as
// read_wildcode_options reads them and taken for nothing (a look over a run
// before it runs): the general statement, then the rules up to an END line,
// a rule that names no variables, or one past the list's capacity.
void look_over_wildcode_lines();

// Dialog 186, once per rule; AbortFlag on cancel.
void read_wildcode_dialog();

// Appends a rule and its variables; false (after the message) when
// it does not fit in the capacity: the statements then end.
bool append_code_specification(WildcodeModuleData& data, CodeSpecification specification,
                               const std::vector<int>& variables);

// The checking pass and its summary.
void check_wild_codes();

}  // namespace kalv::datamgmt
