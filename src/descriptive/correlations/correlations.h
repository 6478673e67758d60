// CORRELATIONS: Pearson correlations, covariances, cross-products, paired
// statistics, regression lines, part-whole and partial correlations of a list
// of variables, stored as a numbered matrix. The same entry is the correlation
// engine of FACTOR_ANALYSIS, INDEX_RELIABILITY, CLUSTER and CANCORR: they write
// a CorrelationRequest into MessageText, put the variables into
// correlation_variable_list() and call run_correlations_command.
#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {

// The command's private block, kept for the session.
struct CorrelationModuleData {
    int WeightVariable = 0;           // WT=; after preparation its position in the list (0 none)
    int DeletionMode = 1;             // 1 pair-wise, 2 case-wise
    bool PrintMeans = true;
    bool PrintCrossProducts = false;  // PRINT=XPRO
    bool PrintPairedN = false;        // PRINT=N
    bool PrintCovariances = false;    // PRINT=COV
    int CovarianceMatrixNumber = 0;   // CMATRIX=; 0 covariances not stored
    bool WriteCovarianceFile = false; // CWRITE
    bool PrintPairedStatistics = false;  // PRINT=PAIR
    bool WriteCorrelationFile = false;   // WRITE
    int CorrelationMatrixNumber = 1;     // MATRIX=
    bool PrintCorrelationMatrix = true;  // false for a request
    bool PrintPartialCorrelations = false;  // PRINT=PART
    bool UndefinedCorrelationSeen = false;  // in the current group
    int SelectedCount = 0;    // analysis variables, then the weight and repetition variables
    int RepetitionVariable = 0;  // REPVAR=; after preparation its position in the list (0 none)
    bool PartWhole = false;      // PRINT=PW; true only during the second pass
    int PairCapacity = 0;
    int AnalysisCount = 0;       // -1 (ALL) until GETDIC has run
    double SignificanceLevel = 0.0;  // LEVEL=; 0 no list of significant correlations
    bool PrintRegression = false;    // PRINT=REGR
    int InputSet = 0;                // the unit set GETDIC returned
};

CorrelationModuleData& correlation_module_data();

// The engine's VariableList: the analysis variables from position 1, then the
// weight and repetition variables that preparation appends.
std::vector<int>& correlation_variable_list();

// The request another command hands to the engine, as the 26-character text
// (5I4,6L1) at the start of MessageText.
struct CorrelationRequest {
    int MatrixNumber = 999;
    int DeletionMode = 1;       // 1 pair-wise, 2 case-wise
    int VariableCount = 0;      // numbers in correlation_variable_list() from position 1
    int RecodeSet = 0;          // 0 none
    int WeightVariable = 0;     // 0 none
    bool PrintCrossProducts = false;
    bool ListDictionary = false;
    bool ListCodeLabels = false;
    bool PrintCovariances = false;
    bool PrintMeans = false;
    bool PrintPairedStatistics = false;
};

inline constexpr int kCorrelationRequestLength = 26;

// The request as its 26-character text.
std::string format_correlation_request(const CorrelationRequest& request);

// Reads a request text; false when a field does not read.
bool parse_correlation_request(std::string_view text, CorrelationRequest& request);

// The command entry, for CORRELATIONS and the four requesting commands.
void run_correlations_command();

// Fills the module data from the request, the option statement or dialog 162,
// prints the heading lines and readies the input (GETDIC, SETDIC).
void read_correlations_options(int variable_list_capacity);

// Callback of the repetition field (1188) and the part-whole box (1169).
void handle_correlations_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

}  // namespace kalv::descriptive
