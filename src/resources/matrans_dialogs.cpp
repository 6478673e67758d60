// Dialog 182 of MATRANS: the input matrix and its rows and columns, what is
// printed, the output matrix and the one transformation.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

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
    {1393, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V3,V5 or ? to browse", ""},
    {1394, Edit, "", "ALL"},
    {-1, Label, "Column variables (blank: as the rows)", ""},
    {1395, Edit, "", ""},
    {-1, Label, "Display", ""},
    {1270, CheckBox, "Input matrix", ""},
    {1162, CheckBox, "Output matrix", ""},
    {-1, Label, "Ouput matrix", ""},
    {1367, CheckBox, "Create rectangular matrix", ""},
    {-1, Label, "Title", ""},
    {1069, Edit, "", ""},
    {-1, Label, "Output matrix number", ""},
    {1131, Edit, "", "2"},
    {1160, CheckBox, "Write to file", ""},
    {-1, Label, "Transformations", ""},
    {1260, RadioButton, "None", "1", 1},
    {1366, RadioButton, "Absolute value", "", 1},
    {1398, RadioButton, "D=1-r/2", "", 1},
    {1399, RadioButton, "D=1-abs(r)", "", 1},
    {1400, RadioButton, "D=1-s", "", 1},
    {1401, RadioButton, "D=sqrt(1-s)", "", 1},
    {1163, RadioButton, "Reverse", "", 1},
    {1368, RadioButton, "Square", "", 1},
    {1369, RadioButton, "Maximize positive values", "", 1},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMatransDialogs[] = {
    {182, "Matrix transformations", kMatransControls},
};

}  // namespace

std::span<const DialogDefinition> matrans_dialog_definitions() { return kMatransDialogs; }

}  // namespace kalv::resources
