/*
 * Drives the univariate statistics command from its options to the printed tables.
 * run_ustats_command reads the options into one shared state object, then hands grouped requests
 * to run_ustats_grouped_command and handles the others here. The ungrouped route fixes the value
 * positions once, then alternates between accumulating cases into columns of sums and printing the
 * finished columns, one round per REPVAR run or a single round without REPVAR. The rounds are
 * linked through the shared counters, run code and end flag, so the order in which these are
 * updated matters. Failures travel through the core abort flag, which is tested after each read.
 */
#include "descriptive/ustats/ustats.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/text/field_format.h"
#include "descriptive/ustats/ustats_grouped.h"
#include "descriptive/ustats/ustats_statistics.h"
#include "descriptive/ustats/ustats_zscores.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalv::descriptive {
namespace {

// Where the pass finds its values in CaseValues (1-based byte positions).
struct CaseLayout {
    std::vector<int> analysis;
    int weight = 0;      // 0: unweighted
    int repvar = 0;      // 0: no REPVAR runs
    int repetition = 0;  // 0: no repetition groups
};

// The variable fields of data must already hold positions, not variable numbers, so this runs
// after read_ustats_options.
CaseLayout case_layout(const UstatsModuleData& data) {
    CaseLayout layout;
    layout.analysis = core::output_locs(data.UnitSet, data.AnalysisCount);
    layout.weight = core::output_loc(data.UnitSet, data.WeightVariable);
    layout.repvar = core::output_loc(data.UnitSet, data.RepvarVariable);
    if (data.RepetitionGroupCount > 0)
        layout.repetition = core::output_loc(data.UnitSet, data.RepetitionVariable);
    return layout;
}

void read_next_case(UstatsModuleData& data) { data.EndOfData = core::read_next_case(data.UnitSet); }

// Inlined, so that a pass without weights, given w = 1, drops the
// multiplications by it.
[[gnu::always_inline]] inline void add_case(UstatsColumn& column, const CaseLayout& layout, double w) {
    // Everything the loop needs taken once: it runs for every value of the pass.
    const core::CaseValuesBuffer& values = core::case_values();
    const std::size_t count = layout.analysis.size();
    const int* locs = layout.analysis.data();
    UstatsVariableSums* sums = column.data();
    for (std::size_t j = 0; j < count; ++j) {
        const double x = values.real_at(locs[j]);
        // Missing values are skipped per variable, so the counts within one column can differ
        // between variables.
        if (x != core::MissingValue) add_ustats_value(sums[j], x, w);
    }
}

// One pass over the data, or one REPVAR run of it.
void accumulate_ustats(UstatsAccumulators& accumulators, const CaseLayout& layout) {
    UstatsModuleData& data = ustats_module_data();
    for (UstatsColumn& column : accumulators.columns)
        column.assign(static_cast<std::size_t>(data.AnalysisCount), UstatsVariableSums{});
    data.InvalidWeightCases = 0;

    // A later run starts with the case that ended the one before.
    const bool case_waiting = layout.repvar != 0 && data.CasesReadTotal > 0;
    // CasesReadTotal is still 0 in the first run. run_ungrouped raises it after each run, which
    // tells this test that the case in the buffer has not been counted yet.
    if (!case_waiting) {
        read_next_case(data);
        if (core::aborted()) return;
    }
    while (!data.EndOfData) {
        if (layout.repvar != 0) {
            const int code = core::code_at(layout.repvar);
            // A missing code neither starts nor ends a run: codes 1, missing, 1 stay one run, with
            // the middle case counted as deleted.
            if (code == core::kMissingCode) {
                ++data.MissingRepvarCases;
                read_next_case(data);
                if (core::aborted()) return;
                continue;
            }
            if (data.CurrentRunCode == kUnknownRunCode) data.CurrentRunCode = code;
            // Runs are stretches of equal codes, so 1 1 2 1 gives three. Leaving before
            // CasesCounted is raised keeps the case for the next run.
            if (code != data.CurrentRunCode) {
                data.LastRepvarCode = code;
                break;
            }
        }

        ++data.CasesCounted;
        const double w = layout.weight != 0 ? core::value_at(layout.weight) : 1.0;
        // A case with a bad weight stays in CasesCounted; run_ungrouped subtracts it to get the
        // accepted number.
        if (!core::is_valid_weight(w, core::MissingValue, core::InvalidValue)) {
            ++data.InvalidWeightCases;
        } else if (data.ColumnCount == 1) {
            if (layout.weight == 0) {
                add_case(accumulators.columns.front(), layout, 1.0);
            } else {
                add_case(accumulators.columns.front(), layout, w);
            }
        } else {
            // Columns hold the groups first, then the cases in no group, then all cases. With 3
            // groups ColumnCount is 5: a code in no group becomes 4, index 3, and index 4 receives
            // every case with a valid weight.
            int group = core::find_value_group(core::code_at(layout.repetition),
                                               core::group_definition_state().Definition);
            if (group == 0) group = data.ColumnCount - 1;
            ++data.RepetitionCaseCounts[static_cast<std::size_t>(group - 1)];
            ++data.RepetitionCaseCounts[static_cast<std::size_t>(data.ColumnCount - 1)];
            add_case(accumulators.columns.back(), layout, w);
            add_case(accumulators.columns[static_cast<std::size_t>(group - 1)], layout, w);
        }

        read_next_case(data);
        if (core::aborted()) return;
    }
    // Works on the sums in place, so the columns must be cleared before more cases are added, as
    // the start of this function does.
    for (UstatsColumn& column : accumulators.columns) finish_ustats_statistics(column);
}

void print_cases_read_for_all_runs(int total) {
    std::string line = "-" + core::format_int(total, 10) + " cases read for all repetitions";
    // The blank after "case" keeps the line length unchanged.
    if (total == 1) line.replace(line.find("cases"), 5, "case ");
    core::print_line(line);
}

void run_ungrouped() {
    UstatsModuleData& data = ustats_module_data();
    data.ColumnCount = 1;
    if (data.RepetitionGroupCount > 0) {
        data.ColumnCount = data.RepetitionGroupCount + 2;
        core::print_line("0Repetition statement: " + core::get_group_definition_text());
    }
    UstatsAccumulators accumulators;
    accumulators.columns.resize(static_cast<std::size_t>(data.ColumnCount));
    const CaseLayout layout = case_layout(data);

    // The state outlives a command, so leftovers of an earlier one are reset before the first run.
    data.CasesReadTotal = 0;
    data.CurrentRunCode = kUnknownRunCode;
    data.EndOfData = false;
    data.ZscoresFileOpen = false;
    for (;;) {
        data.RepetitionCaseCounts.fill(0);
        data.CasesCounted = 0;
        data.InvalidWeightCases = 0;
        data.MissingRepvarCases = 0;
        accumulate_ustats(accumulators, layout);
        if (core::aborted()) return;

        // For example, 100 counted cases with 4 bad weights, plus 3 with missing run codes, give
        // 103 read, 96 accepted and 7 deleted.
        data.CasesReadTotal += data.MissingRepvarCases + data.CasesCounted;
        const int accepted = data.CasesCounted - data.InvalidWeightCases;
        const int deleted = data.InvalidWeightCases + data.MissingRepvarCases;
        core::print_case_counts(data.UnitSet, data.RepvarVariable, data.CurrentRunCode, accepted,
                                deleted, 0.0);
        // Without REPVAR, accumulate_ustats returns only at the end of the data or on an abort, so
        // the pass can be closed here. With REPVAR it must stay open for the next run.
        if (data.RepvarVariable == 0) {
            core::end_data_pass(data.UnitSet, 2);
            if (accepted > 0) print_ustats_tables(accumulators, accepted);
        } else {
            // Replaced only after print_case_counts has reported the finished run under its own
            // code. The next run then starts with the code of its waiting case.
            data.CurrentRunCode = data.LastRepvarCode;
            if (accepted == 0) {
                core::print_line("0***** No valid cases.");
            } else {
                print_ustats_tables(accumulators, accepted);
            }
        }
        if (core::aborted() || data.EndOfData) break;
    }
    if (data.RepvarVariable != 0 && !core::aborted())
        print_cases_read_for_all_runs(data.CasesReadTotal);
}

}  // namespace

UstatsModuleData& ustats_module_data() {
    static UstatsModuleData data;
    return data;
}

void run_ustats_command() {
    UstatsModuleData& data = ustats_module_data();
    read_ustats_options();
    if (!core::aborted()) {
        if (data.Grouped) {
            // Data out of group order are sorted on a second attempt.
            data.RerunRequested = false;
            run_ustats_grouped_command();
            // RerunRequested, still set, is what makes the second call sort first.
            if (data.RerunRequested && !core::aborted()) run_ustats_grouped_command();
        } else {
            run_ungrouped();
            // Noted before the file is closed and raised again after it, so that an abort is still
            // seen below whatever the closing does to the flag.
            const bool abort = core::aborted();
            close_zscore_file();
            if (abort) core::set_abort_flag();
        }
    }
    const bool abort = core::aborted();
    // Reached on success and failure alike, also when reading the options failed.
    core::end_data_pass(data.UnitSet, 3);
    if (abort) core::set_abort_flag();
    data.UnitSet = 0;
}

}  // namespace kalv::descriptive
