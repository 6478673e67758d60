// The correlation engine: Pearson correlations (with the means, covariances,
// cross-products, paired statistics, regression lines, part-whole and partial
// correlations asked for) of a list of variables read from DICTIN and DATAIN,
// stored as a numbered matrix. CORRELATIONS fills the module data from its
// options; FACTOR_ANALYSIS, INDEX_RELIABILITY, CLUSTER and CANCORR send a
// CorrelationRequest through request_correlations and read matrix 999 back.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// The engine's block, kept for the session.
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
    bool MatrixNumbersGiven = false;     // MATRIX= or CMATRIX= was given
    int MatrixNumberStep = 1;            // how far each repetition group's numbers move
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
    int VariableCount = 0;      // the variables sent; -1 every variable of the dictionary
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

// The entry of the requesting commands: writes the request into MessageText
// and the variables into correlation_variable_list(), then runs it. The
// correlations are stored under request.MatrixNumber; AbortFlag on failure.
void request_correlations(const CorrelationRequest& request, std::span<const int> variables);

// Runs the request standing in MessageText on correlation_variable_list().
void run_correlation_request();

// The options that live for one run only.
struct CorrelationRunOptions {
    int RecodeSet = 0;
    bool ListDictionary = false;
    bool ListCodeLabels = false;
};

// GETDIC and SETDIC on the list, then the weight and repetition positions and
// the pair capacity; on failure AbortFlag is set and the input set is free.
void prepare_correlation_input(const CorrelationRunOptions& run);

// The data pass (two with part-whole) over the prepared input, which is freed
// afterwards.
void run_correlation_passes();

}  // namespace kalv::core
