// What the terminal backend writes: lines laid out to the terminal's size,
// in columns, a screenful at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_input.h"

namespace kalv::platform {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

// The terminal's size (80 x 24 when unknown; tests may fix it).
TerminalSize terminal_size();
// For tests: the terminal's columns and rows (0, 0: the real terminal's).
void set_terminal_size_for_testing(int columns, int rows);

// A line for the terminal: control bytes (an escape sequence in a variable
// name, say) are shown as '?'.
std::string terminal_line(std::string_view text);


// Cells in as many columns as fit the width, filled downwards, each column as
// wide as its widest cell and `gap` apart, after an indent.
std::vector<std::string> in_columns(const std::vector<std::string>& cells, int width, std::size_t indent = 2,
                                    std::size_t gap = 2);

// The pause of a full page of output, on a line of its own: true goes on
// (Enter); q alone, Esc or the end of the input stop.
bool ask_after_full_page();

// Writes the lines to standard error; lines beyond one screen wait for Enter.
// "q" or Esc skips the rest; anything else typed there (F1 too) skips the
// rest as well and is returned, for the caller to take as the user's next
// action.
std::optional<TypedLine> write_paged(const std::vector<std::string>& lines, const TerminalSize& size);

}  // namespace kalv::platform
