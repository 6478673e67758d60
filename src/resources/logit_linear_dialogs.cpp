// 189: the options of LOGIT_LINEAR. Fields show only their text; their
// captions are labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/logit_linear_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Two matrix numbers must be kept apart: the common kMatrixNumberField names the initial
// coefficients that are read (MATRIX=), while kOutputMatrixField names the matrix that is written
// (IMATRIX=). The MD1 and MD2 boxes appear twice with identical captions, so only their numbers
// and the label before each pair tell them apart. Group numbers are local to the dialog: the
// dictionary buttons are group 2 here because the weight type takes group 1. The criterion starts
// at .01, as in the CRI keyword, but the iterations start at 25 where MAXI carries 20.
constexpr ControlDefinition kLogitLinearControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {logit_linear::kDependentField, Edit, "", ""},
    {-1, Label, "Predictors, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Model 1 variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {logit_linear::kModel1Field, Edit, "", ""},
    {-1, Label, "Categorical variable description, ? to browse", ""},
    {logit_linear::kDescriptionField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Initial beta values matrix", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Output matrix number (beta vector)", ""},
    {logit_linear::kOutputMatrixField, Edit, "", ""},
    {-1, Label, "Output matrix title", ""},
    {logit_linear::kMatrixTitleField, Edit, "", ""},
    {-1, Label, "Weight variable number", ""},
    {kWeightField, Edit, "", ""},
    {logit_linear::kPopulationRadio, RadioButton, "Population", "", 1},
    {logit_linear::kSampleRadio, RadioButton, "Sample", "1", 1},
    {-1, Label, "Analysis", ""},
    {logit_linear::kLogitBox, CheckBox, "Logit", "1"},
    {logit_linear::kLinearBox, CheckBox, "Linear", ""},
    {logit_linear::kSurfaceBox, CheckBox, "Likelihood Surface Analysis", ""},
    {-1, Label, "Convergence", ""},
    {-1, Label, "Criterion", ""},
    {logit_linear::kCriterionField, Edit, "", ".01"},
    {-1, Label, "Maximim iterations", ""},
    {logit_linear::kIterationsField, Edit, "", "25"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {-1, Label, "For dependent variable", ""},
    {logit_linear::kDependentMd1Box, CheckBox, "Delete cases where equal to MD1", ""},
    {logit_linear::kDependentMd2Box, CheckBox, "Delete cases where equal to MD2", ""},
    {-1, Label, "For predictor variables", ""},
    {logit_linear::kPredictorMd1Box, CheckBox, "Delete cases where equal to MD1", ""},
    {logit_linear::kPredictorMd2Box, CheckBox, "Delete cases where equal to MD2", ""},
    {logit_linear::kResidualsBox, CheckBox, "Produce recode statements for computing residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The window title differs from the command name LOGIT_LINEAR, so a lookup should go by the dialog
// number 189.
constexpr DialogDefinition kLogitLinearDialogs[] = {
    {logit_linear::kLogitDialog, "Dichotomous Multiple Regression", kLogitLinearControls},
};

}  // namespace

// The returned span has one element and refers to static storage, so callers can keep it without
// copying the definitions.
std::span<const DialogDefinition> logit_linear_dialog_definitions() { return kLogitLinearDialogs; }

}  // namespace kalv::resources
