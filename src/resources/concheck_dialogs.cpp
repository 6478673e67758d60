// Dialog 185 (CONCHECK), shown once per condition.
#include "resources/common_controls.h"
#include "resources/concheck_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 185: the general fields (recode, ID variables, maximum, display
// variables, the listing) with the first condition, then the condition:
// caption, test variable, its variables, name.
constexpr ControlDefinition kConcheckControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", "1"},
    {-1, Label, "ID variables (optional, max 10)", ""},
    {concheck::kIdField, Edit, "", ""},
    {-1, Label, "Maximum inconsistencies before stopping", ""},
    {concheck::kMaximumField, Edit, "", "99"},
    {-1, Label, "Variables to display for each condition, e.g., V1-V3,V5 or ? to browse", ""},
    {concheck::kDisplayField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {concheck::kConditionCaption, Label, "Condition 1", ""},
    {-1, Label, "Test variable", ""},
    {concheck::kTestField, Edit, "", ""},
    {-1, Label, "Variables to display for this condition, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Name", ""},
    {concheck::kNameField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// One definition serves every condition, so the caption "Condition 1" is only the text for the
// first. Two texts in the control table repeat constants of concheck_keywords.h, which is not
// included here: "max 10" in the ID label is kConcheckMaxIds, and "99" is
// kConcheckDefaultMaxInconsistencies. Change each pair together, or the dialog and the option
// statement will disagree.
constexpr DialogDefinition kConcheckDialogs[] = {
    {concheck::kConcheckDialog, "Consitency checking", kConcheckControls},
};

}  // namespace

// Gives other files access to the table, which has internal linkage; the span refers to static
// storage, so callers may keep it.
std::span<const DialogDefinition> concheck_dialog_definitions() { return kConcheckDialogs; }

}  // namespace kalv::resources
