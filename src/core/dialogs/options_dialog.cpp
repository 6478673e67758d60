#include "core/dialogs/options_dialog.h"

#include "core/dialogs/control_numbers.h"
#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/text_utils.h"

#include <string>
#include <utility>

namespace kalv::core {
namespace {

constexpr int kNoDoneButton = 0;

}  // namespace

OptionsDialogResult show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                                        OtherExitCodes other_codes,
                                        const std::function<bool(platform::Dialog&)>& take_answers,
                                        int done_button) {
    bool refused = false;
    for (;;) {
        if (refused) beep();
        refused = false;
        const int code = dialog.show();
        if (code == controls::kHelpButton) {
            show_command_help(help_topic);
            continue;
        }
        if (done_button != kNoDoneButton && code == done_button) return OptionsDialogResult::Done;
        if (code == platform::kCancel ||
            (code != platform::kOk && other_codes == OtherExitCodes::Cancel)) {
            set_cancelled();
            return OptionsDialogResult::Cancelled;
        }
        if (code != platform::kOk) continue;
        if (take_answers(dialog)) return OptionsDialogResult::Ok;
        refused = true;
    }
}

bool show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                         OtherExitCodes other_codes,
                         const std::function<bool(platform::Dialog&)>& take_answers) {
    return show_options_dialog(dialog, help_topic, other_codes, take_answers, kNoDoneButton) ==
           OptionsDialogResult::Ok;
}

bool refuse_field(platform::Dialog& dialog, int control) {
    std::string text(trim(dialog.text(control)));
    // Refused again unchanged: one mark is enough.
    if (!text.starts_with('?')) text.insert(0, 1, '?');
    dialog.set_text(control, std::move(text));
    return false;
}

}  // namespace kalv::core
