// Dialog 216 of DISCRIM: variables and groups, the method with its entry and
// removal criteria, the classification's group sizes and the output.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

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
    {1696, RadioButton, "Complete", "1", 1},
    {1710, RadioButton, "Forward Stepwise", "", 1},
    {1698, RadioButton, "Backward Stepwise", "", 1},
    {-1, Label, "Criterion", ""},
    {1069, RadioButton, "Probability", "1", 2},
    {1697, RadioButton, "F-Level", "", 2},
    {-1, Label, "Probability to enter", ""},
    {1700, Edit, "", ".025"},
    {-1, Label, "Probability to remove", ""},
    {1276, Edit, "", ".025"},
    {-1, Label, "F to enter", ""},
    {1190, Edit, "", ""},
    {-1, Label, "F to remove", ""},
    {1189, Edit, "", ""},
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
    {1615, CheckBox, "T matrix", ""},
    {1617, CheckBox, "Within and Among SSCP", ""},
    {1527, CheckBox, "Means and Standard Deviations", ""},
    {-1, Label, "Correlations greater than than      (multicollinearity check)", ""},
    {1240, Edit, "", ".9"},
    {1724, CheckBox, "Create recode statements to score data", ""},
    {-1, Label, "Classification", ""},
    {1729, RadioButton, "Equal groups", "1", 4},
    {1730, RadioButton, "Proportional", "", 4},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

constexpr DialogDefinition kDiscrimDialogs[] = {
    {216, "Multivariate Discriminant Function", kDiscrimControls},
};

}  // namespace

std::span<const DialogDefinition> discrim_dialog_definitions() { return kDiscrimDialogs; }

}  // namespace kalv::resources
