// MINISSA's preparation: the pairs of points with their values, missing
// cells and tie rule, the order and the tie blocks, and the starting
// configuration from an eigen decomposition.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "core/sort/sort_on_workers.h"
#include "core/uninitialised_vector.h"
#include "platform/os/workers.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace kalv::scaling {
namespace {

constexpr double kMissingTolerance = 0.000001;

void reject(const std::string& message) {
    core::report_error(message);
    core::set_abort_flag();
}

// The tie rule of TIES=LARGE or SMALL over the values in use: the values on
// the tied side replaced by their mean (in the data matrix too). Fewer than
// two such values fall back to equal ties.
void apply_tie_rule(MinissaWork& work, const std::vector<int>& in_use) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    if (options.ties_equal) return;
    const bool reversed = (options.ties_large && !options.similarities) || (options.ties_small && options.similarities);
    const double sign = reversed ? -1.0 : 1.0;
    const int n = state.n;
    std::vector<int> tied;
    double sum = 0.0;
    int pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++pair) {
            if (in_use[static_cast<std::size_t>(pair)] == 0) continue;
            const double x = work.data[minissa_at(j, i, n)];
            if ((options.tie_value - x) * sign >= 0.0) {
                tied.push_back(pair);
                sum += x;
            }
        }
    const int count = static_cast<int>(tied.size());
    if (count < 2) {
        options.ties_equal = true;
        options.ties_large = false;
        options.ties_small = false;
        state.tied_mean = sum;
        return;
    }
    state.tied_mean = sum / count;
    state.tied_count = count;
    pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++pair)
            if (std::binary_search(tied.begin(), tied.end(), pair))
                work.data[minissa_at(j, i, n)] = work.data[minissa_at(i, j, n)] = state.tied_mean;
}

// Records the runs of two or more equal values in the order; false (AbortFlag
// set) when the table is too small.
bool record_tie_blocks(MinissaWork& work, const std::vector<double>& values, const std::vector<int>& order) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    work.tie_blocks.clear();
    const std::size_t count = order.size();
    for (std::size_t k = 0; k < count;) {
        std::size_t end = k + 1;
        while (end < count && values[static_cast<std::size_t>(order[end])] == values[static_cast<std::size_t>(order[k])])
            ++end;
        if (end - k >= 2) {
            if (static_cast<int>(work.tie_blocks.size()) + 2 > options.max_tie_entries) {
                std::string& message = core::shared_text().MessageText;
                message = "More than " + std::to_string(options.max_tie_entries) + " tied blocks; increase MAXTIES";
                reject(message);
                return false;
            }
            work.tie_blocks.push_back(static_cast<int>(end - k));
            work.tie_blocks.push_back(static_cast<int>(k) + 1);
        }
        k = end;
    }
    state.tie_table_length = static_cast<int>(work.tie_blocks.size());
    return true;
}

bool enough_points_for(int dimensions) {
    if (minissa_state().n >= dimensions + 1) return true;
    reject("Too few points for " + std::to_string(dimensions) + " dimensions");
    return false;
}

// Columns 1 to m of the configuration from eigenvectors `first` on.
void take_configuration(MinissaWork& work, const std::vector<double>& vectors, const std::vector<double>& values,
                        int first, int m) {
    const MinissaState& state = minissa_state();
    for (int d = 0; d < m; ++d) {
        for (int i = 0; i < state.n; ++i)
            work.configuration[minissa_at(i, d, state.stride)] = vectors[minissa_at(i, d + first, state.n)];
        work.eigenvalues[static_cast<std::size_t>(d)] = values[static_cast<std::size_t>(d + first)];
    }
}

// The starting configuration of complete data: the C matrix of the ranks.
void start_from_ranks(MinissaWork& work, const std::vector<double>& ranks) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    const int n = state.n;
    const double p = static_cast<double>(ranks.size());
    int pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++pair)
            work.data[minissa_at(i, j, n)] = work.data[minissa_at(j, i, n)] = 1.0 - ranks[static_cast<std::size_t>(pair)] / p;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            if (j != i) sum += work.data[minissa_at(i, j, n)];
        work.data[minissa_at(i, i, n)] = n - sum;
    }
    std::vector<double> vectors;
    std::vector<double> values;
    compute_leading_eigenpairs(n, work.data, vectors, values, options.max_dims + 1, true);
    // The first is the constant vector of eigenvalue n.
    take_configuration(work, vectors, values, 1, options.max_dims);
}

