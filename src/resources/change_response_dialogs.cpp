// 218: CHANGE_RESPONSE, the matrix numbers of the tables and the pattern, the
// time periods, the projection times and five dichotomy lists.
#include "resources/change_response_controls.h"
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// The table and pattern fields start empty, although their keywords carry the numbers 1, 2 and 3
// in ChangeResponseKeywordSpecs. Both time fields take a list in one line, and the keyword table
// gives T and TS room for 24 numbers each. The five dichotomy fields share one label and stand in
// the order of D1 to D5, which their ids do not follow.
constexpr ControlDefinition kChangeResponseControls[] = {
    {kJobTitleButton, Button, "Job Title", ""},
    {-1, Label, "Table 1", ""},
    {change_response::kTable1Field, Edit, "", ""},
    {-1, Label, "Table 2", ""},
    {change_response::kTable2Field, Edit, "", ""},
    {-1, Label, "Pattern", ""},
    {change_response::kPatternField, Edit, "", ""},
    {change_response::kPrintAllBox, CheckBox, "Print intermediate items", ""},
    {change_response::kTimesLabel, Label, "Transition time periods, e.g., .3333, 1.3333, .5, 1.5, 1  Last must be 1.", ""},
    {change_response::kTimesField, Edit, "", ""},
    {change_response::kProjectionsLabel, Label, "Transition time periods for projection, e.g., 0 .333, 1, 1.5, 5", ""},
    {change_response::kProjectionsField, Edit, "", ""},
    {change_response::kDichotomiesLabel, Label, "Dichotomies (list rows to lump together)", ""},
    {change_response::kDichotomy1Field, Edit, "", ""},
    {change_response::kDichotomy2Field, Edit, "", ""},
    {change_response::kDichotomy3Field, Edit, "", ""},
    {change_response::kDichotomy4Field, Edit, "", ""},
    {change_response::kDichotomy5Field, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// The caption is "CARU", not the statement's name, so find this dialog by its number, 218.
constexpr DialogDefinition kChangeResponseDialogs[] = {
    {change_response::kChangeResponseDialog, "CARU", kChangeResponseControls},
};

}  // namespace

// The span covers a constant array that lives for the whole run; callers may keep it but do not
// own it.
std::span<const DialogDefinition> change_response_dialog_definitions() { return kChangeResponseDialogs; }

}  // namespace kalv::resources
