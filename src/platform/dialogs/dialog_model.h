// The dialog model: a definition's controls with their values and callbacks,
// and the user's actions on them, which run the callbacks. The program sets
// and reads it through Dialog (dialog.h); the backends that show it act on it
// through a DialogDriver (dialog_backend.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/dialog_definition.h"

namespace kalv::platform {

// Exit status when a dialog script fails or an undefined dialog or control is
// used (70, the conventional "internal software error").
inline constexpr int kDialogFailureExitCode = 70;

// Standard button results.
inline constexpr int kOk = resources::kOkButton;
inline constexpr int kCancel = resources::kCancelButton;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// Changed: a field, box, radio button or selection set by the user; Pressed: a
// button; Focused: the user enters the control.
enum class DialogEvent { Changed, Pressed, Focused };

class Dialog;
using DialogCallback = std::function<void(Dialog&, int control, DialogEvent)>;

// Receives the message of a dialog script's failure (or of an undefined
// dialog or control) before the program ends with kDialogFailureExitCode.
// The session keeps it in the print file.
void set_dialog_failure_listener(std::function<void(std::string_view)> listener);

// Writes the message to standard error, tells the listener and ends the
// program with kDialogFailureExitCode.
[[noreturn]] void fail_dialog(const std::string& message);

// The definition of dialog `number`; fails when there is none.
const resources::DialogDefinition& defined_dialog(int number);

// For tests: Dialog(number) finds `definition` beside the product's dialogs;
// its texts and controls must outlive every use.
void register_dialog_for_testing(const resources::DialogDefinition& definition);

// A caption as the terminal shows it: the desktop's accelerator marks
// ("&HELP") are dropped, "&&" stands for '&'.
std::string shown_text(std::string_view text);

bool has_caption(resources::ControlKind kind);   // button, check box, radio button
bool takes_text(resources::ControlKind kind);    // field, combo box
bool takes_items(resources::ControlKind kind);   // list, combo box

struct ControlState {
    resources::ControlDefinition definition{};
    std::string text;   // caption, field text or the text of a combo's field
    bool checked = false;
    std::vector<std::string> items;
    std::vector<int> selection;   // ascending item indexes
    bool enabled = true;
    DialogCallback callback;

    int id() const { return definition.id; }
    resources::ControlKind kind() const { return definition.kind; }
};

struct DialogModel {
    DialogModel(Dialog& owner, const resources::DialogDefinition& source);

    // "dialog 153 (TITLE)", as messages name it.
    std::string name() const;

    ControlState* find(int id);
    // Fails when the dialog has no control `id`.
    ControlState& at(int id);

    // The program's settings, which run no callback.
    void check_radio(ControlState& chosen);
    void set_selection(ControlState& control, std::vector<int> selected);

    // The user's actions: each runs the control's callback; a button without
    // one ends the dialog with its own number.
    void press(ControlState& control);
    void type_text(ControlState& control, std::string text);
    void pick_items(ControlState& control, std::vector<int> selected);
    void focus(ControlState& control);
    // Esc: Cancel (2) is pressed when the dialog has it enabled, else the
    // dialog ends with kCancel.
    void cancel();
    void end(int code);   // only while shown

    // Around a show: fails when the dialog is shown already.
    void begin_show();
    void finish_show() { showing = false; }

    Dialog& owner;   // what the callbacks are given
    resources::DialogDefinition definition;
    std::string title;
    std::vector<ControlState> controls;
    int default_list = 0;   // the list a number or name typed alone picks from
    std::string cancel_question;   // asked in a window before Esc cancels
    int quit_button = 0;           // ends the dialog without taking what was typed (0: none)
    std::string terminal_note;     // shown under the dialog as it opens at the terminal
    bool showing = false;
    bool ended = false;
    int exit_code = kCancel;
    // The field a window had the keyboard in when the dialog ended with its
    // Help button (-1: none), where it resumes when shown again.
    int resume_field = -1;

private:
    void run_callback(ControlState& control, DialogEvent event);
};

}  // namespace kalv::platform
