// REGRESSION: multiple linear regressions, standard or step-wise, several
// from one pass over the data (or from a correlation matrix on MATIN), with
// categorical predictors through dummy variables and the residuals of each
// regression as recode statements on RESIDUAL.
#pragma once

#include "core/cases/case_access.h"
#include "core/files/logical_files.h"
#include "core/matrix/double_double.h"
#include "core/matrix/fit_rounding.h"
#include "platform/dialogs/dialog.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::regression {

// The repetition code before the first group begins.
inline constexpr int kNoRepetitionCode = -1500000000;

// Flags of a regression's local entries; sweeping an entry into the
// equation negates its flag.
inline constexpr int kDependentFlag = 0;
inline constexpr int kCandidateFlag = 1;
inline constexpr int kForcedFlag = 2;

// Below this a pivot or a diagonal element of a correlation matrix is
// rounding noise: the matrix counts as singular, a variable as collinear
// or without variance.
inline constexpr double kCorrelationTolerance = 1e-10;

// What a regression statement chooses besides its variables.
struct RegressionCriteria {
    double FToEnter = 0.0;
    double FToRemove = 0.0;
    double ProbabilityToEnter = 0.0;
    double ProbabilityToRemove = 0.0;
    bool ZeroIntercept = false;
    bool Residuals = false;
    bool Stepwise = false;
    bool ProbabilityCriteria = false;
};

// One regression as its statement defined it.
struct RegressionDefinitionRecord : RegressionCriteria {
    int DependentPosition = 0;  // index of the dependent in LocalList, 1-based
    int ForcedCount = 0;        // variables named by FORCE= (step-wise only)
    std::vector<int> LocalList;  // VariableList positions (1-based) of its entries, ascending
    std::vector<int> Flags;      // per local entry: dependent, candidate or forced

    int size() const { return static_cast<int>(LocalList.size()); }
};

// A regression statement (or dialog page) as read, before its checks.
struct RegressionOptions : RegressionCriteria {
    int Dependent = 0;
    std::vector<int> Predictors;
    std::vector<int> Forced;
};

// The command's private block, kept for the session.
struct RegressionState {
    // Global options. After GETDIC the weight and repetition variables are
    // their positions in the GETDIC list (0 none).
    int MatrixNumber = 0;  // 0 raw data
    int WeightVariable = 0;
    int RecodeSet = 0;
    int RepetitionVariable = 0;
    bool PrintDictionary = false;             // DI
    bool PrintCodes = false;                  // CODE
    bool PrintMeans = false;                  // U
    bool PrintCrossProducts = false;          // XP
    bool PrintCovariances = false;            // MO
    bool PrintCorrelations = false;           // COR
    bool PrintCoefficientCovariances = false; // BC
    bool PrintDurbinWatson = false;           // DW
    bool DummyDescription = false;            // a description was given (CAT)

    // Counters of the definitions.
    int DummyEntryCount = 0;       // N_cat: VariableList entries 1..N_cat are dummies
    int LargestEntryCount = 0;     // n_max, dummies expanded, dependent included
    int LargestCodeCount = 0;      // codes of one categorical variable, reference included
    int CategoricalCount = 0;      // categorical variables described
    int LargestPredictorCount = 0; // longest statement list, dependent included
    int StepwiseWorkSize = 0;      // n_max plus the categorical variables

    // The data pass.
    int InputSet = 0;
    int CasesAccepted = 0;
    double SumOfWeights = 0.0;
    int RepetitionCode = kNoRepetitionCode;  // group code of the next cycle
    bool EndOfData = false;
    bool SkipAnalysis = false;  // nothing of the current cycle can be analysed
    int ResidualSetsWritten = 0;  // over the whole command
    core::LogicalFile ResidualFile;
    bool ResidualFileOpen = false;

    // VariableList: the dummy entries, then every other variable the
    // regressions name, in order of first mention; DummyCodes holds the code
    // of each dummy entry.
    std::vector<int> VariableList;
    std::vector<int> DummyCodes;
    std::vector<RegressionDefinitionRecord> Definitions;

    // The distinct variables of VariableList (the GETDIC list before the
    // weight and repetition variables) and each entry's rank among them.
    std::vector<int> GetdicList;
    int DistinctCount = 0;
    std::vector<int> EntryRank;

