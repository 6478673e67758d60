// MINISSA's iteration: distances, targets in the order of the data (rank
// images, or monotone regression in the weak phase), the fit, and the moves
// of the points towards their targets.
#include "scaling/minissa/minissa.h"

#include "platform/os/workers.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// Two kinds of run share the steps below. Either the n configuration points move, or they stay
// fixed and one additional point moves, held in row n just after rows 0 to n - 1. Indexing,
// saving, restoring and moving branch on this test, so a new step that writes the configuration
// has to respect it too.
bool placing_point(const MinissaState& state) { return state.additional_points > 0; }

// The two points of each pair in use, in pair order: (i, j) of the
// configuration, or the point being placed (row n) and a configuration point.
void index_pairs(const MinissaWork& work, std::vector<int>& first, std::vector<int>& second) {
    const MinissaState& state = minissa_state();
    const std::size_t used = work.used_pairs.size();
    first.resize(used);
    second.resize(used);
    if (placing_point(state)) {
        std::fill(first.begin(), first.end(), state.n);
        // Here an entry of used_pairs is directly the row of a configuration point, not a number
        // in the triangle of pairs.
        std::copy(work.used_pairs.begin(), work.used_pairs.end(), second.begin());
        return;
    }
    // The pairs in use ascend: walk all pairs alongside them.
    std::size_t p = 0;
    // Pair numbers run along the rows of the upper triangle: with n = 4, the numbers 0 to 5 are
    // (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), so used pairs {1, 3} give first {0, 1} and second
    // {2, 2}. A number that is repeated or out of order would not be met again by the walk, and
    // the entries from there on would stay unfilled.
    int pair = 0;
    for (int i = 0; i < state.n && p < used; ++i)
        for (int j = i + 1; j < state.n && p < used; ++j, ++pair)
            if (work.used_pairs[p] == pair) {
                first[p] = i;
                second[p] = j;
                ++p;
            }
}

// Pairs (or targets) a part of a parallel step takes at least.
constexpr std::size_t kLeastPairsPerPart = std::size_t{1} << 16;
// Points a part of the move takes at least.
constexpr std::size_t kLeastPointsPerPart = 512;
// The steps below spread over the worker threads compute every item alone,
// so how the items are split changes no result.

bool city_block(const MinissaOptions& options, const MinissaState& state) {
    // In one dimension the two metrics agree, since the root of a squared difference is its
    // absolute value, so such runs take the euclidean formulas.
    return !options.euclidean && state.current_dims > 1;
}

// Unit sum of squares for the main configuration (centred first with
// city-block distances and local monotonicity); the norm is kept.
void scale_configuration(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    const int m = state.current_dims;
    if (!options.euclidean && !options.global_monotonicity) {
        for (int d = 0; d < m; ++d) {
            double sum = 0.0;
            for (int i = 0; i < state.n; ++i) sum += work.configuration[minissa_at(i, d, state.stride)];
            const double mean = sum / state.n_real;
            for (int i = 0; i < state.n; ++i) work.configuration[minissa_at(i, d, state.stride)] -= mean;
        }
    }
    // One factor serves all dimensions together, so the ratios between distances survive. Two
    // coordinates 3 and 4 give the norm 5 and become 0.6 and 0.8.
    double squares = 0.0;
    for (int d = 0; d < m; ++d)
        for (int i = 0; i < state.n; ++i) squares += work.configuration[minissa_at(i, d, state.stride)] * work.configuration[minissa_at(i, d, state.stride)];
    state.norm = std::sqrt(squares);
    // All points equal: nothing to scale.
    if (state.norm <= 0.0) return;
    for (int d = 0; d < m; ++d)
        for (int i = 0; i < state.n; ++i) work.configuration[minissa_at(i, d, state.stride)] /= state.norm;
}

