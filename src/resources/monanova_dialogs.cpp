// Dialog 217 of MONANOVA and CONJOINT: the factors with their levels, the
// dependent and repetition variables, the iteration's limits and the kind of
// regression.
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

// Labels of fields are static texts (-1). Radio groups: 1 the dictionary
// listing, 2 the regression.
constexpr ControlDefinition kMonanovaControls[] = {
    {-1, Label, "Factor Variables and levels (up to 12), e.g., V1:2,V2:2... or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Dependent Variable, ? to browse", ""},
    {1251, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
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
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1263, Button, "Filter/Job Title", ""},
    {1006, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kMonanovaDialogs[] = {
    {217, "Conjoint Analysis of Factorial Designs", kMonanovaControls},
};

}  // namespace

std::span<const DialogDefinition> monanova_dialog_definitions() { return kMonanovaDialogs; }

}  // namespace kalv::resources