// The starting configuration with missing cells: the double-centred ranks.
void start_from_centred_ranks(MinissaWork& work, const std::vector<double>& ranks) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    const int n = state.n;
    std::vector<double> r(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    int pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++pair) r[minissa_at(i, j, n)] = r[minissa_at(j, i, n)] = ranks[static_cast<std::size_t>(pair)];
    std::vector<double> means(static_cast<std::size_t>(n), 0.0);
    double grand = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) means[static_cast<std::size_t>(j)] += r[minissa_at(i, j, n)];
        means[static_cast<std::size_t>(j)] /= n;
        grand += means[static_cast<std::size_t>(j)];
    }
    grand /= n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            work.data[minissa_at(i, j, n)] =
                means[static_cast<std::size_t>(i)] + means[static_cast<std::size_t>(j)] - grand - r[minissa_at(i, j, n)];
    std::vector<double> vectors;
    std::vector<double> values;
    compute_leading_eigenpairs(n, work.data, vectors, values, options.max_dims, true);
    take_configuration(work, vectors, values, 0, options.max_dims);
}

// The dimensionality chosen from the eigenvalues when MIND is 0.
void choose_dimensionality(const MinissaWork& work, double reference_size) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    const double threshold = reference_size / 2.0;
    int dimensions = 0;
    while (dimensions < options.max_dims && work.eigenvalues[static_cast<std::size_t>(dimensions)] >= threshold)
        ++dimensions;
    options.min_dims = options.max_dims = std::max(dimensions, 1);
    state.iteration_cap = 25;
}

// Subtracts the column means of an input configuration (over n + 1 points
// when additional points follow) and keeps them.
void centre_configuration(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    work.column_means.assign(static_cast<std::size_t>(options.max_dims), 0.0);
    for (int d = 0; d < options.max_dims; ++d) {
        double sum = 0.0;
        for (int i = 0; i < state.n; ++i) sum += work.configuration[minissa_at(i, d, state.stride)];
        const double mean = sum / state.n_real;
        work.column_means[static_cast<std::size_t>(d)] = mean;
        for (int i = 0; i < state.n; ++i) work.configuration[minissa_at(i, d, state.stride)] -= mean;
    }
}

// The next additional point: its values to the configuration's points in
// use, sorted, with their tie blocks; it starts at the nearest point.
void prepare_additional_point(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    const std::vector<double>& row = work.additional_rows.at(work.next_additional++);
    ++state.pass_counter;
    const int n = state.n;
    work.pair_values.assign(row.begin(), row.end());
    work.pair_missing.assign(static_cast<std::size_t>(n), 0);
    work.pair_values2.clear();
    work.used_pairs.clear();
    for (int j = 0; j < n; ++j) {
        const double x = row[static_cast<std::size_t>(j)];
        if (options.missing_given != 0 && std::fabs(x - options.missing_code) <= kMissingTolerance) {
            work.pair_missing[static_cast<std::size_t>(j)] = 1;
            continue;
        }
        work.pair_values2.push_back(x);
        work.used_pairs.push_back(j);
    }
    state.pairs_used = static_cast<int>(work.pair_values2.size());
    if (state.pairs_used < 2) {
        reject("Too few variables");
        return;
    }
    sort_minissa_index(state.sort_restart, state.pairs_used, work.pair_values2, options.similarities, work.pair_order);
    if (!record_tie_blocks(work, work.pair_values2, work.pair_order)) return;
    state.current_dims = options.min_dims - 1;
    state.data_phase = options.missing_given != 0 ? 2 : 1;
    const int nearest = work.used_pairs[static_cast<std::size_t>(work.pair_order.front())];
    for (int d = 0; d < options.max_dims; ++d)
        work.configuration[minissa_at(n, d, state.stride)] = work.configuration[minissa_at(nearest, d, state.stride)];
}


}  // namespace

