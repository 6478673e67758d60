// MINISSA's report of a solution: both fit measures, the principal axes, the
// rescaled coordinates with their centrality index, the plots, the output
// matrix and the derived distances; and what the command does next.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// Turns the configuration the iteration left in the work area into its report and tells the caller
// what to run next. The fit is measured first, then a Euclidean configuration is rotated in place,
// and a rescaled copy is made that the tables, plots, stored matrix and derived distances all
// read. Options and state are shared records changed along the way: the sign of the kruskal
// option, the weak phase flag, the dimension limits and the iteration cap carry decisions from one
// report to the next. A solution to be followed by its weak phase, or by a run in fewer
// dimensions, returns before anything is plotted or stored.
constexpr std::string_view kOutputUnit = "MATOUT";
constexpr int kFallbackMatrix = 999;
constexpr double kPerfectFit = 0.0001;
constexpr double kDimensionShare = 0.3;  // of the first eigenvalue, for the automatic check

std::string dimension_label(int d) { return "DIMENSION " + std::to_string(d); }

std::string decimals5(double value) { return core::format_fixed(value, 0, 5); }

// Rounding can leave a measure slightly below 0.
double root(double value) { return std::sqrt(std::max(0.0, value)); }

struct Fit {
    double alienation = 0.0;
    double stress = 0.0;
};

// Both measures of the configuration in place: the one the iteration
// minimised and the other from its own targets.
Fit measure_fit(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    const std::vector<double> d = compute_minissa_distances(work);
    std::vector<double> target(d.size(), 0.0);
    if (state.weak_phase) {
        // Rank images.
        std::vector<int> by_distance;
        // Sorted ascending whatever the kind of data, so that the k-th smallest distance becomes
        // the target of the pair at place k of pair_order. With distances 3, 1, 2 and the order 2,
        // 0, 1 the targets are 2, 3, 1. pair_order needs an entry for each distance.
        sort_minissa_index(0, static_cast<int>(d.size()), d, false, by_distance);
        untie_minissa_blocks(work, d);
        for (std::size_t k = 0; k < d.size(); ++k)
            target[static_cast<std::size_t>(work.pair_order[k])] = d[static_cast<std::size_t>(by_distance[k])];
    } else {
        // The regression reads pair_order, so the tie blocks are dealt with on these distances
        // first.
        untie_minissa_blocks(work, d);
        target = fit_minissa_monotone_regression(d, work.pair_order);
    }
    double s = 0.0;
    for (std::size_t p = 0; p < d.size(); ++p) s += d[p] * target[p];
    // The sums and the coefficient come from the state and are not recomputed here, so they must
    // belong to the configuration now in the work area.
    const double o = state.best_o;
    const double a = options.global_monotonicity ? state.best_coefficient : 1.0 - state.best_t / o;
    Fit fit;
    if (state.weak_phase) {
        fit.alienation = root(1.0 - s * s / (o * o));
        fit.stress = root(a);
    } else {
        fit.stress = root(1.0 - s / o);
        // This equals the root of 1 - (1 - a)^2: an a of 0.2 gives 0.2 * 1.8 = 0.36 and an
        // alienation of 0.6.
        fit.alienation = root(a * (2.0 - a));
    }
    return fit;
}

// Turns the configuration to its principal axes; the eigenvalues go to the
// start of the eigenvalue array.
void rotate_to_principal_axes(MinissaWork& work) {
    const MinissaState& state = minissa_state();
    const int m = state.current_dims;
    const int n = state.n;
    const auto x = [&](int i, int d) { return work.configuration[minissa_at(i, d, state.stride)]; };
    // Sums of products between the dimensions, m by m; their eigenvectors are the directions of
    // the principal axes.
    std::vector<double> cross(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0.0);
    for (int h = 0; h < m; ++h)
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += x(i, h) * x(i, k);
            cross[minissa_at(h, k, m)] = sum;
        }
    std::vector<double> vectors;
    std::vector<double> values;
    compute_leading_eigenpairs(m, cross, vectors, values, m, false);
    // The products go to a separate array because x still reads the old coordinates; writing in
    // place would mix turned and unturned columns.
    std::vector<double> rotated(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), 0.0);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int h = 0; h < m; ++h) sum += x(i, h) * vectors[minissa_at(h, k, m)];
            rotated[minissa_at(i, k, n)] = sum;
        }
    for (int k = 0; k < m; ++k) {
        for (int i = 0; i < n; ++i) work.configuration[minissa_at(i, k, state.stride)] = rotated[minissa_at(i, k, n)];
        // Replaces the first m eigenvalues, including those kept from the starting configuration;
        // the automatic choice of dimensionality reads them after this.
        work.eigenvalues[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(k)];
    }
}

