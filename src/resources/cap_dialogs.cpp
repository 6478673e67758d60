// Dialog 177 of CAP: the steps, the plane rotation and the translation, the
// input and output matrices.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kCapControls[] = {
    {-1, Label, "Transformations", ""},
    {1289, CheckBox, "Center", ""},
    {1166, CheckBox, "Normalize", ""},
    {1163, CheckBox, "Principal axis rotation", ""},
    {1167, CheckBox, "Varimax rotation", ""},
    {-1, Label, "Rotate", ""},
    {-1, Label, "Degrees", ""},
    {1327, Edit, "", ""},
    {-1, Label, "Dimensions", ""},
    {1328, Edit, "", ""},
    {1329, Edit, "", ""},
    {-1, Label, "Translate", ""},
    {-1, Label, "Add", ""},
    {1332, Edit, "", ""},
    {-1, Label, "to dimension", ""},
    {1331, Edit, "", ""},
    {-1, Label, "Display", ""},
    {1162, CheckBox, "Interpoint distances", ""},
    {1164, CheckBox, "Matrix of scalar products", ""},
    {1168, CheckBox, "Ordered configuration", ""},
    {1326, CheckBox, "Configuration after each step", ""},
    {1160, CheckBox, "Plot after each step", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {1330, CheckBox, "Write", ""},
    {-1, Label, "Output matrix number", ""},
    {1131, Edit, "", "999"},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kCapDialogs[] = {
    {177, "Configuration Analysis", kCapControls},
};

}  // namespace

std::span<const DialogDefinition> cap_dialog_definitions() { return kCapDialogs; }

}  // namespace kalv::resources
