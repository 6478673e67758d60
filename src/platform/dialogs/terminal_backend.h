// Dialogs and boxes at the terminal. A dialog is its title and one numbered
// line per control with its value; the user types `NUMBER value` to set a
// field, `NUMBER` alone to enter one, press a button, toggle a box or pick a
// radio button, and `?` for the list again. Enter on an empty line presses
// OK (1), Esc Cancel, F1 Help.
#pragma once

#include "platform/dialogs/dialog_backend.h"

namespace kalv::platform {

// Asks until the box is answered; Esc and Ctrl-C answer as Cancel would (OK
// when the box has only OK), and so does the end of the input.
int terminal_box(BoxButtons buttons);

class TerminalBackend final : public DialogBackend {
public:
    int show_dialog(DialogDriver& dialog) override;
};

}  // namespace kalv::platform
