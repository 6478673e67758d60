#include "core/session_state.h"

#include "core/batch_stop.h"
#include "core/listing/listing.h"
#include "core/shared_text.h"

#include "platform/dialogs/dialog.h"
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

void set_batch_mode(bool batch) {
    session_state().BatchModeFlag = batch;
    platform::set_batch_mode(batch);
    // What a batch run could not ask anybody goes into its print file too.
    platform::set_unattended_message_listener(batch ? record_in_print_file : nullptr);
    platform::set_dialog_failure_listener(batch ? record_dialog_failure : nullptr);
}

}  // namespace kalv::core
