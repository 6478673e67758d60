// 214: QUORVEX. The analysis variables by type with the weight, cluster and
// stratum; the IMPUTE step (interactions, iterations, seed, multiples,
// bounds and restrictions); the DESCRIBE step's lists; the REGRESS step's
// model, link, offsets or censoring and output files; the root name of the
// package's files and the display.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/quorvex_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Each row gives an id, a kind, a text, a starting value and, for radios, a group number: 1 the
// dictionary listing, 2 standard or details, 3 the regression type. The first radio of each group
// starts with "1", so a new radio must carry its group's number and leave that value empty. Labels
// share the id -1 and cannot be told apart by it. Captions repeat as well: "BY" stands over
// kByField for DESCRIBE and again over kRegressByField for REGRESS, and "Count" over kCountField
// and kOffsetCountField, so a field is identified by its id, not by its label.
constexpr ControlDefinition kQuorvexControls[] = {
    {kFilterButton, Button, "Filter/Title", ""},
    {kHelpButton, Button, "Help", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Stratum variable", ""},
    {quorvex::kStratumField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {quorvex::kWeightField, Edit, "", ""},
    {-1, Label, "Cluster variable", ""},
    {quorvex::kClusterField, Edit, "", ""},
    {-1, Label, "Root name for QUORVEX files", ""},
    {quorvex::kRootNameField, Edit, "", "MYDATA"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {quorvex::kStandardRadio, RadioButton, "Standard", "1", 2},
    {quorvex::kDetailsRadio, RadioButton, "Details", "", 2},
    {-1, Label, "Imputation (Optional)", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {-1, Label, "Continuous", ""},
    {quorvex::kContinuousField, Edit, "", ""},
    {-1, Label, "Categorical", ""},
    {quorvex::kCategoricalField, Edit, "", ""},
    {-1, Label, "Count", ""},
    {quorvex::kCountField, Edit, "", ""},
    {-1, Label, "Mixed", ""},
    {quorvex::kMixedField, Edit, "", ""},
    {-1, Label, "Transfer variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {quorvex::kTransferField, Edit, "", ""},
    {-1, Label, "Interact (Vn*Vm,...)", ""},
    {quorvex::kInteractField, Edit, "", ""},
    {-1, Label, "Iterations", ""},
    {quorvex::kIterationsField, Edit, "", "2"},
    {-1, Label, "Seed", ""},
    {quorvex::kSeedField, Edit, "", ""},
    {-1, Label, "Multiples", ""},
    {quorvex::kMultiplesField, Edit, "", ""},
    {quorvex::kPerturbBox, CheckBox, "Perturb SIR", ""},
    {quorvex::kCoefficientsBox, CheckBox, "Display Coef", ""},
    {-1, Label, "Restrict", ""},
    {quorvex::kRestrictField, Edit, "", ""},
    {-1, Label, "Bounds", ""},
    {quorvex::kBoundsField, Edit, "", ""},
    {-1, Label, "Describe (Optional)", ""},
    {-1, Label, "Mean Variables", ""},
    {quorvex::kMeansField, Edit, "", ""},
    {-1, Label, "Table Variables", ""},
    {quorvex::kTableField, Edit, "", ""},
    {-1, Label, "BY", ""},
    {quorvex::kByField, Edit, "", ""},
    {-1, Label, "Contrast", ""},
    {quorvex::kContrastField, Edit, "", ""},
    {-1, Label, "Model (Default Mult)", ""},
    {-1, Label, "Pairs", ""},
    {quorvex::kPairsField, Edit, "", ""},
    {-1, Label, "Diff", ""},
    {quorvex::kDiffField, Edit, "", ""},
    {-1, Label, "Regress (Optional)", ""},
    {-1, Label, "Dependent Variable", ""},
    {quorvex::kDependentField, Edit, "", ""},
    {-1, Label, "Predictors", ""},
    {quorvex::kPredictorsField, Edit, "", ""},
    {-1, Label, "Categorical Variables", ""},
    {quorvex::kCategoricalPredictorsField, Edit, "", ""},
    {-1, Label, "BY", ""},
    {quorvex::kRegressByField, Edit, "", ""},
    {-1, Label, "Regression Type", ""},
    {quorvex::kLinearRadio, RadioButton, "Linear", "1", 3},
    {quorvex::kTobitRadio, RadioButton, "Tobit", "", 3},
    {quorvex::kLogRadio, RadioButton, "Log (Poisson)", "", 3},
    {quorvex::kLogisticRadio, RadioButton, "Logistic", "", 3},
    {quorvex::kPhregRadio, RadioButton, "Phreg (proportional hazard)", "", 3},
    {-1, Label, "Max Iterations", ""},
    {quorvex::kMaxIterationsField, Edit, "", ""},
    {-1, Label, "Min Propotional Change", ""},
    {quorvex::kMinChangeField, Edit, "", ""},
    {-1, Label, "    Poisson Offsets Variables", ""},
    {-1, Label, "Count", ""},
    {quorvex::kOffsetCountField, Edit, "", ""},
    {-1, Label, "Code", ""},
    {quorvex::kOffsetCodeField, Edit, "", ""},
    {-1, Label, "Censor variable", ""},
    {quorvex::kCensorField, Edit, "", ""},
    {-1, Label, "Censor code", ""},
    {quorvex::kCensorCodeField, Edit, "", ""},
    {quorvex::kNoInterceptBox, CheckBox, "No Intercept", ""},
    {-1, Label, "Stepwise:", ""},
    {-1, Label, "Max Pred", ""},
    {quorvex::kMaxPredField, Edit, "", ""},
    {-1, Label, "Min RSQD", ""},
    {quorvex::kMinRsqdField, Edit, "", ""},
    {-1, Label, "Estimates", ""},
    {quorvex::kEstimatesField, Edit, "", ""},
    {-1, Label, "Write", ""},
    {-1, Label, "ID", ""},
    {quorvex::kIdField, Edit, "", ""},
    {quorvex::kPredoutBox, CheckBox, "PREDOUT", ""},
    {quorvex::kRepoutBox, CheckBox, "REPOUT", ""},
    {quorvex::kEstoutBox, CheckBox, "ESTOUT", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// Ties dialog number 214 and its title to the rows above, which must be declared first because
// this row names them. It is an array even with one entry, since the accessor below hands out a
// span of definitions. Both tables are constants at namespace scope, so they last as long as the
// program and nothing has to build or free them.
constexpr DialogDefinition kQuorvexDialogs[] = {
    {quorvex::kQuorvexDialog, "Quorvex", kQuorvexControls},
};

}  // namespace

// The tables sit in an unnamed namespace, so other files reach them through this function. The
// span is a view of kQuorvexDialogs with one element; nothing is copied, the caller must not free
// it, and it stays valid for the whole run. Because the table is constexpr, it is ready even when
// the call comes from another file's static initialization. A row added to the table shows up here
// without a change, as the span takes its size from the array.
std::span<const DialogDefinition> quorvex_dialog_definitions() { return kQuorvexDialogs; }

}  // namespace kalv::resources
