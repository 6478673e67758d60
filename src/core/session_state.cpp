#include "core/session_state.h"

#include "core/shared_text.h"

#include "platform/dialog.h"

namespace kalv::core {

SessionState& session_state() {
    static SessionState state;
    return state;
}

SharedTextBuffers& shared_text() {
    static SharedTextBuffers buffers;
    return buffers;
}

void set_batch_mode(bool batch) {
    session_state().BatchModeFlag = batch;
    platform::set_batch_mode(batch);
}

}  // namespace kalv::core
