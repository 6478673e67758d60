// Dialogs of the session: the Command Screen, Preferences, About, the end
// of a command, PROBABILITY and the statements of RECODE.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/session_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 139: PROBABILITY, a calculator of tail probabilities; a field shows the
// result.
constexpr ControlDefinition kProbabilityControls[] = {
    {-1, Label, "Statistic", ""},
    {probability::kTButton, RadioButton, "T", "1", 1},
    {probability::kFButton, RadioButton, "F-test", "", 1},
    {probability::kChiSquareButton, RadioButton, "Chi-square", "", 1},
    {probability::kNormalZButton, RadioButton, "Normal Z", "", 1},
    {-1, Label, "Value", ""},
    {probability::kValueField, Edit, "", ""},
    {-1, Label, "Degrees of Freedom", ""},
    {probability::kDegreesOfFreedomField, Edit, "", ""},
    {-1, Label, "Degrees of Freedom for denominator of F", ""},
    {probability::kDenominatorField, Edit, "", ""},
    {-1, Label, "Estimated probability:", ""},
    {probability::kProbabilityField, Edit, "", ""},
    {kOkButton, Button, "QUIT", ""},
};

// 209: RECODE statements typed one at a time: the set number, the statement
// label and the statement; DONE ends the command, "Label" explains labels.
constexpr ControlDefinition kRecodeStatementControls[] = {
    {recode::kExplanationLine, Label, "(Each new number after an END statement defines a new set of recode statements)",
     ""},
    {recode::kSetNumberControl, Edit, "Recode Number", ""},
    {recode::kLabelControl, Edit, "Label", ""},
    {recode::kStatementControl, Edit, "Statement", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
    {kHelpButton, Button, "Help", ""},
    {recode::kLabelHelpButton, Button, "Label", ""},
};

// 210: a recode statement in error: the message, the statement and its
// label to correct.
constexpr ControlDefinition kRecodeCorrectionControls[] = {
    {recode::kMessageControl, Label, "", ""},
    {recode::kLabelControl, Edit, "Label", ""},
    {recode::kStatementControl, Edit, "Statement", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "CANCEL", ""},
    {kHelpButton, Button, "Help", ""},
};

// 117: the Command Screen: lists of the commands, the run files and the
// print files; the buttons that leave the screen end it with their own
// exit codes.
constexpr ControlDefinition kCommandScreenControls[] = {
    {-1, Label, "Command", ""},
    {command_screen::kCommandList, Combo, "", ""},
    {-1, Label, "Run file", ""},
    {command_screen::kRunfileList, Combo, "", ""},
    {command_screen::kBrowseButton, Button, "Browse", ""},
    {-1, Label, "Datafile directory:", ""},
    {command_screen::kDataDirectoryField, Edit, "", ""},
    {command_screen::kSaveButton, Button, "Save", ""},
    {command_screen::kPreferencesButton, Button, "Preferences", ""},
    {-1, Label, "Output", ""},
    {command_screen::kScreenRadio, RadioButton, "Screen", "1", 1},
    {command_screen::kFileRadio, RadioButton, "File", "", 1},
    {command_screen::kOutputFileList, Combo, "", ""},
    {command_screen::kAppendBox, CheckBox, "Append", ""},
    {command_screen::kViewButton, Button, "View/Print Output", ""},
    {command_screen::kDataEntryButton, Button, "Data Entry with Excel", ""},
    {command_screen::kDecisionTreeButton, Button, "What Statistic to use?", ""},
    {command_screen::kManualButton, Button, "Kalvenstat Manual", ""},
    {command_screen::kImportButton, Button, "Import Data", ""},
    {command_screen::kAboutButton, Button, "About Kalvenstat/ Check for Updates", ""},
    {kHelpButton, Button, "&HELP", ""},
    {kOkButton, Button, "OK", ""},
    {command_screen::kQuitButton, Button, "QUIT", ""},
};

// 213: About.
constexpr ControlDefinition kAboutControls[] = {
    {-1, Label,
     "Kalvenstat 0.1, statistical analysis and data management system for survey and research data.",
     ""},
    {-1, Label, "Written by the Kalvenstat developers.", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Support Kalvenstat/Check for Updates", ""},
};

// 115: Preferences. Fields hold integers in the least width; "Make all
// settings the default" also stores the settings as the settings file.
constexpr ControlDefinition kPreferencesControls[] = {
    {-1, Label, "Datafile directory", ""},
    {preferences::kPreferencesDirectoryField, Edit, "", ""},
    {-1, Label, "Maximum number of variables", ""},
    {preferences::kMaxVariablesField, Edit, "", ""},
    {-1, Label, "Maximum number of cases", ""},
    {preferences::kMaxCasesField, Edit, "", ""},
    {-1, Label, "Maximum matrix dimension", ""},
    {preferences::kMaxMatrixField, Edit, "", ""},
    {-1, Label, "Lines per page", ""},
    {preferences::kPageLengthField, Edit, "", ""},
    {-1, Label, "Columns per line", ""},
    {preferences::kPageWidthField, Edit, "", ""},
    {preferences::kTimeBox, CheckBox, "Print command time", ""},
    {preferences::kOverwriteBox, CheckBox, "Overwrite files", ""},
    {preferences::kLowerCaseBox, CheckBox, "Lower-case variable names", ""},
    {preferences::kPageBreaksBox, CheckBox, "Page breaks", ""},
    {-1, Label, "Text colour", ""},
    {preferences::kForegroundCombo, Combo, "", ""},
    {-1, Label, "Background colour", ""},
    {preferences::kBackgroundCombo, Combo, "", ""},
    {preferences::kMakeDefaultBox, CheckBox, "Make all settings the default except Overwrite", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {preferences::kPreferencesHelpButton, Button, "Help", ""},
};

// 136: the Help of Preferences.
constexpr ControlDefinition kPreferencesHelpControls[] = {
    {-1, Label, "Setting Global Parameters and Restrictions.", ""},
    {kOkButton, Button, "OK", ""},
};

// 211: the end of a command: its message and what to save.
constexpr ControlDefinition kTerminationControls[] = {
    {termination::kMessageText, Label, "", ""},
    {termination::kSaveRunfileBox, CheckBox, "Save Runfile", ""},
    {termination::kSaveOutputBox, CheckBox, "Save output", ""},
    {kOkButton, Button, "OK", ""},
};

constexpr DialogDefinition kSessionDialogs[] = {
    {preferences::kPreferencesDialog, "Global Parameters and Restrictions", kPreferencesControls},
    {command_screen::kCommandScreenDialog, "Command Screen", kCommandScreenControls},
    {preferences::kPreferencesHelpDialog, "Setting Global Parameters and Restrictions.", kPreferencesHelpControls},
    {probability::kProbabilityDialog, "Probability", kProbabilityControls},
    {recode::kStatementDialog, "Recode statements", kRecodeStatementControls},
    {recode::kCorrectionDialog, "Recode statement error", kRecodeCorrectionControls},
    {termination::kTerminationDialog, "Kalvenstat", kTerminationControls},
    {command_screen::kAboutDialog, "About Kalvenstat", kAboutControls},
};

}  // namespace

std::span<const DialogDefinition> session_dialog_definitions() { return kSessionDialogs; }

}  // namespace kalv::resources
