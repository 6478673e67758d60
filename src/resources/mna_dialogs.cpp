// 166: the options of MNA. Fields show only their text; their captions are
// labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kMnaControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {1670, Edit, "", ""},
    {-1, Label, "Independent Variables (predictiors), e.g., V1-V3,V5, R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {-1, Label, "Maximum number of predictor codes for all predictors", ""},
    {1671, Edit, "", "99"},
    {-1, Label, "Maximum number of dependent variable codes", ""},
    {1672, Edit, "", "10"},
    {-1, Label, "For dependent variable", ""},
    {1673, CheckBox, "Delete cases where equal to MD1", ""},
    {1674, CheckBox, "Delete cases where equal to MD2", ""},
    {-1, Label, "For independent (predictor) variables", ""},
    {1675, CheckBox, "Delete cases where equal to MD1", ""},
    {1676, CheckBox, "Delete cases where equal to MD2", ""},
    {1677, CheckBox, "Produce recode statements for computing residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMnaDialogs[] = {
    {166, "Multivariate Nominal Scale Analysis (MNA)", kMnaControls},
};

}  // namespace

std::span<const DialogDefinition> mna_dialog_definitions() { return kMnaDialogs; }

}  // namespace kalv::resources
