// Dialogs 187 (TRANSFORM, one page per variable line), 193
// (DICTIONARY options) and 194 (DICTIONARY, one showing per variable
// statement).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 187: page 0 takes the options (variables 1432, recode 1217, default type
// 1276/1439/1243/1429, the listings) and the first variable line (group
// caption 1436, variables 1129, width 1033, decimals 1220, type
// 1428/1242/1438/1275/1440); later pages one more variable line each.
constexpr ControlDefinition kTransformControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {1432, Edit, "", "ALL"},
    {-1, Label, "Use", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Default output type", ""},
    {1276, RadioButton, "Original", "1", 1},
    {1439, RadioButton, "Floating", "", 1},
    {1243, RadioButton, "Integer", "", 1},
    {1429, RadioButton, "Character numeric", "", 1},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary and value labels", "", 2},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 3},
    {kOutputRadio, RadioButton, "Output dictionary", "", 3},
    {kOutputLabelsRadio, RadioButton, "Output dictionary and value labels", "", 3},
    {1436, Label, "Variable specification 1 (optional)", ""},
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Width", ""},
    {1033, Edit, "", ""},
    {-1, Label, "Number of decimal places", ""},
    {1220, Edit, "", ""},
    {-1, Label, "Type", ""},
    {1428, RadioButton, "Character numeric", "", 4},
    {1242, RadioButton, "Integer", "", 4},
    {1438, RadioButton, "Floating", "", 4},
    {1275, RadioButton, "Alphabetic", "", 4},
    {1440, RadioButton, "Default", "1", 4},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 193: transfer variables 1129, renumbering 1138, REF 1171, the listings.
constexpr ControlDefinition kDictionaryControls[] = {
    {-1, Label, "Transfer variables, e.g., V1-V3,V5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Renumber, e.g., start or list1:list2 or old1:new1,old2:new2", ""},
    {1138, Edit, "", ""},
    {1171, CheckBox, "Update reference numbers", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 1},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 2},
    {kOutputRadio, RadioButton, "Output dictionary", "", 2},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 2},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kJobTitleButton, Button, "Job Title", ""},
};

// 194: variables 1129, name 1173, location 1174, width 1033, decimals 1220,
// type 1428/1242/1438/1275/1440, MD1 1175, MD2 1176, ID 1177, REF 1178,
// labels 1179.
constexpr ControlDefinition kDictionaryStatementControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Name", ""},
    {1173, Edit, "", ""},
    {-1, Label, "Location", ""},
    {1174, Edit, "", ""},
    {-1, Label, "Width", ""},
    {1033, Edit, "", ""},
    {-1, Label, "Decimal places", ""},
    {1220, Edit, "", ""},
    {1428, RadioButton, "Character", "", 1},
    {1242, RadioButton, "Integer", "", 1},
    {1438, RadioButton, "Floating", "", 1},
    {1275, RadioButton, "Alphabetic", "", 1},
    {1440, RadioButton, "Original/Default", "1", 1},
    {-1, Label, "MD1", ""},
    {1175, Combo, "", ""},
    {-1, Label, "MD2", ""},
    {1176, Combo, "", ""},
    {-1, Label, "ID", ""},
    {1177, Edit, "", ""},
    {-1, Label, "Reference number", ""},
    {1178, Edit, "", ""},
    {-1, Label, "Code labels, e.g., [REPLACE:]1=label_1, 2=label_2... or NONE", ""},
    {1179, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

constexpr DialogDefinition kTransformDictionaryDialogs[] = {
    {187, "Trans", kTransformControls},
    {193, "Dictionary", kDictionaryControls},
    {194, "Variable specifications", kDictionaryStatementControls},
};

}  // namespace

std::span<const DialogDefinition> transform_dictionary_dialog_definitions() { return kTransformDictionaryDialogs; }

}  // namespace kalv::resources
