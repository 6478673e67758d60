// 167: the options of MCA. Fields show only their text; their captions are
// labels of their own (number -1).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/mca_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Radio group 1 is the convergence test and group 2 the dictionary display; each has one button
// with the initial "1". The starting texts "25" and "99" repeat the numbers in the MAXI and MAXC
// rows of the keyword table, and ".005" is what a CRIT of 0 stands for there. Nothing links the
// two places, so a changed default has to be entered in both.
constexpr ControlDefinition kMcaControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dependent variable", ""},
    {mca::kDependentField, Edit, "", ""},
    {-1, Label, "Independent Variables (predictiors), e.g., V1-V3,V5. R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {mca::kDeleteMd1Box, CheckBox, "Delete cases where predictor codes  equal MD1", ""},
    {mca::kDeleteMd2Box, CheckBox, "Delete cases where predictor codes equal MD2", ""},
    {-1, Label, "Convergence test", ""},
    {mca::kMeanRadio, RadioButton, "%Mean", "", 1},
    {mca::kCutoffRadio, RadioButton, "Cutoff", "", 1},
    {mca::kRatioRadio, RadioButton, "%RATIO", "", 1},
    {mca::kMaxIterationsRadio, RadioButton, "Use max iterations", "1", 1},
    {-1, Label, "Max iterations", ""},
    {mca::kIterationsField, Edit, "", "25"},
    {-1, Label, "Criterion (0D0 -1D0)", ""},
    {mca::kCriterionField, Edit, "", ".005"},
    {-1, Label, "Maximum number of predictor codes for all predictors", ""},
    {mca::kMaxCodesField, Edit, "", "99"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {mca::kTablesBox, CheckBox, "Tables", ""},
    {mca::kTraceBox, CheckBox, "Trace (voluminous)", ""},
    {mca::kResidualsBox, CheckBox, "Produce recode statements to compute residual values", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The number comes from the mca namespace, the controls partly from the common one, such as
// kVariablesField for the predictors.
constexpr DialogDefinition kMcaDialogs[] = {
    {mca::kMcaDialog, "Multiple Classification Analysis (MCA)", kMcaControls},
};

}  // namespace

// Returns a view, not a copy: the caller may keep it, since the array lives as long as the
// program, but cannot alter the rows through it.
std::span<const DialogDefinition> mca_dialog_definitions() { return kMcaDialogs; }

}  // namespace kalv::resources
