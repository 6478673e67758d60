// Hints that follow the message about a wrong statement and point at the
// fix: the command a misspelled name may have meant, an option keyword
// written among the file assignments, what a keyword's value must be.
#pragma once

#include "resources/option_keywords.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// The statement names nearest to `word` (by edit distance, or one beginning
// with the other), nearest first, at most three; none when nothing is close.
// `with_files`: the statement assigns files, which only the commands of
// CommandTable take.
std::vector<std::string_view> nearest_command_names(std::string_view word, bool with_files);

// "USTAT is not a command; did you mean USTATS?", or "FOO is not a command"
// when no name is close.
std::string unknown_command_hint(std::string_view word, bool with_files);

// Where a command's statement stands: the line of the run file its command
// line ends on (0: not known), or the Command Screen, whose commands take
// their options from dialogs.
struct OptionLinePlace {
    int command_line_end = 0;
    bool in_dialog = false;
};

// When `word` (a word of the command line, up to its "=" when it has one) is
// no unit but a keyword of the command's option lines: "VARS= is an option of
// USTATS; it goes on the option line (line 3), after the title". Empty
// otherwise.
std::string option_on_command_line_hint(std::string_view command, std::string_view word, bool with_equals,
                                        const OptionLinePlace& place);

// "the option line" for the line read first (rank 1), else "an analysis
// line", "a plot line", ...
std::string option_line_with_article(std::string_view line, int rank);

// What keyword k (from 1) of the table takes: "a whole number", "one of DEFA,
// ON or OFF", "a variable list such as V1,V3-V5", ...
std::string keyword_value_description(const resources::OptionKeywordTable& table, int keyword);

}  // namespace kalv::core
