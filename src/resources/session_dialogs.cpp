// Dialogs of the session: the Command Screen, Preferences, About, the end
// of a command, PROBABILITY and the statements of RECODE.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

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
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "Help", ""},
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
    {kHelpButton, Button, "Help", ""},
};

// 117: the Command Screen. 1072 lists the commands, 1646 the run files,
// 1057 the print files; the buttons that leave the screen end it with
// their own exit codes.
constexpr ControlDefinition kCommandScreenControls[] = {
    {-1, Label, "Command", ""},
    {1072, Combo, "", ""},
    {-1, Label, "Run file", ""},
    {1646, Combo, "", ""},
    {1558, Button, "Browse", ""},
    {-1, Label, "Datafile directory:", ""},
    {1001, Edit, "", ""},
    {1135, Button, "Save", ""},
    {1045, Button, "Preferences", ""},
    {-1, Label, "Output", ""},
    {1054, RadioButton, "Screen", "1", 1},
    {1056, RadioButton, "File", "", 1},
    {1057, Combo, "", ""},
    {1058, CheckBox, "Append", ""},
    {1127, Button, "View/Print Output", ""},
    {1147, Button, "Data Entry with Excel", ""},
    {1148, Button, "What Statistic to use?", ""},
    {1154, Button, "Kalvenstat Manual", ""},
    {1172, Button, "Import Data", ""},
    {1102, Button, "About Kalvenstat/ Check for Updates", ""},
    {kHelpButton, Button, "&HELP", ""},
    {1, Button, "OK", ""},
    {1007, Button, "QUIT", ""},
};

// 213: About.
constexpr ControlDefinition kAboutControls[] = {
    {-1, Label,
     "Kalvenstat 0.1, statistical analysis and data management system for survey and research data.",
     ""},
    {-1, Label, "Written by the Kalvenstat developers.", ""},
    {1, Button, "OK", ""},
    {2, Button, "Support Kalvenstat/Check for Updates", ""},
};

// 115: Preferences. Fields hold integers in the least width; 1135 also
// stores the settings as the settings file.
constexpr ControlDefinition kPreferencesControls[] = {
    {-1, Label, "Datafile directory", ""},
    {1002, Edit, "", ""},
    {-1, Label, "Maximum number of variables", ""},
    {1025, Edit, "", ""},
    {-1, Label, "Maximum number of cases", ""},
    {1028, Edit, "", ""},
    {-1, Label, "Maximum matrix dimension", ""},
    {1031, Edit, "", ""},
    {-1, Label, "Lines per page", ""},
    {1029, Edit, "", ""},
    {-1, Label, "Columns per line", ""},
    {1033, Edit, "", ""},
    {1042, CheckBox, "Print command time", ""},
    {1043, CheckBox, "Overwrite files", ""},
    {1544, CheckBox, "Lower-case variable names", ""},
    {1045, CheckBox, "Page breaks", ""},
    {-1, Label, "Text colour", ""},
    {1027, Combo, "", ""},
    {-1, Label, "Background colour", ""},
    {1001, Combo, "", ""},
    {1135, CheckBox, "Make all settings the default except Overwrite", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1119, Button, "Help", ""},
};

// 136: the Help of Preferences.
constexpr ControlDefinition kPreferencesHelpControls[] = {
    {-1, Label, "Setting Global Parameters and Restrictions.", ""},
    {1, Button, "OK", ""},
};

// 211: the end of a command: its message (1580) and what to save.
constexpr ControlDefinition kTerminationControls[] = {
    {1580, Label, "", ""},
    {1578, CheckBox, "Save Runfile", ""},
    {1581, CheckBox, "Save output", ""},
    {1, Button, "OK", ""},
};

constexpr DialogDefinition kSessionDialogs[] = {
    {115, "Global Parameters and Restrictions", kPreferencesControls},
    {117, "Command Screen", kCommandScreenControls},
    {136, "Setting Global Parameters and Restrictions.", kPreferencesHelpControls},
    {139, "Probability", kProbabilityControls},
    {209, "Recode statements", kRecodeStatementControls},
    {210, "Recode statement error", kRecodeCorrectionControls},
    {211, "Kalvenstat", kTerminationControls},
    {213, "About Kalvenstat", kAboutControls},
};

}  // namespace

std::span<const DialogDefinition> session_dialog_definitions() { return kSessionDialogs; }

}  // namespace kalv::resources
