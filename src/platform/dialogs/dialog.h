// Modal dialogs built from the definitions in resources/. The program sets
// and reads a dialog's controls here; show() hands it to the backend of the
// input source: a dialog script (KALV_DIALOG_SCRIPT), the desktop window, the
// terminal form, or, where nobody can answer, the unattended backend.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_backend.h"
#include "platform/dialogs/dialog_model.h"

namespace kalv::platform {

class Dialog {
public:
    explicit Dialog(int number);   // aborts with a message when `number` is not defined
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    int number() const;
    void set_title(std::string title);
    void set_text(int control, std::string text);   // field text or caption
    std::string text(int control) const;
    void set_checked(int control, bool on);         // check box or radio button
    bool checked(int control) const;
    void set_items(int control, std::vector<std::string> items);  // list, combo
    const std::vector<std::string>& items(int control) const;
    void set_selection(int control, std::vector<int> selected);   // 0-based items
    std::vector<int> selection(int control) const;
    void enable(int control, bool on);
    bool enabled(int control) const;

    // The callback runs when the control changes, is pressed or is entered;
    // changes a callback makes itself do not re-enter that callback.
    // (Only the user's actions run callbacks, never the set_ routines above.)
    void on(int control, DialogCallback callback);
    // At the terminal, an item's number, name or unique first letters typed
    // alone pick an item of this list or combo box (the Command Screen's
    // commands); a number names such an item before a control.
    void set_default_list(int control);
    // In the desktop window, Esc or closing the dialog asks this question
    // (Yes / No) before it cancels (the Command Screen's end of the session).
    void set_cancel_question(std::string question);
    // A button that ends the dialog whatever was typed (the Command Screen's
    // QUIT, which ends the session as closing the dialog does): in a window,
    // a field typed into and not yet left is not taken first.
    void set_quit_button(int control);
    // At the terminal, a line shown under the dialog as it opens, the first
    // time only (why the session runs there).
    void set_terminal_note(std::string note);
    // Modal; returns the exit code. A button without a callback ends the
    // dialog with its own number (OK 1, Cancel 2); no input gives kCancel.
    // At the terminal Esc and Ctrl-C press Cancel (2), F1 the Help button,
    // and Enter on an empty line OK (1).
    int show();
    void end(int code);     // ends the running show() with `code`

    // The user's side of the dialog, as a backend sees it while it shows it.
    DialogDriver driver();

private:
    std::unique_ptr<DialogModel> model_;
};

// A message box. In batch OK-only boxes are written to standard error as
// "TITLE: text" and return kOk without waiting.
int message_box(std::string_view title, std::string_view text, BoxIcon icon,
                BoxButtons buttons);

// The terminal bell (interactive sessions only).
void beep();

// Where answers to dialogs and boxes come from: a dialog script, the desktop
// window (window_backend.h), the terminal, or nobody.
enum class InputSource { Script, Window, Terminal, None };
InputSource input_source();

}  // namespace kalv::platform
