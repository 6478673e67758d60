// 206: one regression of REGRESSION per showing. The global fields (input,
// weight, printing, dummy description) are read with the first regression
// and disabled on later showings; 1400 is the caption of the regression's
// group ("Regression n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kRegressionControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Dummy variable description", ""},
    {1801, Edit, "", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Matrix", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with variable value labels", "", 1},
    {1802, CheckBox, "Correlations", ""},
    {1803, CheckBox, "B-Covariances", ""},
    {1804, CheckBox, "Moments", ""},
    {1805, CheckBox, "Means && Std.", ""},
    {1806, CheckBox, "Cross products", ""},
    {1807, CheckBox, "Durbin-Watson", ""},
    {1400, Label, "Regression 1", ""},
    {-1, Label, "Dependent variable", ""},
    {1808, Edit, "", ""},
    {1809, CheckBox, "Force zero intercept", ""},
    {1810, CheckBox, "Residuals", ""},
    {-1, Label, "Predictors, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Stepwise regression", ""},
    {1811, CheckBox, "Perform stepwise regression", ""},
    {1812, RadioButton, "Probability", "", 2},
    {1813, RadioButton, "F-Level", "", 2},
    {-1, Label, "   Enter", ""},
    {1814, Edit, "", ".025"},
    {-1, Label, "Remove", ""},
    {1815, Edit, "", ".025"},
    {-1, Label, "   Enter", ""},
    {1816, Edit, "", ".001"},
    {-1, Label, "Remove", ""},
    {1817, Edit, "", "0.0"},
    {-1, Label, "Force variables e.g., V1-V3,V5,R6 or ? to browse", ""},
    {1818, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kRegressionDialogs[] = {
    {206, "Multiple Regression", kRegressionControls},
};

}  // namespace

std::span<const DialogDefinition> regression_dialog_definitions() { return kRegressionDialogs; }

}  // namespace kalv::resources
