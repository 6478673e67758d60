// The small modal boxes the shared services open: the more/cancel pause, the
// replacement prompt, the file-name box, the open-file dialog and Help.
#pragma once

#include <string>
#include <string_view>

namespace kalv::core {

// Button results of the pause box.
inline constexpr int kMoreButton = 1;
inline constexpr int kCancelButton = 2;

// True when neither a terminal nor a dialog script can answer: prompts are
// then cancelled at once, and report_batch_reason tells what was wrong.
bool nobody_can_answer();
// True when a prompt shown now gets no answer: nobody can answer, or the
// dialog script has no action left (its dialog is then cancelled). The look
// over a run before it runs ends where the run cannot get past a prompt.
bool prompt_gets_no_answer();

// The more/cancel pause of a full screen page (dialog 157). In batch the
// window never pauses: the answer is "more".
int show_more_dialog();

// Asks the user to correct `text` (an option statement, filter line or labels
// string). Returns 1 OK or 2 Cancel (END); `text` holds the answer, without
// trailing blanks, whatever the button.
int prompt_replacement(std::string_view message, std::string_view prompt, std::string& text,
                       std::string_view help_topic);

// The file-name box: `file_name` is the answer to edit; it is read back unless
// the box is cancelled. Returns the button (2 = Cancel).
int ask_file_name(std::string_view label, std::string_view message, std::string& file_name);

// The open-file dialog behind every Browse button; blank on Cancel.
std::string browse_for_file();

// The file-type filter (1-8) preselected in the open-file dialog for a unit or
// file name; remembered for the next call.
int choose_file_filter(std::string_view unit_or_file_name);

// The Help button of prompts and dialogs.
void show_command_help(std::string_view topic);

}  // namespace kalv::core
