// Modal dialogs built from the definitions in resources/, shown in the
// terminal or the desktop window, or driven by a dialog script
// (KALV_DIALOG_SCRIPT).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::resources {
struct DialogDefinition;
}

namespace kalv::platform {

// Exit status when a dialog script fails or an undefined dialog or control is
// used (70, the conventional "internal software error").
inline constexpr int kDialogFailureExitCode = 70;

// Standard button results.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// Changed: a field, box, radio button or selection set by the user; Pressed: a
// button; Focused: the user enters the control.
enum class DialogEvent { Changed, Pressed, Focused };

class Dialog;
using DialogCallback = std::function<void(Dialog&, int control, DialogEvent)>;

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
    // Modal; returns the exit code. A button without a callback ends the
    // dialog with its own number (OK 1, Cancel 2); no input gives kCancel.
    // At the terminal Esc and Ctrl-C press Cancel (2), F1 the Help button,
    // and Enter on an empty line OK (1).
    int show();
    void end(int code);     // ends the running show() with `code`

private:
    friend class DialogDriver;   // the window's view of a shown dialog (window_backend.h)
    struct State;
    std::unique_ptr<State> state_;
};

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };

// A message box. In batch OK-only boxes are written to standard error as
// "TITLE: text" and return kOk without waiting.
int message_box(std::string_view title, std::string_view text, BoxIcon icon,
                BoxButtons buttons);

// Receives what goes to standard error because nobody answers: the text of a
// message box without a terminal or script (or an OK box in batch), and the
// line of a dialog cancelled for want of input. The session keeps it in the
// print file.
void set_unattended_message_listener(std::function<void(std::string_view)> listener);

// Receives the message of a dialog script's failure (or of an undefined
// dialog or control) before the program ends with kDialogFailureExitCode.
// The session keeps it in the print file.
void set_dialog_failure_listener(std::function<void(std::string_view)> listener);

// The terminal bell (interactive sessions only).
void beep();

// Where answers to dialogs and boxes come from: a dialog script, the desktop
// window (window_backend.h), the terminal, or nobody.
enum class InputSource { Script, Window, Terminal, None };
InputSource input_source();

// Batch sessions never wait on an OK-only box; the session sets this at start-up.
void set_batch_mode(bool batch);
bool batch_mode();

// For tests: use this script (the path of a file; empty = none) instead of
// KALV_DIALOG_SCRIPT, and pretend standard input is (not) a terminal.
void use_dialog_script(const std::string& path);
void set_terminal_input_for_testing(bool is_terminal);
// For tests: the terminal's columns and rows (0, 0: the real terminal's).
void set_terminal_size_for_testing(int columns, int rows);
// For tests: Dialog(number) finds `definition` beside the product's dialogs;
// its texts and controls must outlive every use.
void register_dialog_for_testing(const resources::DialogDefinition& definition);

}  // namespace kalv::platform
