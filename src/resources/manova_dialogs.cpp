// Dialogs 190 (MANOVA, shown once per factor) and 191 (one test statement,
// shown once per test).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/manova_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 190: the general controls are read with the first factor and disabled
// afterwards; the factor group has a caption ("Factor n").
constexpr ControlDefinition kManovaControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Covariates", ""},
    {manova::kCovariatesField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Design matrix", ""},
    {manova::kDesignField, Edit, "", ""},
    {-1, Label, "Reorder estimates", ""},
    {manova::kReorderField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Error term", ""},
    {manova::kWithinBox, CheckBox, "Use within sum of squares", "1"},
    {-1, Label, "Augment", ""},
    {manova::kAugmentField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {manova::kManovaNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {manova::kBasisBox, CheckBox, "Basis", ""},
    {manova::kMeansBox, CheckBox, "Means", ""},
    // One factor.
    {manova::kFactorGroup, Label, "Factor 1", ""},
    {-1, Label, "Variable", ""},
    {manova::kFactorField, Edit, "", ""},
    {-1, Label, "Maximum code", ""},
    {manova::kMaximumCodeField, Edit, "", ""},
    {-1, Label, "Contrast matrix", ""},
    {manova::kContrastMatrixField, Edit, "", ""},
    {manova::kNominalRadio, RadioButton, "Nominal contrasts", "1", 2},
    {manova::kHelmertRadio, RadioButton, "Helmert contrasts", "", 2},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 191: one test statement.
constexpr ControlDefinition kTestControls[] = {
    {-1, Label, "Give a test name for the grand mean, then one for each main effect, then one for each", ""},
    {-1, Label, "possible interaction. Degrees of freedom, if given, must be given on all test", ""},
    {-1, Label, "statements, including the grand mean.", ""},
    {manova::kTestGroup, Label, "Test 1", ""},
    {-1, Label, "Name", ""},
    {manova::kNameField, Edit, "", ""},
    {-1, Label, "Degrees of freedom", ""},
    {manova::kDegreesField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Ties each dialog number to its title and its control array, so both arrays have to stand above
// this table. In them -1 marks a static text, while "Factor 1" and "Test 1" are labels with
// numbers of their own, kFactorGroup and kTestGroup, which lets code address those two captions.
// Dialog 190 has two radio groups, 1 for the dictionary display and 2 for the contrasts, and in
// each exactly one button holds the initial "1". A button added to either group needs that group's
// number and an empty initial value, or the group would start with two choices.
constexpr DialogDefinition kManovaDialogs[] = {
    {manova::kFactorDialog, "Multivariate Analysis of Variance (MANOVA)", kManovaControls},
    {manova::kTestDialog, "Test statements", kTestControls},
};

}  // namespace

// The tables above have internal linkage, so this function is how other source files reach them.
// The array converts to a span whose length the compiler takes from the rows: two now, three if a
// dialog is added, with no count to maintain. The span owns nothing, but the array has static
// storage, so the view stays valid after the call returns.
std::span<const DialogDefinition> manova_dialog_definitions() { return kManovaDialogs; }

}  // namespace kalv::resources
