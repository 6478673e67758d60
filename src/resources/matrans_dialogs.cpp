// Dialog 182 of MATRANS: the input matrix and its rows and columns, what is
// printed, the output matrix and the one transformation.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/matrans_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio group 1: the transformation.
constexpr ControlDefinition kMatransControls[] = {
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {-1, Label, "Number of cases", ""},
    {matrans::kCasesField, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V3,V5 or ? to browse", ""},
    {matrans::kRowsField, Edit, "", "ALL"},
    {-1, Label, "Column variables (blank: as the rows)", ""},
    {matrans::kColumnsField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {matrans::kInputMatrixBox, CheckBox, "Input matrix", ""},
    {matrans::kOutputMatrixBox, CheckBox, "Output matrix", ""},
    {-1, Label, "Ouput matrix", ""},
    {matrans::kRectangularBox, CheckBox, "Create rectangular matrix", ""},
    {-1, Label, "Title", ""},
    {matrans::kTitleField, Edit, "", ""},
    {-1, Label, "Output matrix number", ""},
    {matrans::kOutputNumberField, Edit, "", "2"},
    {matrans::kWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Transformations", ""},
    {matrans::kNoneRadio, RadioButton, "None", "1", 1},
    {matrans::kAbsoluteRadio, RadioButton, "Absolute value", "", 1},
    {matrans::kDissimilarity1Radio, RadioButton, "D=1-r/2", "", 1},
    {matrans::kDissimilarity2Radio, RadioButton, "D=1-abs(r)", "", 1},
    {matrans::kDissimilarity3Radio, RadioButton, "D=1-s", "", 1},
    {matrans::kDissimilarity4Radio, RadioButton, "D=sqrt(1-s)", "", 1},
    {matrans::kReverseRadio, RadioButton, "Reverse", "", 1},
    {matrans::kSquareRadio, RadioButton, "Square", "", 1},
    {matrans::kPositiveRadio, RadioButton, "Maximize positive values", "", 1},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// One dialog, one row. All nine transformation buttons share radio group 1, which is what makes
// them exclude each other, and only "None" holds the initial "1". The initial texts are written
// independently of the keyword table: the output matrix field starts with "2" although the MATO
// row holds 0, and the matrix number "1" agrees with the M row only because both were written so.
// Changing a starting value in one place therefore leaves the other as it was.
constexpr DialogDefinition kMatransDialogs[] = {
    {matrans::kMatransDialog, "Matrix transformations", kMatransControls},
};

}  // namespace

// Gives other source files a read-only view of the table, which is otherwise local to this file.
// The view's length follows the number of rows, and it stays valid for the whole run because the
// array is static.
std::span<const DialogDefinition> matrans_dialog_definitions() { return kMatransDialogs; }

}  // namespace kalv::resources
