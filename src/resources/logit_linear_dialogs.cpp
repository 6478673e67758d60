// 189: the options of LOGIT_LINEAR. Fields show only their text; their
// captions are labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kLogitLinearControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {1850, Edit, "", ""},
    {-1, Label, "Predictors, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Model 1 variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {1851, Edit, "", ""},
    {-1, Label, "Categorical variable description, ? to browse", ""},
    {1852, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Initial beta values matrix", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Output matrix number (beta vector)", ""},
    {1853, Edit, "", ""},
    {-1, Label, "Output matrix title", ""},
    {1854, Edit, "", ""},
    {-1, Label, "Weight variable number", ""},
    {kWeightField, Edit, "", ""},
    {1855, RadioButton, "Population", "", 1},
    {1856, RadioButton, "Sample", "1", 1},
    {-1, Label, "Analysis", ""},
    {1857, CheckBox, "Logit", "1"},
    {1858, CheckBox, "Linear", ""},
    {1859, CheckBox, "Likelihood Surface Analysis", ""},
    {-1, Label, "Convergence", ""},
    {-1, Label, "Criterion", ""},
    {1860, Edit, "", ".01"},
    {-1, Label, "Maximim iterations", ""},
    {1861, Edit, "", "25"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {-1, Label, "For dependent variable", ""},
    {1862, CheckBox, "Delete cases where equal to MD1", ""},
    {1863, CheckBox, "Delete cases where equal to MD2", ""},
    {-1, Label, "For predictor variables", ""},
    {1864, CheckBox, "Delete cases where equal to MD1", ""},
    {1865, CheckBox, "Delete cases where equal to MD2", ""},
    {1866, CheckBox, "Produce recode statements for computing residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kLogitLinearDialogs[] = {
    {189, "Dichotomous Multiple Regression", kLogitLinearControls},
};

}  // namespace

std::span<const DialogDefinition> logit_linear_dialog_definitions() { return kLogitLinearDialogs; }

}  // namespace kalv::resources
