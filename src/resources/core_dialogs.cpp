// Dialogs that core and the platform show for every command: the output
// window's pause, filter and job title, replacement prompts, file-name boxes,
// the open-file dialog, Assign Files, the variable browser and the sort
// variables of SORTDATA.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 157: the pause when a screen page of the output window is full.
constexpr ControlDefinition kMoreControls[] = {
    {1005, Label, "Page full", ""},
    {1, Button, "more", ""},
    {2, Button, "cancel", ""},
};

// 121: the filter and job title of a command that reads data; 1078 shows
// the error of the last filter typed. Fields show their captions.
constexpr ControlDefinition kFilterAndTitleControls[] = {
    {kFilterField, Edit, "Filter, e.g., INCLUDE V1=1-5 (? to browse)", ""},
    {1075, Edit, "Job title", ""},
    {1078, Label, "", ""},
    {kUsePreviousFilterButton, Button, "Use previous", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 122: the job title of a command that reads a matrix.
constexpr ControlDefinition kJobTitleControls[] = {
    {1075, Edit, "Job title", ""},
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
    {kHelpButton, Button, "Help", ""},
};

// 131: the replacement prompt without an error message.
constexpr ControlDefinition kOptionsPromptControls[] = {
    {1004, Label, "Enter options", ""},
    {1081, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 199: the file-name box with a label (1005) above the message (1006).
constexpr ControlDefinition kLabelledFileNameControls[] = {
    {1005, Label, "", ""},
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {kDataDirectoryLine, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 208: the file-name box without a label.
constexpr ControlDefinition kFileNameControls[] = {
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {kDataDirectoryLine, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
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

// 900: the open-file dialog behind every Browse button: the data directory
// (1114), the file type offered (1005) and the path, relative to the data
// directory (1550).
constexpr ControlDefinition kOpenFileControls[] = {
    {kDataDirectoryLine, Label, "", ""},
    {1005, Label, "", ""},
    {kFileNameField, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 141: the sort variables of SORTDATA.
constexpr ControlDefinition kSortControls[] = {
    {-1, Label, "ID variables, e.g., V1-V3,V5 or ? to browse (max 20)", ""},
    {kVariablesField, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {kHelpButton, Button, "Help", ""},
};

// 200-205: Assign Files with one to six rows, each a unit's label, its file
// field and Browse; 1072 names the command, 1114 shows the data directory.
// Dialog 200 also serves as the View File box.
constexpr ControlDefinition kAssignOneFileControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignTwoFilesControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignThreeFilesControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFourFilesControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFiveFilesControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1070, Label, "", ""},
    {1069, Edit, "", ""},
    {1552, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignSixFilesControls[] = {
    {1072, Label, "", ""},
    {kDataDirectoryLine, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1070, Label, "", ""},
    {1069, Edit, "", ""},
    {1552, Button, "Browse", ""},
    {1068, Label, "", ""},
    {1071, Edit, "", ""},
    {1553, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 178: the variables of a dictionary or matrix to pick for a variable field.
constexpr ControlDefinition kActiveDictionaryControls[] = {
    {1546, Label, "FILE NAME", ""},
    {1552, Label,
     "Select one or more variables by their numbers in the list, then press Add.",
     ""},
    {1544, List, "", ""},
    {1, Button, "Add", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kCoreDialogs[] = {
    {121, "Filter and Job Title", kFilterAndTitleControls},
    {122, "Job Title", kJobTitleControls},
    {123, "ERROR", kErrorPromptControls},
    {131, "", kOptionsPromptControls},
    {138, "Keyword error", kKeywordErrorControls},
    {141, "Sort Statement", kSortControls},
    {157, "More", kMoreControls},
    {178, "ACTIVE DICTIONARY", kActiveDictionaryControls},
    {199, "File", kLabelledFileNameControls},
    {200, "Assign File", kAssignOneFileControls},
    {201, "Assign Files", kAssignTwoFilesControls},
    {202, "Assign Files", kAssignThreeFilesControls},
    {203, "Assign Files", kAssignFourFilesControls},
    {204, "Assign Files", kAssignFiveFilesControls},
    {205, "Assign Files", kAssignSixFilesControls},
    {208, "File", kFileNameControls},
    {900, "ASSIGN FILES", kOpenFileControls},
};

}  // namespace

std::span<const DialogDefinition> core_dialog_definitions() { return kCoreDialogs; }

}  // namespace kalv::resources
