// Dialog 181 of COMPARE: the fit and output choices, then the problem and the
// target configuration (matrix, name, rows, columns, reflected rows, origin).
#include "resources/common_controls.h"
#include "resources/compare_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio groups: 1 the problem's
// origin, 2 the target's.
constexpr ControlDefinition kCompareControls[] = {
    {compare::kContractBox, CheckBox, "Contract and expand rotated configration", ""},
    {-1, Label, "Plot", ""},
    {compare::kPlotField, Edit, "", "1"},
    {-1, Label, "dimensions (1=all)", ""},
    {-1, Label, "Number for error matrix", ""},
    {compare::kResidualMatrixField, Edit, "", ""},
    {-1, Label, "Number for rotated configration  matrix", ""},
    {compare::kRotatedMatrixField, Edit, "", ""},
    {compare::kWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Problem configuration", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {-1, Label, "Name", ""},
    {compare::kProblemNameField, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V8 or ? to browse", ""},
    {compare::kProblemRowsField, Edit, "", ""},
    {-1, Label, "Column variables, e.g., 1-3 or ? to browse", ""},
    {compare::kProblemColumnsField, Edit, "", ""},
    {-1, Label, "Reflect row variables", ""},
    {compare::kProblemReflectField, Edit, "", ""},
    {-1, Label, "Origin", ""},
    {compare::kProblemCenterRadio, RadioButton, "Center", "1", 1},
    {compare::kProblemZeroRadio, RadioButton, "Zero", "", 1},
    {-1, Label, "Target configuration", ""},
    {-1, Label, "Matrix number", ""},
    {compare::kTargetMatrixField, Edit, "", "2"},
    {-1, Label, "Name", ""},
    {compare::kTargetNameField, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V8 or ? to browse", ""},
    {compare::kTargetRowsField, Edit, "", ""},
    {-1, Label, "Column variables, e.g., 1-3 or ? to browse", ""},
    {compare::kTargetColumnsField, Edit, "", ""},
    {-1, Label, "Reflect row variables", ""},
    {compare::kTargetReflectField, Edit, "", ""},
    {-1, Label, "Origin", ""},
    {compare::kTargetCenterRadio, RadioButton, "Center", "1", 2},
    {compare::kTargetZeroRadio, RadioButton, "Zero", "", 2},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The control table above repeats some defaults of CompareKeywordSpecs as text: "1" for the plot
// dimensions matches the 1 of NPLO. This file does not include compare_keywords.h, so the compiler
// does not notice when one side changes and the other does not. The matrix numbers differ from the
// keyword table: the dialog gives "1" for the problem and "2" for the target, while both M rows
// there have 0.
constexpr DialogDefinition kCompareDialogs[] = {
    {compare::kCompareDialog, "Configration comparison", kCompareControls},
};

}  // namespace

// The tables have internal linkage, so this function is the way other files reach them. The span
// points into an array with static storage and stays valid for the whole run; its length comes
// from the array, so a dialog added there is included without a change here.
std::span<const DialogDefinition> compare_dialog_definitions() { return kCompareDialogs; }

}  // namespace kalv::resources
