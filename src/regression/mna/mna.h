// MNA: multivariate nominal scale analysis. Each code of a nominal dependent
// variable is an indicator fitted by weighted least squares on the
// categories of nominal predictors, all indicators sharing one design.
#pragma once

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

// The command entry.
void run_mna_command();

// The options (dialog 166 or the option statement), the variable list, the
// run conditions and the input set (GETDIC, UPDIC, SETDIC). AbortFlag on
// failure or cancel (CancelFlag too on cancel).
void read_mna_options();

// Builds VariableList from the predictors, the dependent and the weight and
// turns the dependent into its position.
void assemble_mna_variable_list(MnaState& state);

}  // namespace kalv::regression
