// LOGIT_LINEAR: regression of a dichotomous outcome (Y = 1 when the dependent
// variable equals 1, else 0) by maximum likelihood, in the logit model, the
// linear probability model or both in one run, with categorical predictors
// entering as indicator columns.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::regression {

// Weighting modes of an estimation.
inline constexpr int kPopulationUnweighted = 1;  // population weights, the unweighted run
inline constexpr int kPopulationWeighted = 2;    // population weights, the weighted re-estimation
inline constexpr int kSampleOrUnweighted = 3;    // no weight, or sample weights

inline constexpr std::string_view kLogitHelpTopic = "LOGLINEAR";

// The categories a description gives one entry of the variable list: its
// listed non-reference codes (CodeList[First - 1 .. First + Count - 2]) and
// the reference code; Count 0 for a plain entry.
struct CategoryPair {
    int Count = 0;
    int First = 0;
    int Reference = 0;
};

// The model columns: column 1 the constant, one per plain predictor, one per
// listed non-reference code of a categorical predictor.
struct LogitColumnMap {
    std::vector<int> Variables;   // per column; the constant carries the dependent
    std::vector<int> Categories;  // per column: 1..c for an indicator, 0 otherwise
    std::vector<int> Codes;       // per column: the code an indicator stands for
    std::vector<int> Entries;     // per column: its entry of the variable list (1-based)
    // Per categorical predictor, in list order.
    std::vector<int> CategoryCounts;  // listed codes + 1 (the reference category)
    std::vector<int> ReferenceCodes;
    std::vector<int> FirstColumns;    // its first indicator column

    int size() const { return static_cast<int>(Variables.size()); }
    bool is_indicator(int column) const { return Categories[static_cast<std::size_t>(column - 1)] != 0; }
};

// What a run's options choose.
struct LogitLinearOptions {
    int Dependent = 0;
    int RecodeSet = 0;
    int PrintLevel = 0;  // 0 none, 1 dictionary, 2 with value labels
    bool Logit = false;
    bool Linear = false;
    bool Categories = false;  // CAT: descriptions follow
    int WeightVariable = 0;
    bool SampleWeights = false;
    bool PopulationWeights = false;
    bool DeletePredictorMd1 = false;
    bool DeletePredictorMd2 = false;
    bool DeleteDependentMd1 = false;
    bool DeleteDependentMd2 = false;
    int InitialMatrix = 0;
    int OutputMatrix = 0;
    std::string MatrixTitle;
    double Criterion = 0.01;
    int MaxIterations = 20;
    bool Residuals = false;
    bool SurfaceAnalysis = false;
    std::vector<int> Predictors;  // VARS=
    std::vector<int> Model1;      // MODEL1=
    std::string Description;      // the category descriptions of the dialog
};

// The command's private block, kept for the session.
struct LogitLinearState {
    LogitLinearOptions Options;
    bool BothModels = false;
    int WeightingMode = kSampleOrUnweighted;

    // The variable list: the dependent, the MODEL1 predictors, the other
    // predictors, the variables named only in the descriptions, then the weight.
    std::vector<int> VariableList;
    std::vector<int> CodeList;          // listed non-reference codes, as written
    std::vector<CategoryPair> Pairs;    // per list entry
    LogitColumnMap Columns;

    int ListLength = 0;          // dependent and predictors, without the weight
    int ColumnCount = 0;         // K
    int PackedSize = 0;          // K(K + 1)/2
    int VariablesRead = 0;       // ListLength, + 1 with a weight
    int CodeCount = 0;           // listed non-reference codes
    int CategoricalCount = 0;
    int Model1Count = 0;         // MODEL1 predictors
    int Model1Columns = 0;       // the constant and the columns of the MODEL1 predictors
    int ExtraParameters = 0;     // MODEL-2 columns that MODEL-1 lacks

    // The current analysis' data.
    int CasesAccepted = 0;
    int CasesDeleted = 0;
    double SumOfWeights = 0.0;   // W; the accepted count without a weight
    double WeightedYes = 0.0;    // weighted count of Y = 1
    double CategoryYes = 0.0;    // the same, each case weighing its category weight
    double StartFactor = 2.0;
    int MaxVariables = 0;

