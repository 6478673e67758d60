// 192: one analysis of FACTOR_ANALYSIS per showing. The general options
// (input, weight, printing, deletion) are read with the first analysis and
// shown disabled on later showings; 1588 is the caption of the analysis'
// group ("Analysis n"). The varimax and oblimin groups are enabled by their
// check boxes (1501, 1502).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

constexpr ControlDefinition kFactorAnalysisControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {-1, Label, "Display", ""},
    {1160, CheckBox, "Correlations", ""},
    {1479, CheckBox, "Squared loadings", ""},
    {1497, CheckBox, "Vectors", ""},
    {-1, Label, "Raw data input only", ""},
    {1167, CheckBox, "Cross-products", ""},
    {1476, CheckBox, "Moments", ""},
    {1478, CheckBox, "Means and Std. Dev.", ""},
    {1168, CheckBox, "Paired statistics", ""},
    {-1, Label, "Missing-data", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "1", 2},
    {1242, RadioButton, "Pairwise deletion", "", 2},
    {1588, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Max factors", ""},
    {1132, Edit, "", ""},
    {-1, Label, "Max diagonalization cycles per eigenvalue", ""},
    {1131, Edit, "", ""},
    {-1, Label, "Criterion for number of factors", ""},
    {1482, CheckBox, "Kaiser", ""},
    {-1, Label, "Min % variance", ""},
    {1133, Edit, "", ""},
    {-1, Label, "Number of residual matrices to display", ""},
    {1135, Edit, "", ""},
    {-1, Label, "Principal-axes factor matrix", ""},
    {1492, CheckBox, "Write to file", ""},
    {-1, Label, "Matrix number", ""},
    {1500, Edit, "", ""},
    {-1, Label, "Scores first recode variable", ""},
    {1484, Edit, "", ""},
    {-1, Label, "Title", ""},
    {1505, Edit, "", ""},
    {-1, Label, "Initial estimates", ""},
    {1487, RadioButton, "Unities", "1", 3},
    {1485, RadioButton, "Squared multiple correlations", "", 3},
    {1489, RadioButton, "Estimates", "", 3},
    {1496, Edit, "", ""},
    {-1, Label, "Communalities", ""},
    {-1, Label, "Max cycles", ""},
    {1136, Edit, "", ""},
    {-1, Label, "Convergence criterion", ""},
    {1499, Edit, "", "0.005"},
    {1486, CheckBox, "Allow communalities to drop to zero", ""},
    {1501, CheckBox, "Varimax rotation", ""},
    {-1, Label, "Matrix number", ""},
    {1488, Edit, "", ""},
    {1161, CheckBox, "Write to file", ""},
    {-1, Label, "Scores first recode variable", ""},
    {1490, Edit, "", ""},
    {1491, CheckBox, "Normalize before rotating", "1"},
    {-1, Label, "Number of no change cycles for convergence", ""},
    {1137, Edit, "", "3"},
    {-1, Label, "Max cycles", ""},
    {1138, Edit, "", "50"},
    {-1, Label, "Min angle", ""},
    {1264, Edit, "", "0.00116"},
    {-1, Label, "Convergence criterion", ""},
    {1265, Edit, "", "0.0000001"},
    {-1, Label, "Title", ""},
    {1503, Edit, "", ""},
    {1502, CheckBox, "Oblimin rotation", ""},
    {-1, Label, "Matrix number", ""},
    {1493, Edit, "", ""},
    {1164, CheckBox, "Write to file", ""},
    {-1, Label, "Scores first recode variable", ""},
    {1494, Edit, "", ""},
    {1495, CheckBox, "Normalize before rotating", "1"},
    {-1, Label, "Number of no change cycles for convergence", ""},
    {1139, Edit, "", "3"},
    {-1, Label, "Max cycles", ""},
    {1140, Edit, "", "100"},
    {-1, Label, "Convergence criterion", ""},
    {1267, Edit, "", "0.05"},
    {-1, Label, "Gamma", ""},
    {1268, Edit, "", "0.5"},
    {-1, Label, "Min root", ""},
    {1269, Edit, "", ""},
    {-1, Label, "Convergence constant for eigenvector solution", ""},
    {1270, Edit, "", "0.0001"},
    {-1, Label, "Title", ""},
    {1504, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kFactorAnalysisDialogs[] = {
    {192, "Factor Analysis", kFactorAnalysisControls},
};

}  // namespace

std::span<const DialogDefinition> factor_analysis_dialog_definitions() { return kFactorAnalysisDialogs; }

}  // namespace kalv::resources