// The print array: n rows of m rescaled coordinates (the widest dimension
// from -1 to 1) and the centrality index, stride n.
std::vector<double> rescale_for_report(const MinissaWork& work) {
    MinissaState& state = minissa_state();
    const int m = state.current_dims;
    const int n = state.n;
    const auto x = [&](int i, int d) { return work.configuration[minissa_at(i, d, state.stride)]; };
    std::vector<double> middle(static_cast<std::size_t>(m), 0.0);
    double widest = 0.0;
    for (int d = 0; d < m; ++d) {
        // The ranges start from the first point, so there must be at least one.
        double low = x(0, d);
        double high = x(0, d);
        for (int i = 1; i < n; ++i) {
            low = std::min(low, x(i, d));
            high = std::max(high, x(i, d));
        }
        middle[static_cast<std::size_t>(d)] = (low + high) / 2.0;
        widest = std::max(widest, high - low);
    }
    // All points equal: nothing to stretch.
    const double factor = widest > 0.0 ? 2.0 / widest : 1.0;
    // One factor serves every dimension, which keeps the proportions. Ranges of -3 to 5 and 0 to 2
    // have middles 1 and 1 and a widest of 8, so the factor is 0.25 and they print as -1 to 1 and
    // -0.25 to 0.25.
    state.scale_factor = factor;
    std::vector<double> printed(static_cast<std::size_t>(n) * static_cast<std::size_t>(m + 1), 0.0);
    for (int i = 0; i < n; ++i) {
        double squares = 0.0;
        for (int d = 0; d < m; ++d) {
            // Taken before the middle is subtracted: the centrality index is the scaled distance
            // from the configuration's own origin, not from the zero of the printed columns.
            squares += x(i, d) * x(i, d);
            printed[minissa_at(i, d, n)] = (x(i, d) - middle[static_cast<std::size_t>(d)]) * factor;
        }
        printed[minissa_at(i, m, n)] = factor * std::sqrt(squares);
    }
    return printed;
}

void print_fit(const Fit& fit) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    // The measure that the phase minimised is printed first, together with the iteration count;
    // the other one follows on its own.
    const std::string alienation =
        "0Guttman-Lingoes coefficient of alienation = " + decimals5(fit.alienation);
    const std::string iterations = " in " + std::to_string(state.iteration_count) + " iterations";
    std::string& text = core::shared_text().MessageText;
    if (state.weak_phase)
        text = "0Kruskal's stress = " + decimals5(fit.stress) + iterations + "\\" + alienation;
    else
        text = alienation + iterations + "\\0Kruskal's stress: " + decimals5(fit.stress);
    if (!options.global_monotonicity)
        text += "\\0G-L'S Phi for local monotonicity:" + core::format_fixed(state.best_local, 8, 5);
    core::print_line(text);
}

// The distances between the points of the printed configuration.
void print_derived_distances(const MinissaWork& work, const std::vector<double>& printed) {
    const MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    const int n = state.n;
    std::vector<double> distances(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int d = 0; d < state.current_dims; ++d) {
                // Shifting by the middles cancels in the difference, but the scale factor stays:
                // with a factor of 0.25, points 8 apart in the configuration are listed as 2
                // apart.
                const double diff = printed[minissa_at(i, d, n)] - printed[minissa_at(j, d, n)];
                sum += options.euclidean ? diff * diff : std::fabs(diff);
            }
            distances[minissa_at(i, j, n)] = options.euclidean ? std::sqrt(sum) : sum;
        }
    core::print_matrix(distances, n, n, n, work.point_numbers, work.point_numbers, 8, 3, "00000100000011000000000",
                       "DERIVED COEFFICIENTS", work.names, work.names);
}

// Stores the solution; with OUTM=0 only a capped one, as matrix 999.
void store_solution(const MinissaWork& work, const std::vector<double>& printed) {
    MinissaOptions& options = minissa_options();
    const MinissaState& state = minissa_state();
    if (state.iteration_count >= state.iteration_cap) {
        core::print_line("0*****MORE ITERATIONS MAY BE NEEDED IN CURRENT DIMENSIONALITY.");
        if (options.output_matrix == 0) {
            write_minissa_configuration(work, printed, kFallbackMatrix);
            // Switched off only after the write above has used it, so later solutions no longer
            // ask for text.
            options.write_text = false;
        } else {
            write_minissa_configuration(work, printed, options.output_matrix);
        }
    } else if (options.output_matrix != 0) {
        write_minissa_configuration(work, printed, options.output_matrix);
    }
}

}  // namespace

