// The dialogs of SEARCH: 195 the main parameters, 196 one predictor set per
// showing, 197 one predefined split per showing. 1951 and 1971 are the
// captions of the set's and the split's groups ("Predictor set n", "Split n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kSearchMainControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Analysis", ""},
    {1901, RadioButton, "Means", "1", 1},
    {1902, RadioButton, "Regression", "", 1},
    {1903, RadioButton, "Chi", "", 1},
    {1904, RadioButton, "Tau", "", 1},
    {-1, Label, "Print", ""},
    {1905, CheckBox, "Trace", ""},
    {1906, CheckBox, "Full trace (voluminous)", ""},
    {1907, CheckBox, "First group", ""},
    {1908, CheckBox, "Final groups", ""},
    {1909, CheckBox, "Summary tables", ""},
    {1910, CheckBox, "Tree diagram", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {-1, Label, "Dependent variable(s), e.g. V1,V2,R5 or v1/codes or ? to browse", ""},
    {1911, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Covariate", ""},
    {1912, Edit, "", ""},
    {-1, Label, "ID variable for outliers", ""},
    {1913, Edit, "", ""},
    {-1, Label, "Min cases", ""},
    {1914, Edit, "", "25"},
    {-1, Label, "Max partitions", ""},
    {1915, Edit, "", "25"},
    {-1, Label, "Min percentage increase for a split (EXPL)", ""},
    {1916, Edit, "", ".8"},
    {-1, Label, "Max probability no gain from split (NULL)", ""},
    {1917, Edit, "", ""},
    {-1, Label, "Percent explanatory power willing to lose to gain symmetry", ""},
    {1918, Edit, "", ""},
    {-1, Label, "Outlier distance (# std. dev.)", ""},
    {1919, Edit, "", "5"},
    {-1, Label, "Recode variable or variable list", ""},
    {1920, Edit, "", ""},
    {-1, Label, "Recode variable number for final group", ""},
    {1921, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kSearchPredictorControls[] = {
    {1951, Label, "Predictor set 1", ""},
    {-1, Label, "Predictors, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Codes (maximum or list)", ""},
    {1952, Edit, "", ""},
    {1953, RadioButton, "Monotonic", "1", 1},
    {1954, RadioButton, "Free", "", 1},
    {1955, RadioButton, "Selected", "", 1},
    {-1, Label, "Rank", ""},
    {1956, Edit, "", "1"},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr ControlDefinition kSearchSplitControls[] = {
    {1971, Label, "Split 1", ""},
    {-1, Label, "Group number", ""},
    {1972, Edit, "", ""},
    {-1, Label, "Predictor variable", ""},
    {1973, Edit, "", ""},
    {-1, Label, "Codes (maximum or list)", ""},
    {1974, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kSearchDialogs[] = {
    {195, "Search - Binary Segmentation: Main Parameters", kSearchMainControls},
    {196, "Search", kSearchPredictorControls},
    {197, "Search--Predefined splits (optional)", kSearchSplitControls},
};

}  // namespace

std::span<const DialogDefinition> search_dialog_definitions() { return kSearchDialogs; }

}  // namespace kalv::resources