    // Run state.
    bool FirstAnalysis = true;
    bool BothConverged = true;
    bool ForcedBoundsWarned = false;
    double LowestLinear = 0.0;
    double HighestLinear = 1.0;
    int CountBelow = 0;
    int CountAbove = 0;
    double PredictivePower = 0.0;
    int Iterations = 0;        // of the latest estimation run
    int LikelihoodPasses = 0;  // passes over the records, halvings included

    // The comparison of the two models.
    double LogitAdjustedPower = 0.0;
    double LogitExplainedVariance = 0.0;
    double LinearAdjustedPower = 0.0;
    double LinearExplainedVariance = 0.0;

    int InputSet = 0;

    // The lines the comparison of the two models reprints.
    std::vector<std::string> ComparisonLines;
    bool MatrixWritten = false;   // MATOUT written by this command
    bool ResidualOpen = false;    // RESIDUAL open, sets so far
    int ResidualSets = 0;

    int RecordLength() const { return ColumnCount + (Options.WeightVariable != 0 ? 1 : 0); }
    bool weighted() const { return Options.WeightVariable != 0; }
};

LogitLinearState& logit_linear_state();

// The accepted cases' records, `length` values each, kept in blocks so that
// growing never moves them.
class LogitRecords {
public:
    void reset(int length) {
        length_ = static_cast<std::size_t>(length);
        count_ = 0;
        blocks_.clear();
    }
    void append(std::span<const double> record) {
        const std::size_t offset = count_ % kBlockRecords;
        if (offset == 0) blocks_.push_back(std::make_unique_for_overwrite<double[]>(kBlockRecords * length_));
        std::copy(record.begin(), record.end(), blocks_.back().get() + offset * length_);
        ++count_;
    }
    const double* operator[](std::size_t r) const {
        return blocks_[r / kBlockRecords].get() + (r % kBlockRecords) * length_;
    }
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kBlockRecords = 8192;
    std::size_t length_ = 0;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<double[]>> blocks_;
};

// The column-sized arrays of an analysis. Column k is element k - 1.
struct LogitWork {
    // Case records: Y, the columns 2..K, the weight.
    LogitRecords Records;
    std::vector<std::string> Names;  // 24 characters; column 1 "Constant"
    // Per outcome (0: Y = 0, 1: Y = 1) and column: the lowest and highest
    // value of a plain column; an indicator's weighted count sits in Highest.
    std::vector<double> Lowest[2];
    std::vector<double> Highest[2];
    // The data pass's sums: the constant's (the weight of Y = 1) and each
    // indicator's weighted count in Sums; each plain column's moments; and,
    // for the least-squares start, the columns 2..K and the outcome as
    // fitted (+1/-1 or 1/0) about the first case's values.
    std::vector<double> Sums;
    std::vector<core::ShiftedMoments> Moments;
    core::ShiftedCrossProducts CrossProducts;
    std::vector<double> Means;
    std::vector<double> Deviations;
    std::vector<double> Coefficients;   // b
    std::vector<double> InitialStep;
    std::vector<double> CaseBuffer;     // one case's columns, the constant first

    // The estimation: score g and its copy, the information matrix (after
    // convergence the covariance of b), scale factors sqrt(H(k,k)), the step.
    std::vector<double> Score;
    std::vector<double> ScoreCopy;
    std::vector<double> Information;  // packed
    std::vector<double> Scale;
    std::vector<double> Step;
    double Damping = 0.01;
    // K entries, then one per categorical predictor for its reference category.
    std::vector<double> Model01;          // MODEL-0 or MODEL-1 coefficients
    std::vector<double> StandardErrors;
    std::vector<double> ReferenceEffects;  // per categorical predictor, deviation-coded
    std::vector<double> ChiSquares;        // per categorical predictor

};

LogitWork& logit_work();

// The command entry.
void run_logit_linear_command();

// The first analysis: the options (run file or dialog 189), the variable
// list, the descriptions, the column map, the heading and the input set. A
// second analysis prints its heading lines only. AbortFlag on failure or
// cancel (CancelFlag too on cancel).
void read_logit_linear_options();

// The lines a run file gives the first analysis after its title, read as
// read_logit_linear_options reads them and taken for nothing (a look over
// a run before it runs): the option statement, and the category
// descriptions when it asks for them.
void look_over_logit_linear_lines();

