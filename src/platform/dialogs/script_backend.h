// Dialogs, boxes and prompts answered from a dialog script, the file that
// KALV_DIALOG_SCRIPT names, one action a line: expect DIALOG, set CONTROL
// text, focus CONTROL, press CONTROL, select CONTROL item..., answer BUTTON.
// A line that does not fit what is shown ends the program with
// kDialogFailureExitCode.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialogs/dialog_backend.h"

namespace kalv::platform {

// True when a dialog script answers (KALV_DIALOG_SCRIPT is read the first
// time).
bool dialog_script_set();

// True when a dialog script answers and has no action left: whatever is
// shown from now on gets no answer from it.
bool dialog_script_ended();

// For tests: use this script (the path of a file; empty = none) instead of
// KALV_DIALOG_SCRIPT.
void use_dialog_script(const std::string& path);

// The script's answer to a message box (its title and text for a line that
// does not answer it). An OK-only box needs none; a box asked after the
// script's end gets unanswered_box_result.
int script_box(std::string_view title, std::string_view text, BoxButtons buttons);

class ScriptBackend final : public DialogBackend {
public:
    int show_dialog(DialogDriver& dialog) override;
};

}  // namespace kalv::platform