namespace {

// A value with its position, so that a sort reads the entries it moves
// rather than values far away.
struct SortEntry {
    double value;
    int position;
};

// Entries a part of the sort's steps takes at least.
constexpr std::size_t kLeastEntriesPerPart = std::size_t{1} << 17;

// Whether test(k) holds for some k of [0, count), tested on the threads.
template <typename Test>
bool any_on_workers(std::size_t count, const Test& test) {
    const int parts = platform::parts_for(count, kLeastEntriesPerPart);
    std::vector<char> found(static_cast<std::size_t>(parts), 0);
    platform::run_parts(parts, [&](int part) {
        const platform::PartRange range = platform::part_range(count, parts, part);
        for (std::size_t k = range.first; k < range.last; ++k)
            if (test(k)) {
                found[static_cast<std::size_t>(part)] = 1;
                return;
            }
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

// The sort's areas, kept from one sort to the next while a run lasts: an
// iteration sorts its distances every cycle, and fresh pages each time cost
// more than the sort, the more so on many threads.
struct SortAreas {
    core::UninitialisedVector<SortEntry> entries;
    core::UninitialisedVector<SortEntry> scratch;
};

SortAreas& sort_areas() {
    static SortAreas areas;
    return areas;
}

// Sorts the entries, on the threads, when their values are all distinct:
// then the order is the one any sort finds, the Shell sort's included.
// False, with the entries in some order, when two values are equal or one
// is not a number.
bool sort_distinct_values(std::span<SortEntry> entries, bool descending) {
    if (any_on_workers(entries.size(), [&](std::size_t k) { return std::isnan(entries[k].value); })) return false;
    core::sort_on_workers(
        entries,
        [descending](const SortEntry& a, const SortEntry& b) { return descending ? a.value > b.value : a.value < b.value; },
        kLeastEntriesPerPart, sort_areas().scratch);
    return !any_on_workers(entries.size(),
                           [&](std::size_t k) { return k > 0 && entries[k].value == entries[k - 1].value; });
}

}  // namespace

void sort_minissa_index(int restart, int count, const std::vector<double>& values, bool descending,
                        std::vector<int>& index) {
    if (restart == 0 || static_cast<int>(index.size()) != count) {
        index.resize(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) index[static_cast<std::size_t>(k)] = k;
    }
    core::UninitialisedVector<SortEntry>& entries = sort_areas().entries;
    entries.resize(static_cast<std::size_t>(count));
    const auto load = [&] {
        platform::run_over_range(entries.size(), kLeastEntriesPerPart, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k)
                entries[k] = {values[static_cast<std::size_t>(index[k])], index[k]};
        });
    };
    load();
    if (!sort_distinct_values(entries, descending)) {
        // Equal values keep the order the Shell sort gives them, from the
        // index as it stands.
        load();
        const auto out_of_order = [descending](const SortEntry& a, const SortEntry& b) {
            return descending ? a.value < b.value : a.value > b.value;
        };
        for (int gap = count / 2; gap > 0; gap /= 2)
            for (int i = gap; i < count; ++i)
                for (int j = i - gap; j >= 0 && out_of_order(entries[static_cast<std::size_t>(j)],
                                                             entries[static_cast<std::size_t>(j + gap)]);
                     j -= gap)
                    std::swap(entries[static_cast<std::size_t>(j)], entries[static_cast<std::size_t>(j + gap)]);
    }
    platform::run_over_range(entries.size(), kLeastEntriesPerPart, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) index[k] = entries[k].position;
    });
}

void release_minissa_sort_areas() { sort_areas() = SortAreas{}; }

std::vector<double> rank_minissa_values(const std::vector<double>& values, const std::vector<int>& order) {
    std::vector<double> ranks(values.size(), 0.0);
    const std::size_t count = order.size();
    for (std::size_t k = 0; k < count;) {
        std::size_t end = k + 1;
        while (end < count && values[static_cast<std::size_t>(order[end])] == values[static_cast<std::size_t>(order[k])])
            ++end;
        // Positions k+1 .. end share their mean rank.
        const double rank = (static_cast<double>(k + 1) + static_cast<double>(end)) / 2.0;
        for (std::size_t m = k; m < end; ++m) ranks[static_cast<std::size_t>(order[m])] = rank;
        k = end;
    }
    return ranks;
}

