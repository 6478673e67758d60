// The option dialogs of USTATS, CORRELATIONS, LIFETABLE, SCATTERPLOT and
// ANOVAR.
#include "resources/common_controls.h"
#include "resources/descriptive_controls.h"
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
    {correlations::kRegressionBox, CheckBox, "Regression coefficients", ""},
    {correlations::kPartWholeBox, CheckBox, "Part-Whole correlations", ""},
    {correlations::kCovariancesBox, CheckBox, "Covariance matrix", ""},
    {correlations::kPairedStatisticsBox, CheckBox, "Paired statistics", ""},
    {correlations::kPairedNBox, CheckBox, "Paired Ns", ""},
    {correlations::kCrossProductsBox, CheckBox, "Cross-products", ""},
    {correlations::kPartialsBox, CheckBox, "Partial correlations", ""},
    {-1, Label, "Correlations with probability level less than", ""},
    {correlations::kLevelField, Edit, "", ""},
    {-1, Label, "Correlation Matrix", ""},
    {-1, Label, "Matrix number", ""},
    {correlations::kMatrixField, Edit, "", "1"},
    {correlations::kWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Covariance Matrix (optional)", ""},
    {-1, Label, "Matrix number", ""},
    {correlations::kCovarianceMatrixField, Edit, "", ""},
    {correlations::kCwriteBox, CheckBox, "Write to file", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 2},
    {correlations::kPairwiseDeletionRadio, RadioButton, "Pairwise deletion", "1", 2},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 161: the options of USTATS. Labels of fields are static texts (-1).
constexpr ControlDefinition kUstatsControls[] = {
    {-1, Label, "Group variables", ""},
    {ustats::kGroupVariablesField, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", "ALL"},
    {-1, Label, "Decimal places", ""},
    {ustats::kDecimalsField, Edit, "", "3"},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {ustats::kZscoresBox, CheckBox,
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
    {ustats::kSumBox, CheckBox, "Sum", ""},
    {ustats::kMeanBox, CheckBox, "Mean", ""},
    {ustats::kStdDevBox, CheckBox, "StdDev", ""},
    {ustats::kSkewBox, CheckBox, "Skew", ""},
    {ustats::kKurtosisBox, CheckBox, "Kurt", ""},
    {ustats::kCofVarBox, CheckBox, "CofVar", ""},
    {ustats::kRangeBox, CheckBox, "Range", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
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
    {anovar::kLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 172: the options of LIFETABLE. Labels of fields are static texts (-1).
constexpr ControlDefinition kLifetableControls[] = {
    {-1, Label, "Duration variable", ""},
    {lifetable::kDurationVariableField, Edit, "", ""},
    {-1, Label, "Duration codes", ""},
    {lifetable::kDurationCodesField, Edit, "", ""},
    {-1, Label, "Termination variable variable", ""},
    {lifetable::kTerminationVariableField, Edit, "", ""},
    {-1, Label, "Termination codes", ""},
    {lifetable::kTerminationCodesField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {lifetable::kLifetableRepvarField, Edit, "", ""},
    {lifetable::kDataMatrixBox, CheckBox, "Data matrix", ""},
    {lifetable::kCategoryRatesBox, CheckBox, "Termination category rates", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 183: one plot of SCATTERPLOT per showing. Labels of fields are static
// texts (-1); the plot's group has a caption ("Plot n").
constexpr ControlDefinition kScatterplotControls[] = {
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {kFilterButton, Button, "Filter/Title", ""},
    {scatterplot::kPlotCaption, Label, "Plot 1", ""},
    {-1, Label, "Plot label", ""},
    {scatterplot::kLabelField, Edit, "", ""},
    {-1, Label, "X variables, e.g., V1,V3 or ? to browse", ""},
    {scatterplot::kXField, Edit, "", ""},
    {-1, Label, "Y variables", ""},
    {scatterplot::kYField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "X scale: minimum", ""},
    {scatterplot::kXMinimumField, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {scatterplot::kXMaximumField, Edit, "", ""},
    {-1, Label, "increment", ""},
    {scatterplot::kXIncrementField, Edit, "", ""},
    {-1, Label, "Y scale: minimum", ""},
    {scatterplot::kYMinimumField, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {scatterplot::kYMaximumField, Edit, "", ""},
    {-1, Label, "increment", ""},
    {scatterplot::kYIncrementField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Ties each dialog number to its title and its controls. The controls member is a span built from
// the whole array, so its length follows the array and a control can be added or removed without
// changing a count here. Number 162, for example, leads to the second row and from there to
// kCorrelationsControls. The rows are searched from the top and the first equal number wins, so a
// number used twice, here or in another set, would hide the later dialog. The arrays must keep
// static storage, because the rows hold views of them and not copies.
constexpr DialogDefinition kDescriptiveDialogs[] = {
    {ustats::kUstatsDialog, "Univariate Statistics", kUstatsControls},
    {correlations::kCorrelationsDialog, "Correlations", kCorrelationsControls},
    {lifetable::kLifetableDialog, "Life Table Analysis", kLifetableControls},
    {scatterplot::kScatterplotDialog, "Scatterplot", kScatterplotControls},
    {anovar::kAnovarDialog, " Analysis of Variance-Repeated Measures (ANOVAR)", kAnovarControls},
};

}  // namespace

// The arrays above have internal linkage, so this function is how other files reach them;
// dialogs.cpp lists it as the third entry of kDialogSets. It returns a view of the static table
// and copies nothing. That matters to find_dialog_definition, which hands out the address of a row
// after the span itself is gone: a span over a local or temporary array would leave its callers
// with a dangling pointer. A new row in kDescriptiveDialogs is found without any change here, as
// the span takes its length from the array.
std::span<const DialogDefinition> descriptive_dialog_definitions() { return kDescriptiveDialogs; }

}  // namespace kalv::resources
