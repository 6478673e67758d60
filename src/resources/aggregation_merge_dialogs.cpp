// Dialogs 176 (AGGREGATION, shown once per statistics statement) and 184
// (MERGE).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 176: the options with the first statement (ID variables 1133, recode 1217,
// weight 1187, first aggregate variable 1134, the listings, subset counts
// 1135), then the statement: variables 1129, transfer 1136 and the eight
// statistics 1141-1148. 1137 is the caption of the statement ("Aggregation n").
constexpr ControlDefinition kAggregationControls[] = {
    {-1, Label, "ID variables (max 10), e.g., V1,V3 or ?", ""},
    {1133, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Number for first aggregate variable", ""},
    {1134, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 1},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 2},
    {kOutputRadio, RadioButton, "Output dictionary", "", 2},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 2},
    {1135, CheckBox, "Subset Ns", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {1137, Label, "Aggregation 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {1136, CheckBox, "Transfer first value of each subset", ""},
    {1141, CheckBox, "N", ""},
    {1142, CheckBox, "Sum of weights", ""},
    {1143, CheckBox, "Minimum", ""},
    {1144, CheckBox, "Maximum", ""},
    {1145, CheckBox, "Sum", ""},
    {1146, CheckBox, "Mean", ""},
    {1147, CheckBox, "Variance", ""},
    {1148, CheckBox, "Standard deviation", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 184: the ID variables (1133) and the two files' variables (1129 file 1,
// 1130 file 2, whose browser lists DICTIN2), renumbering (1138), the match
// kind, many-to-one (1154), the padding, the listings and unmatched IDs (1158).
constexpr ControlDefinition kMergeControls[] = {
    {-1, Label, "ID variables (max 10)", ""},
    {1133, Edit, "", ""},
    {-1, Label, "File 1 variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "File 2 variables, e.g., V1-V3,V5 or ? to browse", ""},
    {1130, Edit, "", ""},
    {-1, Label, "Renumber, starting with:", ""},
    {1138, Edit, "", ""},
    {-1, Label, "Match", ""},
    {1151, RadioButton, "Intersection", "", 1},
    {1152, RadioButton, "Union", "", 1},
    {1153, RadioButton, "File 1", "1", 1},
    {1154, CheckBox, "Allow \"many to one\"", ""},
    {-1, Label, "Pad with", ""},
    {1155, RadioButton, "MD1", "1", 2},
    {1156, RadioButton, "MD2", "", 2},
    {1157, RadioButton, "Nines", "", 2},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 3},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 3},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 3},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 4},
    {kOutputRadio, RadioButton, "Output dictionary", "", 4},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 4},
    {1158, CheckBox, "Unmatched IDs", ""},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
};

constexpr DialogDefinition kAggregationMergeDialogs[] = {
    {176, "Aggregation", kAggregationControls},
    {184, "Merge files", kMergeControls},
};

}  // namespace

std::span<const DialogDefinition> aggregation_merge_dialog_definitions() { return kAggregationMergeDialogs; }

}  // namespace kalv::resources
