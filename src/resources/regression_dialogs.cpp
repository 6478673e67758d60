// 206: one regression of REGRESSION per showing. The global fields (input,
// weight, printing, dummy description) are read with the first regression
// and disabled on later showings; the regression's group has a caption
// ("Regression n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/regression_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// kRegressionCaption divides the rows: recode, weight, matrix and printing come before it, the
// dependent variable, predictors and stepwise settings after it. Its text here suits the first
// showing only. The labels "Enter" and "Remove" occur twice; the first pair belongs to Probability
// (.025 and .025), the second to F-Level (.001 and 0.0). Unlike group 1, neither radio of group 2
// starts with "1", so code reading them must allow for no choice. In "Means && Std." the doubled
// sign follows the Windows rule that a single & marks an access key.
constexpr ControlDefinition kRegressionControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dummy variable description", ""},
    {regression::kDescriptionField, Edit, "", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Matrix", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with variable value labels", "", 1},
    {regression::kCorrelationsBox, CheckBox, "Correlations", ""},
    {regression::kCoefficientCovariancesBox, CheckBox, "B-Covariances", ""},
    {regression::kMomentsBox, CheckBox, "Moments", ""},
    {regression::kMeansBox, CheckBox, "Means && Std.", ""},
    {regression::kCrossProductsBox, CheckBox, "Cross products", ""},
    {regression::kDurbinWatsonBox, CheckBox, "Durbin-Watson", ""},
    {regression::kRegressionCaption, Label, "Regression 1", ""},
    {-1, Label, "Dependent variable", ""},
    {regression::kDependentField, Edit, "", ""},
    {regression::kZeroBox, CheckBox, "Force zero intercept", ""},
    {regression::kResidualsBox, CheckBox, "Residuals", ""},
    {-1, Label, "Predictors, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Stepwise regression", ""},
    {regression::kStepwiseBox, CheckBox, "Perform stepwise regression", ""},
    {regression::kProbabilityRadio, RadioButton, "Probability", "", 2},
    {regression::kFLevelRadio, RadioButton, "F-Level", "", 2},
    {-1, Label, "   Enter", ""},
    {regression::kProbabilityEnterField, Edit, "", ".025"},
    {-1, Label, "Remove", ""},
    {regression::kProbabilityRemoveField, Edit, "", ".025"},
    {-1, Label, "   Enter", ""},
    {regression::kFEnterField, Edit, "", ".001"},
    {-1, Label, "Remove", ""},
    {regression::kFRemoveField, Edit, "", "0.0"},
    {-1, Label, "Force variables e.g., V1-V3,V5,R6 or ? to browse", ""},
    {regression::kForceField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Joins number 206 and the title to the rows above. There is one definition however many
// regressions are run, as each showing uses the same dialog again.
constexpr DialogDefinition kRegressionDialogs[] = {
    {regression::kRegressionDialog, "Multiple Regression", kRegressionControls},
};

}  // namespace

// Returns a read-only view of the one-row table, without a copy. What changes between showings,
// such as the caption or disabled fields, therefore cannot be stored here and has to be applied to
// the dialog on display.
std::span<const DialogDefinition> regression_dialog_definitions() { return kRegressionDialogs; }

}  // namespace kalv::resources
