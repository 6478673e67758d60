// The MONANOVA entry and its data pass: the cases of each group are checked,
// must be in the order of the factors (the entry sorts them once when they
// are not), and each group is analysed and printed before the next is read.
#include "scaling/monanova/monanova.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/sort/sort_data.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace kalv::scaling {
namespace {

// Where the pass finds its values in CaseValues.
struct CaseLayout {
    int dependent = 0;
    std::vector<int> factors;
    // 0 means there is no repetition variable. The reading loop tests for that before it looks at
    // a repetition value, so the whole data then form one group.
    int repetition = 0;
};

CaseLayout case_layout(const MonanovaOptions& options) {
    CaseLayout layout;
    // The locations come back in variable list order, dependent variable first and then the
    // factors, which is why one more than the factor count is asked for.
    const std::vector<int> locs = core::output_locs(options.unit_set, options.factor_count + 1);
    layout.dependent = locs[0];
    layout.factors.assign(locs.begin() + 1, locs.end());
    layout.repetition = core::output_loc(options.unit_set, options.repetition_variable);
    return layout;
}

// Reads the next case; false after a failure (AbortFlag).
bool read_next(MonanovaOptions& options) {
    // Reaching the end of the data is no failure: the result is still true then, so callers have
    // to test end_of_data as well.
    options.end_of_data = core::read_next_case(options.unit_set);
    return !core::aborted();
}

// The counts of one group's cases left out.
struct LeftOut {
    int outside_range = 0;
    int missing_dependent = 0;
    int missing_repetition = 0;
};

// Reads past the rest of a refused group: every case with its repetition value.
void skip_rest_of_group(MonanovaOptions& options, const CaseLayout& layout) {
    // Stops with the first case of the next group still current, so the next call of
    // read_design_cases begins with that case instead of reading past it. Cases with a missing
    // repetition value are passed over without being counted.
    for (;;) {
        if (!read_next(options) || options.end_of_data) return;
        const double r = core::value_at(layout.repetition);
        if (r != core::MissingValue && core::truncated_code(r) != options.previous_repetition_value) return;
    }
}

}  // namespace

MonanovaOptions& monanova_options() {
    static MonanovaOptions options;
    return options;
}

void ConjointDesign::reset(std::span<const int> levels) {
    factor_count = static_cast<int>(levels.size());
    factor_levels.assign(levels.begin(), levels.end());
    // Each factor gets max_levels places in the level arrays, whatever its own number of levels.
    // Factors with 3 and 2 levels take 2 * 3 = 6 places, and the last one, level 3 of the second
    // factor, stays 0 throughout.
    max_levels = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    values.clear();
    value_order.clear();
    record_levels.clear();
    cell_counts.clear();
    // compute_stress_gradient finds the tie blocks only when this array's size differs from the
    // record count. Without the clearing, a group with as many records as the one before would be
    // fitted with the old group's ties.
    tie_sizes.clear();
    const auto size = static_cast<std::size_t>(factor_count * max_levels);
    coefficients.assign(size, 0.0);
    gradient.assign(size, 0.0);
    previous_gradient.assign(size, 0.0);
}

void ConjointDesign::add_record(double value, std::span<const int> levels) {
    // Has to be settled before the new levels are appended, because it compares them with the last
    // factor_count entries. The test for an empty design keeps the iterator from stepping back
    // before the start. Levels (1,1), (1,1), (1,2) give the cell counts 2 and 1.
    const bool same_cell =
        !values.empty() && std::equal(levels.begin(), levels.end(), record_levels.end() - factor_count);
    values.push_back(value);
    record_levels.insert(record_levels.end(), levels.begin(), levels.end());
    if (same_cell) {
        ++cell_counts.back();
    } else {
        cell_counts.push_back(1);
    }
}

int ConjointDesign::total_levels() const { return std::accumulate(factor_levels.begin(), factor_levels.end(), 0); }