    // Results of the correlation input, one per VariableList entry.
    std::vector<double> Means;
    std::vector<double> Deviations;
    std::vector<double> RootSumsOfSquares;      // q
    std::vector<std::string> Names;             // 24 characters
    std::vector<double> Correlations;           // packed, centred
    std::vector<double> ZeroRootSumsOfSquares;  // q of the zero-intercept model
    std::vector<double> ZeroCorrelations;       // packed, uncentred
    // The cycle's cases as the data pass delivered them: the first and how
    // many, accepted or not, which a near-perfect fit reads again for its
    // residuals.
    int GroupFirstCase = 0;
    int GroupCaseCount = 0;
    // With PRINT=DW the accepted cases of the cycle, in file order: each
    // case's values of the distinct variables, then its weight
    // (DistinctCount + 1 per case); CasesRetained says they are there.
    std::vector<double> AcceptedCases;
    bool CasesRetained = false;

    int EntryCount() const { return static_cast<int>(VariableList.size()); }
    // The value of entry `position` (1-based) in a case's distinct values:
    // a dummy entry is 1 for its code, 0 for any other. Inline: the data
    // pass calls it for every entry of every case.
    double entry_value(int position, const double* distinct) const {
        const auto k = static_cast<std::size_t>(position - 1);
        const double value = distinct[static_cast<std::size_t>(EntryRank[k] - 1)];
        if (!is_dummy_entry(position)) return value;
        return core::truncated_code(value) == DummyCodes[k] ? 1.0 : 0.0;
    }
    bool is_dummy_entry(int position) const { return position >= 1 && position <= DummyEntryCount; }
};

RegressionState& regression_state();

// The regression being analysed: its correlation submatrix, swept in place,
// and the equation derived from it. Local positions are 1-based.
struct RegressionEquation {
    const RegressionDefinitionRecord* Definition = nullptr;
    int n = 0;                    // local entries
    int y = 0;                    // local position of the dependent
    std::vector<double> R;        // packed n x n
    std::vector<int> Status;      // the flags, negated when swept
    std::vector<double> q;        // root sums of squares of the local entries
    std::vector<double> Means;    // means of the local entries
    double SSy = 0.0;
    double sy = 0.0;              // sqrt(Nc / W) q_y
    int df = 0;
    int k = 0;                    // predictors in the equation
    double SE = 0.0;              // standard error of estimate
    double Determinant = 1.0;
    double Constant = 0.0;        // b0
    double ConstantError = 0.0;   // its standard error
    std::vector<double> B;        // per local entry; 0 out of the equation
    std::vector<double> Beta;
    double RSquared = 0.0;
    double AdjustedRSquared = 0.0;
    double F = 0.0;
    double FLow = 0.0;            // F's digits past the double's, where the fit carries them
    // The significant digits the fit holds of F, of SE and of each t.
    int FDigits = core::kDoubleDigits;
    int SEDigits = core::kDoubleDigits;
    int TDigits = core::kDoubleDigits;
    // Per local entry, t past a double's digits where the fit carries it; else empty.
    std::vector<core::DoubleDouble> T;
    double Probability = 0.0;     // of F
    double Sigma = 0.0;           // SE sqrt(W / Nc)
    bool Unusable = false;        // no coefficient covariances, no residuals
    // Where the fit was taken from the cases read again: the swept inverse
    // of the predictors (packed n x n) as they give it; else empty.
    std::vector<double> Inverse;

    bool in_equation(int local) const { return Status[static_cast<std::size_t>(local - 1)] < 0; }
    // Element (i, j) of the swept matrix.
    double at(int i, int j) const;
    // Element (i, j) of the inverse of the predictors i and j in the equation.
    double inverse_at(int i, int j) const;
    // The standardized coefficient of a swept entry: its element with the
    // dependent, signed as the full swept matrix holds it in its row.
    double beta_of(int local) const;
};

// The command entry.
void run_regression_command();

// Options from the run file or dialog 206: fills the state and the
// definitions, prints the heading and, for raw data, readies the input set.
// AbortFlag on failure or cancel (CancelFlag too on cancel).
void read_regression_options();

// Callback of the step-wise controls of dialog 206.
void handle_regression_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

// Parses a dummy-variable description into entries 1..N_cat of VariableList
// and DummyCodes; false after printing "Error in CATEGORY descriptions" or
// "Too many CATEGORIES".
bool parse_dummy_description(std::string_view text);

