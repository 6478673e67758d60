// LIFETABLE: actuarial life tables from a duration variable and a
// termination variable, overall and (PRINT=CATE) per termination category,
// optionally weighted and repeated for each run of a repetition variable.
#pragma once

#include <string>
#include <vector>

namespace kalv::descriptive {

// The command's state, kept for the session.
struct LifetableModuleData {
    int TerminationVariable = 0;  // TVAR=
    int DurationVariable = 0;     // DVAR=
    int WeightVariable = 0;       // WT=; after preparation its position 3 in VariableList (0 none)
    bool PrintDataMatrix = false;     // PRINT=MAT
    bool PrintCategoryRates = false;  // PRINT=CATE
    int RowCount = 0;                 // D
    int ColumnCount = 0;              // T + 14, or T + 22 with PRINT=MAT or PRINT=CATE
    int DurationCodeCount = 0;        // D
    int TerminationCodeCount = 0;     // T, at least 3
    int MatrixSize = 0;               // D x ColumnCount
    int RepetitionVariable = 0;       // REPVAR=; after preparation its position in VariableList
    bool EndOfData = false;
    int InputSet = 0;                 // the unit set GETDIC returned
    int RecodeNumber = 0;             // RECODE=
    int ListingLevel = 0;             // GETDIC's dictionary listing
    std::vector<int> VariableList;
};

LifetableModuleData& lifetable_module_data();

// The LIFETABLE command entry.
void run_lifetable_command();

// Reads the options (option statement or dialog 172) into the code arrays
// (duration codes sorted ascending), prints the heading and readies the unit
// set; AbortFlag on failure or cancel.
void read_lifetable_options(std::vector<int>& duration_codes, std::vector<int>& termination_codes);

// One repetition group's data pass: fills columns 1..T of the life-table
// matrix (D rows, stored by columns) and the code labels.
void tabulate_lifetable_cases(const std::vector<int>& duration_codes,
                              const std::vector<int>& termination_codes,
                              std::vector<double>& matrix,
                              std::vector<std::string>& termination_labels,
                              std::vector<std::string>& duration_labels);

}  // namespace kalv::descriptive
