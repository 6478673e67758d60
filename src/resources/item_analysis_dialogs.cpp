// 168: ITEM_ANALYSIS. "No dictionary" and "Respondent summary" are reset each
// time the dialog opens.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kItemAnalysisControls[] = {
    {kFilterButton, Button, "Filter/Title", ""},
    {1063, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Use (optional)", ""},
    {-1, Label, "ID variable", ""},
    {1265, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {1207, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {1264, CheckBox, "Respondent summary", ""},
    {kHelpButton, Button, "Help", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kItemAnalysisDialogs[] = {
    {168, "Item Analysis", kItemAnalysisControls},
};

}  // namespace

std::span<const DialogDefinition> item_analysis_dialog_definitions() { return kItemAnalysisDialogs; }

}  // namespace kalv::resources
