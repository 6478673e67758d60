// What shows a dialog to the user and takes their actions: the dialog script,
// the terminal form, the desktop window (window_backend.h), or, where nobody
// can answer, the unattended backend. Each sees the dialog through a
// DialogDriver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_model.h"

namespace kalv::platform {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };

// The results a box's buttons give, the first being its default.
std::vector<int> box_answers(BoxButtons buttons);
// An answer typed or scripted for a box: "ok", "cancel", "yes", "no", their
// first letters, or a result's number.
std::optional<int> parse_box_answer(std::string_view text);
// The answer of a box that nobody can answer: OK for an OK-only box, else
// Cancel, also for a Yes/No question, so that its caller can tell "no answer"
// from No and need not ask again.
int unanswered_box_result(BoxButtons buttons);

// "field", "check box", ..., as messages name a control's kind.
const char* kind_name(resources::ControlKind kind);

// A dialog while a backend shows it: its controls by position in the
// definition (labels share the number -1), and the user's actions on them,
// which run the callbacks exactly as dialog.h says.
class DialogDriver {
public:
    explicit DialogDriver(DialogModel& dialog);

    const resources::DialogDefinition& definition() const;
    const std::string& title() const;
    std::string name() const;   // "dialog 153 (TITLE)", as messages name it
    int count() const;
    const resources::ControlDefinition& control(int index) const;
    const std::string& text(int index) const;   // caption, field text or a combo's text
    bool checked(int index) const;
    const std::vector<std::string>& items(int index) const;
    const std::vector<int>& selection(int index) const;
    bool enabled(int index) const;

    // The control numbered `id`; -1 when there is none.
    int find(int id) const;
    // A control named by its number or, for buttons and boxes, by its caption
    // as defined or as the terminal shows it; -1 when there is none.
    int resolve(std::string_view name) const;
    // The list or combo box whose items a number or name typed alone picks
    // at the terminal (Dialog::set_default_list); -1 when there is none.
    int default_list() const;
    // Items of the list or combo box at `index` named by 0-based index or
    // exact text; the whole text may be one item holding blanks. Sets
    // `error` and returns nullopt when one is unknown.
    std::optional<std::vector<int>> parse_items(int index, std::string_view text, std::string& error) const;
    // The items of the list or combo box at `index` that a number, name or
    // first letters typed alone name (ignoring case): the item of a number
    // the list shows, else the item of that name, else every item that
    // begins so. Several for an ambiguous beginning, none when nothing fits.
    std::vector<int> match_items(int index, std::string_view typed) const;
    // "UST could be USTATS, ..." or "Nothing in 1072 begins with UST", for
    // a match that is not one item.
    std::string unmatched(int index, std::string_view typed, const std::vector<int>& matches) const;
    // Asked in a window before Esc or closing it cancels the dialog (the
    // Command Screen's "End the session?"); empty when Esc just cancels.
    const std::string& cancel_question() const;
    // The button that ends the dialog without taking what was typed in a
    // field not yet left (Dialog::set_quit_button); -1 when there is none.
    int quit_button() const;
    // Shown under the dialog as it opens at the terminal; empty for none.
    const std::string& terminal_note() const;

    void press(int index);                              // button, check box, radio button
    void type(int index, std::string text);             // a field or combo's text (Changed)
    void pick(int index, std::vector<int> selected);    // items of a list or combo (Changed)
    void enter(int index);                              // the user enters a field (Focused)
    // Esc or the window closed: Cancel (2) is pressed when the dialog has it
    // enabled, else the dialog ends with kCancel.
    void cancel();
    void end(int code);   // the dialog ends with `code`, as a callback may end it

    bool ended() const;
    int exit_code() const;
    // The field a window shows the dialog again with the keyboard in (-1:
    // none), kept when it ends (with Help).
    int resume_field() const;
    void keep_resume_field(int index);

private:
    ControlState& at(int index) const;

    DialogModel& dialog_;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Modal until the dialog ends; returns its exit code.
    virtual int show_dialog(DialogDriver& dialog) = 0;
};

}  // namespace kalv::platform
