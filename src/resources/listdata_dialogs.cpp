// Dialogs 165 (LISTDATA) and 142 (LISTDICT).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/listdata_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 165: variables, recode, the uniqueness check, the case range, the
// dictionary listing, double space, leading zeros and the decimals of recode
// variables.
constexpr ControlDefinition kListdataControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Use recode", ""},
    {kRecodeField, Edit, "", ""},
    {listdata::kCheckBox, CheckBox, "Check alphas for recoding uniqueness", ""},
    {-1, Label, "Select cases", ""},
    {-1, Label, "Begin", ""},
    {listdata::kFirstCaseField, Edit, "", "1"},
    {-1, Label, "End", ""},
    {listdata::kLastCaseField, Edit, "", "9999999"},
    {-1, Label, "Increment", ""},
    {listdata::kIncrementField, Edit, "", "1"},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {listdata::kDoubleSpaceBox, CheckBox, "Double space", ""},
    {listdata::kLeadingZerosBox, CheckBox, "Leading zeros", ""},
    {-1, Label, "Decimals for Recode variables", ""},
    {listdata::kRecodeDecimalsField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 142: the job title, variables and the value labels.
constexpr ControlDefinition kListdictControls[] = {
    {-1, Label, "Job Title", ""},
    {listdata::kJobTitleField, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ALL", ""},
    {kVariablesField, Edit, "", "ALL"},
    {listdata::kLabelsBox, CheckBox, "Show variable value labels", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// Both dialogs use the common variables field and the OK, Cancel and Help buttons, so a control
// number identifies a control only together with its dialog number. An untouched LISTDATA dialog
// holds ALL for the variables and 1, 9999999 and 1 for the case range, the same three values that
// CASES= takes. The decimals field starts empty rather than at 0, which keeps "not given" apart
// from a request for 0 decimals; the RDEC keyword carries -1 for the same distinction. LISTDICT
// offers one labels box where LISTDATA has a group of three dictionary buttons.
constexpr DialogDefinition kListdataDialogs[] = {
    {listdata::kListdataDialog, "LISTDATA", kListdataControls},
    {listdata::kListdictDialog, "LISTDICT", kListdictControls},
};

}  // namespace

// Returns a view of both definitions, LISTDATA first; the static tables behind it outlive each
// caller's use.
std::span<const DialogDefinition> listdata_dialog_definitions() { return kListdataDialogs; }

}  // namespace kalv::resources
