// Dialogs 187 (TRANSFORM, one page per variable line), 193
// (DICTIONARY options) and 194 (DICTIONARY, one showing per variable
// statement).
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/transform_dictionary_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 187: page 0 takes the options (variables, recode, default type, the
// listings) and the first variable line (group caption, variables, width,
// decimals, type); later pages one more variable line each.
constexpr ControlDefinition kTransformControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {transform::kOptionVariablesField, Edit, "", "ALL"},
    {-1, Label, "Use", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Default output type", ""},
    {transform::kDefaultOriginalRadio, RadioButton, "Original", "1", 1},
    {transform::kDefaultFloatingRadio, RadioButton, "Floating", "", 1},
    {transform::kDefaultIntegerRadio, RadioButton, "Integer", "", 1},
    {transform::kDefaultCharacterRadio, RadioButton, "Character numeric", "", 1},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No input dictionary", "1", 2},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 2},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary and value labels", "", 2},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 3},
    {kOutputRadio, RadioButton, "Output dictionary", "", 3},
    {kOutputLabelsRadio, RadioButton, "Output dictionary and value labels", "", 3},
    {transform::kSpecificationCaption, Label, "Variable specification 1 (optional)", ""},
    {-1, Label, "Variables, e.g., V1-V3,R5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Width", ""},
    {transform::kWidthField, Edit, "", ""},
    {-1, Label, "Number of decimal places", ""},
    {transform::kDecimalsField, Edit, "", ""},
    {-1, Label, "Type", ""},
    {transform::kCharacterRadio, RadioButton, "Character numeric", "", 4},
    {transform::kIntegerRadio, RadioButton, "Integer", "", 4},
    {transform::kFloatingRadio, RadioButton, "Floating", "", 4},
    {transform::kAlphabeticRadio, RadioButton, "Alphabetic", "", 4},
    {transform::kDefaultSpecificationType, RadioButton, "Default", "1", 4},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "HELP", ""},
};

// 193: transfer variables, renumbering, REF, the listings.
constexpr ControlDefinition kDictionaryControls[] = {
    {-1, Label, "Transfer variables, e.g., V1-V3,V5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Renumber, e.g., start or list1:list2 or old1:new1,old2:new2", ""},
    {dictionary::kRenumberField, Edit, "", ""},
    {dictionary::kReferencesBox, CheckBox, "Update reference numbers", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Input dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Input dictionary with value labels", "", 1},
    {kNoOutputRadio, RadioButton, "No output dictionary", "1", 2},
    {kOutputRadio, RadioButton, "Output dictionary", "", 2},
    {kOutputLabelsRadio, RadioButton, "Output dictionary with value labels", "", 2},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kJobTitleButton, Button, "Job Title", ""},
};

// 194: variables, name, location, width, decimals, type, MD1, MD2, ID, REF,
// labels.
constexpr ControlDefinition kDictionaryStatementControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Name", ""},
    {dictionary::kNameField, Edit, "", ""},
    {-1, Label, "Location", ""},
    {dictionary::kLocationField, Edit, "", ""},
    {-1, Label, "Width", ""},
    {dictionary::kWidthField, Edit, "", ""},
    {-1, Label, "Decimal places", ""},
    {dictionary::kDecimalsField, Edit, "", ""},
    {dictionary::kCharacterRadio, RadioButton, "Character", "", 1},
    {dictionary::kIntegerRadio, RadioButton, "Integer", "", 1},
    {dictionary::kFloatingRadio, RadioButton, "Floating", "", 1},
    {dictionary::kAlphabeticRadio, RadioButton, "Alphabetic", "", 1},
    {dictionary::kOriginalTypeRadio, RadioButton, "Original/Default", "1", 1},
    {-1, Label, "MD1", ""},
    {dictionary::kMd1Field, Combo, "", ""},
    {-1, Label, "MD2", ""},
    {dictionary::kMd2Field, Combo, "", ""},
    {-1, Label, "ID", ""},
    {dictionary::kIdField, Edit, "", ""},
    {-1, Label, "Reference number", ""},
    {dictionary::kReferenceField, Edit, "", ""},
    {-1, Label, "Code labels, e.g., [REPLACE:]1=label_1, 2=label_2... or NONE", ""},
    {dictionary::kLabelsField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Lists the three dialogs with their titles and control lists. Control numbers and radio groups
// have meaning only within one dialog. Group 1 is the default output type in 187, the input
// dictionary listing in 193 and the variable type in 194. Dialog 187 needs four groups, because
// its default type (group 1) and the type of the variable line (group 4) are chosen independently;
// merging them would let one choice clear the other. Each group has exactly one radio with the
// starting value "1", for example "Original" in group 1 and "Default" in group 4 of dialog 187.
constexpr DialogDefinition kTransformDictionaryDialogs[] = {
    {transform::kTransformDialog, "Trans", kTransformControls},
    {dictionary::kOptionsDialog, "Dictionary", kDictionaryControls},
    {dictionary::kStatementDialog, "Variable specifications", kDictionaryStatementControls},
};

}  // namespace

// Hands out a read-only view of the three definitions in row order: index 0 is dialog 187, index 1
// is 193 and index 2 is 194. Code that picks a definition by index would depend on that order,
// whereas the dialog number in each row does not change when rows move. The view refers to static
// storage, so it may be kept for as long as the program runs and nothing has to be freed. Its
// length is taken from the array, so a fourth row would be seen by callers without any change to
// this function.
std::span<const DialogDefinition> transform_dictionary_dialog_definitions() { return kTransformDictionaryDialogs; }

}  // namespace kalv::resources
