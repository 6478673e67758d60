// The option dialogs of USTATS, CORRELATIONS, LIFETABLE, SCATTERPLOT and
// ANOVAR.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 162: the options of CORRELATIONS. Captions of fields are labels of their
// own (number -1), as the fields show only their text.
constexpr ControlDefinition kCorrelationsControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {1164, CheckBox, "Regression coefficients", ""},
    {1169, CheckBox, "Part-Whole correlations", ""},
    {1159, CheckBox, "Covariance matrix", ""},
    {1168, CheckBox, "Paired statistics", ""},
    {1163, CheckBox, "Paired Ns", ""},
    {1167, CheckBox, "Cross-products", ""},
    {1170, CheckBox, "Partial correlations", ""},
    {-1, Label, "Correlations with probability level less than", ""},
    {1240, Edit, "", ""},
    {-1, Label, "Correlation Matrix", ""},
    {-1, Label, "Matrix number", ""},
    {1130, Edit, "", "1"},
    {1160, CheckBox, "Write to file", ""},
    {-1, Label, "Covariance Matrix (optional)", ""},
    {-1, Label, "Matrix number", ""},
    {1238, Edit, "", ""},
    {1161, CheckBox, "Write to file", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 2},
    {1242, RadioButton, "Pairwise deletion", "1", 2},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 161: the options of USTATS. Labels of fields are static texts (-1).
constexpr ControlDefinition kUstatsControls[] = {
    {-1, Label, "Group variables", ""},
    {1432, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Decimal places", ""},
    {1220, Edit, "", "3"},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {1705, CheckBox,
     "Z-scores (output RECODE statements to standardize the variables for ungrouped data)", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement for ungrouped data (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {-1, Label, "Repetition variable (ungrouped only)", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label,
     "Statistics (Note: for ungrouped data all are printed plus Jacques-Bera test for normality)",
     ""},
    {1323, CheckBox, "Sum", ""},
    {1231, CheckBox, "Mean", ""},
    {1322, CheckBox, "StdDev", ""},
    {1718, CheckBox, "Skew", ""},
    {1719, CheckBox, "Kurt", ""},
    {1721, CheckBox, "CofVar", ""},
    {1233, CheckBox, "Range", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 1189: the options of ANOVAR. Labels of fields are static texts (-1).
constexpr ControlDefinition kAnovarControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {1626, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 172: the options of LIFETABLE. Labels of fields are static texts (-1).
constexpr ControlDefinition kLifetableControls[] = {
    {-1, Label, "Duration variable", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Duration codes", ""},
    {1272, Edit, "", ""},
    {-1, Label, "Termination variable variable", ""},
    {1189, Edit, "", ""},
    {-1, Label, "Termination codes", ""},
    {1132, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1190, Edit, "", ""},
    {1270, CheckBox, "Data matrix", ""},
    {1271, CheckBox, "Termination category rates", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 183: one plot of SCATTERPLOT per showing. Labels of fields are static
// texts (-1); 1400 is the caption of the plot's group ("Plot n").
constexpr ControlDefinition kScatterplotControls[] = {
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Title", ""},
    {1400, Label, "Plot 1", ""},
    {-1, Label, "Plot label", ""},
    {1406, Edit, "", ""},
    {-1, Label, "X variables, e.g., V1,V3 or ? to browse", ""},
    {1407, Edit, "", ""},
    {-1, Label, "Y variables", ""},
    {1130, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "X scale: minimum", ""},
    {1070, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {1062, Edit, "", ""},
    {-1, Label, "increment", ""},
    {1064, Edit, "", ""},
    {-1, Label, "Y scale: minimum", ""},
    {1071, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {1063, Edit, "", ""},
    {-1, Label, "increment", ""},
    {1065, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kDescriptiveDialogs[] = {
    {161, "Univariate Statistics", kUstatsControls},
    {162, "Correlations", kCorrelationsControls},
    {172, "Life Table Analysis", kLifetableControls},
    {183, "Scatterplot", kScatterplotControls},
    {1189, " Analysis of Variance-Repeated Measures (ANOVAR)", kAnovarControls},
};

}  // namespace

std::span<const DialogDefinition> descriptive_dialog_definitions() { return kDescriptiveDialogs; }

}  // namespace kalv::resources
