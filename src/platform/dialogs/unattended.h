// Where nobody can answer (no terminal and no dialog script): boxes and
// dialogs write what they show to standard error and return at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialogs/dialog_backend.h"

namespace kalv::platform {

// Receives what goes to standard error because nobody answers: the text of a
// message box without a terminal or script (or an OK box in batch), and the
// line of a dialog cancelled for want of input. The session keeps it in the
// print file.
void set_unattended_message_listener(std::function<void(std::string_view)> listener);
// Tells the listener.
void tell_unattended(std::string_view text);

// "TITLE: text", as boxes are written where nobody answers them.
std::string box_line(std::string_view title, std::string_view text);

// The dialog's static texts, joined by blanks.
std::string dialog_labels(const DialogDriver& dialog);
// True when the dialog has a control to set (more than texts and buttons).
bool has_fields(const DialogDriver& dialog);

// One line on standard error: the text of a dialog that only shows text (a
// message), else which dialog was cancelled, since nobody can act on its
// controls. Returns kCancel.
class UnattendedBackend final : public DialogBackend {
public:
    int show_dialog(DialogDriver& dialog) override;
};

}  // namespace kalv::platform
