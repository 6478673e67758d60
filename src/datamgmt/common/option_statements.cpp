/*
 * Reads the filter and title lines, then parses option statements one at a time, turning cancel,
 * abort and end of input into a single StatementRead result.
 */
#include "datamgmt/common/option_statements.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"

namespace kalv::datamgmt {

bool read_title_before_options() {
    core::read_filter_and_title(1);
    if (!core::aborted()) return true;
    // The run file ended before the title line.
    if (!core::run_status().CancelFlag) report_no_options_statement();
    return false;
}

void report_no_options_statement() {
    core::report_error("No options statement");
    core::set_abort_flag();
}

StatementRead parse_command_statement(const core::OptionKeywordTable& table, core::OptionValues& values) {
    core::parse_option_statement(table, values);
    if (values.Cancelled) core::set_cancelled();
    // Tested before the end of input, so a statement that fails on the last line gives Failed, not
    // Ended.
    if (values.Cancelled || core::aborted()) {
        core::set_abort_flag();
        return StatementRead::Failed;
    }
    return values.InputEnded ? StatementRead::Ended : StatementRead::Read;
}

std::vector<int> listed_variables(const core::OptionValues& values, int keyword, int& count) {
    const int slot = values.first_slot(keyword);
    count = values.slot(slot + 1);
    std::vector<int> variables;
    // A count of -1 (ALL) skips the loop and returns an empty list, so callers have to look at
    // `count` to tell ALL from no entries.
    for (int i = 0; i < count; ++i) variables.push_back(values.variable_at(values.slot(slot) + i));
    return variables;
}

}  // namespace kalv::datamgmt
