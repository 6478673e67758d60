// 168: ITEM_ANALYSIS. "No dictionary" and "Respondent summary" are reset each
// time the dialog opens.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/item_analysis_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// The variables and repetition labels carry numbers of their own, so they can be addressed singly,
// unlike the -1 labels. The three dictionary buttons form group 1; "No dictionary" has no word in
// PRINT=(DI,CO,RSUM), so that choice is the absence of both DI and CO. Respondent summary is a
// separate box because RSUM can go with each of the three.
constexpr ControlDefinition kItemAnalysisControls[] = {
    {kFilterButton, Button, "Filter/Title", ""},
    {item_analysis::kVariablesLabel, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Use (optional)", ""},
    {-1, Label, "ID variable", ""},
    {item_analysis::kIdField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {item_analysis::kRepvarLabel, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {item_analysis::kRespondentBox, CheckBox, "Respondent summary", ""},
    {kHelpButton, Button, "Help", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// A one-entry table, so that the accessor below can return it as a span.
constexpr DialogDefinition kItemAnalysisDialogs[] = {
    {item_analysis::kItemDialog, "Item Analysis", kItemAnalysisControls},
};

}  // namespace

// Gives other source files a view of the table, which has internal linkage here.
std::span<const DialogDefinition> item_analysis_dialog_definitions() { return kItemAnalysisDialogs; }

}  // namespace kalv::resources
