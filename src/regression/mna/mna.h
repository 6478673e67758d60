// MNA: multivariate nominal scale analysis. Each code of a nominal dependent
// variable is an indicator fitted by weighted least squares on the
// categories of nominal predictors, all indicators sharing one design.
#pragma once

#include "core/sort/sort.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::regression {

inline constexpr std::string_view kMnaHelpTopic = "MNA";

// Deletion of missing codes (DEL=, DDEL=): MD1 counts 1, MD2 counts 2.
inline constexpr int kMnaDeleteNone = 0;
inline constexpr int kMnaDeleteMd1 = 1;
inline constexpr int kMnaDeleteMd2 = 2;
inline constexpr int kMnaDeleteBoth = 3;

inline constexpr int kMnaDefaultPredictorCodes = 99;
inline constexpr int kMnaDefaultDependentCodes = 10;

// The command's block, kept for the session; every run sets what it uses.
struct MnaState {
    int CasesUsed = 0;
    double SumOfWeights = 0.0;
    int PredictorDeletion = kMnaDeleteNone;
    // WT=; after the list assembly its position in VariableList (0 stays 0).
    int WeightVariable = 0;
    int DependentDeletion = kMnaDeleteNone;
    // DEPV=; after the list assembly its position in VariableList.
    int DependentVariable = 0;
    int VariableCount = 0;
    int DependentCodeCapacity = kMnaDefaultDependentCodes;   // MAXD=
    int PredictorCodeCapacity = kMnaDefaultPredictorCodes;   // MAXC=; grows with the category list
    int CategoryCount = 0;
    int PredictorCount = 0;
    int ParameterCount = 0;
    int DependentCodeCountPlus1 = 0;
    int DependentCodeCount = 0;
    int LargestCategoryCount = 0;
    int UnitSet = 0;
    bool Residuals = false;

    // What the options chose besides.
    int RecodeSet = 0;
    int ListingLevel = 0;                // 0 none, 1 DI, 2 CODE
    std::vector<int> Predictors;         // as given
    int DependentNumber = 0;             // the variable numbers of the dependent
    int WeightNumber = 0;                // and the weight (0 unweighted)
    std::vector<int> VariableList;       // predictors, dependent, weight

    bool weighted() const { return WeightVariable != 0; }
};

MnaState& mna_state();

// The accepted cases, in the order read: each predictor's code and the
// dependent code, and the weight as a 4-byte real when weighted.
struct MnaCaseRecords {
    int Width = 0;                      // predictors + 1
    std::vector<std::int32_t> Codes;    // Width per case
    std::vector<float> Weights;         // one per case when weighted

    std::size_t size() const { return Width == 0 ? 0 : Codes.size() / static_cast<std::size_t>(Width); }
    const std::int32_t* operator[](std::size_t r) const { return Codes.data() + r * static_cast<std::size_t>(Width); }
};

// The run's arrays; dependent category k and category i are elements k - 1
// and i - 1. Emptied on every way out of the command.
struct MnaWork {
    // Dependent tallies, in ascending code order (J entries; the weights
    // get W as entry J + 1 after the pass).
    std::vector<std::int32_t> DependentCodes;
    std::vector<int> DependentCounts;
    std::vector<double> DependentWeights;
    std::vector<double> DependentProportions;
    std::vector<double> DependentVariances;
    // The (predictor position, code) categories; element 0 is the header.
    std::vector<core::SparseTableCell> Categories;
    // The categories as plain arrays (K entries) and their count per predictor.
    std::vector<double> CategoryWeights;
    std::vector<int> CategoryCounts;
    std::vector<std::int32_t> CategoryCodes;
    std::vector<double> CategoryProportions;
    std::vector<int> CategoriesPerPredictor;
    MnaCaseRecords Records;
    // The normal equations, Q x Q and Q x J by columns: A as built, its
    // factors, the right-hand sides as built, and B, which the solution
    // turns into the raw coefficients (column k for dependent category k).
    std::vector<double> Matrix;
    std::vector<double> Factors;
    std::vector<int> PivotOrder;
    std::vector<double> BuiltRightHandSides;
    std::vector<double> Coefficients;
    std::vector<int> ParameterIndex;  // per predictor, the case in hand's parameter
    int MinimumDigits = 0;
    // After the tables: Coefficients holds the adjusted coefficients in the
    // rows of the non-reference parameters. J x P by columns (k fastest):
    std::vector<double> ReferenceOffsets;
    std::vector<double> EtaSquared;
    std::vector<double> BetaSquared;
    // Per predictor.
    std::vector<double> GeneralizedEtaSquared;
    std::vector<double> BivariateTheta;
    std::vector<std::string> DependentLabels;       // 16 characters
    std::vector<std::vector<std::string>> Tables;   // per predictor, its table's lines
    // The classification pass.
    std::vector<double> Explained;             // E(k)
    std::vector<double> Classification;        // (J + 1) x (J + 1) by columns, actual x predicted
    std::vector<double> RSquared;
    std::vector<double> AdjustedRSquared;
    std::vector<double> ProportionCorrect;
    double TotalSquares = 0.0;
    double ResidualSquares = 0.0;
    double CorrectWeight = 0.0;
    // Cases deleted: missing dependent, missing predictor, predictor code
    // outside 0..999, invalid weight.
    int DependentDeleted = 0;
    int PredictorDeleted = 0;
    int RangeDeleted = 0;
    int WeightDeleted = 0;
};