// Builds VariableList from the options' dependent, MODEL1 and VARS lists;
// false when every predictor is a MODEL1 predictor.
bool assemble_variable_list(LogitLinearState& state);

// The outcome of a description text: Message empty when it stands.
struct CategoryDescriptions {
    std::string Message;  // "Error in category descriptions", "Dependent variable can't be predictor"
    std::vector<int> CodeList;
    std::vector<CategoryPair> Pairs;  // per list entry, appended variables included
    std::vector<int> Appended;        // variables described but not listed
    int CategoricalCount = 0;
};

// Parses `text` against the list's entries 2..list_length; described
// variables missing there are appended. `capacity` bounds codes and columns.
CategoryDescriptions parse_category_descriptions(std::string_view text, const std::vector<int>& list,
                                                 int list_length, int dependent, int capacity);

// The column map of the list's entries 1..ListLength and the counts it sets.
void build_logit_column_map(LogitLinearState& state);

// One analysis' pass over the data: the accepted cases as records, their
// sums and cross products, the case counts, the starting coefficients and the
// perfect-association checks. AbortFlag when the analysis cannot go on.
void run_logit_data_pass();

enum class LogitAccumulation { AddCase = 1, CheckAssociation = 2 };

// Mode AddCase adds the record (Y first) to the sums; CheckAssociation prints
// the perfect-association messages and sets AbortFlag after any.
void accumulate_logit_case(std::span<const double> record, LogitAccumulation mode);

// Sweeps the leading n x n block of a packed matrix into its inverse; false
// when a pivot is not positive.
bool invert_leading_pivots(std::span<double> packed, int n);

// Fits the analysis' model from the starting coefficients: the trace, then
// for a converged run the coefficient table and the predictive power; MATOUT
// in either case. Population weights fit twice (unweighted, then weighted).
void estimate_logit_linear_model();

// One pass over the records at b: the log-likelihood, score and information
// of the analysis' model (plain columns centred at their means). The linear
// model returns `previous` when a case's probability leaves (1E-6, 1 - 1E-6).
double compute_model_likelihood(double previous, const std::vector<double>& b, std::vector<double>& score,
                                std::vector<double>& information);

// Reverses the rows and columns of a packed symmetric n x n matrix in place.
void reverse_packed_order(std::span<double> packed, int n);

// MODEL-0 coefficients, or MODEL-1's implied by setting the extra
// coefficients to 0: b1 - V12 V22^-1 b2.
std::vector<double> compute_model01_coefficients(const std::vector<double>& b, const std::vector<double>& covariance);

// Deviation coding of b and B01 (K + one reference entry per categorical
// predictor): the constant and each category's effect measured from the
// proportion-weighted mean effect; fills the standard errors and chi-squares.
void convert_to_deviation_coding(std::vector<double>& b, std::vector<double>& b01);

// The value labels (16 characters) of categorical predictor c's (0-based)
// described codes, its reference code last.
std::vector<std::string> logit_category_labels(int c);

// F0.d, or "*****" for a value that is not finite.
std::string format_logit_minimal(double value, int decimals);

// The coefficient table of a converged run (also kept for the comparison),
// then the residual set when asked.
void print_logit_coefficients();

// Request of predict_case_probability.
enum class LogitRequest { Probability = 0, Limits = 2, MeansWithLimits = 3, Means = 4 };

struct LogitPrediction {
    double P = 0.0;
    double Lower = 0.0;
    double Upper = 0.0;
};

// Scores one case (x: the columns with Y first); returns its log-likelihood.
// The linear model forces P into [0, 1], counting the forced predictions.
double predict_case_probability(const std::vector<double>& b, LogitRequest request, std::span<const double> x,
                                LogitPrediction& out);

// Predictive power of MODEL-0, MODEL-1 and MODEL-2, sources of error,
// adjusted P(Y=1), goodness of fit and the likelihood surface.
void analyze_predictive_power();

// The recode statements of the residual set `set` (without the header).
std::vector<std::string> logit_residual_statements(const std::vector<double>& b, int set);

// Writes the residual set of b on RESIDUAL, opening it the first time.
void write_logit_residual_recodes(const std::vector<double>& b);

// Closes RESIDUAL at the end of the command, kept only after success.
void close_logit_residual_file();

// The comparison page of a two-model run.
void print_logit_linear_comparison();

}  // namespace kalv::regression
