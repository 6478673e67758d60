// Dialog 175 of TABLES and NONPARAMETRIC: shown once per analysis; the
// general controls are read with the first analysis and disabled afterwards.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1); 1267 is the caption of the
// analysis group ("Analysis n").
constexpr ControlDefinition kTablesControls[] = {
    // General controls.
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {1318, CheckBox, "New page for each table", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    // One analysis.
    {1267, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Stratum (row) variables", ""},
    {1291, Edit, "", ""},
    {-1, Label, "Title", ""},
    {1069, Edit, "", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {1160, CheckBox, "Row %", ""},
    {1163, CheckBox, "Column %", ""},
    {1164, CheckBox, "Total %", ""},
    {1161, CheckBox, "Ranks", ""},
    {1167, CheckBox, "Single space (no grid)", ""},
    {1168, CheckBox, "Unweighted frequencies (for weighted data)", ""},
    {1319, CheckBox, "Delete MD1", ""},
    {1320, CheckBox, "Delete MD2", ""},
    {-1, Label, "Statistics", ""},
    {1123, CheckBox, "Chi-Square", ""},
    {1322, CheckBox, "G/Chi-Square GF", ""},
    {-1, Label, "Expected percentages for goodness of fit", ""},
    {1293, Edit, "", ""},
    {1297, CheckBox, "Fisher exact", ""},
    {1307, CheckBox, "Spearman Rho", ""},
    {1301, CheckBox, "Kendall's W", ""},
    {1311, CheckBox, "Friedman test", ""},
    {1300, CheckBox, "KS two-sample", ""},
    {1303, CheckBox, "Mann-Whitney U", ""},
    {1296, CheckBox, "Cochran Q", ""},
    {1302, CheckBox, "Kruskall-Wallace H", ""},
    {1305, CheckBox, "Ordinal statistics", ""},
    {1306, CheckBox, "Sign test", ""},
    {1310, CheckBox, "Wilcoxon signed ranks", ""},
    {1299, CheckBox, "Kappa", ""},
    {-1, Label, "Kappa weight matrix", ""},
    {1321, Edit, "", ""},
    {1298, CheckBox, "Gini coefficient", ""},
    {1304, CheckBox, "Nominal statistics", ""},
    {-1, Label, "Ntiles", ""},
    {1312, Edit, "", ""},
    {-1, Label, "Suppress", ""},
    {1314, CheckBox, "Table", ""},
    {1315, CheckBox, "Grid", ""},
    {1316, CheckBox, "Row codes", ""},
    {1317, CheckBox, "Column codes", ""},
    {1292, CheckBox, "Combine all tables", ""},
    {1294, CheckBox, "Concatenate tables", ""},
    {1695, CheckBox, "Output as matrix", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kTablesDialogs[] = {
    {175, "Tables and nonparametric tests", kTablesControls},
};

}  // namespace

std::span<const DialogDefinition> tables_dialog_definitions() { return kTablesDialogs; }

}  // namespace kalv::resources
