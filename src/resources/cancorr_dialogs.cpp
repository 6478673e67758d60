// Dialog 215 of CANCORR: the two partitions, and the matrix or raw data
// (recode set, weight, deletion) to compute their correlations from.
#include "resources/cancorr_controls.h"
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1).
constexpr ControlDefinition kCancorrControls[] = {
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number (Blank for raw data)", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Partition 1 variable numbers, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Partition 2 variable numbers, e.g., V1-V3,V5 or ? to browse", ""},
    {cancorr::kPartition2Field, Edit, "", ""},
    {-1, Label, "For raw data:", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Missing-data", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 1},
    {kPairwiseRadio, RadioButton, "Pairwise deletion", "1", 1},
    {kJobTitleButton, Button, "Job Title", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

constexpr DialogDefinition kCancorrDialogs[] = {
    {cancorr::kCancorrDialog, "Canonical Correlation", kCancorrControls},
};

}  // namespace

std::span<const DialogDefinition> cancorr_dialog_definitions() { return kCancorrDialogs; }

}  // namespace kalv::resources
