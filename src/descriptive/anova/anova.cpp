/*
 * Runs the ANOVA command: options are read, the tables and their variable list built, the sums
 * sized from them, and the data passed over once. Each case is added, for every table that accepts
 * it, to the cell of its control code and repetition group. When the REPVAR value changes or the
 * data end, the run's tables are printed and the sums zeroed for the next run. The session-long
 * state carries options, list positions and counters between the steps, so their order is fixed,
 * and a set abort flag skips the rest.
 */
#include "descriptive/anova/anova.h"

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

// A value of a variable and the missing-data codes it is tested against.
struct Field {
    int loc = 0;  // 1-based byte position in CaseValues; 0 none
    double md1 = 0.0;
    double md2 = 0.0;
};

// Position 0, a variable not given, yields loc 0, which the pass tests before it reads a value.
Field field_of(int set, int position) {
    if (position == 0) return {};
    const core::MissingDataCodes& codes = core::unit_set(set).variables.codes(position);
    return {core::output_loc(set, position), codes.md1_real, codes.md2_real};
}

// Where the pass finds the tables' variables (list positions 1 to n, each
// read once per case) and the special variables.
struct CaseLayout {
    std::vector<Field> variables;
    int repetition = 0;
    Field repvar;
    Field weight;
};

CaseLayout case_layout(const AnovaState& state, const std::vector<AnovaTable>& tables) {
    CaseLayout layout;
    int used = 0;
    // The tables' variables fill the front of the list without gaps, so the highest position used
    // is also their count.
    for (const AnovaTable& table : tables) used = std::max({used, table.Control, table.Dependent});
    for (int position = 1; position <= used; ++position)
        layout.variables.push_back(field_of(state.UnitSet, position));
    layout.repetition = core::output_loc(state.UnitSet, state.RepetitionGroupVariable);
    layout.repvar = field_of(state.UnitSet, state.RepetitionRunVariable);
    // The weight is found by its place, the last in the list, and not through WeightVariable,
    // which serves here only as a yes or no.
    if (state.WeightVariable != 0) layout.weight = field_of(state.UnitSet, state.ListLength);
    return layout;
}

bool is_sentinel(double x) { return x == core::MissingValue || x == core::InvalidValue; }

// DELETE= on the control value: MD1, MD2 (at or beyond it), or both.
bool deleted_control(double x, int option, const Field& control) {
    switch (option) {
        case kAnovaDeleteMd1: return x == control.md1 || is_sentinel(x);
        case kAnovaDeleteMd2:
            // The sign of MD2 gives the direction: with 9, values of 9 and more are deleted; with
            // 0 or a negative code, that value and those below it.
            return is_sentinel(x) || (control.md2 > 0 ? x >= control.md2 : x <= control.md2);
        case kAnovaDeleteBoth: return core::is_md_missing(x, control.md1, control.md2);
        default: return false;
    }
}

}  // namespace

AnovaState& anova_state() {
    static AnovaState state;
    return state;
}

bool AnovaSums::reset(int code_cells, int tables, int groups) {
    CodeCells = code_cells;
    TableCount = tables;
    GroupCount = groups;
    GroupCases.assign(static_cast<std::size_t>(tables) * static_cast<std::size_t>(groups), 0);
    // The first factor is widened so that the product is formed in 64 bits: 999 cells, 5,000
    // tables and 500 groups make 2,497,500,000, more than a 32-bit int holds.
    return reset_cells(static_cast<long long>(code_cells) * tables * groups);
}

// All three indexes are 1-based, and a table's cells lie side by side. With 11 cells and 3 tables,
// k = 4, t = 2, g = 2 gives (1 * 3 + 1) * 11 + 3 = 47.
std::size_t AnovaSums::at(int k, int t, int g) const {
    return (static_cast<std::size_t>(g - 1) * static_cast<std::size_t>(TableCount) + static_cast<std::size_t>(t - 1)) *
               static_cast<std::size_t>(CodeCells) +
           static_cast<std::size_t>(k - 1);
}

