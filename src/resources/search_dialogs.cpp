// The dialogs of SEARCH: 195 the main parameters, 196 one predictor set per
// showing, 197 one predefined split per showing. The set's and the split's
// groups have captions ("Predictor set n", "Split n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/search_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Each row gives the id, the kind, the text, the initial value and, for a radio button, its group.
// Labels with fixed text share the id -1, so that id cannot single one out. The radios form two
// groups, analysis in 1 and dictionary in 2, and each group starts with one button set to "1". The
// starting values 25, 25, .8 and 5 repeat the defaults of MIN, MAX, EXPL and OUTD in
// search_keywords.h, so change both together.
constexpr ControlDefinition kSearchMainControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Analysis", ""},
    {search::kMeansRadio, RadioButton, "Means", "1", 1},
    {search::kRegressionRadio, RadioButton, "Regression", "", 1},
    {search::kChiRadio, RadioButton, "Chi", "", 1},
    {search::kTauRadio, RadioButton, "Tau", "", 1},
    {-1, Label, "Print", ""},
    {search::kTraceBox, CheckBox, "Trace", ""},
    {search::kFullTraceBox, CheckBox, "Full trace (voluminous)", ""},
    {search::kFirstGroupBox, CheckBox, "First group", ""},
    {search::kFinalGroupsBox, CheckBox, "Final groups", ""},
    {search::kSummaryTablesBox, CheckBox, "Summary tables", ""},
    {search::kTreeBox, CheckBox, "Tree diagram", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 2},
    {-1, Label, "Dependent variable(s), e.g. V1,V2,R5 or v1/codes or ? to browse", ""},
    {search::kDependentField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Covariate", ""},
    {search::kCovariateField, Edit, "", ""},
    {-1, Label, "ID variable for outliers", ""},
    {search::kIdField, Edit, "", ""},
    {-1, Label, "Min cases", ""},
    {search::kMinimumField, Edit, "", "25"},
    {-1, Label, "Max partitions", ""},
    {search::kMaximumField, Edit, "", "25"},
    {-1, Label, "Min percentage increase for a split (EXPL)", ""},
    {search::kExplainedField, Edit, "", ".8"},
    {-1, Label, "Max probability no gain from split (NULL)", ""},
    {search::kNullField, Edit, "", ""},
    {-1, Label, "Percent explanatory power willing to lose to gain symmetry", ""},
    {search::kSymmetryField, Edit, "", ""},
    {-1, Label, "Outlier distance (# std. dev.)", ""},
    {search::kOutlierField, Edit, "", "5"},
    {-1, Label, "Recode variable or variable list", ""},
    {search::kResidualsField, Edit, "", ""},
    {-1, Label, "Recode variable number for final group", ""},
    {search::kGroupField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// The caption has an id of its own, unlike the fixed labels, because its number changes between
// showings; "Predictor set 1" is only the starting text. Monotonic and rank 1 are preset, matching
// the defaults of M and RANK in SearchPredictorKeywordSpecs.
constexpr ControlDefinition kSearchPredictorControls[] = {
    {search::kPredictorCaption, Label, "Predictor set 1", ""},
    {-1, Label, "Predictors, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Codes (maximum or list)", ""},
    {search::kPredictorCodesField, Edit, "", ""},
    {search::kMonotonicRadio, RadioButton, "Monotonic", "1", 1},
    {search::kFreeRadio, RadioButton, "Free", "", 1},
    {search::kSelectedRadio, RadioButton, "Selected", "", 1},
    {-1, Label, "Rank", ""},
    {search::kRankField, Edit, "", "1"},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// The three fields match G, V and CO, the only keywords SearchSplitKeywordTable takes, so there
// are no type radios and no rank. The codes entered here describe the split's first child.
constexpr ControlDefinition kSearchSplitControls[] = {
    {search::kSplitCaption, Label, "Split 1", ""},
    {-1, Label, "Group number", ""},
    {search::kSplitGroupField, Edit, "", ""},
    {-1, Label, "Predictor variable", ""},
    {search::kSplitVariableField, Edit, "", ""},
    {-1, Label, "Codes (maximum or list)", ""},
    {search::kSplitCodesField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Each row ties a dialog number to its title and its control array. A further SEARCH dialog needs
// a row here to be reached through search_dialog_definitions().
constexpr DialogDefinition kSearchDialogs[] = {
    {search::kMainDialog, "Search - Binary Segmentation: Main Parameters", kSearchMainControls},
    {search::kPredictorDialog, "Search", kSearchPredictorControls},
    {search::kSplitDialog, "Search--Predefined splits (optional)", kSearchSplitControls},
};

}  // namespace

// The span views an array with static storage duration, so it stays valid for the whole run and
// the caller frees nothing. The array has internal linkage, so other source files reach it through
// this function.
std::span<const DialogDefinition> search_dialog_definitions() { return kSearchDialogs; }

}  // namespace kalv::resources
