// 168: ITEM_ANALYSIS. "No dictionary" and "Respondent summary" are reset each
// time the dialog opens.
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

constexpr ControlDefinition kItemAnalysisControls[] = {
    {1263, Button, "Filter/Title", ""},
    {1063, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Use (optional)", ""},
    {-1, Label, "ID variable", ""},
    {1265, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {1207, Label, "Repetition variable", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Display", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1264, CheckBox, "Respondent summary", ""},
    {1006, Button, "Help", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kItemAnalysisDialogs[] = {
    {168, "Item Analysis", kItemAnalysisControls},
};

}  // namespace

std::span<const DialogDefinition> item_analysis_dialog_definitions() { return kItemAnalysisDialogs; }

}  // namespace kalv::resources
