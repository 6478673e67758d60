// Dialogs 176 (AGGREGATION, shown once per statistics statement) and 184
// (MERGE).
#include "resources/aggregation_merge_controls.h"
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 176: the options with the first statement (ID variables, recode, weight,
// first aggregate variable, the listings, subset counts), then the
// statement: variables, transfer and the eight statistics, under the
// statement's caption ("Aggregation n").
constexpr ControlDefinition kAggregationControls[] = {
    {-1, Label, "ID variables (max 10), e.g., V1,V3 or ?", ""},
    {aggregation::kIdField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Number for first aggregate variable", ""},
    {aggregation::kFirstAggregateField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 1},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 2},
    {kOutputRadio, RadioButton, "Output dictionary", "", 2},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 2},
    {aggregation::kSubsetCountsBox, CheckBox, "Subset Ns", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {aggregation::kStatementCaption, Label, "Aggregation 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {aggregation::kTransferBox, CheckBox, "Transfer first value of each subset", ""},
    {aggregation::kCountBox, CheckBox, "N", ""},
    {aggregation::kWeightSumBox, CheckBox, "Sum of weights", ""},
    {aggregation::kMinimumBox, CheckBox, "Minimum", ""},
    {aggregation::kMaximumBox, CheckBox, "Maximum", ""},
    {aggregation::kSumBox, CheckBox, "Sum", ""},
    {aggregation::kMeanBox, CheckBox, "Mean", ""},
    {aggregation::kVarianceBox, CheckBox, "Variance", ""},
    {aggregation::kStandardDeviationBox, CheckBox, "Standard deviation", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 184: the ID variables and the two files' variables (file 2's browser
// lists DICTIN2), renumbering, the match kind, many-to-one, the padding,
// the listings and unmatched IDs.
constexpr ControlDefinition kMergeControls[] = {
    {-1, Label, "ID variables (max 10)", ""},
    {merge::kIdField, Edit, "", ""},
    {-1, Label, "File 1 variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "File 2 variables, e.g., V1-V3,V5 or ? to browse", ""},
    {merge::kFileTwoField, Edit, "", ""},
    {-1, Label, "Renumber, starting with:", ""},
    {merge::kRenumberField, Edit, "", ""},
    {-1, Label, "Match", ""},
    {merge::kIntersectionRadio, RadioButton, "Intersection", "", 1},
    {merge::kUnionRadio, RadioButton, "Union", "", 1},
    {merge::kFileOneRadio, RadioButton, "File 1", "1", 1},
    {merge::kManyToOneBox, CheckBox, "Allow \"many to one\"", ""},
    {-1, Label, "Pad with", ""},
    {merge::kMd1Radio, RadioButton, "MD1", "1", 2},
    {merge::kMd2Radio, RadioButton, "MD2", "", 2},
    {merge::kNinesRadio, RadioButton, "Nines", "", 2},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 3},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 3},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 3},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 4},
    {kOutputRadio, RadioButton, "Output dictionary", "", 4},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 4},
    {merge::kUnmatchedBox, CheckBox, "Unmatched IDs", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

// Each row pairs a dialog number and its caption with one of the control tables above. In those
// tables a radio button's last value is its group, numbered within its own dialog: the shared
// dictionary radios are groups 1 and 2 in dialog 176 but 3 and 4 in dialog 184, where 1 and 2 are
// already the match kind and the padding. Keep one "1" per group, as now (File 1, MD1 and the two
// "No ..." radios in 184), so that a group starts with a single choice. The control count is not
// written here, so a control added above needs no change in this table.
constexpr DialogDefinition kAggregationMergeDialogs[] = {
    {aggregation::kAggregationDialog, "Aggregation", kAggregationControls},
    {merge::kMergeDialog, "Merge files", kMergeControls},
};

}  // namespace

// The tables have internal linkage, so this function is how other source files reach them. It
// hands out a view, not a copy: the array has static storage duration, so the span stays valid for
// the whole run and the caller has nothing to free. The array is constexpr, so the view is also
// usable while other static objects are still being initialized. The span takes its length from
// the array, two entries here (176, then 184), and a new row shows up without any change to this
// line. Look dialogs up by number rather than by position.
std::span<const DialogDefinition> aggregation_merge_dialog_definitions() { return kAggregationMergeDialogs; }

}  // namespace kalv::resources
