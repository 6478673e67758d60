// Dialog 215 of CANCORR: the two partitions, and the matrix or raw data
// (recode set, weight, deletion) to compute their correlations from.
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

// Labels of fields are static texts (-1).
constexpr ControlDefinition kCancorrControls[] = {
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number (Blank for raw data)", ""},
    {1559, Edit, "", ""},
    {-1, Label, "Partition 1 variable numbers, e.g., V1-V3,V5 or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Partition 2 variable numbers, e.g., V1-V3,V5 or ? to browse", ""},
    {1130, Edit, "", ""},
    {-1, Label, "For raw data:", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Missing-data", ""},
    {1241, RadioButton, "Casewise deletion", "", 1},
    {1243, RadioButton, "Pairwise deletion", "1", 1},
    {1283, Button, "Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

constexpr DialogDefinition kCancorrDialogs[] = {
    {215, "Canonical Correlation", kCancorrControls},
};

}  // namespace

std::span<const DialogDefinition> cancorr_dialog_definitions() { return kCancorrDialogs; }

}  // namespace kalv::resources
