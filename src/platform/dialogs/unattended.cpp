/*
 * Answers dialogs without a user: the line built from a dialog goes to standard error, then to one
 * listener shared by the whole process, and the dialog ends as cancelled. has_fields() decides
 * which line is built.
 */
#include "platform/dialogs/unattended.h"

#include <iostream>
#include <utility>

#include "platform/terminal/terminal_text.h"

namespace kalv::platform {

using resources::ControlKind;

namespace {

// A static inside the function is built on first use, so a listener can be set even while other
// static objects are being initialized.
std::function<void(std::string_view)>& unattended_listener() {
    static std::function<void(std::string_view)> listener;
    return listener;
}

}  // namespace

void set_unattended_message_listener(std::function<void(std::string_view)> listener) {
    unattended_listener() = std::move(listener);
}

void tell_unattended(std::string_view text) {
    // An empty listener is skipped, as calling an empty std::function throws.
    const auto& listener = unattended_listener();
    if (listener) listener(text);
}

std::string box_line(std::string_view title, std::string_view text) {
    if (title.empty()) return std::string(text);
    return std::string(title) + ": " + std::string(text);
}

std::string dialog_labels(const DialogDriver& dialog) {
    std::string labels;
    for (int i = 0; i < dialog.count(); ++i) {
        // Blank labels are passed over before the separator is added, so they leave no double
        // blanks.
        if (dialog.control(i).kind != ControlKind::Label || trim(dialog.text(i)).empty()) continue;
        if (!labels.empty()) labels += ' ';
        labels += trim(dialog.text(i));
    }
    return labels;
}

bool has_fields(const DialogDriver& dialog) {
    for (int i = 0; i < dialog.count(); ++i) {
        const ControlKind kind = dialog.control(i).kind;
        // Any kind not named here counts as a field, so a new ControlKind makes its dialog report
        // a cancellation.
        if (kind != ControlKind::Label && kind != ControlKind::Button) return true;
    }
    return false;
}

int UnattendedBackend::show_dialog(DialogDriver& dialog) {
    std::string line;
    if (!has_fields(dialog)) {
        line = box_line(dialog.title(), dialog_labels(dialog));
    } else {
        const std::string_view title = trim(dialog.title());
        const std::string shown =
            title.empty() ? "Dialog " + std::to_string(dialog.definition().number) : std::string(title);
        line = shown + ": cancelled, no terminal to answer it";
    }
    std::cerr << line << std::endl;
    tell_unattended(line);
    return kCancel;
}

}  // namespace kalv::platform
