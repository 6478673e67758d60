// CONCHECK's test pass: every case once, each condition tested in order; a
// firing is reported under the case's identification and display lines, and
// the pass ends with the counts and the table of conditions.
#include "datamgmt/concheck/concheck.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Columns count from 1, so lines are filled to one character less before text is added.
constexpr int kIdColumn = 7;
constexpr int kContinuationColumn = 20;
constexpr int kVariablesColumn = 13;
const std::string kSeparator(132, '-');

// A condition with its test variable and variables as VariableList positions.
struct PositionedCondition {
    int Test = 0;
    std::vector<int> Variables;
};

class ConsistencyCheck {
public:
    // Turns each variable into its position once, because position_of is a linear search and would
    // otherwise run for each condition of each case. open_data has to have finished first: a
    // variable not yet in the list would get position 0. The object keeps references to the state
    // and the variable table, so both have to outlive it.
    explicit ConsistencyCheck(ConcheckState& state)
        : state_(state), table_(core::unit_set(state.UnitSet).variables),
          width_(std::max(core::session_settings().PageWidth, 80)) {
        auto position = [&](int variable) { return state_.position_of(variable); };
        for (const ConditionRecord& condition : state_.Conditions) {
            PositionedCondition positioned;
            positioned.Test = position(condition.TestVariable);
            for (int variable : condition.Variables) positioned.Variables.push_back(position(variable));
            conditions_.push_back(std::move(positioned));
        }
    }

    // Tests the current case; false when the pass must stop.
    bool test_case();

private:
    std::string_view field(int position) const {
        const core::VariableEntry& entry = table_.entry(position);
        return core::case_values().text(entry.output_loc, entry.output_width);
    }
    bool fires(int position) const;
    // The field's characters without blanks; a test field given decimals for
    // the test loses its trailing zeros, and any value its trailing ".".
    std::string shown_value(int position) const;
    std::string item(int position) const;
    void report_inconsistency(std::size_t k);
    void identify_case();
    // Items separated by ", ", continued from `indent` when a line is full.
    void print_items(std::string line, const std::vector<int>& positions, int indent);

    ConcheckState& state_;
    const core::VariableTable& table_;
    std::vector<PositionedCondition> conditions_;
    int width_;
};

// A condition fires when its test value, cut to a whole number, is 1: 1.5 fires and 0.99 does not.
// Blank or unreadable fields don't fire. The range test comes before truncated_code, so that
// values too large for an int never reach it.
bool ConsistencyCheck::fires(int position) const {
    const std::string_view text = core::trim(field(position));
    if (text.empty()) return false;
    bool error = false;
    const double value = core::parse_real_text(text, error);
    return !error && std::abs(value) < 2147483647.0 && core::truncated_code(value) == 1;
}

std::string ConsistencyCheck::shown_value(int position) const {
    std::string text(field(position));
    core::squeeze_blanks(text, '"');
    text = std::string(core::trim_right(text));
    // Zeros are removed only after a decimal point has been found, so "1.0000000000" becomes "1."
    // and then "1", while "100" keeps its zeros.
    if (state_.Widened[static_cast<std::size_t>(position)] && text.find('.') != std::string::npos)
        while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Builds text such as "V5 AGE=3" or "R101 CHECK=1", where a negative number marks a recode
// variable. Names are indexed from 0 and positions from 1, and a position past the end of the
// names gets a blank name.
std::string ConsistencyCheck::item(int position) const {
    const int number = table_.entry(position).number;
    std::string name = static_cast<std::size_t>(position) <= table_.names.size()
                           ? std::string(core::trim(table_.names[static_cast<std::size_t>(position - 1)]))
                           : std::string();
    return std::string(number < 0 ? "R" : "V") + core::format_int(std::abs(number), 0) + " " + name + "=" +
           shown_value(position);
}

void ConsistencyCheck::print_items(std::string line, const std::vector<int>& positions, int indent) {
    const std::size_t width = static_cast<std::size_t>(width_);
    const std::size_t start = line.size();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::string text = item(positions[i]);
        if (i + 1 < positions.size()) text += ", ";
        // `start` is the length of the lead text, so the first item never leaves that lead alone
        // on a line. The separator counts towards the width: with width 80, a 70-character line
        // and an 11-character item go on two lines.
        if (line.size() > start && line.size() + text.size() > width) {
            core::print_line(core::trim_right(line));
            if (core::aborted()) return;
            line = std::string(static_cast<std::size_t>(indent - 1), ' ');
        }
        // True only for an item too wide for the line even by itself. It is cut at the page width
        // and ends the list; min() keeps the unsigned subtraction from wrapping round when the
        // line is already full.
        if (line.size() + text.size() > width) {
            line += text.substr(0, width - std::min(width, line.size()));
            break;
        }
        line += text;
    }
    core::print_line(core::trim_right(line));
}

void ConsistencyCheck::identify_case() {
    std::string line = "0ID =";
    line.resize(kIdColumn - 1, ' ');
    // Without ID variables the case is identified by its running number in the pass.
    if (state_.IdCount == 0) {
        line += core::format_int(state_.CasesRead, 0);
    } else {
        for (int position = 1; position <= state_.IdCount; ++position) {
            const std::string text = shown_value(position);
            // IDs get no continuation line: the first one that doesn't fit ends the line.
            if (line.size() + text.size() > static_cast<std::size_t>(width_)) break;
            line += text + " ";
        }
    }
    core::print_line(core::trim_right(line));
}

