// Reading the option statements of a data-management command from a run
// file: the filter and title lines before them, each statement's end, and
// the lists its variable keywords hold.
#pragma once

#include "core/options/option_parser.h"

#include <vector>

namespace kalv::datamgmt {

// The filter and title lines; false (AbortFlag) when they failed, with
// "No options statement" when the run file ended.
bool read_title_before_options();

// Reports that the run file ended before the options statement; AbortFlag.
void report_no_options_statement();

enum class StatementRead { Read, Ended, Failed };

// Parses the next statement against `table`: Failed (AbortFlag, and
// CancelFlag when a replacement prompt was cancelled) or Ended when the
// statements ran out.
StatementRead parse_command_statement(const core::OptionKeywordTable& table, core::OptionValues& values);

// The entries of a variable-list keyword; `count` gets its count (-1 ALL).
std::vector<int> listed_variables(const core::OptionValues& values, int keyword, int& count);

}  // namespace kalv::datamgmt
