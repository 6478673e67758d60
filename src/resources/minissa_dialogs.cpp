// Dialog 188 of MINISSA: the matrices, the kind of data, distances,
// coefficient, monotonicity and ties, the dimensionalities and the output.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio groups: 1 the distance, 2 the
// coefficient, 3 the monotonicity, 4 what the matrix holds, 5 the ties.
constexpr ControlDefinition kMinissaControls[] = {
    {-1, Label, "Input matrix number", ""},
    {kMatrixNumberField, Edit, "", "1"},
    {-1, Label, "Additional points matrix number", ""},
    {1441, Edit, "", ""},
    {-1, Label, "Initial configuration matrix number", ""},
    {1238, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Minimum dimensions", ""},
    {1254, Edit, "", "2"},
    {-1, Label, "Maximum dimensions", ""},
    {1252, Edit, "", "2"},
    {-1, Label, "Maximum ties", ""},
    {1253, Edit, "", "100"},
    {-1, Label, "Missing-data code", ""},
    {1451, Edit, "", ""},
    {-1, Label, "Matrix elements", ""},
    {1350, RadioButton, "Similarities", "1", 4},
    {1351, RadioButton, "Dissimilarities", "", 4},
    {-1, Label, "Distances", ""},
    {1349, RadioButton, "Euclidean", "1", 1},
    {1348, RadioButton, "City block", "", 1},
    {-1, Label, "Coefficient", ""},
    {1585, RadioButton, "Guttman-Lingoes", "1", 2},
    {1446, RadioButton, "Kruskal", "", 2},
    {-1, Label, "Monotonicity", ""},
    {1444, RadioButton, "Global", "1", 3},
    {1445, RadioButton, "Local", "", 3},
    {-1, Label, "Ties", ""},
    {1453, RadioButton, "Equal", "1", 5},
    {1455, RadioButton, "Large", "", 5},
    {1457, RadioButton, "Small", "", 5},
    {-1, Label, "Above or below", ""},
    {1452, Edit, "", ""},
    {-1, Label, "Display", ""},
    {1270, CheckBox, "Input matrix", ""},
    {1163, CheckBox, "Distance matrix", ""},
    {1164, CheckBox, "Input configuration", ""},
    {-1, Label, "Output matrix number", ""},
    {1131, Edit, "", "999"},
    {1160, CheckBox, "Write", ""},
    {-1, Label, "Title", ""},
    {1070, Edit, "", ""},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMinissaDialogs[] = {
    {188, "Smallest Space Analysis", kMinissaControls},
};

}  // namespace

std::span<const DialogDefinition> minissa_dialog_definitions() { return kMinissaDialogs; }

}  // namespace kalv::resources
