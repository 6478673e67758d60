// Dialog 217 of MONANOVA and CONJOINT: the factors with their levels, the
// dependent and repetition variables, the iteration's limits and the kind of
// regression.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/monanova_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1). Radio groups: 1 the dictionary
// listing, 2 the regression.
constexpr ControlDefinition kMonanovaControls[] = {
    {-1, Label, "Factor Variables and levels (up to 12), e.g., V1:2,V2:2... or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Dependent Variable, ? to browse", ""},
    {monanova::kDependentField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Convergence criterion", ""},
    {monanova::kConvergenceField, Edit, "", "1.001"},
    {-1, Label, "Stress Minimum", ""},
    {monanova::kStressMinimumField, Edit, "", ".01"},
    {-1, Label, "Max cycles", ""},
    {monanova::kMaxCyclesField, Edit, "", "50"},
    {-1, Label, "Max records", ""},
    {monanova::kMaxRecordsField, Edit, "", "1000000"},
    {-1, Label, "Regression", ""},
    {monanova::kStandardRadio, RadioButton, "Standard", "1", 2},
    {monanova::kPrimaryRadio, RadioButton, "Block (Primary)", "", 2},
    {monanova::kSecondaryRadio, RadioButton, "Block (Secondary)", "", 2},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr DialogDefinition kMonanovaDialogs[] = {
    {monanova::kMonanovaDialog, "Conjoint Analysis of Factorial Designs", kMonanovaControls},
};

}  // namespace

std::span<const DialogDefinition> monanova_dialog_definitions() { return kMonanovaDialogs; }

}  // namespace kalv::resources
