#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

// One array of controls per dialog, named after what the dialog is for.

// 157: the pause when a screen page of the output window is full.
constexpr ControlDefinition kMoreControls[] = {
    {1005, Label, "Page full", ""},
    {1, Button, "more", ""},
    {2, Button, "cancel", ""},
};

// 121: the filter and job title of a command that reads data; 1078 shows
// the error of the last filter typed.
constexpr ControlDefinition kFilterAndTitleControls[] = {
    {1076, Edit, "", ""},
    {1075, Edit, "", ""},
    {1078, Label, "", ""},
    {1712, Button, "Use previous", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 122: the job title of a command that reads a matrix.
constexpr ControlDefinition kJobTitleControls[] = {
    {1075, Edit, "", ""},
    {1, Button, "OK", ""},
};

// 123: the replacement prompt for an erroneous statement; 1005 holds the
// error message, 1004 the prompt.
constexpr ControlDefinition kErrorPromptControls[] = {
    {1005, Label, "", ""},
    {1004, Label, "", ""},
    {1081, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 131: the replacement prompt without an error message.
constexpr ControlDefinition kOptionsPromptControls[] = {
    {1004, Label, "Enter options", ""},
    {1081, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 162: the options of CORRELATIONS. Captions of fields are labels of their
// own (number -1), as the fields show only their text.
constexpr ControlDefinition kCorrelationsControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1188, Edit, "", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1164, CheckBox, "Regression coefficients", ""},
    {1169, CheckBox, "Part-Whole correlations", ""},
    {1159, CheckBox, "Covariance matrix", ""},
    {1168, CheckBox, "Paired statistics", ""},
    {1163, CheckBox, "Paired Ns", ""},
    {1167, CheckBox, "Cross-products", ""},
    {1170, CheckBox, "Partial correlations", ""},
    {-1, Label, "Correlations with probability level less than", ""},
    {1240, Edit, "", ""},
    {-1, Label, "Correlation Matrix", ""},
    {-1, Label, "Matrix number", ""},
    {1130, Edit, "", "1"},
    {1160, CheckBox, "Write to file", ""},
    {-1, Label, "Covariance Matrix (optional)", ""},
    {-1, Label, "Matrix number", ""},
    {1238, Edit, "", ""},
    {1161, CheckBox, "Write to file", ""},
    {1241, RadioButton, "Casewise deletion", "", 2},
    {1242, RadioButton, "Pairwise deletion", "1", 2},
    {1263, Button, "Filter/Job Title", ""},
    {1006, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 199: the file-name box with a label (1005) above the message (1006).
constexpr ControlDefinition kLabelledFileNameControls[] = {
    {1005, Label, "", ""},
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {1114, Label, "", ""},
    {1550, Edit, "", ""},
    {1549, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 208: the file-name box without a label.
constexpr ControlDefinition kFileNameControls[] = {
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {1114, Label, "", ""},
    {1550, Edit, "", ""},
    {1549, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 138: shown by Help in the replacement prompt of an option statement.
constexpr ControlDefinition kKeywordErrorControls[] = {
    {1001, Label,
     "One or more keyword errors were detected in your last last control statement.  This may be "
     "because you mispelled a keyword, specified an undefined or inappropriate option, omitted a "
     "required keyword, or committed a syntax error.",
     ""},
    {1002, Label,
     "To  correct these errors, enter new keywords or delete them and press RETURN to ignore the "
     "keywords flagged as errors.  If you CANCEL, control will return to the command prompt screen "
     "and a new Kalvenstat command may be issued.",
     ""},
    {1003, Label,
     "If a syntax error has occurred, you must re-enter ALL keywords which appear on the current "
     "line in the dialog box.",
     ""},
    {1, Button, "OK", ""},
};

// 139: PROBABILITY, a calculator of tail probabilities; 1069 shows the result.
constexpr ControlDefinition kProbabilityControls[] = {
    {-1, Label, "Statistic", ""},
    {1122, RadioButton, "T", "1", 1},
    {1121, RadioButton, "F-test", "", 1},
    {1123, RadioButton, "Chi-square", "", 1},
    {1124, RadioButton, "Normal Z", "", 1},
    {-1, Label, "Value", ""},
    {1063, Edit, "", ""},
    {-1, Label, "Degrees of Freedom", ""},
    {1125, Edit, "", ""},
    {-1, Label, "Degrees of Freedom for denominator of F", ""},
    {1061, Edit, "", ""},
    {-1, Label, "Estimated probability:", ""},
    {1069, Edit, "", ""},
    {1, Button, "QUIT", ""},
};

// 900: the open-file dialog behind every Browse button: the data directory
// (1114), the file type offered (1005) and the path, relative to the data
// directory (1550).
constexpr ControlDefinition kOpenFileControls[] = {
    {1114, Label, "", ""},
    {1005, Label, "", ""},
    {1550, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 209: RECODE statements typed one at a time: the set number (1562), the
// statement label (1075) and the statement (1564); DONE (1563) ends the
// command, "Label" (1567) explains labels.
constexpr ControlDefinition kRecodeStatementControls[] = {
    {1561, Label, "(Each new number after an END statement defines a new set of recode statements)",
     ""},
    {1562, Edit, "Recode Number", ""},
    {1075, Edit, "Label", ""},
    {1564, Edit, "Statement", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1563, Button, "DONE", ""},
    {1006, Button, "Help", ""},
    {1567, Button, "Label", ""},
};

// 210: a recode statement in error: the message (1565), the statement (1564)
// and its label (1075) to correct.
constexpr ControlDefinition kRecodeCorrectionControls[] = {
    {1565, Label, "", ""},
    {1075, Edit, "Label", ""},
    {1564, Edit, "Statement", ""},
    {1, Button, "OK", ""},
    {2, Button, "CANCEL", ""},
    {1006, Button, "Help", ""},
};

// 161: the options of USTATS. Labels of fields are static texts (-1).
constexpr ControlDefinition kUstatsControls[] = {
    {-1, Label, "Group variables", ""},
    {1432, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {1129, Edit, "", "ALL"},
    {-1, Label, "Decimal places", ""},
    {1220, Edit, "", "3"},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1705, CheckBox,
     "Z-scores (output RECODE statements to standardize the variables for ungrouped data)", ""},
    {1561, Button, "Repetition statement for ungrouped data (click for examples)", ""},
    {1131, Edit, "", ""},
    {1640, Button, "Use previous", ""},
    {-1, Label, "Repetition variable (ungrouped only)", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label,
     "Statistics (Note: for ungrouped data all are printed plus Jacques-Bera test for normality)",
     ""},
    {1323, CheckBox, "Sum", ""},
    {1231, CheckBox, "Mean", ""},
    {1322, CheckBox, "StdDev", ""},
    {1718, CheckBox, "Skew", ""},
    {1719, CheckBox, "Kurt", ""},
    {1721, CheckBox, "CofVar", ""},
    {1233, CheckBox, "Range", ""},
    {1263, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "HELP", ""},
};

constexpr DialogDefinition kDialogs[] = {
    {121, "Filter and Job Title", kFilterAndTitleControls},
    {122, "Job Title", kJobTitleControls},
    {123, "ERROR", kErrorPromptControls},
    {131, "", kOptionsPromptControls},
    {138, "Keyword error", kKeywordErrorControls},
    {139, "Probability", kProbabilityControls},
    {157, "More", kMoreControls},
    {161, "Univariate Statistics", kUstatsControls},
    {162, "Correlations", kCorrelationsControls},
    {199, "File", kLabelledFileNameControls},
    {208, "File", kFileNameControls},
    {209, "Recode statements", kRecodeStatementControls},
    {210, "Recode statement error", kRecodeCorrectionControls},
    {900, "ASSIGN FILES", kOpenFileControls},
};

}  // namespace

const DialogDefinition* find_dialog_definition(int number) {
    for (const DialogDefinition& dialog : kDialogs) {
        if (dialog.number == number) return &dialog;
    }
    return nullptr;
}

}  // namespace kalv::resources