// Parses the description, asking for a new one after each error; false when
// the user cancels (CancelFlag and AbortFlag set). `text` ends as accepted.
bool read_dummy_description(std::string& text);

// Refuses an option error: a box in the dialog, the replacement prompt's
// message in a run file.
void refuse_regression_options(std::string_view message);

// The checks of a regression statement before its definition: the
// dependent, the predictors and the step-wise criteria, whose defaults it
// fills in. Returns the refusal's message, empty when the options stand.
std::string check_regression_options(RegressionOptions& options);

// Checks one regression, extends VariableList and stores its definition;
// false (after refuse_regression_options) when the statement is refused.
bool define_regression(const RegressionOptions& options);

// The distinct variables of VariableList, in order, for GETDIC; also sets
// EntryRank and DistinctCount.
std::vector<int> build_getdic_list();

// One cycle's input: a pass over the current repetition group (or all the
// data), or the matrix file, reduced to means, deviations and correlations.
void compute_regression_correlations();

// Every regression of the cycle.
void run_regression_analyses();

// The regression's correlation submatrix (uncentred for a zero intercept),
// its residual degrees of freedom and the scale of the dependent; false
// after printing that a correlation is undefined.
bool set_up_regression(const RegressionDefinitionRecord& definition, RegressionEquation& equation);

// Sweeps every predictor into the equation; false when the matrix is singular.
bool solve_standard_regression(RegressionEquation& equation);

// The coefficients and summary statistics of the equation in R.
void compute_regression_statistics(RegressionEquation& equation);

// The report of the equation in R: summary, Durbin-Watson and the
// coefficient table. Sets Unusable when the standard error is not positive.
void print_regression_equation(RegressionEquation& equation);

// The Durbin-Watson statistic of the equation over the cycle's accepted
// cases in file order.
double compute_durbin_watson(const RegressionEquation& equation);

// Calls visit(values, w) with the distinct values and the weight of each
// case the cycle accepted, in file order: the cases kept for PRINT=DW, or
// the data file read again. False when neither can be had (a matrix, a
// pipe); false with AbortFlag when reading fails.
bool for_each_accepted_case(const std::function<void(const double*, double)>& visit);

// Solves a step-wise regression set up by set_up_regression: the forced
// predictors first, then one change per step by the definition's criteria,
// each step reported with its equation and the marginal R-squares. Leaves
// the final equation in `equation`; Unusable when it has no predictor or
// the procedure failed.
void run_stepwise_regression(RegressionEquation& equation);

// The recode statements of one residual set: "RECODE", " RECODE=set", the
// MDATA test, the predicted value as R10000, the residual as R10001, the
// NAME line and "END".
std::vector<std::string> regression_residual_statements(const RegressionEquation& equation, int set);

// A coefficient as the residual file writes it: C's "%.9G" (-0 as 0).
std::string format_recode_number(double value);

// Appends the equation's residual set to RESIDUAL, opening the file with its
// provenance header before the first set. AbortFlag on failure.
void write_regression_residual_recodes(const RegressionEquation& equation);

// Closes RESIDUAL at the end of the command: kept only when the command
// succeeded, so that a failed run leaves an earlier file as it was.
void close_regression_residual_file();

// One predictor's line of the coefficient table.
struct CoefficientRow {
    std::string Label;  // 9 characters: V5, or V5-2 for the dummy of code 2
    std::string Name;   // a blank and the 24-character name
    double B = 0.0;
    double SigmaB = 0.0;
    double Beta = 0.0;
    double SigmaBeta = 0.0;
    double PartialR = 0.0;
    double PartR = 0.0;
    double MarginalRSquared = 0.0;
    double T = 0.0;  // its magnitude is printed
    double TLow = 0.0;  // t's digits past the double's, where the fit carries them
    int TDigits = core::kDoubleDigits;  // those of them the fit holds
    double Probability = 0.0;
    double CovarianceRatio = 0.0;
};

// The coefficient line of the wide layout (page width 136 or more). A t too
// large for its field widens it by `t_extra` columns, the same for every row.
std::string format_wide_coefficient_row(const CoefficientRow& row, int t_extra = 0);
// The two lines of the narrow layout: coefficients, then the statistics.
std::string format_narrow_coefficient_row(const CoefficientRow& row);
std::string format_narrow_statistics_row(const CoefficientRow& row, int t_extra = 0);

}  // namespace kalv::regression
