// Lines typed at the terminal for dialogs, boxes and prompts: edited with the
// usual keys and recalled from the session's history where the terminal can
// be driven (libedit's readline interface), plain lines otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::platform {

// How the line ended: Enter, Esc or Ctrl-C (Cancel), F1 (Help), or the end
// of the input.
enum class LineEnd { Entered, Cancel, Help, Closed };

struct TypedLine {
    LineEnd end = LineEnd::Closed;
    std::string text;  // what was typed, when Entered
};

// Reads one line from standard input, which is a terminal (or, for tests, the
// stream std::cin reads), after the prompt. `initial` is put on the line for
// the user to accept or change (plain input cannot show it: see the caller).
// Tab completes the word before the cursor with one of `completions` (case
// ignored); none: Tab completes nothing. A remembered line joins the
// history (Up/Down). On plain input a line holding only Esc, F1's sequence
// or Ctrl-C's character counts as that key.
TypedLine read_typed_line(std::string_view prompt = "> ", std::string_view initial = {},
                          const std::vector<std::string>* completions = nullptr, bool remember = true);

// The answer at a pause in what is shown: like read_typed_line, except that
// q (or Q) typed first ends the line at once, as "q", where lines are edited.
TypedLine read_pause_answer(std::string_view prompt);

// True when lines are edited in place: `initial` is then on the line.
bool line_editing_available();

}  // namespace kalv::platform
