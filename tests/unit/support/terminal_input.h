// A terminal holding prepared input, for tests of the terminal backend: the
// session takes standard input for a terminal and reads the text given;
// both are restored when the object goes.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"

#include <iostream>
#include <sstream>
#include <string>

namespace kalv::test_support {

class ScopedTerminalInput {
public:
    ScopedTerminalInput() : saved_(std::cin.rdbuf()) {}
    ~ScopedTerminalInput() {
        std::cin.rdbuf(saved_);
        std::cin.clear();
        platform::set_terminal_input_for_testing(false);
    }
    ScopedTerminalInput(const ScopedTerminalInput&) = delete;
    ScopedTerminalInput& operator=(const ScopedTerminalInput&) = delete;

    // From now on the terminal holds `input` (no dialog script).
    void type(const std::string& input) {
        platform::use_dialog_script("");
        platform::set_terminal_input_for_testing(true);
        terminal_.str(input);
        terminal_.clear();
        std::cin.rdbuf(terminal_.rdbuf());
        std::cin.clear();
    }

private:
    std::istringstream terminal_;
    std::streambuf* saved_;
};

}  // namespace kalv::test_support
