#include "core/session_state.h"

#include "platform/dialog.h"

namespace kalv::core {

SessionState& session_state() {
    static SessionState state;
    return state;
}

void set_batch_mode(bool batch) {
    session_state().BatchModeFlag = batch;
    platform::set_batch_mode(batch);
}

}  // namespace kalv::core