void write_minissa_configuration(const MinissaWork& work, const std::vector<double>& coordinates, int number) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    const int n = state.n;
    const int m = state.current_dims;
    core::MatrixContents matrix;
    matrix.row_count = n;
    matrix.column_count = m;
    matrix.row_numbers.assign(work.point_numbers.begin(), work.point_numbers.begin() + n);
    matrix.row_names.assign(work.names.begin(), work.names.begin() + n);
    for (int d = 1; d <= m; ++d) {
        matrix.column_numbers.push_back(d);
        matrix.column_names.push_back(dimension_label(d));
    }
    // Columns lie one after another, n values each, so copying n * m values leaves out the
    // centrality index that follows the last dimension.
    matrix.values.assign(coordinates.begin(), coordinates.begin() + static_cast<std::ptrdiff_t>(n) * m);
    matrix.cases = state.cases;
    matrix.title = options.title;
    // The run's own text file is replaced by its later solutions.
    std::string mode = options.write_text ? "001" : "000";
    // The first text write uses mode 001 and the later ones 0011.
    if (options.write_text && state.text_written) mode += "1";
    core::write_matrix(kOutputUnit, number, mode, matrix);
    // Set only when the run has not aborted, so that a failed write does not count as text to be
    // replaced.
    if (options.write_text && !core::aborted()) state.text_written = true;
}

MinissaNext report_minissa_solution(MinissaWork& work) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    MinissaNext result;
    const int m = state.current_dims;
    const int n = state.n;
    const Fit fit = measure_fit(work);
    // Keeps the measure this phase minimised; the test for a perfect fit at the end uses it.
    state.current_coefficient = state.weak_phase ? fit.stress : fit.alienation;
    // A rotation keeps Euclidean distances but would change sums of absolute differences, so other
    // configurations stay as they are. The fit has already been measured.
    if (options.euclidean && m > 1) rotate_to_principal_axes(work);
    const std::vector<double> printed = rescale_for_report(work);

    std::vector<std::string> labels;
    std::vector<int> columns;
    for (int d = 1; d <= m; ++d) {
        labels.push_back(dimension_label(d));
        columns.push_back(d);
    }
    labels.push_back("CENTRALITY INDEX");
    columns.push_back(m + 1);
    const std::string heading =
        state.weak_phase ? "KRUSKAL-GUTTMAN-LINGOES-ROSKAM SMALLEST SPACE COORDINATES FOR M =  " + std::to_string(m) +
                               " (weak monotonicity)"
                         : "GUTTMAN-LINGOES SMALLEST SPACE COORDINATES FOR M = " + std::to_string(m) +
                               " (semi-strong monotonicity)";
    core::print_matrix(printed, n, m + 1, n, work.point_numbers, columns, 10, 3, "00000100010010000000000", heading,
                       work.names, labels);
    if (core::run_status().CancelFlag) return {};
    print_fit(fit);

    // The kruskal value changes sign: the semi-strong solution is followed
    // by the weak one in the same dimensionality.
    options.kruskal = -options.kruskal;
    // A kruskal value of 1 becomes -1 after the semi-strong solution and returns here with only
    // its table and fit printed; after the weak one it is 1 again and the report goes on. A value
    // of 0 never asks for a second phase.
    if (options.kruskal < 0) {
        state.weak_phase = true;
        result.again = true;
        return result;
    }
    state.weak_phase = false;

    if (state.asked_min_dims == 0 && m > 1) {
        int chosen = 1;
        // Stops at the first eigenvalue that falls short, even if a later one would pass.
        // Eigenvalues 10, 4 and 2 give shares of 0.4 and 0.2, so two dimensions are chosen.
        while (chosen < m && work.eigenvalues[static_cast<std::size_t>(chosen)] / work.eigenvalues[0] > kDimensionShare)
            ++chosen;
        options.max_dims = chosen;
        // From the 25 set by the automatic choice the cap climbs to 50, 75 and 100, and then
        // stays.
        if (state.iteration_cap != 100) state.iteration_cap += 25;
        if (chosen != m) {
            // One below the dimensionality wanted, as the preparation also leaves it. Each such
            // rerun has fewer dimensions than the last, so the repetition ends at one dimension at
            // the latest.
            state.current_dims = chosen - 1;
            result.next = true;
            return result;
        }
    }

    // With a single dimension there is no pair to plot, and the matrix and distances are passed
    // over too.
    if (m > 1) {
        plot_minissa_configuration(work.point_numbers, printed, n, n, m, work.names);
        if (core::aborted() || core::run_status().CancelFlag) return {};
        store_solution(work, printed);
        if (core::aborted()) return {};
        if (options.print_distances) {
            print_derived_distances(work, printed);
            if (core::run_status().CancelFlag) return {};
        }
    }
    // Goes on to another dimensionality only while the fit can still improve and the limit is not
    // reached; an automatic choice that kept m has set max_dims to m and so stops here.
    result.next = state.current_coefficient > kPerfectFit && m != options.max_dims;
    return result;
}

}  // namespace kalv::scaling
