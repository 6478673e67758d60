#include "core/dialogs/prompts.h"

#include "core/session_state.h"
#include "platform/dialog.h"

namespace kalv::core {

int show_more_dialog() {
    if (session_state().BatchModeFlag) return kMoreButton;
    platform::Dialog box(157);
    return box.show();
}

}  // namespace kalv::core