void sort_index_by_values(std::span<int> index, std::span<const double> values) {
    const auto n = static_cast<std::ptrdiff_t>(index.size());
    std::ptrdiff_t gap = 1;
    while (gap < n) gap *= 2;
    // The gaps are one less than a power of two: 5 entries reach 8, start from 7 and are sorted
    // with gaps 3 and 1. No entries or one entry give gap 0 and no pass.
    gap -= 1;
    // Two entries would get no pass at all (gap 3 halves to 1, gap 1 to 0).
    if (n == 2) gap = 2;
    const auto value = [&](std::ptrdiff_t i) { return values[static_cast<std::size_t>(index[static_cast<std::size_t>(i)])]; };
    for (gap /= 2; gap > 0; gap /= 2) {
        for (std::ptrdiff_t i = 0; i + gap < n; ++i) {
            // An entry sinks by steps of gap until its predecessor is no larger. The comparison is
            // strict, so equal values are not swapped.
            for (std::ptrdiff_t j = i; j >= 0 && value(j) > value(j + gap); j -= gap)
                std::swap(index[static_cast<std::size_t>(j)], index[static_cast<std::size_t>(j + gap)]);
        }
    }
}

void read_design_cases(ConjointDesign& design, bool& group_skipped) {
    MonanovaOptions& options = monanova_options();
    const CaseLayout layout = case_layout(options);
    const int f = options.factor_count;
    design.reset(std::span<const int>(options.factor_levels.data(), static_cast<std::size_t>(f)));
    group_skipped = false;
    LeftOut left_out;
    std::vector<int> levels(static_cast<std::size_t>(f));

    // The first call of a pass reads a case; later ones start with the case
    // that ended the group before.
    if (options.previous_repetition_value == kNoRepetitionValue && !read_next(options)) return;
    bool group_started = false;
    for (; !options.end_of_data; read_next(options)) {
        // A failed read in the loop header shows only in AbortFlag, so it is tested before any
        // value of the case is used.
        if (core::aborted()) return;
        if (layout.repetition != 0) {
            const double r = core::value_at(layout.repetition);
            if (r == core::MissingValue) {
                ++left_out.missing_repetition;
                continue;
            }
            // The group's value is that of its first case.
            const int code = core::truncated_code(r);
            if (!group_started) options.previous_repetition_value = code;
            // Leaves the differing case unread for the next call. Groups are runs of neighbouring
            // cases: a repetition value that comes back later in the data starts another group.
            if (code != options.previous_repetition_value) break;
        }
        group_started = true;
        const double dependent = core::value_at(layout.dependent);
        if (dependent == core::MissingValue) {
            ++left_out.missing_dependent;
            continue;
        }
        // Compared as reals first: truncating a huge value would be undefined.
        bool in_range = true;
        for (int k = 0; k < f; ++k) {
            const double x = core::value_at(layout.factors[static_cast<std::size_t>(k)]);
            const int levels_k = options.factor_levels[static_cast<std::size_t>(k)];
            // The upper bound lets fractions through, since codes are truncated: with 3 levels,
            // 3.7 counts as level 3 and 4.0 is out of range. One bad factor keeps in_range false
            // for the rest, and the case is left out as a whole.
            in_range = in_range && x != core::MissingValue && x >= 1.0 && x < levels_k + 1.0;
            if (in_range) levels[static_cast<std::size_t>(k)] = static_cast<int>(x);
        }
        if (!in_range) {
            ++left_out.outside_range;
            continue;
        }
        // Tested before adding, so exactly max_records usable cases are accepted and the next one
        // refuses the group. With a repetition variable only this group is lost; otherwise the
        // command stops.
        if (design.record_count() >= options.max_records) {
            core::report_error("Too many records; try setting MAXRECORDS to an appropriate number.");
            if (layout.repetition == 0) {
                core::set_abort_flag();
            } else {
                group_skipped = true;
                skip_rest_of_group(options, layout);
            }
            return;
        }
        if (design.record_count() > 0) {
            const auto last = design.record_levels.end() - f;
            // Only accepted cases are compared, the first factor weighing most: (1,3) after (2,1)
            // is out of order, while equal levels pass. A sort is asked for only without a
            // repetition variable and only if the data have not been sorted yet.
            if (std::lexicographical_compare(levels.begin(), levels.end(), last, design.record_levels.end())) {
                if (layout.repetition != 0 || options.datain_reassigned) {
                    core::report_error("Data not in sort order by factor variables.");
                    core::set_abort_flag();
                } else {
                    options.need_sort = true;
                }
                return;
            }
        }
        design.add_record(dependent, levels);
    }
    if (core::aborted()) return;

    const int n = design.record_count();
    core::print_case_counts(options.unit_set, options.repetition_variable, options.previous_repetition_value, n,
                            left_out.missing_dependent + left_out.missing_repetition, 0.0);
    if (left_out.outside_range > 0)
        core::print_line("0Cases outside factor range " + core::format_int(left_out.outside_range, 0));
    options.total_levels = design.total_levels();
    // At least three accepted records are needed. The case counts are printed before this test, so
    // the listing shows why too few were left.
    if (n <= 2) {
        core::report_error("Not enough data to continue");
        if (layout.repetition != 0) {
            group_skipped = true;
        } else {
            core::set_abort_flag();
        }
        return;
    }
    design.value_order.resize(static_cast<std::size_t>(n));
    // Starts from data order; the sort then moves only these record numbers, while values and
    // record_levels keep the order in which the cases were read.
    std::iota(design.value_order.begin(), design.value_order.end(), 0);
    sort_index_by_values(design.value_order, design.values);
}