// Orders `index` positions first .. first + length - 1 by these values, from
// their present order.
void sort_segment(std::vector<int>& index, int first, int length, const std::vector<double>& values) {
    // The segment is copied because the write-back at the end overwrites these same positions of
    // the index.
    std::vector<int> segment(index.begin() + first, index.begin() + first + length);
    std::vector<double> keys;
    for (int k : segment) keys.push_back(values[static_cast<std::size_t>(k)]);
    std::vector<int> order(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k) order[static_cast<std::size_t>(k)] = k;
    // The sort works on positions within the segment, not on pair numbers. If order comes back as
    // {1, 2, 0}, the segment {7, 2, 5} is written back as {2, 5, 7}.
    sort_minissa_index(1, length, keys, false, order);
    for (int k = 0; k < length; ++k)
        index[static_cast<std::size_t>(first + k)] = segment[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
}

void save_best(MinissaWork& work) {
    const MinissaState& state = minissa_state();
    // When the sizes differ the whole configuration is copied first, so that the copy of a single
    // row below has somewhere to go and the fixed points are present as well.
    if (work.best_configuration.size() != work.configuration.size()) work.best_configuration = work.configuration;
    if (!placing_point(state)) {
        work.best_configuration = work.configuration;
        return;
    }
    for (int d = 0; d < state.current_dims; ++d)
        work.best_configuration[minissa_at(state.n, d, state.stride)] = work.configuration[minissa_at(state.n, d, state.stride)];
}

// Mirror of save_best: it copies back the whole configuration, or just row n when a point is being
// placed. The two have to cover the same cells, or a restore would mix coordinates of different
// cycles.
void restore_best(MinissaWork& work) {
    const MinissaState& state = minissa_state();
    if (!placing_point(state)) {
        work.configuration = work.best_configuration;
        return;
    }
    for (int d = 0; d < state.current_dims; ++d)
        work.configuration[minissa_at(state.n, d, state.stride)] = work.best_configuration[minissa_at(state.n, d, state.stride)];
}

// The distances of the pairs first[p], second[p] into d, each at least the
// convergence bound.
void fill_distances(const MinissaWork& work, const int* first, const int* second, std::size_t used, double* d) {
    const MinissaState& state = minissa_state();
    const bool city = city_block(minissa_options(), state);
    const int m = state.current_dims;
    const double* x = work.configuration.data();
    const auto stride = static_cast<std::size_t>(state.stride);
    // The floor keeps later divisions by a distance finite when two points coincide. Targets are
    // made from these distances by reordering or averaging, so they inherit the floor and can be
    // divided by as well.
    const double eps = state.convergence_bound;
    platform::run_over_range(used, kLeastPairsPerPart, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            const auto a = static_cast<std::size_t>(first[p]);
            const auto b = static_cast<std::size_t>(second[p]);
            double sum = 0.0;
            for (int k = 0; k < m; ++k) {
                const double diff = x[static_cast<std::size_t>(k) * stride + a] - x[static_cast<std::size_t>(k) * stride + b];
                // Coordinates are stored dimension by dimension, stride apart. Differences of 3
                // and 4 give the distance 7 with city blocks and 5 with the euclidean metric.
                sum += city ? std::fabs(diff) : diff * diff;
            }
            d[p] = std::max(eps, city ? sum : std::sqrt(sum));
        }
    });
}

// Refreshes the working distances from the present configuration. The point lists have to be
// filled by index_pairs beforehand, because their length decides how many distances there are.
void fill_distances(MinissaWork& work) {
    work.distances.resize(work.pair_first.size());
    fill_distances(work, work.pair_first.data(), work.pair_second.data(), work.pair_first.size(),
                   work.distances.data());
}

