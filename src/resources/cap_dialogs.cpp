// Dialog 177 of CAP: the steps, the plane rotation and the translation, the
// input and output matrices.
#include "resources/cap_controls.h"
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// The transformations are check boxes, not radio buttons, so several can be ticked together, and
// no row here needs a group number. The two rotation fields share the single "Dimensions" label.
// The output matrix starts at 999, the same number that the OUTM row of CapKeywordSpecs carries;
// change the two together.
constexpr ControlDefinition kCapControls[] = {
    {-1, Label, "Transformations", ""},
    {cap::kCenterBox, CheckBox, "Center", ""},
    {cap::kNormalizeBox, CheckBox, "Normalize", ""},
    {cap::kPrincipalAxesBox, CheckBox, "Principal axis rotation", ""},
    {cap::kVarimaxBox, CheckBox, "Varimax rotation", ""},
    {-1, Label, "Rotate", ""},
    {-1, Label, "Degrees", ""},
    {cap::kDegreesField, Edit, "", ""},
    {-1, Label, "Dimensions", ""},
    {cap::kFirstRotationField, Edit, "", ""},
    {cap::kSecondRotationField, Edit, "", ""},
    {-1, Label, "Translate", ""},
    {-1, Label, "Add", ""},
    {cap::kAddField, Edit, "", ""},
    {-1, Label, "to dimension", ""},
    {cap::kTranslationField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {cap::kDistancesBox, CheckBox, "Interpoint distances", ""},
    {cap::kScalarsBox, CheckBox, "Matrix of scalar products", ""},
    {cap::kOrderBox, CheckBox, "Ordered configuration", ""},
    {cap::kPrintEachBox, CheckBox, "Configuration after each step", ""},
    {cap::kPlotEachBox, CheckBox, "Plot after each step", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {cap::kWriteBox, CheckBox, "Write", ""},
    {-1, Label, "Output matrix number", ""},
    {cap::kOutputNumberField, Edit, "", "999"},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// One row: dialog number, caption, control table. The controls are found through this row, so the
// table above may grow without a count to adjust.
constexpr DialogDefinition kCapDialogs[] = {
    {cap::kCapDialog, "Configuration Analysis", kCapControls},
};

}  // namespace

// Returns a view of a constant array with static storage duration, so it stays valid for the whole
// run and nothing is copied or freed.
std::span<const DialogDefinition> cap_dialog_definitions() { return kCapDialogs; }

}  // namespace kalv::resources
