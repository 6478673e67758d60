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

constexpr DialogDefinition kDialogs[] = {
    {121, "Filter and Job Title", kFilterAndTitleControls},
    {122, "Job Title", kJobTitleControls},
    {123, "ERROR", kErrorPromptControls},
    {131, "", kOptionsPromptControls},
    {138, "Keyword error", kKeywordErrorControls},
    {157, "More", kMoreControls},
    {199, "File", kLabelledFileNameControls},
    {208, "File", kFileNameControls},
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
