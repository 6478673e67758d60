// Dialog 181 of COMPARE: the fit and output choices, then the problem and the
// target configuration (matrix, name, rows, columns, reflected rows, origin).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio groups: 1 the problem's
// origin, 2 the target's.
constexpr ControlDefinition kCompareControls[] = {
    {1159, CheckBox, "Contract and expand rotated configration", ""},
    {-1, Label, "Plot", ""},
    {1383, Edit, "", "1"},
    {-1, Label, "dimensions (1=all)", ""},
    {-1, Label, "Number for error matrix", ""},
    {1372, Edit, "", ""},
    {-1, Label, "Number for rotated configration  matrix", ""},
    {1373, Edit, "", ""},
    {1160, CheckBox, "Write to file", ""},
    {-1, Label, "Problem configuration", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {-1, Label, "Name", ""},
    {1384, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V8 or ? to browse", ""},
    {1394, Edit, "", ""},
    {-1, Label, "Column variables, e.g., 1-3 or ? to browse", ""},
    {1395, Edit, "", ""},
    {-1, Label, "Reflect row variables", ""},
    {1378, Edit, "", ""},
    {-1, Label, "Origin", ""},
    {1386, RadioButton, "Center", "1", 1},
    {1387, RadioButton, "Zero", "", 1},
    {-1, Label, "Target configuration", ""},
    {-1, Label, "Matrix number", ""},
    {1377, Edit, "", "2"},
    {-1, Label, "Name", ""},
    {1064, Edit, "", ""},
    {-1, Label, "Row variables, e.g., V1-V8 or ? to browse", ""},
    {1371, Edit, "", ""},
    {-1, Label, "Column variables, e.g., 1-3 or ? to browse", ""},
    {1375, Edit, "", ""},
    {-1, Label, "Reflect row variables", ""},
    {1379, Edit, "", ""},
    {-1, Label, "Origin", ""},
    {1388, RadioButton, "Center", "1", 2},
    {1389, RadioButton, "Zero", "", 2},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kCompareDialogs[] = {
    {181, "Configration comparison", kCompareControls},
};

}  // namespace

std::span<const DialogDefinition> compare_dialog_definitions() { return kCompareDialogs; }

}  // namespace kalv::resources
