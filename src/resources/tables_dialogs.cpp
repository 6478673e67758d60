// Dialog 175 of TABLES and NONPARAMETRIC: shown once per analysis; the
// general controls are read with the first analysis and disabled afterwards.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/tables_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Labels of fields are static texts (-1); the analysis group has a caption
// ("Analysis n").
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
    {tables::kNewPageBox, CheckBox, "New page for each table", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    // One analysis.
    {tables::kAnalysisCaption, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Stratum (row) variables", ""},
    {tables::kStratumField, Edit, "", ""},
    {-1, Label, "Title", ""},
    {tables::kTitleField, Edit, "", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {tables::kRowPercentBox, CheckBox, "Row %", ""},
    {tables::kColumnPercentBox, CheckBox, "Column %", ""},
    {tables::kTotalPercentBox, CheckBox, "Total %", ""},
    {tables::kRanksBox, CheckBox, "Ranks", ""},
    {tables::kSingleSpaceBox, CheckBox, "Single space (no grid)", ""},
    {tables::kUnweightedBox, CheckBox, "Unweighted frequencies (for weighted data)", ""},
    {tables::kDeleteMd1Box, CheckBox, "Delete MD1", ""},
    {tables::kDeleteMd2Box, CheckBox, "Delete MD2", ""},
    {-1, Label, "Statistics", ""},
    {tables::kChiSquareBox, CheckBox, "Chi-Square", ""},
    {tables::kGoodnessOfFitBox, CheckBox, "G/Chi-Square GF", ""},
    {-1, Label, "Expected percentages for goodness of fit", ""},
    {tables::kExpectedField, Edit, "", ""},
    {tables::kFisherBox, CheckBox, "Fisher exact", ""},
    {tables::kSpearmanBox, CheckBox, "Spearman Rho", ""},
    {tables::kKendallWBox, CheckBox, "Kendall's W", ""},
    {tables::kFriedmanBox, CheckBox, "Friedman test", ""},
    {tables::kKolmogorovSmirnovBox, CheckBox, "KS two-sample", ""},
    {tables::kMannWhitneyBox, CheckBox, "Mann-Whitney U", ""},
    {tables::kCochranQBox, CheckBox, "Cochran Q", ""},
    {tables::kKruskalWallisBox, CheckBox, "Kruskall-Wallace H", ""},
    {tables::kOrdinalBox, CheckBox, "Ordinal statistics", ""},
    {tables::kSignBox, CheckBox, "Sign test", ""},
    {tables::kWilcoxonBox, CheckBox, "Wilcoxon signed ranks", ""},
    {tables::kKappaBox, CheckBox, "Kappa", ""},
    {-1, Label, "Kappa weight matrix", ""},
    {tables::kKappaMatrixField, Edit, "", ""},
    {tables::kGiniBox, CheckBox, "Gini coefficient", ""},
    {tables::kNominalBox, CheckBox, "Nominal statistics", ""},
    {-1, Label, "Ntiles", ""},
    {tables::kNtilesField, Edit, "", ""},
    {-1, Label, "Suppress", ""},
    {tables::kSuppressTableBox, CheckBox, "Table", ""},
    {tables::kSuppressGridBox, CheckBox, "Grid", ""},
    {tables::kSuppressRowCodesBox, CheckBox, "Row codes", ""},
    {tables::kSuppressColumnCodesBox, CheckBox, "Column codes", ""},
    {tables::kCombineBox, CheckBox, "Combine all tables", ""},
    {tables::kConcatenateBox, CheckBox, "Concatenate tables", ""},
    {tables::kMatrixOutputBox, CheckBox, "Output as matrix", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Ties dialog number 175 to its window title and to the control list above. In that list a row
// gives the control's number, kind, label text and starting value, and radio buttons add a group
// number. The three dictionary radios share group 1, and the "1" on kNoDictionaryRadio makes "No
// dictionary" the starting choice; a second "1" in the same group would contradict it. The edit
// fields start empty. Plain labels all carry -1, so they cannot be told apart by number, while the
// caption "Analysis 1" has the number 1267 and can be addressed when the analysis changes.
constexpr DialogDefinition kTablesDialogs[] = {
    {tables::kTablesDialog, "Tables and nonparametric tests", kTablesControls},
};

}  // namespace

// Gives other source files their way to the table, which has internal linkage because it sits in
// the unnamed namespace. The span owns nothing and copies nothing: it points at a constexpr array
// with static storage, so it stays valid for the whole run and its elements are read-only. Its
// length comes from the array, at present 1, so a further dialog needs a new row but no change
// here. The array is initialized at compile time, which means the function can also be called
// while other static objects are still being set up.
std::span<const DialogDefinition> tables_dialog_definitions() { return kTablesDialogs; }

}  // namespace kalv::resources
