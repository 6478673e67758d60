// Dialog 188 of MINISSA: the matrices, the kind of data, distances,
// coefficient, monotonicity and ties, the dimensionalities and the output.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/minissa_controls.h"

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
    {minissa::kAddptsMatrixField, Edit, "", ""},
    {-1, Label, "Initial configuration matrix number", ""},
    {minissa::kConfigMatrixField, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Minimum dimensions", ""},
    {minissa::kMinDimsField, Edit, "", "2"},
    {-1, Label, "Maximum dimensions", ""},
    {minissa::kMaxDimsField, Edit, "", "2"},
    {-1, Label, "Maximum ties", ""},
    {minissa::kMaxTiesField, Edit, "", "100"},
    {-1, Label, "Missing-data code", ""},
    {minissa::kMissingCodeField, Edit, "", ""},
    {-1, Label, "Matrix elements", ""},
    {minissa::kSimilaritiesRadio, RadioButton, "Similarities", "1", 4},
    {minissa::kDissimilaritiesRadio, RadioButton, "Dissimilarities", "", 4},
    {-1, Label, "Distances", ""},
    {minissa::kEuclideanRadio, RadioButton, "Euclidean", "1", 1},
    {minissa::kCityBlockRadio, RadioButton, "City block", "", 1},
    {-1, Label, "Coefficient", ""},
    {minissa::kGuttmanRadio, RadioButton, "Guttman-Lingoes", "1", 2},
    {minissa::kKruskalRadio, RadioButton, "Kruskal", "", 2},
    {-1, Label, "Monotonicity", ""},
    {minissa::kGlobalRadio, RadioButton, "Global", "1", 3},
    {minissa::kLocalRadio, RadioButton, "Local", "", 3},
    {-1, Label, "Ties", ""},
    {minissa::kEqualTiesRadio, RadioButton, "Equal", "1", 5},
    {minissa::kLargeTiesRadio, RadioButton, "Large", "", 5},
    {minissa::kSmallTiesRadio, RadioButton, "Small", "", 5},
    {-1, Label, "Above or below", ""},
    {minissa::kTieValueField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {minissa::kInputMatrixBox, CheckBox, "Input matrix", ""},
    {minissa::kDistanceMatrixBox, CheckBox, "Distance matrix", ""},
    {minissa::kInputConfigBox, CheckBox, "Input configuration", ""},
    {-1, Label, "Output matrix number", ""},
    {minissa::kOutputMatrixField, Edit, "", "999"},
    {minissa::kWriteBox, CheckBox, "Write", ""},
    {-1, Label, "Title", ""},
    {minissa::kTitleField, Edit, "", ""},
    {kJobTitleButton, Button, "Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The control array holds five radio groups whose numbers do not follow their order in the dialog:
// group 4, similarities or dissimilarities, comes first, then 1, 2, 3 and 5. What matters is that
// each number belongs to one set of choices; a further set would take 6, since reusing a number
// would join two unrelated choices. In every group the first button holds the initial "1". The
// starting texts "2", "2", "100" and "999" match the MIND, MAXD, MAXT and OUTM rows of the keyword
// table, but are separate literals and must be changed along with them.
constexpr DialogDefinition kMinissaDialogs[] = {
    {minissa::kMinissaDialog, "Smallest Space Analysis", kMinissaControls},
};

}  // namespace

// Exposes the file-local table as a read-only span. Its length is taken from the array, one at
// present, so a second dialog needs only another row above. No ownership passes to the caller, and
// the static array outlives every use of the view.
std::span<const DialogDefinition> minissa_dialog_definitions() { return kMinissaDialogs; }

}  // namespace kalv::resources