void accumulate_anova_data(AnovaSums& sums, const std::vector<AnovaTable>& tables) {
    AnovaState& state = anova_state();
    const CaseLayout layout = case_layout(state, tables);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    std::vector<double> row(layout.variables.size());
    const double code_cells_end = sums.CodeCells + 1.0;
    state.RunCounter = 0;
    state.CurrentRunValue = kNoAnovaRunValue;

    // One case is read ahead, so that each turn of the loop below starts with an unprocessed case
    // or at the end of the data.
    bool end_of_data = core::read_next_case(state.UnitSet);
    if (core::aborted()) return;
    for (;;) {
        sums.reset(sums.CodeCells, sums.TableCount, sums.GroupCount);
        state.AcceptedCases = 0;
        int deleted = 0;
        double total_weight = 0.0;
        // Stays equal to the current value when the data end, and changes only when a new run
        // begins.
        int next_run_value = state.CurrentRunValue;
        // The case that ended the previous run is the first of this one.
        while (!end_of_data) {
            bool use = true;
            if (layout.repvar.loc != 0) {
                const double value = core::value_at(layout.repvar.loc);
                if (core::is_md_missing(value, layout.repvar.md1, layout.repvar.md2)) {
                    // A case with a missing REPVAR value is passed over without ending the run or
                    // counting as deleted.
                    use = false;
                } else {
                    const int v = core::truncated_code(value);
                    if (state.CurrentRunValue == kNoAnovaRunValue) state.CurrentRunValue = v;
                    // Runs are stretches of consecutive cases: the values 1, 1, 2, 1 make three
                    // runs. Leaving before the next read keeps this case for the run it opens.
                    if (v != state.CurrentRunValue) {
                        next_run_value = v;
                        break;
                    }
                }
            }
            double w = 1.0;
            if (use && layout.weight.loc != 0) {
                w = core::value_at(layout.weight.loc);
                if (!core::is_valid_weight(w, layout.weight.md1, layout.weight.md2)) {
                    ++deleted;
                    use = false;
                } else {
                    total_weight += w;
                }
            }
            if (use) {
                // Counts the case before any table has tested it, so it can exceed the number of
                // cases in a table.
                ++state.AcceptedCases;
                int g = 1;
                if (layout.repetition != 0) g = core::find_value_group(core::code_at(layout.repetition), definition);
                for (std::size_t i = 0; i < row.size(); ++i) row[i] = core::value_at(layout.variables[i].loc);
                // A group below 1 means that the case belongs to no repetition group, and no table
                // takes it.
                for (int t = 1; t <= sums.TableCount && g >= 1; ++t) {
                    const AnovaTable& table = tables[static_cast<std::size_t>(t - 1)];
                    const auto dependent = static_cast<std::size_t>(table.Dependent - 1);
                    const double y = row[dependent];
                    const Field& codes = layout.variables[dependent];
                    if (core::is_md_missing(y, codes.md1, codes.md2)) continue;
                    const auto control = static_cast<std::size_t>(table.Control - 1);
                    const double x = row[control];
                    // Cell k = x + 1 truncated, 1 to CodeCells (NaN fails the test too).
                    const double shifted = x + 1.0;
                    // Tested before the conversion, since a double beyond the range of int has no
                    // defined result. With 11 cells, a control value of 10.9 gives 11.9 and cell
                    // 11, while 11 and -0.5 are left out.
                    if (!(shifted >= 1.0 && shifted < code_cells_end)) continue;
                    const int k = static_cast<int>(shifted);
                    if (deleted_control(x, table.MissingDataOption, layout.variables[control])) continue;
                    // Same order as at(), without the code cell.
                    ++sums.GroupCases[static_cast<std::size_t>(g - 1) * static_cast<std::size_t>(sums.TableCount) +
                                      static_cast<std::size_t>(t - 1)];
                    sums.add(sums.at(k, t, g), w, y);
                }
            }
            end_of_data = core::read_next_case(state.UnitSet);
            if (core::aborted()) return;
        }

        // Before any run began there is no run value to name.
        const int repvar = state.CurrentRunValue == kNoAnovaRunValue ? 0 : state.RepetitionRunVariable;
        core::print_case_counts(state.UnitSet, repvar, state.CurrentRunValue, state.AcceptedCases, deleted,
                                total_weight);
        // A run without accepted cases shows its counts but prints no tables and does not advance
        // RunCounter.
        if (state.AcceptedCases > 0) {
            ++state.RunCounter;
            print_anova_table(sums, tables);
            if (core::aborted()) return;
        }
        state.CurrentRunValue = next_run_value;
        if (end_of_data) {
            core::end_data_pass(state.UnitSet, 2);
            return;
        }
    }
}

void run_anova_command() {
    AnovaState& state = anova_state();
    state.UnitSet = 0;
    state.VariableCapacity = core::session_settings().MaxVariables;
    state.LargestList = state.VariableCapacity;
    read_anova_options();
    std::vector<AnovaTable> tables;
    AnovaSums sums;
    if (!core::aborted()) build_anova_tables(tables);
    // Needs the table count that build_anova_tables has just set.
    if (!core::aborted() && !sums.reset(state.CodeCells, state.TableCount, state.RepetitionGroupCount))
        core::check_allocation(1);
    if (!core::aborted()) accumulate_anova_data(sums, tables);
    if (state.UnitSet != 0) {
        // The flag is saved and set again, so that an abort reaches the caller whatever ending the
        // pass does to it.
        const bool abort = core::aborted();
        core::end_data_pass(state.UnitSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.UnitSet = 0;
}

}  // namespace kalv::descriptive