void ConsistencyCheck::report_inconsistency(std::size_t k) {
    // The identification and display lines are printed only for the first firing in a case.
    // CasesRead is at least 1 here, so the initial 0 never matches. Three firings in case 7 print
    // one ID line and add 1 to InconsistentCases, while test_case adds 3 to Inconsistencies.
    if (state_.CasesRead != state_.LastReportedCase) {
        state_.LastReportedCase = state_.CasesRead;
        ++state_.InconsistentCases;
        identify_case();
        if (core::aborted()) return;
        if (state_.DisplayCount > 0) {
            std::vector<int> display;
            // Display variables sit right after the IDs: with 1 ID and 2 display variables these
            // are positions 2 and 3.
            for (int i = 1; i <= state_.DisplayCount; ++i) display.push_back(state_.IdCount + i);
            print_items(" ", display, kContinuationColumn);
            if (core::aborted()) return;
        }
    }
    const ConditionRecord& condition = state_.Conditions[k];
    // Recode variables are held as negative numbers, so -101 is printed as R101.
    core::print_line("0TEST: R" + core::format_int(-condition.TestVariable, 0) + ": " +
                     std::string(core::trim_right(condition.Name)));
    if (core::aborted() || conditions_[k].Variables.empty()) return;
    std::string line = "0VARIABLES:";
    line.resize(kVariablesColumn - 1, ' ');
    print_items(line, conditions_[k].Variables, kVariablesColumn);
}

bool ConsistencyCheck::test_case() {
    bool any = false;
    for (std::size_t k = 0; k < conditions_.size(); ++k) {
        if (!fires(conditions_[k].Test)) continue;
        // Tested before reporting, so a maximum of 10 allows ten reports and the eleventh firing
        // stops the pass. The abort flag is not set here, so check_consistency can still print the
        // counts and the table.
        if (state_.Inconsistencies >= state_.MaxInconsistencies) {
            core::report_error("Max errors exceeded,");
            return false;
        }
        // The opening separator is printed once per run. Each reported case then ends with its
        // own, which also divides it from the next.
        if (state_.Inconsistencies == 0) core::print_line(kSeparator);
        report_inconsistency(k);
        if (core::aborted()) return false;
        // Counted only after the report has been printed without an abort.
        ++state_.Inconsistencies;
        ++state_.FiredCounts[k];
        any = true;
    }
    if (any) core::print_line(kSeparator);
    return !core::aborted();
}

void print_condition_table(const ConcheckState& state) {
    const int page_length = core::session_settings().PageLength;
    core::ListingState& listing = core::listing_state();
    // Starts a new page when the table's beginning would not fit: with a page length of 60, that
    // happens from line count 53 on. A page length of 0 turns the page tests off.
    if (page_length > 0 && listing.LineCount + 7 >= page_length) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
    }
    for (std::size_t k = 0; k < state.Conditions.size(); ++k) {
        // The heading is repeated when a page is nearly full, at line count 59 or more for a page
        // length of 60.
        if (k == 0 || (page_length > 0 && listing.LineCount + 1 >= page_length))
            core::print_line("-TEST    NAME" + std::string(30, ' ') + "INCONSISTENCIES\\");
        // The number takes 5 characters and the padded name 40; filling to 47 leaves two blanks
        // before the count.
        std::string row = core::format_int(static_cast<int>(k) + 1, 5) + state.Conditions[k].Name;
        row.resize(47, ' ');
        row += core::format_int(state.FiredCounts[k], 7);
        core::print_line(row);
        if (core::run_status().CancelFlag) return;
    }
}

}  // namespace

void check_consistency() {
    ConcheckState& state = concheck_state();
    // Sized to the conditions here, because test_case and the table index it by condition without
    // a check.
    state.FiredCounts.assign(state.Conditions.size(), 0);
    state.CasesRead = 0;
    state.InconsistentCases = 0;
    state.Inconsistencies = 0;
    state.LastReportedCase = 0;

    ConsistencyCheck check(state);
    for (;;) {
        int end = 0;
        core::read_case(state.UnitSet, end);
        if (core::aborted()) break;
        // Leaves before the count goes up, so the end of the data is not counted as a case.
        if (end != 0) break;
        ++state.CasesRead;
        if (!check.test_case()) break;
    }
    // Remembered before the pass is closed, so that the outcome depends on the reading and testing
    // alone. Reaching the maximum is not a failure and goes on to the counts.
    const bool failed = core::aborted();
    core::end_data_pass(state.UnitSet, 3);
    if (failed) {
        core::set_abort_flag();
        return;
    }
    // The widths line up the counts: the first text has 20 characters and its count 8, which
    // matches the 28 used for the other two.
    core::print_line("0CONCHECK processed:" + core::format_int(state.CasesRead, 8) + " cases\\" +
                     core::format_int(state.Inconsistencies, 28) + " inconsistencies\\" +
                     core::format_int(state.InconsistentCases, 28) + " cases have at least one inconsistency");
    if (core::aborted()) return;
    print_condition_table(state);
}

}  // namespace kalv::datamgmt
