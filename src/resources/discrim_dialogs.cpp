// Dialog 216 of DISCRIM: variables and groups, the method with its entry and
// removal criteria, the classification's group sizes and the output.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/discrim_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// The criterion fields start disabled; the command's callback enables those
// that fit the chosen method.
constexpr ControlDefinition kDiscrimControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {kRepetitionExamplesButton, Button, "Group statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {-1, Label, "Method", ""},
    {discrim::kCompleteRadio, RadioButton, "Complete", "1", 1},
    {discrim::kForwardRadio, RadioButton, "Forward Stepwise", "", 1},
    {discrim::kBackwardRadio, RadioButton, "Backward Stepwise", "", 1},
    {-1, Label, "Criterion", ""},
    {discrim::kProbabilityRadio, RadioButton, "Probability", "1", 2},
    {discrim::kFLevelRadio, RadioButton, "F-Level", "", 2},
    {-1, Label, "Probability to enter", ""},
    {discrim::kAinField, Edit, "", ".025"},
    {-1, Label, "Probability to remove", ""},
    {discrim::kAoutField, Edit, "", ".025"},
    {-1, Label, "F to enter", ""},
    {discrim::kFinField, Edit, "", ""},
    {-1, Label, "F to remove", ""},
    {discrim::kFoutField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 3},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 3},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 3},
    {discrim::kTotalBox, CheckBox, "T matrix", ""},
    {discrim::kSscpBox, CheckBox, "Within and Among SSCP", ""},
    {discrim::kMeansBox, CheckBox, "Means and Standard Deviations", ""},
    {-1, Label, "Correlations greater than than      (multicollinearity check)", ""},
    {discrim::kLevelField, Edit, "", ".9"},
    {discrim::kScoresBox, CheckBox, "Create recode statements to score data", ""},
    {-1, Label, "Classification", ""},
    {discrim::kEqualRadio, RadioButton, "Equal groups", "1", 4},
    {discrim::kProportionalRadio, RadioButton, "Proportional", "", 4},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// The last number of a radio row is its group: 1 for the method, 2 for the criterion, 3 for the
// dictionary listing, 4 for the group sizes. Each group has one row with the initial value "1", so
// Complete, Probability, No dictionary and Equal groups start selected. The initial texts are kept
// apart from the defaults in DiscrimKeywordSpecs: both give .025 for entering and removing, but
// the correlation limit starts at .9 here and at 1.0 for LEVE.
constexpr DialogDefinition kDiscrimDialogs[] = {
    {discrim::kDiscrimDialog, "Multivariate Discriminant Function", kDiscrimControls},
};

}  // namespace

// The arrays above have internal linkage, so this function is how other source files reach them.
// The span refers to static storage and stays valid for the whole run, and it takes its length
// from the array: a second row in kDiscrimDialogs would be returned with no change here.
std::span<const DialogDefinition> discrim_dialog_definitions() { return kDiscrimDialogs; }

}  // namespace kalv::resources
