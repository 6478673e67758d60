// MCA: multiple classification analysis. An additive model of a dependent
// variable on categorical predictors, fitted by iterating over the
// predictors' bivariate tables; with one predictor a one-way analysis of
// variance.
#pragma once

#include "core/matrix/shifted_sums.h"
#include "core/sort/sort.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalv::regression {

inline constexpr std::string_view kMcaHelpTopic = "MCA";

// Convergence tests (TEST=).
inline constexpr int kMcaTestMean = 1;
inline constexpr int kMcaTestCutoff = 2;
inline constexpr int kMcaTestRatio = 3;
inline constexpr int kMcaTestNone = 4;

inline constexpr int kMcaDefaultCodes = 99;       // MAXC= in a statement
inline constexpr int kMcaDialogCodes = 100;       // the code capacity of a dialog run
inline constexpr int kMcaDefaultIterations = 25;  // MAXI=
inline constexpr double kMcaDefaultCriterion = 0.005;
// With two or more predictors a code lies in 0 to kMcaCodes - 1.
inline constexpr int kMcaCodes = 32;

// The command's block, kept for the session; every run sets what it uses.
struct McaState {
    double Criterion = 0.0;             // CRIT=; 0 becomes .005
    int DependentVariable = 0;          // DEPV=; after the list assembly its position
    int WeightVariable = 0;             // WT=; after the list assembly its position (0 stays 0)
    int MaxIterations = kMcaDefaultIterations;
    int Test = kMcaTestNone;
    bool Tables = false;                // PRINT=TABL
    bool Trace = false;                 // PRINT=TRAC
    bool DeleteMd1 = false;             // DEL=
    bool DeleteMd2 = false;
    bool Residuals = false;
    int VariableCount = 0;
    int PredictorCount = 0;
    int CodeCapacity = kMcaDefaultCodes;  // MAXC=; the one-predictor list's starting size
    int CellCapacity = 0;
    int UnitSet = 0;

    // What the options chose besides.
    int RecodeSet = 0;
    int ListingLevel = 0;               // 0 none, 1 DI, 2 CODE
    std::vector<int> Predictors;        // as given
    int DependentNumber = 0;            // the variable numbers of the dependent
    int WeightNumber = 0;               // and the weight (0 unweighted)
    std::vector<int> VariableList;      // predictors, dependent, weight

    // Totals over the categories of predictor 1 (N, Nu, and the sums of
    // the dependent), the grand mean and the sweep the coefficients come from.
    double TotalWeight = 0.0;
    double CaseTotal = 0.0;
    core::ShiftedMoments Total;
    double GrandMean = 0.0;
    int Sweeps = 0;

    bool weighted() const { return WeightVariable != 0; }
    bool one_predictor() const { return PredictorCount == 1; }
};

McaState& mca_state();

// The run's arrays, emptied on every way out of the command.
struct McaWork {
    // Each code's sums of the dependent are taken about its own origin, the
    // first value it gets, so that a class far from the others (or from a
    // first case of another class) keeps its variation; the categories'
    // moments are joined exactly by core::ShiftedMoments::merge.
    // The data pass with two or more predictors: per pair (i < j) in pair
    // order a kMcaCodes x kMcaCodes block of weight sums (the code of i
    // fastest), and per predictor and code its sums (predictor p's code c
    // at p * kMcaCodes + c), side by side as a case adds to them all.
    struct CodeSums {
        double count = 0.0;
        double weight = 0.0;
        double origin = 0.0;    // the code's first y
        double sum = 0.0;       // of w (y - origin)
        double square = 0.0;    // of w (y - origin)^2
    };
    std::vector<double> PairCells;
    std::vector<CodeSums> Codes;
    // With one predictor: a sorted cell list whose first codes 1, 2 and 3
    // hold per code the count and weight sum, the sums of w (y - origin)
    // and of its square; the origins by code beside it.
    std::unordered_map<std::int32_t, double> CodeOrigins;
    std::vector<core::SparseTableCell> Cells;

    // The categories, numbered across the predictors in predictor order
    // and by ascending code within one (element g - 1 for category g).
    std::vector<int> CategoriesPerPredictor;
    std::vector<int> FirstCategory;     // per predictor, its first category's element
    std::vector<std::int32_t> CategoryCodes;
    std::vector<std::int32_t> Counts;
    std::vector<double> Weights;        // N_g: the weight sum, the count unweighted
    std::vector<core::ShiftedMoments> Moments;  // of the dependent
    std::vector<double> Coefficients;
    std::vector<double> Previous;       // the coefficients before the last sweep
    // Per pair (i < j) a K_i x K_j block of weight sums, i's category fastest.
    std::vector<double> Cross;
    std::vector<std::size_t> PairOffset;

    int DependentDeleted = 0;
    int PredictorDeleted = 0;
    int InvalidCodes = 0;
    int CasesUsed = 0;
};

McaWork& mca_work();

// How far a category's mean of the dependent lies from the grand mean,
// from their sums about their origins.
inline double mca_mean_deviation(const core::ShiftedMoments& category, const core::ShiftedMoments& total) {
    return (category.origin - total.origin) + (category.s1 / category.weight - total.s1 / total.weight);
}

// The number of pair (i, j), i < j, 0-based predictors, in pair order.
inline int mca_pair_index(int i, int j, int n) { return i * (2 * n - i - 1) / 2 + (j - i - 1); }

// The command entry.
void run_mca_command();

// The options (dialog 167 or the option statement), the variable list, the
// run conditions and the input set (GETDIC, SETDIC). AbortFlag on failure
// or cancel (CancelFlag too on cancel).
void read_mca_options();

// True when predictor code `code` is deleted by DEL= under these codes.
bool mca_code_missing(std::int32_t code, bool md1_deletion, bool md2_deletion, int md1, int md2);

// The single pass over the data and the case-count lines. AbortFlag with
// fewer than two cases used.
void accumulate_mca_data();

// Numbers the categories, lays out the category arrays and the cross
// blocks, computes the totals and prints the bivariate tables on request.
// "Insufficient data for further analysis." and AbortFlag when the total
// weight is not positive.
void build_mca_tables();

// The Gauss-Seidel sweeps over the categories until no coefficient moves
// by more than the tolerance, with the trace and the "not met" table.
void iterate_mca_coefficients();

// The tolerance of the convergence test for the current totals.
double mca_tolerance(const McaState& state);

// The report: the dependent variable's summary, every predictor's category
// table with eta and beta, R-squared and the ranked betas; with one
// predictor the one-way analysis of variance.
void print_mca_results();

// The recode statements of the residual file, from "RECODE" to "END".
std::vector<std::string> mca_residual_statements();

// Writes them on RESIDUAL; an existing file is replaced only on success.
void write_mca_residual_recodes();

}  // namespace kalv::regression