// Guttman's C-matrix step of the main configuration: c(i,j) = 1 - target/d
// for the pairs in use, 0 for missing ones, c(i,i) = N - the row's sum; every
// column becomes (1/N) C times the column. The matrix is the solution's work
// area; each row is summed in column order, whatever thread takes it.
void move_by_c_matrix(MinissaWork& work) {
    const MinissaState& state = minissa_state();
    const auto order = static_cast<std::size_t>(state.n);
    const int m = state.current_dims;
    const auto stride = static_cast<std::size_t>(state.stride);
    const double big_n = state.n_real;
    const std::size_t used = work.distances.size();
    std::vector<double>& c = work.move_matrix;
    c.resize(order * order);
    // The matrix keeps its contents between moves. With the full set of n(n - 1)/2 pairs the
    // off-diagonal cells are all overwritten below, so clearing matters just when pairs are
    // missing and old cells would otherwise leak in.
    if (used < order * (order - 1) / 2) std::fill(c.begin(), c.end(), 0.0);  // missing pairs
    const double* d = work.distances.data();
    const double* target = work.targets.data();
    const int* first = work.pair_first.data();
    const int* second = work.pair_second.data();
    platform::run_over_range(used, kLeastPairsPerPart, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            const auto a = static_cast<std::size_t>(first[p]);
            const auto b = static_cast<std::size_t>(second[p]);
            // A pair writes its own two mirrored cells, so parts running side by side don't
            // collide. The cell is positive when the points are too far apart, negative when they
            // are too close and 0 when the distance already equals its target.
            c[a * order + b] = c[b * order + a] = 1.0 - target[p] / d[p];
        }
    });
    const double* old = work.old_configuration.data();
    double* x = work.configuration.data();
    platform::run_over_range(order, kLeastPointsPerPart, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            double* row = c.data() + i * order;
            double sum = 0.0;
            for (std::size_t j = 0; j < order; ++j)
                if (j != i) sum += row[j];
            // This makes the row sum to N, so a point whose distances all match their targets
            // stays where it is. With N = 2, points at 0 and 1 and a target of 0.5, the rows are
            // {1.5, 0.5} and {0.5, 1.5}; the points move to 0.25 and 0.75, exactly 0.5 apart.
            row[i] = big_n - sum;
            for (int k = 0; k < m; ++k) {
                const double* column = old + static_cast<std::size_t>(k) * stride;
                double product = 0.0;
                for (std::size_t j = 0; j < order; ++j) product += row[j] * column[j];
                x[static_cast<std::size_t>(k) * stride + i] = product / big_n;
            }
        }
    });
}

