// Dialog 186 (WILDCODE), shown once per code rule.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/wildcode_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 186: the general fields (recode, ID variables, maximum errors, the
// listing) with the first rule, then the rule under its caption: variables,
// minimum, maximum, codes and whether they are valid or invalid.
constexpr ControlDefinition kWildcodeControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "ID variables (optional, max 10)", ""},
    {wildcode::kIdField, Edit, "", ""},
    {-1, Label, "Maximum errors before stopping", ""},
    {wildcode::kMaxErrorsField, Edit, "", "99"},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {wildcode::kSpecificationCaption, Label, "Code specifification 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Minimum valid code", ""},
    {wildcode::kMinimumField, Edit, "", ""},
    {-1, Label, "Maximum valid code", ""},
    {wildcode::kMaximumField, Edit, "", ""},
    {-1, Label, "Codes, e.g., 1-5,9", ""},
    {wildcode::kCodesField, Edit, "", ""},
    {wildcode::kValidRadio, RadioButton, "Codes are valid", "1", 2},
    {wildcode::kInvalidRadio, RadioButton, "Codes are invalid", "", 2},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

constexpr DialogDefinition kWildcodeDialogs[] = {
    {wildcode::kWildcodeDialog, "Wild code checking", kWildcodeControls},
};

}  // namespace

std::span<const DialogDefinition> wildcode_dialog_definitions() { return kWildcodeDialogs; }

}  // namespace kalv::resources
