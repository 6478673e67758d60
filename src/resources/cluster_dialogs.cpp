// Dialog 179 of CLUSTER: the input (matrix or raw data), what the matrix
// holds, the method, the range of cluster counts and the printed extras.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio groups: 1 the method, 2 what
// the matrix holds, 3 the distance, 4 the deletion of the correlations.
constexpr ControlDefinition kClusterControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Matrix number (blank: correlations of the raw data)", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Print", ""},
    {1343, CheckBox, "Input Matrix", ""},
    {1333, CheckBox, "Dissimilarity matrix", ""},
    {1342, CheckBox, "Standardized matrix", ""},
    {1159, CheckBox, "Split trace for monothetic clustering", ""},
    {-1, Label, "Missing data code", ""},
    {1346, Edit, "", "99.999"},
    {-1, Label, "Matrix elements", ""},
    {1685, RadioButton, "Similarities", "1", 2},
    {1351, RadioButton, "Dissimilarities", "", 2},
    {-1, Label, "Distances", ""},
    {1349, RadioButton, "Euclidean", "1", 3},
    {1348, RadioButton, "Cityblock", "", 3},
    {1290, CheckBox, "Standardize measurements (dissimilarities only)", ""},
    {1367, CheckBox, "Square", ""},
    {1687, CheckBox, "Absolute value", ""},
    {1369, CheckBox, "Maximize positive", ""},
    {-1, Label, "Method", ""},
    {1365, RadioButton, "Maximum dissimilarities", "", 1},
    {1353, RadioButton, "Central vectors (similarities only)", "", 1},
    {1275, RadioButton, "Alpha (similarities only)", "", 1},
    {1364, RadioButton, "Minimum dissimilarities", "", 1},
    {1354, RadioButton, "Centroid distance (squared euclidean distances only)", "", 1},
    {1231, RadioButton, "Mean (squared euclidean distances only)", "", 1},
    {1336, RadioButton, "Partition around medoids", "1", 1},
    {1339, RadioButton, "Agglomerative hierarchical clustering", "", 1},
    {1337, RadioButton, "Partition around medoids wiuth fuzzy clustering", "", 1},
    {1340, RadioButton, "Divisive hierarchical clustering", "", 1},
    {1341, RadioButton, "Monothetic clustering of binary ojects (>3 required)", "", 1},
    {-1, Label, "Minimum number of clusters to try", ""},
    {1344, Edit, "", "2"},
    {-1, Label, "Maximum  number of clusters to try", ""},
    {1253, Edit, "", "20"},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 4},
    {kPairwiseRadio, RadioButton, "Pairwise deletion", "1", 4},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kClusterDialogs[] = {
    {179, "Cluster Analysis", kClusterControls},
};

}  // namespace

std::span<const DialogDefinition> cluster_dialog_definitions() { return kClusterDialogs; }

}  // namespace kalv::resources