// One move of the points towards their targets.
void update_configuration(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    const int n = state.n;
    const int m = state.current_dims;
    const int stride = state.stride;
    const double big_n = state.n_real;
    const double eps = state.convergence_bound;
    // The moves read from this copy throughout. Reading the live configuration would let points
    // already moved influence the later ones, and the result would depend on their order.
    work.old_configuration.assign(work.configuration.begin(), work.configuration.end());
    const std::vector<double>& old = work.old_configuration;
    const std::vector<double>& d = work.distances;
    const std::vector<double>& target = work.targets;
    const std::size_t used = d.size();

    if (city_block(options, state)) {
        // Per dimension; a missing pair counts with w = v = 1.
        const bool placing = placing_point(state);
        const int movers = placing ? 1 : n;
        std::vector<double>& w_of = work.move_matrix;
        std::vector<double>& v_of = work.move_matrix2;
        w_of.resize(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1));
        v_of.resize(w_of.size());
        // The matrices have n + 1 rows because the point being placed uses row n.
        const auto cell = [n](int a, int b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(b); };
        for (int k = 0; k < m; ++k) {
            std::fill(w_of.begin(), w_of.end(), 1.0);
            std::fill(v_of.begin(), v_of.end(), 1.0);
            for (std::size_t p = 0; p < used; ++p) {
                const int a = work.pair_first[p];
                const int b = work.pair_second[p];
                // The difference along this one dimension gets the same floor as the distances,
                // since both weights divide by it.
                const double r = std::max(eps, std::fabs(old[minissa_at(a, k, stride)] - old[minissa_at(b, k, stride)]));
                w_of[cell(a, b)] = w_of[cell(b, a)] = target[p] / r;
                v_of[cell(a, b)] = v_of[cell(b, a)] = d[p] / r;
            }
            for (int mover = 0; mover < movers; ++mover) {
                const int i = placing ? n : mover;
                double sum_w = 0.0;
                double sum_v = 0.0;
                double pull = 0.0;
                for (int j = 0; j < n; ++j) {
                    if (j == i) continue;
                    sum_w += w_of[cell(i, j)];
                    sum_v += v_of[cell(i, j)];
                    pull += (v_of[cell(i, j)] - w_of[cell(i, j)]) * old[minissa_at(j, k, stride)];
                }
                // This equals the old coordinate plus the sum of (v - w) times the offset to point
                // j, divided by 1 + sum_v. A missing pair has v = w and so pulls nowhere, but it
                // enlarges the divisor and damps the step. For two points at 0 and 4 that differ
                // in this dimension alone, with d = 4 and target 2, w is 0.5 and v is 1, and they
                // move to 1 and 3.
                work.configuration[minissa_at(i, k, stride)] = ((1.0 + sum_w) * old[minissa_at(i, k, stride)] + pull) / (1.0 + sum_v);
            }
        }
        return;
    }

    if (placing_point(state)) {
        double sum_c = 0.0;
        std::vector<double> pull(static_cast<std::size_t>(m), 0.0);
        for (std::size_t p = 0; p < used; ++p) {
            const double c = 1.0 - target[p] / d[p];
            sum_c += c;
            for (int k = 0; k < m; ++k) pull[static_cast<std::size_t>(k)] += c * old[minissa_at(work.pair_second[p], k, stride)];
        }
        // The same step as in move_by_c_matrix, reduced to the one row that moves: c0 takes the
        // place of the diagonal cell, and the configuration points are read but not changed.
        const double c0 = big_n - sum_c;
        for (int k = 0; k < m; ++k)
            work.configuration[minissa_at(n, k, stride)] = (pull[static_cast<std::size_t>(k)] + c0 * old[minissa_at(n, k, stride)]) / big_n;
        return;
    }

    const std::size_t order = static_cast<std::size_t>(n);
    if (options.global_monotonicity) {
        move_by_c_matrix(work);
        return;
    }

    // Local monotonicity.
    std::vector<double> inverse_d(order, 0.0);
    std::vector<double> inverse_t(order, 0.0);
    // This buffer is packed with n rows to a dimension, unlike the configuration with its own
    // stride, hence the different last argument of minissa_at below.
    std::vector<double> pull(order * static_cast<std::size_t>(m), 0.0);
    for (std::size_t p = 0; p < used; ++p) {
        const int a = work.pair_first[p];
        const int b = work.pair_second[p];
        const double id = 1.0 / d[p];
        const double it = 1.0 / target[p];
        inverse_d[static_cast<std::size_t>(a)] += id;
        inverse_d[static_cast<std::size_t>(b)] += id;
        inverse_t[static_cast<std::size_t>(a)] += it;
        inverse_t[static_cast<std::size_t>(b)] += it;
        for (int k = 0; k < m; ++k) {
            // When a distance exceeds its target, 1/target exceeds 1/d and the weight is positive,
            // so the two points draw together; when it falls short, they are pushed apart.
            pull[minissa_at(a, k, n)] += (it - id) * old[minissa_at(b, k, stride)];
            pull[minissa_at(b, k, n)] += (it - id) * old[minissa_at(a, k, stride)];
        }
    }
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) {
            const auto ii = static_cast<std::size_t>(i);
            work.configuration[minissa_at(i, k, stride)] =
                ((1.0 + inverse_d[ii]) * old[minissa_at(i, k, stride)] + pull[minissa_at(i, k, n)]) / (1.0 + inverse_t[ii]);
        }
}

}  // namespace

// The list holds two numbers for a block: its length, then its first position counted from 1. The
// entries {3, 5} reorder positions 4 to 6 of pair_order by distance. Pairs stay inside their
// block, so the order between blocks is kept.
void untie_minissa_blocks(MinissaWork& work, const std::vector<double>& distances) {
    for (std::size_t b = 0; b + 1 < work.tie_blocks.size(); b += 2)
        sort_segment(work.pair_order, work.tie_blocks[b + 1] - 1, work.tie_blocks[b], distances);
}

