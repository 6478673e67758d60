// Dialog 179 of CLUSTER: the input (matrix or raw data), what the matrix
// holds, the method, the range of cluster counts and the printed extras.
#include "resources/cluster_controls.h"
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
    {cluster::kInputMatrixBox, CheckBox, "Input Matrix", ""},
    {cluster::kDissimilarityMatrixBox, CheckBox, "Dissimilarity matrix", ""},
    {cluster::kStandardizedMatrixBox, CheckBox, "Standardized matrix", ""},
    {cluster::kTraceBox, CheckBox, "Split trace for monothetic clustering", ""},
    {-1, Label, "Missing data code", ""},
    {cluster::kMissingCodeField, Edit, "", "99.999"},
    {-1, Label, "Matrix elements", ""},
    {cluster::kSimilaritiesRadio, RadioButton, "Similarities", "1", 2},
    {cluster::kDissimilaritiesRadio, RadioButton, "Dissimilarities", "", 2},
    {-1, Label, "Distances", ""},
    {cluster::kEuclideanRadio, RadioButton, "Euclidean", "1", 3},
    {cluster::kCityblockRadio, RadioButton, "Cityblock", "", 3},
    {cluster::kStandardizeBox, CheckBox, "Standardize measurements (dissimilarities only)", ""},
    {cluster::kSquareBox, CheckBox, "Square", ""},
    {cluster::kAbsoluteBox, CheckBox, "Absolute value", ""},
    {cluster::kMaximizeBox, CheckBox, "Maximize positive", ""},
    {-1, Label, "Method", ""},
    {cluster::kMaximumRadio, RadioButton, "Maximum dissimilarities", "", 1},
    {cluster::kCentralVectorRadio, RadioButton, "Central vectors (similarities only)", "", 1},
    {cluster::kAlphaRadio, RadioButton, "Alpha (similarities only)", "", 1},
    {cluster::kMinimumRadio, RadioButton, "Minimum dissimilarities", "", 1},
    {cluster::kCentroidRadio, RadioButton, "Centroid distance (squared euclidean distances only)", "", 1},
    {cluster::kMeanRadio, RadioButton, "Mean (squared euclidean distances only)", "", 1},
    {cluster::kMedoidsRadio, RadioButton, "Partition around medoids", "1", 1},
    {cluster::kAgglomerativeRadio, RadioButton, "Agglomerative hierarchical clustering", "", 1},
    {cluster::kFuzzyRadio, RadioButton, "Partition around medoids wiuth fuzzy clustering", "", 1},
    {cluster::kDivisiveRadio, RadioButton, "Divisive hierarchical clustering", "", 1},
    {cluster::kMonotheticRadio, RadioButton, "Monothetic clustering of binary ojects (>3 required)", "", 1},
    {-1, Label, "Minimum number of clusters to try", ""},
    {cluster::kMinimumField, Edit, "", "2"},
    {-1, Label, "Maximum  number of clusters to try", ""},
    {cluster::kMaximumField, Edit, "", "20"},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 4},
    {kPairwiseRadio, RadioButton, "Pairwise deletion", "1", 4},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The presets in the control table and the defaults in ClusterKeywordSpecs are separate and only
// partly agree. The cluster counts 2 and 20, similarities, Euclidean distance and pairwise
// deletion match. The method does not: the dialog starts on medoids, code 7 (PAM), while the TYPE
// row holds 5, the position from 1 of MAX among all the keyword words, after the four PRINT words.
// A statement without TYPE therefore means MAX, not what the untouched dialog shows. The missing
// data code differs too, 99.999 here against 0 in the MD row.
constexpr DialogDefinition kClusterDialogs[] = {
    {cluster::kClusterDialog, "Cluster Analysis", kClusterControls},
};

}  // namespace

// Gives other source files their access to the table, which has internal linkage. The result is a
// one-element view of a constexpr array, so it needs no set-up call before it, stays valid until
// the program ends and must not be freed. The control rows are constant as well: what a user types
// or ticks has to be kept elsewhere, and the presets read the same each time the dialog is looked
// up.
std::span<const DialogDefinition> cluster_dialog_definitions() { return kClusterDialogs; }

}  // namespace kalv::resources
