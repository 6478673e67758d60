#include "core/dialogs/options_dialog.h"

#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"

namespace kalv::core {
namespace {

constexpr int kHelpButton = 1006;

}  // namespace

bool show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                         OtherExitCodes other_codes,
                         const std::function<bool(platform::Dialog&)>& take_answers) {
    bool refused = false;
    for (;;) {
        if (refused) beep();
        refused = false;
        const int code = dialog.show();
        if (code == kHelpButton) {
            show_command_help(help_topic);
            continue;
        }
        if (code == platform::kCancel ||
            (code != platform::kOk && other_codes == OtherExitCodes::Cancel)) {
            set_cancelled();
            return false;
        }
        if (code != platform::kOk) continue;
        if (take_answers(dialog)) return true;
        refused = true;
    }
}

}  // namespace kalv::core
