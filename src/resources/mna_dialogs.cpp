// 166: the options of MNA. Fields show only their text; their captions are
// labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/mna_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// The MD1 and MD2 captions appear twice with the same wording. Only the label above each pair and
// the control numbers tell them apart: 1673 and 1674 for the dependent variable, 1675 and 1676 for
// the predictors. Swapping them would still compile. The dictionary radios form group 1 here but
// group 2 in MCA's dialog, so a group number counts only within its own dialog.
constexpr ControlDefinition kMnaControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {mna::kDependentField, Edit, "", ""},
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
    {mna::kPredictorCodesField, Edit, "", "99"},
    {-1, Label, "Maximum number of dependent variable codes", ""},
    {mna::kDependentCodesField, Edit, "", "10"},
    {-1, Label, "For dependent variable", ""},
    {mna::kDependentMd1Box, CheckBox, "Delete cases where equal to MD1", ""},
    {mna::kDependentMd2Box, CheckBox, "Delete cases where equal to MD2", ""},
    {-1, Label, "For independent (predictor) variables", ""},
    {mna::kPredictorMd1Box, CheckBox, "Delete cases where equal to MD1", ""},
    {mna::kPredictorMd2Box, CheckBox, "Delete cases where equal to MD2", ""},
    {mna::kResidualsBox, CheckBox, "Produce recode statements for computing residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The title and controls are bound to number 166 here; the control array gives no dialog number
// itself.
constexpr DialogDefinition kMnaDialogs[] = {
    {mna::kMnaDialog, "Multivariate Nominal Scale Analysis (MNA)", kMnaControls},
};

}  // namespace

// Hands out the table as a span over static storage, valid for the whole run and sized by the
// compiler from the rows.
std::span<const DialogDefinition> mna_dialog_definitions() { return kMnaDialogs; }

}  // namespace kalv::resources
