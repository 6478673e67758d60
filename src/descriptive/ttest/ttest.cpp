#include "descriptive/ttest/ttest.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/session_settings.h"

#include <algorithm>

namespace kalv::descriptive {
namespace {

// Where the pass finds its values in CaseValues (1-based byte positions; 0
// none): the analysed and group variables (list positions 1 to n, each read
// once per case) and the special variables.
struct CaseLayout {
    std::vector<int> variables;
    std::vector<std::size_t> groups;  // the group variables' list positions, 0-based, each once
    int repetition = 0;
    int repvar = 0;
    int weight = 0;
};

CaseLayout case_layout(const TtestState& state, const std::vector<TtestAnalysis>& analyses) {
    CaseLayout layout;
    int used = 0;
    for (const TtestAnalysis& entry : analyses) used = std::max({used, entry.Variable, entry.GroupVariable});
    layout.variables = core::output_locs(state.UnitSet, used);
    for (const TtestAnalysis& entry : analyses) {
        if (entry.GroupVariable == 0) continue;
        const auto position = static_cast<std::size_t>(entry.GroupVariable - 1);
        if (std::find(layout.groups.begin(), layout.groups.end(), position) == layout.groups.end())
            layout.groups.push_back(position);
    }
    layout.repetition = core::output_loc(state.UnitSet, state.RepetitionGroupVariable);
    layout.repvar = core::output_loc(state.UnitSet, state.RepetitionRunVariable);
    if (state.WeightVariable != 0) layout.weight = core::output_loc(state.UnitSet, state.EntryCount);
    return layout;
}

void read_next_case(TtestState& state) { state.EndOfData = core::read_next_case(state.UnitSet); }

}  // namespace

TtestState& ttest_state() {
    static TtestState state;
    return state;
}

bool TtestSums::reset(int groups, int variables, int repetition_groups) {
    GroupCount = groups;
    VariableCount = variables;
    RepetitionGroupCount = repetition_groups;
    RepetitionCases.assign(static_cast<std::size_t>(repetition_groups), 0);
    return reset_cells(static_cast<long long>(groups) * variables * repetition_groups);
}

std::size_t TtestSums::at(int g, int v, int r) const {
    return (static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(VariableCount) +
            static_cast<std::size_t>(v - 1)) * static_cast<std::size_t>(GroupCount) +
           static_cast<std::size_t>(g - 1);
}

void accumulate_ttest_data(TtestSums& sums, const std::vector<TtestAnalysis>& analyses) {
    TtestState& state = ttest_state();
    const CaseLayout layout = case_layout(state, analyses);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    std::vector<double> row(layout.variables.size());
    std::vector<int> codes(layout.variables.size());  // the group codes of the case
    sums.reset(sums.GroupCount, sums.VariableCount, sums.RepetitionGroupCount);
    state.AcceptedCases = 0;
    state.NotEnoughData = false;
    int invalid_weights = 0;
    int missing_run_values = 0;
    double total_weight = 0.0;

    // A later run starts with the case that ended the one before.
    if (state.CurrentRunValue == kNoTtestRunValue) {
        read_next_case(state);
        if (core::aborted()) return;
    }
    int next_run_value = state.CurrentRunValue;
    while (!state.EndOfData) {
        if (layout.repvar != 0) {
            const int value = core::code_at(layout.repvar);
            if (value == core::kMissingCode) {
                ++missing_run_values;
                read_next_case(state);
                if (core::aborted()) return;
                continue;
            }
            if (state.CurrentRunValue == kNoTtestRunValue) state.CurrentRunValue = value;
            if (value != state.CurrentRunValue) {
                next_run_value = value;
                break;
            }
        }
        ++state.AcceptedCases;
        const double w = layout.weight != 0 ? core::value_at(layout.weight) : 1.0;
        int r = 1;
        if (!core::is_valid_weight(w, core::MissingValue, core::InvalidValue)) {
            ++invalid_weights;
            r = 0;
        } else {
            total_weight += w;
            if (layout.repetition != 0) r = core::find_value_group(core::code_at(layout.repetition), definition);
        }
        if (r != 0) {
            ++sums.RepetitionCases[static_cast<std::size_t>(r - 1)];
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = core::value_at(layout.variables[i]);
            for (std::size_t position : layout.groups) codes[position] = core::truncated_code(row[position]);
            for (int v = 1; v <= sums.VariableCount; ++v) {
                const TtestAnalysis& entry = analyses[static_cast<std::size_t>(v - 1)];
                const double x = row[static_cast<std::size_t>(entry.Variable - 1)];
                if (x == core::MissingValue) continue;
                int g = 1;
                if (entry.GroupVariable != 0) {
                    const int code = codes[static_cast<std::size_t>(entry.GroupVariable - 1)];
                    if (code == entry.Group1Code) g = 1;
                    else if (code == entry.Group2Code) g = 2;
                    else continue;
                }
                sums.add(sums.at(g, v, r), w, x);
            }
        }
        read_next_case(state);
        if (core::aborted()) return;
    }

    // Before any run began there is no run value to name.
    const int repvar = state.CurrentRunValue == kNoTtestRunValue ? 0 : state.RepetitionRunVariable;
    core::print_case_counts(state.UnitSet, repvar, state.CurrentRunValue, state.AcceptedCases,
                            invalid_weights + missing_run_values, total_weight);
    if (state.RepetitionRunVariable == 0) return;
    state.CurrentRunValue = next_run_value;
    if (state.AcceptedCases <= 0) {
        core::print_line("0Not enough data to continue.");
        state.NotEnoughData = true;
    }
}

void run_ttest_command() {
    TtestState& state = ttest_state();
    state.UnitSet = 0;
    state.VariableCapacity = core::session_settings().MaxVariables;
    std::vector<TtestAnalysis> analyses;
    read_ttest_options(analyses);
    state.EndOfData = false;
    state.CurrentRunValue = kNoTtestRunValue;
    TtestSums sums;
    if (!core::aborted() &&
        !sums.reset(state.GroupCount, state.VariableCount, state.RepetitionGroupCount))
        core::check_allocation(1);
    while (!core::aborted()) {
        accumulate_ttest_data(sums, analyses);
        if (!core::aborted() && !state.NotEnoughData) print_ttest_results(sums, analyses);
        if (state.EndOfData) break;
    }
    // The statement loop ends the set too; a failure must not leave it taken.
    if (state.UnitSet != 0) {
        const bool abort = core::aborted();
        core::end_data_pass(state.UnitSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.UnitSet = 0;
}

}  // namespace kalv::descriptive