// Works into vectors of its own and leaves the working distances and point lists alone. The floor
// is the convergence bound the state holds at the time, which iterate_minissa_configuration sets.
std::vector<double> compute_minissa_distances(const MinissaWork& work) {
    std::vector<int> first;
    std::vector<int> second;
    index_pairs(work, first, second);
    std::vector<double> d(first.size());
    fill_distances(work, first.data(), second.data(), d.size(), d.data());
    return d;
}

// Pools neighbours until the block means rise strictly along the order. Values 1, 3, 2, 4 in that
// order become 1, 2.5, 2.5, 4. Results are stored under the original index, and an index that the
// order leaves out keeps 0.
std::vector<double> fit_minissa_monotone_regression(const std::vector<double>& values, const std::vector<int>& order) {
    struct Block {
        double sum;
        int count;
        double mean() const { return sum / count; }
    };
    std::vector<Block> blocks;
    for (int k : order) {
        blocks.push_back({values[static_cast<std::size_t>(k)], 1});
        // A merged block can fall to or below the one before it, so the test repeats backwards. A
        // value is merged away at most once, which keeps the whole pass linear.
        while (blocks.size() >= 2 && blocks.back().mean() <= blocks[blocks.size() - 2].mean()) {
            const Block top = blocks.back();
            blocks.pop_back();
            blocks.back().sum += top.sum;
            blocks.back().count += top.count;
        }
    }
    std::vector<double> fitted(values.size(), 0.0);
    std::size_t position = 0;
    for (const Block& block : blocks)
        for (int c = 0; c < block.count; ++c) fitted[static_cast<std::size_t>(order[position++])] = block.mean();
    return fitted;
}

