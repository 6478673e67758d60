// 218: CHANGE_RESPONSE, the matrix numbers of the tables and the pattern, the
// time periods, the projection times and five dichotomy lists.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kChangeResponseControls[] = {
    {kJobTitleButton, Button, "Job Title", ""},
    {-1, Label, "Table 1", ""},
    {1691, Edit, "", ""},
    {-1, Label, "Table 2", ""},
    {1692, Edit, "", ""},
    {-1, Label, "Pattern", ""},
    {1693, Edit, "", ""},
    {1694, CheckBox, "Print intermediate items", ""},
    {1064, Label, "Transition time periods, e.g., .3333, 1.3333, .5, 1.5, 1  Last must be 1.", ""},
    {1122, Edit, "", ""},
    {1065, Label, "Transition time periods for projection, e.g., 0 .333, 1, 1.5, 5", ""},
    {1131, Edit, "", ""},
    {1530, Label, "Dichotomies (list rows to lump together)", ""},
    {1699, Edit, "", ""},
    {1695, Edit, "", ""},
    {1696, Edit, "", ""},
    {1697, Edit, "", ""},
    {1698, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

constexpr DialogDefinition kChangeResponseDialogs[] = {
    {218, "CARU", kChangeResponseControls},
};

}  // namespace

std::span<const DialogDefinition> change_response_dialog_definitions() { return kChangeResponseDialogs; }

}  // namespace kalv::resources
