/*
 * Holds the session's answers in one function-local static that the setters change and the queries
 * read on each call.
 */
#include "platform/terminal/session_mode.h"

#include <unistd.h>

#include <optional>

namespace kalv::platform {
namespace {

struct SessionMode {
    bool batch = false;
    std::optional<bool> terminal_override;
};

SessionMode& session_mode() {
    static SessionMode mode;
    return mode;
}

}  // namespace

void set_batch_mode(bool batch) { session_mode().batch = batch; }

bool batch_mode() { return session_mode().batch; }

bool standard_input_is_terminal() {
    const SessionMode& mode = session_mode();
    // Tests that a value is held, not what it is: a held false returns false here without asking
    // isatty.
    if (mode.terminal_override) return *mode.terminal_override;
    return isatty(STDIN_FILENO) != 0;
}

void set_terminal_input_for_testing(bool is_terminal) { session_mode().terminal_override = is_terminal; }

}  // namespace kalv::platform