// A cycle scales the configuration, measures distances, derives targets, judges the fit and then
// moves the points. The best configuration seen is kept beside the working one and put back when
// progress ends, so the caller receives the best state and not the last one.
void iterate_minissa_configuration(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    state.convergence_bound = 0.000001;
    const double eps = state.convergence_bound;
    const bool placing = placing_point(state);
    index_pairs(work, work.pair_first, work.pair_second);
    const std::size_t used = work.pair_first.size();
    state.iteration_count = 0;
    state.best_coefficient = 1.0;
    state.failures = 0;
    double history_sum = 0.0;
    int ring = 0;  // before slot 1
    // The eigenvalue storage serves as the history of the last five coefficients here, so it needs
    // at least five entries and loses its first five values.
    double* history = work.eigenvalues.data();
    std::vector<double>& d = work.distances;
    std::vector<double>& target = work.targets;
    target.assign(used, 0.0);
    const int* data_order = work.pair_order.data();
    if (work.best_configuration.size() != work.configuration.size()) work.best_configuration = work.configuration;

    // A cycle's steps are short: whether the worker threads pay depends on
    // the points and the machine, so the cycles measure it.
    platform::MeasuredThreads threads;
    for (;;) {  // a target cycle
        // The object lives for one cycle, so its destructor runs on each way out of the body,
        // including the continue and the returns.
        const platform::MeasuredThreads::Round round(threads);
        int inner = 0;
        ++state.iteration_count;
        if (!placing) scale_configuration(work);
        fill_distances(work);
        if (placing || !state.weak_phase) {
            sort_minissa_index(state.fresh_distance_sort ? 0 : 1, static_cast<int>(used), d, false, work.pair_order2);
            state.fresh_distance_sort = false;
        }
        // Tied pairs are reordered by the new distances before targets are made, so that ties
        // don't force moves. It writes within pair_order without resizing it, which keeps the
        // data_order pointer valid.
        untie_minissa_blocks(work, d);
        if (placing || !state.weak_phase) {
            const int* distance_order = work.pair_order2.data();
            platform::run_over_range(used, kLeastPairsPerPart, [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k)
                    target[static_cast<std::size_t>(data_order[k])] = d[static_cast<std::size_t>(distance_order[k])];
            });
        } else {
            target = fit_minissa_monotone_regression(d, work.pair_order);
        }

        double o = 0.0;
        double t = 0.0;
        for (std::size_t p = 0; p < used; ++p) {
            o += d[p] * d[p];
            t += d[p] * target[p];
        }
        double c = 0.0;
        if (options.global_monotonicity) {
            // For d = {1, 2} and targets {2, 1}, o is 5 and t is 4, so c is 0.2; a perfect fit
            // gives 0.
            c = 1.0 - t / o;
        } else {
            double above = 0.0;
            double below = 0.0;
            for (std::size_t p = 0; p < used; ++p) {
                const double r = d[p] / target[p];
                above += (r - 1.0) * (r - 1.0);
                below += (r + 1.0) * (r + 1.0);
            }
            c = above / below;
            // The coefficient above was computed from the separate targets; the mean replaces them
            // afterwards and affects just the moves. The tied positions count from 1 and include
            // both ends.
            if (!options.ties_equal && state.tied_count > 0) {
                double sum = 0.0;
                for (int k = state.tied_first; k <= state.tied_last; ++k) sum += target[static_cast<std::size_t>(work.pair_order[static_cast<std::size_t>(k - 1)])];
                state.tied_mean = sum / state.tied_count;
                for (int k = state.tied_first; k <= state.tied_last; ++k) target[static_cast<std::size_t>(work.pair_order[static_cast<std::size_t>(k - 1)])] = state.tied_mean;
            }
        }
        if (c <= state.best_coefficient) {
            state.best_coefficient = c;
            state.best_t = t;
            state.best_o = o;
            save_best(work);
        }
        // Earlier coefficients were at least eps, or the loop would have ended, so this one was
        // just saved as the best and nothing has to be restored.
        if (c < eps) return;

        bool stop = false;
        if (state.iteration_count <= 5) {
            history[state.iteration_count - 1] = c;
            history_sum += c;
        } else {
            // From the sixth cycle on, the slot visited holds the coefficient of five cycles ago,
            // or an older one if a stop skipped the update.
            ring = ring % 5 + 1;
            double& slot = history[ring - 1];
            // The weak phase ends once c is less than half a percent below the mean of the stored
            // five: with a mean of 0.2, c = 0.1995 gives 0.9975 and stops.
            if (state.weak_phase && 5.0 * c / history_sum > 0.995) {
                stop = true;
            } else if (c > slot) {
                ++state.failures;
                stop = true;
            } else if (state.iteration_count == state.iteration_cap) {
                state.failures = 2;
                stop = true;
            } else {
                history_sum += c - slot;
                slot = c;
            }
        }
        if (stop) {
            restore_best(work);
            if (!options.global_monotonicity) state.best_local = state.best_coefficient;
            // A first failure with at most 9 points or in one dimension doesn't end the run: the
            // loop goes on from the restored best with the averaged targets and single moves
            // below.
            if (state.failures == 2 || (state.failures == 1 && state.n > 9 && state.current_dims != 1) || state.weak_phase)
                return;
            continue;
        }
        if (!state.weak_phase && state.failures == 1) {
            const int* distance_order = work.pair_order2.data();
            platform::run_over_range(used, kLeastPairsPerPart, [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k) {
                    double& value = target[static_cast<std::size_t>(distance_order[k])];
                    // After a first failure the targets are averaged with the reverse image, the
                    // distance of the pair holding the same rank in the data. In the example of
                    // the rank images {0.9, 0.2, 0.5} becomes {0.7, 0.55, 0.35}, a gentler aim.
                    value = (value + d[static_cast<std::size_t>(data_order[k])]) / 2.0;
                }
            });
        }

        // The targets stay fixed for up to inner_steps moves, and at least one move is made.
        // Distances are refreshed between moves but not after the last, because the next cycle
        // measures them again after scaling.
        for (;;) {
            update_configuration(work);
            if (state.failures != 0 || state.weak_phase) break;
            if (++inner >= state.inner_steps) break;
            fill_distances(work);
        }
    }
}

}  // namespace kalv::scaling