MnaWork& mna_work();

// Where each predictor's categories and parameters start, by predictor
// (element p - 1): its first category number and its first parameter
// (parameter 1 is the constant; the last category has none); and, for
// the passes over the case records, the parameter of every code 0 to 999.
struct MnaLayout {
    static constexpr std::int32_t kTableCodes = 1000;
    std::vector<int> FirstCategory;
    std::vector<int> FirstParameter;
    std::vector<int> CodeParameters;  // kTableCodes per predictor; 0 for the last category
};

MnaLayout mna_layout(const MnaWork& work);

// The position (1 to n) of `code` among the categories of predictor
// element `p` (0-based).
int mna_category_of(const MnaWork& work, const MnaLayout& layout, std::size_t p, std::int32_t code);

// The parameter of category `code` of predictor element `p`; 0 for the
// predictor's last category, which has none.
inline int mna_parameter_of(const MnaWork& work, const MnaLayout& layout, std::size_t p, std::int32_t code) {
    if (code >= 0 && code < MnaLayout::kTableCodes)
        return layout.CodeParameters[p * MnaLayout::kTableCodes + static_cast<std::size_t>(code)];
    const int c = mna_category_of(work, layout, p, code);
    return c == work.CategoriesPerPredictor[p] ? 0 : layout.FirstParameter[p] + c - 1;
}

// The command entry.
void run_mna_command();

// The options (dialog 166 or the option statement), the variable list, the
// run conditions and the input set (GETDIC, UPDIC, SETDIC). AbortFlag on
// failure or cancel (CancelFlag too on cancel).
void read_mna_options();

// Builds VariableList from the predictors, the dependent and the weight and
// turns the dependent into its position.
void assemble_mna_variable_list(MnaState& state);

// True when `code` is missing under a deletion option (kMnaDelete...) with
// these missing-data codes; unreadable and missing fields count under each.
bool mna_code_missing(std::int32_t code, int deletion, int md1, int md2);

// The single pass over the data: deletions, the dependent tallies, the
// category list and the case records; prints the case counts. AbortFlag
// when the run cannot go on.
void read_mna_cases();

// Turns the category list into the category arrays and prints the
// predictors' codes; AbortFlag when a predictor has only one code.
void list_mna_predictor_codes();

// The cross products A of the parameters (the constant, then each
// predictor's categories but its last) and the right-hand sides B, from
// the case records.
void build_mna_normal_equations();

// Factors A once, solves and refines each right-hand side into the raw
// coefficients and prints the least number of significant digits.
// "*****SINGULAR MATRIX" and AbortFlag when A has no inverse.
void solve_mna_equations();

// LU factors of the n x n matrix `a` (by columns) with scaled partial
// pivoting; rows stay in place and `pivot` records their order (0-based).
// False when the matrix is singular.
bool factor_scaled_pivot(std::vector<double>& a, int n, std::vector<int>& pivot);

// Solves with the factors of factor_scaled_pivot: x from b.
void solve_factored_system(const std::vector<double>& factors, int n, const std::vector<int>& pivot,
                           const double* b, std::vector<double>& x);

// Iterative improvement of x for A x = b; `digits` gets the significant
// digits of the first correction (at most 4) unless x is 0. False when 12
// corrections do not meet the tolerance.
bool refine_solution(const std::vector<double>& a, const std::vector<double>& factors, int n,
                     const std::vector<int>& pivot, const double* b, std::vector<double>& x, int& digits);

// Solves the equations, then turns the raw coefficients into adjusted
// ones (each predictor's weighted mean 0), computes every predictor's eta
// and beta squared, generalized eta squared and bivariate theta, and lays
// out its table of categories against dependent categories.
void write_mna_coefficient_tables();

// The second pass over the case records: predicted proportions, the
// assignments, R-squared and the classification matrix (no printing).
void classify_mna_cases();

// The second pass over the case records (each case assigned to the
// dependent category of largest predicted proportion, the first on ties)
// and the printed report: the dependent distribution, R-squared, every
// predictor's statistics and table, the multivariate statistics and the
// classification tables.
void report_mna_classification();

// The recode statements of the residual file, from "RECODE" to "END": for
// each dependent category k, R<10000 + k> = y(k) less the case's predicted
// proportion; a case with a predictor code outside the categories is
// rejected. Empty (and the reason in `refusal`) when the labels would
// need more than 3 digits.
std::vector<std::string> mna_residual_statements(std::string& refusal);

// Writes the residual statements on RESIDUAL; an existing file is replaced
// only on success.
void write_mna_residual_recodes();

// Tallies dependent code y of weight w in ascending code order; false when
// it is a new code beyond `capacity` codes (nothing changes then).
bool tally_mna_dependent_code(MnaWork& work, std::int32_t y, double w, int capacity);

}  // namespace kalv::regression
