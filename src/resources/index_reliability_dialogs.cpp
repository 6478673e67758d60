// 173: INDEX_RELIABILITY, one analysis per showing. The run-wide fields
// ("Use", "For raw data:", Display, REVERSE) are read with the first analysis
// and disabled on later showings; a caption frames the analysis
// ("Analysis n").
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/index_reliability_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Each entry gives number, kind, caption and initial value, and radio buttons add a group, within
// which one button starts at "1". Group 1 is the deletion rule and group 2 the analysis kind, so a
// choice in one leaves the other alone. Position in a group need not match the keyword codes:
// Casewise stands first, yet DELETE gives PAIR code 1 and CASE code 2. In group 2 the order does
// match kinds 1 to 6, Alpha to Scott, and Alpha starts on just as ALPH is the statement's default.
constexpr ControlDefinition kIndexReliabilityControls[] = {
    {kJobTitleButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number (Blank for raw data)", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "For raw data:", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "", 1},
    {kPairwiseRadio, RadioButton, "Pairwise deletion", "1", 1},
    {-1, Label, "Display", ""},
    {index_reliability::kCorrelationsBox, CheckBox, "Correlations", ""},
    {index_reliability::kCovariancesBox, CheckBox, "Covariances", ""},
    {-1, Label, "Item variables to reverse, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {index_reliability::kReverseField, Edit, "", ""},
    {index_reliability::kAnalysisCaption, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {index_reliability::kAlphaRadio, RadioButton, "Alpha", "1", 2},
    {index_reliability::kItemRadio, RadioButton, "Item", "", 2},
    {index_reliability::kCompositeRadio, RadioButton, "Composite", "", 2},
    {index_reliability::kCriterionRadio, RadioButton, "Criterion", "", 2},
    {index_reliability::kStepwiseRadio, RadioButton, "Stepwise", "", 2},
    {index_reliability::kScottRadio, RadioButton, "Scott", "", 2},
    {-1, Label, "Step minimum", ""},
    {index_reliability::kMinimumField, Edit, "", ""},
    {-1, Label, "Criterion variable", ""},
    {index_reliability::kCriterionField, Edit, "", ""},
    {-1, Label, "Scale Name", ""},
    {index_reliability::kNameField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Ties the control table to dialog number 173 and its window title. Control numbers need to be
// distinct only within one dialog, apart from the -1 shared by plain labels.
constexpr DialogDefinition kIndexReliabilityDialogs[] = {
    {index_reliability::kReliabilityDialog, "Index Reliability", kIndexReliabilityControls},
};

}  // namespace

// The span copies nothing; it stays valid after the return because the table has static storage.
std::span<const DialogDefinition> index_reliability_dialog_definitions() { return kIndexReliabilityDialogs; }

}  // namespace kalv::resources
