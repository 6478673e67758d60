#include "core/session_state.h"

#include "core/batch_stop.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/shared_text.h"

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/session_end.h"
#include "platform/dialogs/unattended.h"
#include "platform/terminal/session_mode.h"

namespace kalv::core {

SessionState& session_state() {
    static SessionState state;
    return state;
}

SharedTextBuffers& shared_text() {
    static SharedTextBuffers buffers;
    return buffers;
}

namespace {

struct OutputNaming {
    std::string unit;
    std::string file_name;  // as assigned when noted
    std::string change;
};

std::vector<OutputNaming>& output_namings() {
    static std::vector<OutputNaming> namings;
    return namings;
}

}  // namespace

void note_output_naming(std::string_view unit, std::string change) {
    std::vector<OutputNaming>& namings = output_namings();
    const std::string key = unit_key(unit);
    std::erase_if(namings, [&](const OutputNaming& naming) { return naming.unit == key; });
    if (!change.empty()) namings.push_back({key, find_assigned_file(key), std::move(change)});
}

std::string output_naming_change(std::string_view unit) {
    const std::string key = unit_key(unit);
    for (const OutputNaming& naming : output_namings()) {
        if (naming.unit == key) return naming.file_name == find_assigned_file(key) ? naming.change : std::string();
    }
    return {};
}

void set_batch_mode(bool batch) {
    session_state().BatchModeFlag = batch;
    platform::set_batch_mode(batch);
    // What a batch run could not ask anybody goes into its print file too.
    platform::set_unattended_message_listener(batch ? record_in_print_file : nullptr);
    // A batch run keeps the failure in its print file; a session says
    // its status as it ends.
    if (batch) {
        platform::set_dialog_failure_listener(record_dialog_failure);
    } else {
        platform::set_dialog_failure_listener(
            [](std::string_view) { platform::end_interactive_session(platform::kDialogFailureExitCode); });
    }
}

}  // namespace kalv::core
