// Dialogs that core and the platform show for every command: the output
// window's pause, filter and job title, replacement prompts, file-name boxes,
// the open-file dialog, Assign Files, the variable browser and the sort
// variables of SORTDATA.
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 157: the pause when a screen page of the output window is full.
constexpr ControlDefinition kMoreControls[] = {
    {more::kPageFullLine, Label, "Page full", ""},
    {kOkButton, Button, "more", ""},
    {kCancelButton, Button, "cancel", ""},
};

// 121: the filter and job title of a command that reads data, with the
// error of the last filter typed. Fields show their captions.
constexpr ControlDefinition kFilterAndTitleControls[] = {
    {kFilterField, Edit, "Filter, e.g., INCLUDE V1=1-5 (? to browse)", ""},
    {filter_title::kTitleField, Edit, "Job title", ""},
    {filter_title::kMessageLine, Label, "", ""},
    {kUsePreviousFilterButton, Button, "Use previous", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 122: the job title of a command that reads a matrix.
constexpr ControlDefinition kJobTitleControls[] = {
    {filter_title::kTitleField, Edit, "Job title", ""},
    {kOkButton, Button, "OK", ""},
};

// 123: the replacement prompt for an erroneous statement: the error
// message, then the prompt.
constexpr ControlDefinition kErrorPromptControls[] = {
    {prompts::kMessageLine, Label, "", ""},
    {prompts::kPromptLine, Label, "", ""},
    {prompts::kReplacementField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 131: the replacement prompt without an error message.
constexpr ControlDefinition kOptionsPromptControls[] = {
    {prompts::kPromptLine, Label, "Enter options", ""},
    {prompts::kReplacementField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 199: the file-name box with a label above the message.
constexpr ControlDefinition kLabelledFileNameControls[] = {
    {file_box::kFileLabel, Label, "", ""},
    {file_box::kFileMessage, Label, "Enter a new file name or CANCEL", ""},
    {kDataDirectoryLine, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 208: the file-name box without a label.
constexpr ControlDefinition kFileNameControls[] = {
    {file_box::kFileMessage, Label, "Enter a new file name or CANCEL", ""},
    {kDataDirectoryLine, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 138: shown by Help in the replacement prompt of an option statement.
constexpr ControlDefinition kKeywordErrorControls[] = {
    {prompts::kErrorsText, Label,
     "One or more keyword errors were detected in your last last control statement.  This may be "
     "because you mispelled a keyword, specified an undefined or inappropriate option, omitted a "
     "required keyword, or committed a syntax error.",
     ""},
    {prompts::kCorrectionText, Label,
     "To  correct these errors, enter new keywords or delete them and press RETURN to ignore the "
     "keywords flagged as errors.  If you CANCEL, control will return to the command prompt screen "
     "and a new Kalvenstat command may be issued.",
     ""},
    {prompts::kSyntaxErrorText, Label,
     "If a syntax error has occurred, you must re-enter ALL keywords which appear on the current "
     "line in the dialog box.",
     ""},
    {kOkButton, Button, "OK", ""},
};

// 900: the open-file dialog behind every Browse button: the data directory,
// the file type offered and the path, relative to the data directory.
constexpr ControlDefinition kOpenFileControls[] = {
    {kDataDirectoryLine, Label, "", ""},
    {open_file::kFileTypeLine, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 141: the sort variables of SORTDATA.
constexpr ControlDefinition kSortControls[] = {
    {-1, Label, "ID variables, e.g., V1-V3,V5 or ? to browse (max 20)", ""},
    {kVariablesField, Edit, "", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 200-205: Assign Files with one to six rows, each a unit's label, its file
// field and Browse, under the command's name and the data directory.
// Dialog 200 also serves as the View File box.
constexpr ControlDefinition kAssignOneFileControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignTwoFilesControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {assign_files::kRow2Label, Label, "", ""},
    {assign_files::kRow2Field, Edit, "", ""},
    {assign_files::kRow2Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignThreeFilesControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {assign_files::kRow2Label, Label, "", ""},
    {assign_files::kRow2Field, Edit, "", ""},
    {assign_files::kRow2Browse, Button, "Browse", ""},
    {assign_files::kRow3Label, Label, "", ""},
    {assign_files::kRow3Field, Edit, "", ""},
    {assign_files::kRow3Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFourFilesControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {assign_files::kRow2Label, Label, "", ""},
    {assign_files::kRow2Field, Edit, "", ""},
    {assign_files::kRow2Browse, Button, "Browse", ""},
    {assign_files::kRow3Label, Label, "", ""},
    {assign_files::kRow3Field, Edit, "", ""},
    {assign_files::kRow3Browse, Button, "Browse", ""},
    {assign_files::kRow4Label, Label, "", ""},
    {assign_files::kRow4Field, Edit, "", ""},
    {assign_files::kRow4Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFiveFilesControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {assign_files::kRow2Label, Label, "", ""},
    {assign_files::kRow2Field, Edit, "", ""},
    {assign_files::kRow2Browse, Button, "Browse", ""},
    {assign_files::kRow3Label, Label, "", ""},
    {assign_files::kRow3Field, Edit, "", ""},
    {assign_files::kRow3Browse, Button, "Browse", ""},
    {assign_files::kRow4Label, Label, "", ""},
    {assign_files::kRow4Field, Edit, "", ""},
    {assign_files::kRow4Browse, Button, "Browse", ""},
    {assign_files::kRow5Label, Label, "", ""},
    {assign_files::kRow5Field, Edit, "", ""},
    {assign_files::kRow5Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignSixFilesControls[] = {
    {assign_files::kCommandLabel, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {assign_files::kRow1Label, Label, "", ""},
    {assign_files::kRow1Field, Edit, "", ""},
    {assign_files::kRow1Browse, Button, "Browse", ""},
    {assign_files::kRow2Label, Label, "", ""},
    {assign_files::kRow2Field, Edit, "", ""},
    {assign_files::kRow2Browse, Button, "Browse", ""},
    {assign_files::kRow3Label, Label, "", ""},
    {assign_files::kRow3Field, Edit, "", ""},
    {assign_files::kRow3Browse, Button, "Browse", ""},
    {assign_files::kRow4Label, Label, "", ""},
    {assign_files::kRow4Field, Edit, "", ""},
    {assign_files::kRow4Browse, Button, "Browse", ""},
    {assign_files::kRow5Label, Label, "", ""},
    {assign_files::kRow5Field, Edit, "", ""},
    {assign_files::kRow5Browse, Button, "Browse", ""},
    {assign_files::kRow6Label, Label, "", ""},
    {assign_files::kRow6Field, Edit, "", ""},
    {assign_files::kRow6Browse, Button, "Browse", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// 178: the variables of a dictionary or matrix to pick for a variable field.
constexpr ControlDefinition kActiveDictionaryControls[] = {
    {variable_browser::kFileNameLine, Label, "FILE NAME", ""},
    {variable_browser::kInstructionLine, Label,
     "Select one or more variables by their numbers in the list, then press Add.",
     ""},
    {variable_browser::kVariableList, List, "", ""},
    {kOkButton, Button, "Add", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr DialogDefinition kCoreDialogs[] = {
    {filter_title::kFilterDialog, "Filter and Job Title", kFilterAndTitleControls},
    {filter_title::kTitleDialog, "Job Title", kJobTitleControls},
    {prompts::kErrorPromptDialog, "ERROR", kErrorPromptControls},
    {prompts::kOptionsPromptDialog, "", kOptionsPromptControls},
    {prompts::kKeywordErrorDialog, "Keyword error", kKeywordErrorControls},
    {sortdata::kSortDialog, "Sort Statement", kSortControls},
    {more::kMoreDialog, "More", kMoreControls},
    {variable_browser::kBrowserDialog, "ACTIVE DICTIONARY", kActiveDictionaryControls},
    {file_box::kLabelledFileNameDialog, "File", kLabelledFileNameControls},
    {assign_files::kOneFileDialog, "Assign File", kAssignOneFileControls},
    {assign_files::kTwoFilesDialog, "Assign Files", kAssignTwoFilesControls},
    {assign_files::kThreeFilesDialog, "Assign Files", kAssignThreeFilesControls},
    {assign_files::kFourFilesDialog, "Assign Files", kAssignFourFilesControls},
    {assign_files::kFiveFilesDialog, "Assign Files", kAssignFiveFilesControls},
    {assign_files::kSixFilesDialog, "Assign Files", kAssignSixFilesControls},
    {file_box::kFileNameDialog, "File", kFileNameControls},
    {open_file::kOpenFileDialog, "ASSIGN FILES", kOpenFileControls},
};

}  // namespace

std::span<const DialogDefinition> core_dialog_definitions() { return kCoreDialogs; }

}  // namespace kalv::resources
