// CONCHECK's entry, its general option statement, the condition statements
// and the opening of the data.
#include "datamgmt/concheck/concheck.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: names kept, every field delivered as characters.
constexpr std::string_view kGetdicFlags = "010000D";
// A test value reaches the test unrounded (1.5 stays 1.5, 0.99 is not 1);
// 15 characters hold 9999 with 10 decimals and keep the conversion's text
// in the string's own buffer (no allocation per case).
constexpr int kTestFieldWidth = 15;
constexpr int kTestDecimals = 10;

// The keyword's first slot holds where its entries start and the next slot how many there are. A
// count of zero or less gives an empty list.
std::vector<int> variables_of(const core::OptionValues& values, int keyword) {
    const int slot = values.first_slot(keyword);
    std::vector<int> list;
    for (int i = 0; i < values.slot(slot + 1); ++i) list.push_back(values.variable_at(values.slot(slot) + i));
    return list;
}

// The slot holds an index into the stored integers, not the value itself, hence the double lookup.
int integer_of(const core::OptionValues& values, int keyword) {
    return values.integer_at(values.slot(values.first_slot(keyword)));
}

// Repeats until a statement brings a positive RECODE number, then stores the general options.
// State is written only after that loop, so a failed read leaves the options at their defaults.
void read_general_statement(ConcheckState& state) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(ConcheckGeneralKeywordTable, values);
        if (values.Cancelled) core::set_cancelled();
        // The end of input is a failure here, unlike in the condition loop, because the command
        // can't run without its general statement.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (integer_of(values, kConcheckRecodeKeyword) > 0) break;
        core::report_option_error("You need to specify a RECODE number.");
    }
    state.RecodeSetNumber = integer_of(values, kConcheckRecodeKeyword);
    const int print = values.first_slot(kConcheckPrintKeyword);
    state.ListingLevel = core::listing_level(values.slot(print) != 0, values.slot(print + 1) != 0);
    state.MaxInconsistencies = integer_of(values, kConcheckMaxKeyword);
    const std::vector<int> ids = variables_of(values, kConcheckIdKeyword);
    const std::vector<int> display = variables_of(values, kConcheckDisplayKeyword);
    state.IdCount = static_cast<int>(ids.size());
    state.DisplayCount = static_cast<int>(display.size());
    // IDs come first and display variables next, because the pass finds them by position: with 2
    // IDs and 3 display variables, positions 1-2 are IDs and 3-5 are display variables.
    state.VariableList = ids;
    state.VariableList.insert(state.VariableList.end(), display.begin(), display.end());
}

void read_condition_statements(ConcheckState& state) {
    core::OptionValues values;
    for (;;) {
        core::begin_option_parse(core::session_settings().MaxVariables);
        core::parse_option_statement(ConcheckConditionKeywordTable, values);
        if (values.Cancelled) {
            core::set_cancelled();
            core::set_abort_flag();
            return;
        }
        // Running out of statements is the normal end of the conditions. Whether there were any at
        // all is checked later, in open_data.
        if (core::aborted() || values.InputEnded) return;
        ConditionRecord condition;
        condition.TestVariable = integer_of(values, kConcheckTestKeyword);
        const int name = values.first_slot(kConcheckNameKeyword);
        condition.Name = values.text_at(values.slot(name), values.slot(name + 1));
        condition.Variables = variables_of(values, kConcheckVarsKeyword);
        append_condition(state, std::move(condition));
    }
}

// The layout, the heading and the data.
void open_data(ConcheckState& state) {
    // Checked here so that the run file and the dialog share one test.
    if (state.Conditions.empty()) {
        core::report_error("No Condition Statements supplied");
        core::set_abort_flag();
        return;
    }
    const int fixed = state.IdCount + state.DisplayCount;
    state.VariableList.resize(static_cast<std::size_t>(fixed));
    // position_of searches the list as it grows, so a variable that is already an ID or display
    // variable isn't added twice. With ID 1, display variable 5 and sorted list -101, 5, 9, the
    // result is 1, 5, -101, 9.
    for (int variable : state.SortedVariables)
        if (state.position_of(variable) == 0) state.VariableList.push_back(variable);
    state.VariableCount = static_cast<int>(state.VariableList.size());

    core::print_command_header("CONSISTENCY CHECKER");
    core::print_run_conditions(32767, state.RecodeSetNumber);
    core::getdic(state.UnitSet, "IN  ", kGetdicFlags, state.ListingLevel, state.VariableCount, state.VariableList,
                 core::kKeepMissingData, state.RecodeSetNumber);
    if (core::aborted()) return;
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    // One entry more than there are variables, because positions start at 1 and index 0 stays
    // unused.
    state.Widened.assign(static_cast<std::size_t>(state.VariableCount) + 1, 0);
    for (const ConditionRecord& condition : state.Conditions) {
        const int position = state.position_of(condition.TestVariable);
        // Several conditions may share a test variable, and the mark keeps its field from being
        // changed twice. Alphabetic fields keep the form they were read in.
        if (table.entry(position).input_type == core::kAlphabetic || state.Widened[static_cast<std::size_t>(position)])
            continue;
        core::updic(state.UnitSet, 0, kTestFieldWidth, kTestDecimals, 'X', position);
        state.Widened[static_cast<std::size_t>(position)] = 1;
    }
    core::keep_unconverted_text(state.UnitSet);
    core::setdic(state.UnitSet);
}

}  // namespace

// A linear search that gives the first match, so a variable named both as ID and as display
// variable resolves to its ID position. The pass looks up its positions once, before the first
// case, rather than for each case.
int ConcheckState::position_of(int variable) const {
    const auto found = std::find(VariableList.begin(), VariableList.end(), variable);
    return found == VariableList.end() ? 0 : static_cast<int>(found - VariableList.begin()) + 1;
}

// The reader, the dialog and the pass all work on this one static block, so its contents outlast a
// command.
ConcheckState& concheck_state() {
    static ConcheckState state;
    return state;
}

void append_condition(ConcheckState& state, ConditionRecord condition) {
    for (int variable : condition.Variables) core::find_or_insert_sorted_int(state.SortedVariables, variable, true);
    core::find_or_insert_sorted_int(state.SortedVariables, condition.TestVariable, true);
    // Pads or cuts the name to a fixed width, which the condition table relies on to line up its
    // counts.
    condition.Name.resize(kConcheckNameWidth, ' ');
    state.Conditions.push_back(std::move(condition));
}

void read_concheck_options() {
    ConcheckState& state = concheck_state();
    // Clears what an earlier command in the session left, including its counts and lists.
    state = ConcheckState{};
    if (core::is_dialog_mode()) {
        read_concheck_dialog();
    } else {
        read_general_statement(state);
        if (!core::aborted()) read_condition_statements(state);
    }
    if (core::aborted()) return;
    open_data(state);
}

void run_concheck_command() {
    read_concheck_options();
    ConcheckState& state = concheck_state();
    if (core::aborted()) {
        // Reading may have failed before or after the data was opened, so the unit set may still
        // be 0 here. The abort flag is set once more afterwards, so that the command ends as
        // failed whatever the call did to the flag.
        core::end_data_pass(state.UnitSet, 3);
        core::set_abort_flag();
    } else {
        check_consistency();
    }
    // The condition records live only as long as the command.
    state.Conditions.clear();
    state.SortedVariables.clear();
}

}  // namespace kalv::datamgmt