void analyze_conjoint_design() {
    MonanovaOptions& options = monanova_options();
    const bool repetition = options.repetition_variable != 0;
    try {
        ConjointDesign design;
        for (;;) {
            bool skipped = false;
            read_design_cases(design, skipped);
            // need_sort leaves a partly filled design, which is dropped here before anything of it
            // is analysed or printed.
            if (core::aborted() || options.need_sort) return;
            if (!skipped) {
                iterate_monotone_stress(design, options);
                if (core::aborted()) {
                    // A group without results: the next one goes on.
                    if (!repetition) return;
                    // A refusal in the iteration sets AbortFlag, which would also end the reading
                    // of the next group, so it is cleared before the loop goes on.
                    core::run_status().AbortFlag = false;
                } else {
                    print_monanova_results(design, options);
                    plot_monotone_fit(design.values, design.disparities, design.fitted);
                    if (core::aborted() || core::run_status().CancelFlag) return;
                }
            }
            // If the data have not ended, the current case belongs to the next group and the loop
            // must take it up.
            if (!repetition || options.end_of_data) return;
        }
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

void run_monanova_command() {
    MonanovaOptions& options = monanova_options();
    options.unit_set = 0;
    options.datain_reassigned = false;
    read_monanova_options();
    core::SortScratchGuard sort;
    if (!core::aborted()) {
        options.need_sort = false;
        options.end_of_data = false;
        options.previous_repetition_value = kNoRepetitionValue;
        analyze_conjoint_design();
        // The sort reads the data again, which a pipe cannot give.
        if (options.need_sort && !core::aborted() && !core::refuse_second_read(options.unit_set)) {
            // Sorted once: data still out of order after the sort are refused.
            core::end_data_pass(options.unit_set, 0);
            // The sort keys are the factors alone: entry 0 of the list is the dependent variable,
            // so the factors begin at entry 1.
            const std::vector<int> keys(options.variable_list.begin() + 1,
                                        options.variable_list.begin() + 1 + options.factor_count);
            if (sort.sort(keys, options.factor_count)) {
                // With this set, a case out of order is reported as an error instead of asking for
                // another sort. The three settings after it make the second pass start as fresh as
                // the first.
                options.datain_reassigned = true;
                options.need_sort = false;
                options.end_of_data = false;
                options.previous_repetition_value = kNoRepetitionValue;
                analyze_conjoint_design();
            }
        }
    }
    core::release_unit_set(options.unit_set);
    sort.restore();
    options.datain_reassigned = false;
}

}  // namespace kalv::scaling
