// LISTDATA and LISTDICT: one entry, one option reader and one keyword table.
// LISTDATA prints the values of selected variables for a range of cases, one
// line per case and one column per variable, and can check that alphabetic
// values stay distinct in the 8 characters RECODE compares; LISTDICT lists
// the dictionary of the selected variables.
#pragma once

#include "core/cases/unit_sets.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

inline constexpr int kListdataLargestColumn = 256;
inline constexpr int kListdataMaxRecodeDecimals = 15;
inline constexpr int kListdataDefaultLastCase = 9999999;

// The commands' private block, kept for the session.
struct ListdataModuleData {
    int LineWidth = 0;               // PageWidth - 1, at most 256
    bool DoubleSpaced = false;
    int FirstCase = 1;               // 0: no data listing
    int LastCase = kListdataDefaultLastCase;
    int Increment = 1;
    int RecodeSetNumber = 0;
    int VariableCount = 0;           // below 1: every variable
    std::vector<int> VariableList;
    std::vector<int> Columns;        // each selected variable's listing column
    int RecodeDecimals = -1;         // RDEC; -1 not given
    bool ListDictionary = false;     // DI
    bool ListLabels = false;         // CODE
    int ListingLevel = 0;            // 0 none, 1 dictionary, 2 with value labels
    char CarriageControl = ' ';      // '0' when double spaced
    int ColumnGap = 2;
    int LabelWidth = 4;              // the longest word of the selected names, at least 4
    int LinesListed = 0;
    int CasesRead = 0;
    bool CheckAlphas = false;        // CHECK
    bool LeadingZeros = false;       // ZER
    int UnitSet = 0;
};

ListdataModuleData& listdata_module_data();

// The entry of both commands; the current command name tells which.
void run_listdata_command();

// The options (run file or dialog 165/142), the dictionary and the column
// layout. AbortFlag on failure or cancel.
void read_listdata_options();

// Dialog 165 (LISTDATA) or 142 (LISTDICT); AbortFlag on cancel.
void read_listdata_dialog(bool listdict);

// The columns of entries 1..count. Every non-text output but a binary real
// becomes a character real of its column width, which replaces the output
// width; a binary real is read as an 8-byte real, so that a value too wide
// for its column can still show, in exponent form.
std::vector<int> set_listing_column_widths(core::VariableTable& table, int count, int label_width,
                                           int largest_width);

// The listing of the selected cases, one pass per column group.
void print_data_listing();

// Reports alphabetic values of the selected variables that agree in their
// first 8 characters.
void check_alpha_recode_uniqueness();

}  // namespace kalv::datamgmt
