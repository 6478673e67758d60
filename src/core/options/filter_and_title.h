// The optional INCLUDE/EXCLUDE filter and the job title that every command
// takes before its options, from the run file or from their dialog.
#pragma once

#include "core/options/statement_input.h"

#include <string>
#include <string_view>

namespace kalv::core {

// Reads and compiles the filter (mode 1 or more: a command that reads data)
// and the job title (any mode; below 1 a command that reads a matrix, whose
// first line is always the title). Cancel sets CancelFlag and AbortFlag, the
// end of the input AbortFlag; both leave no filter and a blank title.
void read_filter_and_title(int mode);

// True when read_filter_and_title(mode) takes the statement `typed` of a run
// file for the filter line (a title line follows it); false: the title line.
bool is_filter_line(std::string_view typed, int mode);

// Where the title line that the last read_filter_and_title took from a run
// file began; line 0 when it took none.
StatementLinePosition title_line_position();

// The statement read last is the one right after that title line.
bool title_read_just_before();

// "line 3 is empty and was read as the title line; the option line follows
// the title" when that title line was empty and the statement read last
// came right after it; empty otherwise.
std::string empty_title_line_hint();

}  // namespace kalv::core
