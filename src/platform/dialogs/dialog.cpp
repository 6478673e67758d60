/*
 * Forwards the public dialog calls to a model that holds each control's state, and picks who
 * answers a dialog or message box. Setters and getters go straight to the model, so values set
 * before show() are what the chosen backend starts from, and values read afterwards come from that
 * same model. show() brackets one backend's run between begin_show() and finish_show(), handing it
 * a driver over the model. Message boxes have no model: they are written out, reported or answered
 * according to the input source and batch mode.
 */
#include "platform/dialogs/dialog.h"

#include <iostream>
#include <utility>

#include "platform/dialogs/script_backend.h"
#include "platform/dialogs/terminal_backend.h"
#include "platform/dialogs/unattended.h"
#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"
#include "platform/terminal/session_mode.h"

namespace kalv::platform {

Dialog::Dialog(int number) : model_(std::make_unique<DialogModel>(*this, defined_dialog(number))) {}

Dialog::~Dialog() = default;

int Dialog::number() const { return model_->definition.number; }

void Dialog::set_title(std::string title) { model_->title = std::move(title); }

void Dialog::set_text(int control, std::string text) { model_->at(control).text = std::move(text); }

std::string Dialog::text(int control) const { return model_->at(control).text; }

// Only switching a radio button on goes through the model's check_radio(). Switching one off, like
// either change to a check box, writes this control's flag alone and touches no other control.
void Dialog::set_checked(int control, bool on) {
    ControlState& target = model_->at(control);
    if (on && target.kind() == resources::ControlKind::RadioButton) {
        model_->check_radio(target);
    } else {
        target.checked = on;
    }
}

bool Dialog::checked(int control) const { return model_->at(control).checked; }

void Dialog::set_items(int control, std::vector<std::string> items) {
    ControlState& target = model_->at(control);
    target.items = std::move(items);
    // Selections are 0-based positions in the old list, so keeping them could mark the wrong item
    // or one past the end. Callers must therefore set the items first and the selection second.
    target.selection.clear();
}

const std::vector<std::string>& Dialog::items(int control) const { return model_->at(control).items; }

void Dialog::set_selection(int control, std::vector<int> selected) {
    model_->set_selection(model_->at(control), std::move(selected));
}

std::vector<int> Dialog::selection(int control) const { return model_->at(control).selection; }

void Dialog::enable(int control, bool on) { model_->at(control).enabled = on; }

bool Dialog::enabled(int control) const { return model_->at(control).enabled; }

void Dialog::on(int control, DialogCallback callback) { model_->at(control).callback = std::move(callback); }

void Dialog::set_default_list(int control) { model_->default_list = model_->at(control).id(); }

void Dialog::set_cancel_question(std::string question) { model_->cancel_question = std::move(question); }

void Dialog::set_quit_button(int control) { model_->quit_button = model_->at(control).id(); }

void Dialog::set_terminal_note(std::string note) { model_->terminal_note = std::move(note); }

int Dialog::show() {
    end_progress_line();
    model_->begin_show();
    DialogDriver dialog = driver();
    // Each known source overwrites this value; it stands only as the fallback result.
    int code = kCancel;
    switch (input_source()) {
        case InputSource::Script: code = ScriptBackend().show_dialog(dialog); break;
        case InputSource::Window: code = window_backend()->show_dialog(dialog); break;
        case InputSource::Terminal: code = TerminalBackend().show_dialog(dialog); break;
        case InputSource::None: code = UnattendedBackend().show_dialog(dialog); break;
    }
    model_->finish_show();
    return code;
}

void Dialog::end(int code) { model_->end(code); }

DialogDriver Dialog::driver() { return DialogDriver(*model_); }

int message_box(std::string_view title, std::string_view text, BoxIcon icon, BoxButtons buttons) {
    const InputSource source = input_source();
    if (source == InputSource::Window) return window_backend()->message_box(title, text, icon, buttons);
    end_progress_line();
    if (source == InputSource::Terminal && !batch_mode()) {
        write_terminal_box(title, text);
    } else {
        std::cerr << box_line(title, text) << std::endl;
    }
    // Runs before any return below, so an OK box in batch is reported even when a script then
    // answers it. A Yes/No box in batch at a terminal is not reported: it is printed as one line
    // and still waits in terminal_box().
    if (source == InputSource::None || (buttons == BoxButtons::Ok && batch_mode())) tell_unattended(text);
    if (source == InputSource::Script) return script_box(title, text, buttons);
    if (source == InputSource::None) return unanswered_box_result(buttons);
    if (buttons == BoxButtons::Ok && batch_mode()) return kOk;
    return terminal_box(buttons);
}

void beep() {
    // Batch mode silences the window's bell too, so this test precedes the window lookup.
    if (batch_mode()) return;
    if (WindowBackend* window = window_backend()) {
        window->beep();
        return;
    }
    if (!standard_input_is_terminal()) return;
    std::cerr << '\a' << std::flush;
}

// The order of the tests sets the precedence: a script wins over an open window, and a window over
// the terminal. Nothing is cached here, so each call reflects the current state.
InputSource input_source() {
    if (dialog_script_set()) return InputSource::Script;
    if (window_backend() != nullptr) return InputSource::Window;
    return standard_input_is_terminal() ? InputSource::Terminal : InputSource::None;
}

}  // namespace kalv::platform
