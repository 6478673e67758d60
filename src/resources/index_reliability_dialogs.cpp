// 173: INDEX_RELIABILITY, one analysis per showing. The run-wide fields
// ("Use", "For raw data:", Display, REVERSE) are read with the first analysis
// and disabled on later showings; 1267 frames the analysis ("Analysis n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kIndexReliabilityControls[] = {
    {kJobTitleButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number (Blank for raw data)", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "For raw data:", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 1},
    {kPairwiseRadio, RadioButton, "Pairwise deletion", "1", 1},
    {-1, Label, "Display", ""},
    {1270, CheckBox, "Correlations", ""},
    {1159, CheckBox, "Covariances", ""},
    {-1, Label, "Item variables to reverse, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {1130, Edit, "", ""},
    {1267, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {1275, RadioButton, "Alpha", "1", 2},
    {1242, RadioButton, "Item", "", 2},
    {1276, RadioButton, "Composite", "", 2},
    {1262, RadioButton, "Criterion", "", 2},
    {1278, RadioButton, "Stepwise", "", 2},
    {1279, RadioButton, "Scott", "", 2},
    {-1, Label, "Step minimum", ""},
    {1282, Edit, "", ""},
    {-1, Label, "Criterion variable", ""},
    {1274, Edit, "", ""},
    {-1, Label, "Scale Name", ""},
    {1131, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kIndexReliabilityDialogs[] = {
    {173, "Index Reliability", kIndexReliabilityControls},
};

}  // namespace

std::span<const DialogDefinition> index_reliability_dialog_definitions() { return kIndexReliabilityDialogs; }

}  // namespace kalv::resources
