/*
 * Holds a dialog's values and carries out the user's actions on them. Construction copies the
 * definition into control states; begin_show() then opens a show, actions change a state first and
 * run its callback afterwards, and end() records the exit code. Ending sets a flag rather than
 * leaving a loop, so the backend has to look at it after an action. Test definitions and the
 * failure listener are shared by the whole program, while the other state belongs to one model.
 */
#include "platform/dialogs/dialog_model.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace kalv::platform {

using resources::ControlDefinition;
using resources::ControlKind;
using resources::DialogDefinition;

namespace {

struct ModelState {
    std::vector<DialogDefinition> test_dialogs;
    std::function<void(std::string_view)> failure_listener;
};

// Built on first use, so it is ready however early another part of the program registers
// something.
ModelState& model_state() {
    static ModelState state;
    return state;
}

}  // namespace

void set_dialog_failure_listener(std::function<void(std::string_view)> listener) {
    model_state().failure_listener = std::move(listener);
}

// The message goes to standard error before the listener runs, so it is seen even if the listener
// fails. std::exit does not unwind the stack: destructors of local objects in the callers do not
// run.
void fail_dialog(const std::string& message) {
    std::cerr << "kalvenstat: " << message << std::endl;
    // Taken first, so that a failure while it runs cannot come back here.
    if (const auto listener = std::exchange(model_state().failure_listener, nullptr)) listener(message);
    std::exit(kDialogFailureExitCode);
}

// Registered test dialogs are searched first and so hide a product dialog of the same number. A
// reference to one of them holds until the next registration changes the vector; DialogModel keeps
// its own copy.
const DialogDefinition& defined_dialog(int number) {
    for (const DialogDefinition& definition : model_state().test_dialogs) {
        if (definition.number == number) return definition;
    }
    const DialogDefinition* definition = resources::find_dialog_definition(number);
    if (definition == nullptr) fail_dialog("dialog " + std::to_string(number) + " is not defined");
    return *definition;
}

void register_dialog_for_testing(const DialogDefinition& definition) {
    std::vector<DialogDefinition>& dialogs = model_state().test_dialogs;
    // Removing the earlier entry keeps numbers unique, so the latest registration is the one
    // found.
    std::erase_if(dialogs, [&](const DialogDefinition& known) { return known.number == definition.number; });
    dialogs.push_back(definition);
}

std::string shown_text(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the mark and copying what follows handles both cases: "&HELP" gives "HELP", and
        // "A&&B" gives "A&B" because the second '&' is copied without being examined. A '&' at the
        // very end stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

bool has_caption(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton;
}

bool takes_text(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::Combo; }

bool takes_items(ControlKind kind) { return kind == ControlKind::List || kind == ControlKind::Combo; }

// An initial value means different things by kind: "1" checks a box or radio button, while for a
// field or combo box it is the starting text. Other kinds take their caption from the definition's
// text.
DialogModel::DialogModel(Dialog& dialog, const DialogDefinition& source)
    : owner(dialog), definition(source), title(source.title) {
    for (const ControlDefinition& control : source.controls) {
        ControlState state;
        state.definition = control;
        state.checked = control.initial == "1" &&
                        (control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton);
        state.text = takes_text(control.kind) ? control.initial : control.text;
        controls.push_back(std::move(state));
    }
}

std::string DialogModel::name() const { return "dialog " + std::to_string(definition.number) + " (" + title + ")"; }

// The pointer leads into the controls vector, so adding or removing controls would invalidate it.
// Null means no such control.
ControlState* DialogModel::find(int id) {
    for (ControlState& control : controls) {
        if (control.id() == id) return &control;
    }
    return nullptr;
}

ControlState& DialogModel::at(int id) {
    ControlState* control = find(id);
    if (control == nullptr) fail_dialog(name() + " has no control " + std::to_string(id));
    return *control;
}

// Clears the whole group, including the chosen button, before setting it, which leaves exactly one
// checked. Radio buttons of other groups keep their state.
void DialogModel::check_radio(ControlState& chosen) {
    for (ControlState& control : controls) {
        if (control.kind() == ControlKind::RadioButton && control.definition.group == chosen.definition.group) {
            control.checked = false;
        }
    }
    chosen.checked = true;
}

// Sorting must come before unique, which removes only neighbouring duplicates. With five items,
// {3, 1, 3, 9} becomes {1, 3}; a combo box then keeps just {1}, its lowest index.
void DialogModel::set_selection(ControlState& control, std::vector<int> selected) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::erase_if(selected, [&](int item) { return item < 0 || item >= static_cast<int>(control.items.size()); });
    // Not resize(1): g++ 12 reports a false array-bounds overrun in its growing path, which cannot run here.
    if (control.kind() == ControlKind::Combo && selected.size() > 1) selected.erase(selected.begin() + 1, selected.end());
    control.selection = std::move(selected);
    // A combo box's text follows its selection, but clearing the selection leaves the text as it
    // was.
    if (control.kind() == ControlKind::Combo && !control.selection.empty()) {
        control.text = control.items[control.selection.front()];
    }
}

void DialogModel::run_callback(ControlState& control, DialogEvent event) {
    if (!control.callback) return;
    // A copy, so that a callback may replace itself with on().
    const DialogCallback callback = control.callback;
    callback(owner, control.id(), event);
}

void DialogModel::press(ControlState& control) {
    switch (control.kind()) {
        case ControlKind::Button:
            // A callback replaces the default ending: such a button closes the dialog only if its
            // callback calls end().
            if (control.callback) {
                run_callback(control, DialogEvent::Pressed);
            } else {
                end(control.id());
            }
            return;
        case ControlKind::CheckBox:
            control.checked = !control.checked;
            run_callback(control, DialogEvent::Changed);
            return;
        case ControlKind::RadioButton:
            check_radio(control);
            run_callback(control, DialogEvent::Changed);
            return;
        default:
            return;
    }
}

void DialogModel::type_text(ControlState& control, std::string text) {
    control.text = std::move(text);
    // Keeps selection and text in step: text equal to an item selects the first such item, and
    // other text leaves the selection empty.
    if (control.kind() == ControlKind::Combo) {
        const auto found = std::find(control.items.begin(), control.items.end(), control.text);
        control.selection.clear();
        if (found != control.items.end()) control.selection.push_back(static_cast<int>(found - control.items.begin()));
    }
    run_callback(control, DialogEvent::Changed);
}

void DialogModel::pick_items(ControlState& control, std::vector<int> selected) {
    set_selection(control, std::move(selected));
    run_callback(control, DialogEvent::Changed);
}

void DialogModel::focus(ControlState& control) { run_callback(control, DialogEvent::Focused); }

// Pressing Cancel may run a callback that keeps the dialog open, so ended() can still be false
// afterwards.
void DialogModel::cancel() {
    ControlState* button = find(kCancel);
    if (button != nullptr && button->kind() == ControlKind::Button && button->enabled) {
        press(*button);
    } else {
        end(kCancel);
    }
}

void DialogModel::end(int code) {
    // Outside a show the call has no effect. Within one, a later call replaces the code of an
    // earlier one.
    if (!showing) return;
    ended = true;
    exit_code = code;
}

// Clears the last show's result but leaves control values and resume_field alone, so a dialog
// shown again keeps what was entered.
void DialogModel::begin_show() {
    if (showing) fail_dialog(name() + " is shown twice at once");
    showing = true;
    ended = false;
    exit_code = kCancel;
}

}  // namespace kalv::platform
