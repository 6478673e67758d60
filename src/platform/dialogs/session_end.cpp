#include "platform/dialogs/session_end.h"

#include <utility>

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/terminal.h"
#include "platform/terminal/output_window.h"
#include "platform/terminal/session_mode.h"

namespace kalv::platform {
namespace {

struct SessionEnd {
    std::string message;
    bool ended = false;
};

SessionEnd& session_end() {
    static SessionEnd end;
    return end;
}

}  // namespace

void set_termination_message(std::string message) {
    session_end().message = std::move(message);
    session_end().ended = false;
    // A signal that ends the terminal form says so too.
    const bool terminal_form = input_source() == InputSource::Terminal && !batch_mode();
    say_at_signal_end(terminal_form ? session_end().message : std::string());
}

void end_interactive_session(int status) {
    SessionEnd& end = session_end();
    // A failure while the message is shown ends the program without it.
    if (end.ended || end.message.empty() || batch_mode()) return;
    end.ended = true;
    say_at_signal_end("");
    const std::string text = end.message + std::to_string(status);
    switch (input_source()) {
        case InputSource::Window:
            if (status != 0) window_backend()->message_box("", text, BoxIcon::Error, BoxButtons::Ok);
            close_window();
            return;
        case InputSource::Terminal:
            // The last line: no page pause holds it back.
            pause_pages_at_terminal(nullptr);
            output_window().write_line(text);
            return;
        case InputSource::Script:
        case InputSource::None: return;
    }
}

}  // namespace kalv::platform