void prepare_minissa_data(MinissaWork& work) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    if (state.pass_counter >= 1) {
        prepare_additional_point(work);
        return;
    }
    state.sort_restart = 0;
    state.weak_phase = false;
    state.inner_steps = 5;
    const bool configuration_given = options.config_matrix != 0;
    if (configuration_given) {
        if (options.min_dims == 0) options.min_dims = 1;
        centre_configuration(work);
        if (options.addpts_matrix != 0) {
            prepare_additional_point(work);
            return;
        }
    } else {
        work.configuration.assign(static_cast<std::size_t>(state.stride) * kMinissaMostDimensions, 0.0);
    }

    const int n = state.n;
    state.pair_count = n * (n - 1) / 2;
    const auto pairs = static_cast<std::size_t>(state.pair_count);
    work.pair_missing.assign(pairs, 0);
    std::vector<int> in_use(pairs, 1);
    int missing = 0;
    double sum = 0.0;
    if (options.missing_given != 0) {
        int pair = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j, ++pair) {
                const double x = work.data[minissa_at(j, i, n)];
                if (std::fabs(x - options.missing_code) < kMissingTolerance) {
                    work.pair_missing[static_cast<std::size_t>(pair)] = 1;
                    in_use[static_cast<std::size_t>(pair)] = 0;
                    ++missing;
                }
            }
    }
    apply_tie_rule(work, in_use);
    // The mean of the values in use (after the tie rule) stands in for a missing cell.
    int pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++pair)
            if (in_use[static_cast<std::size_t>(pair)] != 0) sum += work.data[minissa_at(j, i, n)];
    const int used = state.pair_count - missing;
    const double mean = used > 0 ? sum / used : 0.0;
    work.pair_values.assign(pairs, 0.0);
    work.pair_values2.clear();
    work.used_pairs.clear();
    pair = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j, ++pair) {
            double& cell = work.data[minissa_at(j, i, n)];
            if (in_use[static_cast<std::size_t>(pair)] == 0) cell = work.data[minissa_at(i, j, n)] = mean;
            work.pair_values[static_cast<std::size_t>(pair)] = cell;
            if (in_use[static_cast<std::size_t>(pair)] != 0) {
                work.pair_values2.push_back(cell);
                work.used_pairs.push_back(pair);
            }
        }
        work.data[minissa_at(i, i, n)] = 0.0;
    }
    state.pairs_used = used;
    if (options.print_input_matrix)
        core::print_matrix(work.data, n, n, n, work.point_numbers, work.point_numbers, 8, 3,
                           options.missing_given != 0 ? "00000100000010000000000" : "00000100000011000000000",
                           "ORIGINAL COEFFICIENTS", work.names, work.names);
    if (core::run_status().CancelFlag) return;

    sort_minissa_index(state.sort_restart, used, work.pair_values2, options.similarities, work.pair_order);
    if (used < 2) {
        reject("Too few variables");
        return;
    }
    if (!record_tie_blocks(work, work.pair_values2, work.pair_order)) return;
    double reference_size = n;
    if (!configuration_given) {
        if (options.missing_given == 0) {
            if (!enough_points_for(options.max_dims)) return;
            start_from_ranks(work, rank_minissa_values(work.pair_values2, work.pair_order));
        } else {
            if (!enough_points_for(options.max_dims)) return;
            std::vector<int> all_order;
            sort_minissa_index(0, state.pair_count, work.pair_values, options.similarities, all_order);
            start_from_centred_ranks(work, rank_minissa_values(work.pair_values, all_order));
            reference_size = used + 1;
        }
    }
    state.asked_min_dims = options.min_dims;
    if (!configuration_given && options.min_dims == 0) choose_dimensionality(work, reference_size);
    state.current_dims = options.min_dims - 1;
    state.data_phase = missing > 0 ? 2 : 1;
    if (options.ties_small) {
        state.tied_first = 1;
        state.tied_last = state.tied_count;
    } else if (options.ties_large) {
        // Large values sit at the end of the order for either kind of data.
        state.tied_first = used - state.tied_count + 1;
        state.tied_last = used;
    }
}

}  // namespace kalv::scaling
