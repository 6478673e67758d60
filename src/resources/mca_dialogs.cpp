// 167: the options of MCA. Fields show only their text; their captions are
// labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kMcaControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {1740, Edit, "", ""},
    {-1, Label, "Independent Variables (predictiors), e.g., V1-V3,V5. R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {1741, CheckBox, "Delete cases where predictor codes  equal MD1", ""},
    {1742, CheckBox, "Delete cases where predictor codes equal MD2", ""},
    {-1, Label, "Convergence test", ""},
    {1743, RadioButton, "%Mean", "", 1},
    {1744, RadioButton, "Cutoff", "", 1},
    {1745, RadioButton, "%RATIO", "", 1},
    {1746, RadioButton, "Use max iterations", "1", 1},
    {-1, Label, "Max iterations", ""},
    {1747, Edit, "", "25"},
    {-1, Label, "Criterion (0D0 -1D0)", ""},
    {1748, Edit, "", ".005"},
    {-1, Label, "Maximum number of predictor codes for all predictors", ""},
    {1749, Edit, "", "99"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {1750, CheckBox, "Tables", ""},
    {1751, CheckBox, "Trace (voluminous)", ""},
    {1752, CheckBox, "Produce recode statements to compute residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMcaDialogs[] = {
    {167, "Multiple Classification Analysis (MCA)", kMcaControls},
};

}  // namespace

std::span<const DialogDefinition> mca_dialog_definitions() { return kMcaDialogs; }

}  // namespace kalv::resources
