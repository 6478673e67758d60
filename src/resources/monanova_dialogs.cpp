// Dialog 217 of MONANOVA and CONJOINT: the factors with their levels, the
// dependent and repetition variables, the iteration's limits and the kind of
// regression.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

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
    {1251, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Convergence criterion", ""},
    {1676, Edit, "", "1.001"},
    {-1, Label, "Stress Minimum", ""},
    {1677, Edit, "", ".01"},
    {-1, Label, "Max cycles", ""},
    {1678, Edit, "", "50"},
    {-1, Label, "Max records", ""},
    {1681, Edit, "", "1000000"},
    {-1, Label, "Regression", ""},
    {1682, RadioButton, "Standard", "1", 2},
    {1680, RadioButton, "Block (Primary)", "", 2},
    {1679, RadioButton, "Block (Secondary)", "", 2},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMonanovaDialogs[] = {
    {217, "Conjoint Analysis of Factorial Designs", kMonanovaControls},
};

}  // namespace

std::span<const DialogDefinition> monanova_dialog_definitions() { return kMonanovaDialogs; }

}  // namespace kalv::resources
