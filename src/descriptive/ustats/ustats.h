// USTATS: univariate statistics of each variable (N, mean, standard
// deviation, skewness, kurtosis, the Jarque-Bera test, coefficient of
// variation and range), optionally weighted, split by REPETITION= groups or
// REPVAR= runs, with a ZSCORES recode file on request.
#pragma once

#include "core/files/logical_files.h"
#include "platform/dialogs/dialog.h"

#include <array>
#include <vector>

namespace kalv::descriptive {

// The REPVAR code of a run not yet known.
inline constexpr int kUnknownRunCode = -1500000000;
// Result columns: 25 repetition groups, the cases in no group and all cases.
inline constexpr int kMaxUstatsColumns = 27;
// Group variables of a grouped request.
inline constexpr int kMaxGroupVariables = 10;
// Decimals of the printed statistics.
inline constexpr int kMaxUstatsDecimals = 8;

// The command's state, kept for the session; the options rewrite what a run uses.
struct UstatsModuleData {
    int TotalVariableCount = 0;  // entries of VariableList handed to GETDIC
    int GroupCount = 0;          // group variables (grouped requests only)
    int AnalysisCount = 0;       // -MaxVariables for ALL until GETDIC has run
    bool Grouped = false;
    std::array<bool, 7> StatisticFlags{};  // SUM MEAN SDEV SKEW KURT COFVAR RANGE
    int RepetitionVariable = 0;            // number, then position in VariableList
    int RepetitionGroupCount = 0;
    int ColumnCount = 1;
    int CasesReadTotal = 0;
    int CurrentRunCode = kUnknownRunCode;
    std::array<int, kMaxUstatsColumns> RepetitionCaseCounts{};
    int CasesCounted = 0;
    int InvalidWeightCases = 0;
    int MissingRepvarCases = 0;
    int RepvarVariable = 0;  // number, then position in VariableList
    int UnitSet = 0;
    int LastRepvarCode = 0;
    int WeightVariable = 0;  // number, then position in VariableList
    int RecodeSetNumber = 0;
    int ListingLevel = 0;  // GETDIC's dictionary listing
    int Decimals = 3;
    bool ZscoresRequested = false;
    bool EndOfData = false;
    core::LogicalFile ZscoresFile;
    bool ZscoresFileOpen = false;
    bool RerunRequested = false;
    std::vector<int> VariableList;  // analysis variables first, then the special ones
};

UstatsModuleData& ustats_module_data();

// The USTATS command entry.
void run_ustats_command();

// Reads the options (option statement or dialog 161), prints the heading and
// run conditions and readies the unit set; AbortFlag on failure or cancel.
void read_ustats_options();

// The callback of dialog 161 that keeps its grouped-only and ungrouped-only
// controls consistent.
void handle_ustats_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

}  // namespace kalv::descriptive
