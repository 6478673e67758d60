/*
 * Runs the repeated-measures analysis from options to the last run of cases. The command entry
 * reads the options, then makes one pass over the input set, in which consecutive cases sharing a
 * repetition code form a run. Usable cases go into one AnovarSums, which is emptied at the start
 * of each run and handed to the table computation at its end. Settings and run counters live in
 * the session-wide module data, so the options must be read before the pass starts. An abort ends
 * the pass early, and the input set is still closed.
 */
#include "descriptive/anovar/anovar.h"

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
#include <cmath>

namespace kalv::descriptive {
namespace {

// Where the pass finds its values in CaseValues (1-based byte positions; 0 none).
struct CaseLayout {
    std::vector<int> conditions;
    int group = 0;
    int repetition = 0;
    int weight = 0;
};

CaseLayout case_layout(const AnovarModuleData& data) {
    CaseLayout layout;
    layout.conditions = core::output_locs(data.InputSet, data.ConditionCount);
    layout.group = core::output_loc(data.InputSet, data.GroupVariable);
    layout.repetition = core::output_loc(data.InputSet, data.RepetitionVariable);
    layout.weight = core::output_loc(data.InputSet, data.WeightVariable);
    return layout;
}

}  // namespace

AnovarModuleData& anovar_module_data() {
    static AnovarModuleData data;
    return data;
}

// Overwrites whatever the previous run left, so one object serves the whole pass. The per-cell
// vectors hold conditions times groups entries, the per-group ones one entry per group.
void AnovarSums::reset(int conditions, int groups, bool weighted) {
    ConditionCount = conditions;
    GroupCount = groups;
    Weighted = weighted;
    const auto cells = static_cast<std::size_t>(conditions) * static_cast<std::size_t>(groups);
    Origins.assign(static_cast<std::size_t>(groups), 0.0);
    Sums.assign(cells, 0.0);
    Moments.assign(cells, core::ShiftedMoments{});
    Counts.assign(static_cast<std::size_t>(groups), 0);
    Weights.assign(static_cast<std::size_t>(groups), 0.0);
    Cases.clear();
    CaseGroups.clear();
}

// Expects a group from 1 to GroupCount and exactly ConditionCount values, at least one. With 3
// conditions, group 2 starts at cell 3 and fills cells 3 to 5.
void AnovarSums::add_case(int group, double weight, const std::vector<double>& values) {
    const auto g = static_cast<std::size_t>(group - 1);
    // Must run before the count goes up, since a count of 0 marks the group's first case. If that
    // case holds 1001 and 1004, the origin is 1001 and the sums at weight 1 grow by 0 and 3.
    if (Counts[g] == 0) Origins[g] = values.front();
    ++Counts[g];
    Weights[g] += weight;
    const std::size_t first = g * static_cast<std::size_t>(ConditionCount);
    for (std::size_t i = 0; i < values.size(); ++i) {
        Sums[first + i] += weight * (values[i] - Origins[g]);
        Moments[first + i].add(values[i], weight);
    }
    Cases.insert(Cases.end(), values.begin(), values.end());
    CaseGroups.push_back(group);
}

void tabulate_anovar_cases(AnovarSums& sums) {
    AnovarModuleData& data = anovar_module_data();
    const CaseLayout layout = case_layout(data);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    data.CurrentRepetitionCode = kNoAnovarRunCode;
    std::vector<double> values(static_cast<std::size_t>(data.ConditionCount));

    // One case is read ahead, so the loop below starts with a current case or with the end already
    // known.
    bool end_of_data = core::read_next_case(data.InputSet);
    if (core::aborted()) return;
    for (;;) {
        sums.reset(data.ConditionCount, data.GroupCount, data.WeightVariable != 0);
        data.ValidCaseCount = 0;
        int deleted = 0;
        double total_weight = 0.0;
        // The case that ended the previous run is the first of this one.
        while (!end_of_data) {
            bool use = true;
            if (layout.repetition != 0) {
                const int code = core::code_at(layout.repetition);
                data.PendingRepetitionCode = code;
                // A missing code neither ends the run nor counts as deleted; the case is just
                // passed over.
                if (code == core::kMissingCode) use = false;
                else if (data.CurrentRepetitionCode == kNoAnovarRunCode)
                    data.CurrentRepetitionCode = code;
                else if (code != data.CurrentRepetitionCode)
                    break;
            }
            const double w = layout.weight != 0 ? core::value_at(layout.weight) : 1.0;
            // A weight of 0 or less would make the means and the error term meaningless.
            if (use && (w == core::MissingValue || w <= 0.0)) {
                ++deleted;
                use = false;
            }
            int group = 1;
            if (use && layout.group != 0) {
                // Group 0 means the code fits no defined group; such a case is left out without
                // counting as deleted.
                group = core::find_value_group(core::code_at(layout.group), definition);
                use = group != 0;
            }
            if (use) {
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = core::value_at(layout.conditions[i]);
                // One missing condition drops the whole case, so the stored cases stay complete
                // rows.
                if (std::find(values.begin(), values.end(), core::MissingValue) != values.end()) {
                    ++deleted;
                    use = false;
                }
            }
            if (use) {
                ++data.ValidCaseCount;
                total_weight += w;
                sums.add_case(group, w, values);
            }
            end_of_data = core::read_next_case(data.InputSet);
            if (core::aborted()) return;
        }

        core::print_case_counts(data.InputSet, data.RepetitionVariable, data.CurrentRepetitionCode,
                                data.ValidCaseCount, deleted, total_weight);
        if (data.ValidCaseCount == 0) {
            core::print_line("0Not enough data.");
        } else {
            ++data.RunCount;
            compute_anovar_tables(sums);
            if (core::aborted()) return;
        }
        core::print_line(" ");
        // With codes 1, 1, 2 the third case breaks out unread past; 2 becomes the current code
        // here, and the same case then passes the test and is used.
        data.CurrentRepetitionCode = data.PendingRepetitionCode;
        if (end_of_data) return;
    }
}

void run_anovar_command() {
    AnovarModuleData& data = anovar_module_data();
    data.InputSet = 0;
    read_anovar_options(core::session_settings().MaxVariables);
    if (!core::aborted()) {
        AnovarSums sums;
        tabulate_anovar_cases(sums);
    }
    if (data.InputSet != 0) {
        // The abort state is taken before the pass is closed and set again afterwards, so the
        // caller still sees it whatever closing does to the flag.
        const bool abort = core::aborted();
        core::end_data_pass(data.InputSet, 3);
        if (abort) core::set_abort_flag();
    }
    data.InputSet = 0;
}

}  // namespace kalv::descriptive
