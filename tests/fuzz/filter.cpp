// The filter and title lines before a command's options, and the compiled
// filter asked about a few cases.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/cases/case_filter.h"
#include "core/cases/field_values.h"
#include "core/options/filter_and_title.h"
#include "core/options/statement_input.h"
#include "core/text/text_utils.h"

#include <string>
#include <vector>

KALV_FUZZ_TARGET(filter) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    const std::string text(fuzz::as_text(data, size));
    core::open_statement_text(core::kMainRunfileUnit, text, "filter.run");
    core::read_filter_and_title(1);

    // The first line compiled directly, as the variable selection leaves it.
    std::string statement = text.substr(0, text.find('\n'));
    core::uppercase_outside_quotes(statement);
    statement.resize(static_cast<std::size_t>(std::max(core::squeeze_blanks(statement, '\''), 0)));
    core::CaseFilter& filter = core::case_filter();
    if (!statement.empty()) core::compile_filter_statement(statement, filter);
    if (filter.GroupCount < 0 || filter.GroupCount > core::kMaxFilterGroups)
        fuzz::fuzz_invariant_failed("filter group count");
    const std::size_t count = core::filter_variables().size();
    const double probes[] = {0.0, 1.0, -2.5, 99.0, core::MissingValue, core::InvalidValue,
                             core::filter_text_value("ABC"), core::filter_text_value("")};
    for (double value : probes) core::passes_filter(std::vector<double>(count, value));
}
