// The statement reader: the next statement of the run file with its
// continuation lines joined, comments cut off and the &INCLUDE, &ONERROR and
// &SKIP directives carried out. Every physical line read is logged.
#pragma once

#include "core/options/statement_input.h"

#include <optional>
#include <string>
#include <string_view>

namespace kalv::core {

// Units of the &INCLUDE files: the first is 101, at most 16 are open at once.
inline constexpr int kNoIncludeUnit = 100;
inline constexpr int kMaxIncludeDepth = 16;

inline constexpr std::size_t kMaxStatementLength = 5000;

struct Statement {
    std::string text;   // the statement and one blank after it; its size is the length
    bool end = true;    // end of input ("END" alone when the END line was met)
};

// Reads the next statement from the innermost &INCLUDE file, else from
// StatementSourceUnit. A statement over kMaxStatementLength characters is
// reported and returned as its first word alone, with AbortFlag set, so that
// the failure can name the command.
Statement read_statement();

// Where the statement read_statement returned last began: its first line.
StatementLinePosition last_statement_position();
// Where that statement's last line was read (a continued statement ends
// further down).
StatementLinePosition last_statement_end_position();
// That statement, trimmed.
const std::string& last_statement_text();
// That statement as a failure names it: " (line 2 of job.run: ID=V3)";
// empty when it came from no file.
std::string last_statement_shown();
// How many statements read_statement has returned (an END line among them).
long long statements_read();
// How often read_statement has met the end of its input (an END line aside).
long long end_of_input_count();

// The lines of a run file as read_statement takes them, for a look over a
// run file before it runs: an END line ends the input; a statement's comment
// is cut off (at its last '&', else its last '!', outside quotes); the file
// an &INCLUDE line names as typed (empty when it names none), nothing for
// any other line.
bool is_end_line(std::string_view text);
void cut_comment(std::string& text);
std::optional<std::string> included_file_name(std::string_view line);

// The number 1 to 46 of the command the word names (its row in CommandTable); 0 when none.
int find_command_index(std::string_view word);

// The unit of the innermost open &INCLUDE file; kNoIncludeUnit when none is open.
int include_nesting_unit();

// Closes every &INCLUDE file, so that reading starts again at StatementSourceUnit.
void reset_statement_reader();

}  // namespace kalv::core
