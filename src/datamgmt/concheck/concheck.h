// CONCHECK: lists the records that break consistency conditions. A recode set
// computes one test variable per condition, 1 on an inconsistent case; each
// condition names its test variable, a name and the variables to show when
// it fires. The report ends with counts for the run and for each condition.
#pragma once

#include "resources/concheck_keywords.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

// One condition, kept in condition order.
struct ConditionRecord {
    int TestVariable = 0;             // a recode variable such as R101 is -101
    std::string Name;                 // 40 characters, blank-padded
    std::vector<int> Variables;       // shown when the condition fires
};

// The command's private block, kept for the session.
struct ConcheckState {
    int CasesRead = 0;
    int InconsistentCases = 0;
    int Inconsistencies = 0;
    int LastReportedCase = 0;
    int MaxInconsistencies = resources::kConcheckDefaultMaxInconsistencies;
    int RecodeSetNumber = 0;
    int ListingLevel = 0;
    int UnitSet = 0;
    int IdCount = 0;
    int DisplayCount = 0;
    // The IDs, the display variables, then one ascending list without
    // duplicates of every condition variable and test variable that is not
    // among them (GETDIC takes one copy of a recode variable).
    std::vector<int> VariableList;
    std::vector<int> SortedVariables;  // that last list while conditions are read
    int VariableCount = 0;
    std::vector<ConditionRecord> Conditions;
    std::vector<int> FiredCounts;
    std::vector<char> Widened;         // per position: given decimals for the test

    // 1-based place of a variable in VariableList; 0 when absent.
    int position_of(int variable) const;
};

ConcheckState& concheck_state();

// The command entry.
void run_concheck_command();

// The general statement and the conditions (run file or dialog 185), the
// heading and the opened data. AbortFlag on failure or cancel.
void read_concheck_options();

// Dialog 185, once per condition; AbortFlag on cancel.
void read_concheck_dialog();

// Appends a condition: its variables and its test variable join the sorted list.
void append_condition(ConcheckState& state, ConditionRecord condition);

// The test pass, the inconsistency report, the counts and the condition table.
void check_consistency();

}  // namespace kalv::datamgmt
