// CAP's work after its options: the configuration read and checked, the
// steps in their fixed order, the tables, and the stored result.
#include "scaling/cap/cap.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

namespace kalv::scaling {
namespace {

constexpr std::string_view kConfigurationOptions = "00000001000010000000001";
constexpr std::string_view kPointMatrixOptions = "00000100000011000000000";
constexpr std::string_view kHistoryOptions = "00000000110010000000000";
constexpr std::string_view kSortedOptions = "00000100100010000000000";
// Room for the criterion before the first rotation and after each of at most 50 rounds in
// rotate_varimax. It is also the leading dimension with which apply_varimax prints the history.
constexpr int kMaxHistory = 51;
// At most this share of the input's sum of squares counts as no spread:
// centring identical points leaves rounding residues of about 1e-16.
constexpr double kNoSpread = 1e-24;
// Rounded to six digits, so 180 degrees become 3.141594 and a half turn leaves a sine of about a
// millionth instead of 0.
constexpr double kRadiansPerDegree = 0.0174533;

using core::cancelled;

// Position of element (i, k) in a matrix stored by columns: with a leading dimension of 5, element
// (2, 1) is at 1 * 5 + 2 = 7. Plain coordinate vectors have leading dimension n, but
// CapConfiguration has n + 1, so its values go through at() instead.
std::size_t index(int i, int k, int leading) {
    return static_cast<std::size_t>(k) * static_cast<std::size_t>(leading) + static_cast<std::size_t>(i);
}

// The sums of squares of the dimensions, the total, and with points those of the points.
void recompute_sums(CapConfiguration& c, bool points = true) {
    const int n = c.n;
    const int m = c.m;
    double total = 0.0;
    for (int k = 0; k < m; ++k) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += c.at(i, k) * c.at(i, k);
        c.at(n, k) = sum;
        total += sum;
    }
    c.at(n, m) = total;
    // Without points, column m keeps its earlier values; only the row of dimension sums and the
    // total are fresh.
    if (!points) return;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k) sum += c.at(i, k) * c.at(i, k);
        c.at(i, m) = sum;
    }
}

// Row n with the sums of the dimensions is part of the table in any case. The caller decides
// through columns about the sums of the points: c.m + 1 includes them, c.m leaves them out.
void print_configuration(const CapConfiguration& c, std::string_view title, int columns, int width, int decimals) {
    core::print_matrix(c.values, c.n + 1, columns, c.n + 1, c.row_numbers, c.column_numbers, width, decimals,
                       kConfigurationOptions, title, c.row_names, c.column_names);
}

// The configuration's n x m coordinates, leading dimension n.
std::vector<double> coordinates(const CapConfiguration& c) {
    std::vector<double> x(static_cast<std::size_t>(c.n) * static_cast<std::size_t>(c.m));
    for (int k = 0; k < c.m; ++k)
        for (int i = 0; i < c.n; ++i) x[index(i, k, c.n)] = c.at(i, k);
    return x;
}

// Writes only the n x m coordinates; the sums in row n and column m are out of date until
// recompute_sums runs.
void take_coordinates(CapConfiguration& c, const std::vector<double>& x) {
    for (int k = 0; k < c.m; ++k)
        for (int i = 0; i < c.n; ++i) c.at(i, k) = x[index(i, k, c.n)];
}

// False (the run ended) when the configuration has no spread left to scale.
bool has_spread(const CapConfiguration& c, double input_total) {
    // The strict comparison also refuses a configuration of zeros, where both sides are 0. The two
    // steps that divide by the total, normalize and turn_to_principal_axes, are therefore called
    // only after this check.
    if (c.total() > kNoSpread * input_total) return true;
    core::report_error("Configuration has zero sum of squares");
    core::set_abort_flag();
    return false;
}

// A table of the n points against each other.
void print_point_matrix(const CapConfiguration& c, const std::vector<double>& matrix, std::string_view title) {
    // The configuration's lists end with the entry for the sums, which has no place in an n x n
    // table. The shortened lists label rows and columns alike.
    const std::vector<int> numbers(c.row_numbers.begin(), c.row_numbers.begin() + c.n);
    const std::vector<std::string> names(c.row_names.begin(), c.row_names.begin() + c.n);
    core::print_matrix(matrix, c.n, c.n, c.n, numbers, numbers, 8, 5, kPointMatrixOptions, title, names, names);
}

// Subtracts each dimension's mean, so that the centroid of the points lies at the origin. The
// shift changes every kind of sum of squares, hence the full recompute_sums before printing.
void center(CapConfiguration& c, const CapOptions& options) {
    std::vector<double> sums(static_cast<std::size_t>(c.m), 0.0);
    double spread = 0.0;
    for (int k = 0; k < c.m; ++k) {
        for (int i = 0; i < c.n; ++i) sums[static_cast<std::size_t>(k)] += c.at(i, k);
        spread += std::fabs(sums[static_cast<std::size_t>(k)]);
    }
    // Absolute column sums are added so that opposite signs cannot cancel: sums of 3 and -3 give 6
    // and are centred, while 0.004 and -0.005 give 0.009 and count as centred already.
    if (spread <= 0.01) {
        core::print_line("0Input configuration already centered");
        return;
    }
    for (int k = 0; k < c.m; ++k)
        for (int i = 0; i < c.n; ++i) c.at(i, k) -= sums[static_cast<std::size_t>(k)] / c.n;
    recompute_sums(c);
    // Columns are 9 wide, and a total such as 12345.67890 takes 11 characters with five decimals;
    // two decimals make it 8.
    if (options.print_each)
        print_configuration(c, "Centered Configuration", c.m + 1, 9, c.total() > 9999.0 ? 2 : 5);
    if (options.plot_each && !cancelled()) plot_configuration(c);
}

// Scales all coordinates by one factor until the total sum of squares equals the number of points,
// which keeps the shape of the configuration. A total within 1 of n is accepted as it is.
void normalize(CapConfiguration& c, const CapOptions& options) {
    if (std::fabs(c.total() - c.n) <= 1.0) {
        core::print_line("0Input configuration already normalized");
        return;
    }
    // The root is needed because sums of squares grow with the square of the factor: 4 points with
    // a total of 16 give sqrt(4 / 16) = 0.5, and 16 * 0.25 = 4.
    const double factor = std::sqrt(c.n / c.total());
    for (int k = 0; k < c.m; ++k)
        for (int i = 0; i < c.n; ++i) c.at(i, k) *= factor;
    recompute_sums(c);
    if (options.print_each) print_configuration(c, "Normalized Configuration", c.m + 1, 9, 5);
    if (options.plot_each && !cancelled()) plot_configuration(c);
}

// Projects the points on the eigenvectors of the cross-products matrix of the dimensions, then
// scales the result to a total of n. That scaling happens whether or not the normalize option is
// set. The total must be above 0, which the caller checks with has_spread.
void turn_to_principal_axes(CapConfiguration& c) {
    const int n = c.n;
    const int m = c.m;
    const std::vector<double> x = coordinates(c);
    std::vector<double> packed;
    compute_cross_products(x, packed, n, m);
    std::vector<double> vectors(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
    core::compute_jacobi_eigen(packed, vectors, m);
    // Brings each eigenvector to length 1, so that the projection does not stretch a dimension; a
    // vector of length 0 is left alone to avoid dividing by 0.
    for (int k = 0; k < m; ++k) {
        double length = 0.0;
        for (int j = 0; j < m; ++j) length += vectors[index(j, k, m)] * vectors[index(j, k, m)];
        length = std::sqrt(length);
        if (length > 0.0)
            for (int j = 0; j < m; ++j) vectors[index(j, k, m)] /= length;
    }
    std::vector<double> y(x.size(), 0.0);
    double total = 0.0;
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < m; ++j) sum += x[index(i, j, n)] * vectors[index(j, k, m)];
            y[index(i, k, n)] = sum;
            total += sum * sum;
        }
    const double factor = std::sqrt(n / total);
    for (double& value : y) value *= factor;
    take_coordinates(c, y);
    recompute_sums(c);
}

// Prints up to two n x n tables without changing the configuration. One buffer serves both, so the
// scalar products have to be printed before the distances overwrite them.
void compute_point_matrices(const CapConfiguration& c, const CapOptions& options) {
    const int n = c.n;
    std::vector<double> matrix(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    if (options.scalar_products) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int k = 0; k < c.m; ++k) sum += c.at(i, k) * c.at(j, k);
                matrix[index(i, j, n)] = sum;
            }
        print_point_matrix(c, matrix, "Scalar Products");
        if (cancelled()) return;
    }
    if (options.distances) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                // No root is taken, so the table holds squared distances: points (0, 0) and (3, 4)
                // show 9 + 16 = 25.
                for (int k = 0; k < c.m; ++k) sum += (c.at(j, k) - c.at(i, k)) * (c.at(j, k) - c.at(i, k));
                matrix[index(i, j, n)] = sum;
            }
        print_point_matrix(c, matrix, "Inter-point distances");
    }
}

void translate_and_rotate(CapConfiguration& c, const CapOptions& options) {
    if (options.translate) {
        // Dimensions are numbered from 1 in the options and from 0 in the configuration. The lower
        // limit comes from the option checks, the upper one from read_configuration.
        const int k = options.translate_dimension - 1;
        for (int i = 0; i < c.n; ++i) c.at(i, k) += options.translate_constant;
    }
    if (options.rotate) {
        const double theta = options.rotate_degrees * kRadiansPerDegree;
        const double cosine = std::cos(theta);
        const double sine = std::sin(theta);
        const int a = options.rotate_dimensions[0] - 1;
        const int b = options.rotate_dimensions[1] - 1;
        for (int i = 0; i < c.n; ++i) {
            // Both old coordinates are saved first, because the new value of dimension a is stored
            // before that of b is computed. A positive angle takes a point from a towards the
            // negative side of b: at 90 degrees (1, 0) becomes about (0, -1).
            const double x = c.at(i, a);
            const double y = c.at(i, b);
            c.at(i, a) = cosine * x + sine * y;
            c.at(i, b) = -sine * x + cosine * y;
        }
    }
    // The points' own sums of squares are left as they were.
    recompute_sums(c, false);
}

// False when the run ended.
bool apply_varimax(CapConfiguration& c) {
    // The rotation works on a copy, which is taken over only after the history is printed; if the
    // listing is cancelled there, the configuration keeps its unrotated coordinates.
    std::vector<double> x = coordinates(c);
    std::vector<double> history;
    int count = 0;
    rotate_varimax(c.n, c.m, x, count, history);
    const std::vector<int> zeros(kMaxHistory, 0);
    core::print_matrix(history, count, 1, kMaxHistory, zeros, zeros, 8, 5, kHistoryOptions,
                       "Varimax Rotation History", {}, {});
    if (cancelled()) return false;
    take_coordinates(c, x);
    recompute_sums(c);
    print_configuration(c, "Varimax Solution Configuration", c.m, 8, 5);
    if (!cancelled()) plot_configuration(c);
    return !cancelled() && !core::aborted();
}

// Leaves out the row and column of sums: numbers and names are cut to n and m, and the values are
// repacked to leading dimension n.
void write_configuration(const CapConfiguration& c, const CapOptions& options) {
    core::MatrixContents out;
    out.row_count = c.n;
    out.column_count = c.m;
    out.row_numbers.assign(c.row_numbers.begin(), c.row_numbers.begin() + c.n);
    out.column_numbers.assign(c.column_numbers.begin(), c.column_numbers.begin() + c.m);
    out.row_names.assign(c.row_names.begin(), c.row_names.begin() + c.n);
    out.column_names.assign(c.column_names.begin(), c.column_names.begin() + c.m);
    out.values = coordinates(c);
    out.cases = 0;
    // The suffix is added before the cut, so with a long title it is the suffix that gets
    // shortened or lost.
    out.title = std::string(core::trim(c.title)) + " (Adjusted by CAP)";
    if (out.title.size() > core::kMatrixTitleLength) out.title.resize(core::kMatrixTitleLength);
    core::write_matrix("MATOUT", options.output_matrix_number, "001", out);
}

// The configuration from MATIN; false after a failure (AbortFlag set).
bool read_configuration(const CapOptions& options, CapConfiguration& c) {
    core::MatrixContents input;
    const int result = core::read_matrix_file("MATIN", options.input_matrix_number, "N1", input, false);
    if (core::aborted()) return false;
    const int m = static_cast<int>(input.column_numbers.size());
    const bool symmetric = (result & 4) != 0 || m == 0;
    // An option dimension may be as large as m but not larger: with m = 3, a rotation of
    // dimensions 1 and 4 ends the run here. This check has to come before the steps, which index
    // by these numbers without testing them.
    if (symmetric || m < options.translate_dimension || m < options.rotate_dimensions[0] ||
        m < options.rotate_dimensions[1]) {
        core::report_error("Dimensions in options conflict with actual matrix or matrix is not rectangular.");
        core::set_abort_flag();
        return false;
    }
    const int n = input.row_count;
    c.n = n;
    c.m = m;
    // One extra row and column make room for the sums; they stay 0 until analyze_configuration
    // calls recompute_sums. The copy below moves from leading dimension n to n + 1, so it goes
    // element by element.
    c.values.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(m + 1), 0.0);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) c.at(i, k) = input.values[index(i, k, n)];
    const std::string sums = core::format_text("Sum of Squares", core::kMatrixNameLength);
    // Brings a name list to exactly count entries before the label of the sums is appended, so
    // that this label lands at index n or m even if the matrix came with fewer names or none.
    const auto padded = [](std::vector<std::string> names, std::size_t count) {
        names.resize(count);
        for (std::string& name : names) name = core::format_text(name, core::kMatrixNameLength);
        return names;
    };
    c.row_names = padded(input.row_names, static_cast<std::size_t>(n));
    c.row_names.push_back(sums);
    c.column_names = padded(input.column_names, static_cast<std::size_t>(m));
    c.column_names.push_back(sums);
    c.row_numbers = input.row_numbers;
    c.row_numbers.resize(static_cast<std::size_t>(n));
    c.row_numbers.push_back(0);
    c.column_numbers = input.column_numbers;
    c.column_numbers.push_back(0);
    c.title = input.title;
    core::print_matrix(input.values, n, m, n, input.row_numbers, input.column_numbers, 8, 5,
                       "00000000000010000000001", "Input Configuration Matrix:", c.row_names, c.column_names);
    return !cancelled();
}

}  // namespace

void compute_cross_products(const std::vector<double>& x, std::vector<double>& packed, int n, int m) {
    packed.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(m + 1) / 2, 0.0);
    for (int k = 1; k <= m; ++k)
        for (int j = 1; j <= k; ++j) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += x[index(i, j - 1, n)] * x[index(i, k - 1, n)];
            // Only j <= k is stored, since the products are symmetric. For k = 3 and j = 2 the
            // position is 3 * 2 / 2 + 2 - 1 = 4, the fifth of the six elements for m = 3.
            packed[static_cast<std::size_t>(k * (k - 1) / 2 + j - 1)] = sum;
        }
}

// Scales the rows to length 1, then rotates the columns pair by pair in rounds until the criterion
// settles, and finally gives the rows their lengths back. Each rotation acts within one plane and
// mixes only two columns, so every pair has its turn in a round.
void rotate_varimax(int n, int m, std::vector<double>& a, int& count, std::vector<double>& history) {
    constexpr double kSmall = 0.00116;
    constexpr double kHalfRoot = 0.7071066;
    const auto at = [&a, n](int i, int k) -> double& { return a[index(i, k, n)]; };
    // Rows of length 0 stay as they are.
    std::vector<double> lengths(static_cast<std::size_t>(n));
    // With all rows at length 1, points far from the origin do not dominate the criterion. The
    // lengths are kept for the last loop.
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k) sum += at(i, k) * at(i, k);
        lengths[static_cast<std::size_t>(i)] = std::sqrt(sum);
        if (sum > 0.0)
            for (int k = 0; k < m; ++k) at(i, k) /= lengths[static_cast<std::size_t>(i)];
    }
    history.assign(kMaxHistory, 0.0);
    std::vector<double> u(static_cast<std::size_t>(n));
    std::vector<double> v(static_cast<std::size_t>(n));
    const double points = n;
    double previous = 0.0;
    int small_changes = 0;
    int it = 1;
    for (;;) {
        double criterion = 0.0;
        for (int k = 0; k < m; ++k) {
            double squares = 0.0;
            double fourths = 0.0;
            for (int i = 0; i < n; ++i) {
                const double s = at(i, k) * at(i, k);
                squares += s;
                fourths += s * s;
            }
            // This is the variance of the squared loadings in one column, summed over the columns.
            // Two points with squares 1 and 0 give (2 * 1 - 1) / 4 = 0.25, while equal squares
            // give 0.
            criterion += (points * fourths - squares * squares) / (points * points);
        }
        history[static_cast<std::size_t>(it - 1)] = criterion;
        // The counter rises only when the gain is at most 0.00001, a loss included, and is not
        // reset by a larger gain later. The fourth such round ends the loop, even if the four are
        // not consecutive.
        if (criterion - previous <= 0.00001 && ++small_changes > 3) break;
        // Tested after the criterion is stored: at it = 51 the last element of history, index 50,
        // is filled and no further rotation follows.
        if (it > 50) break;
        for (int k = 0; k + 1 < m; ++k)
            for (int l = k + 1; l < m; ++l) {
                double a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
                for (int i = 0; i < n; ++i) {
                    const double x = at(i, k);
                    const double y = at(i, l);
                    const double ui = x * x - y * y;
                    const double vi = 2.0 * x * y;
                    a1 += ui;
                    a2 += vi;
                    a3 += ui * ui - vi * vi;
                    a4 += 2.0 * ui * vi;
                }
                // The points enter the choice of the angle only through num and den, built from
                // the sums of ui, vi and their products; everything up to the rotation itself
                // depends on these two values.
                const double num = a4 - 2.0 * a1 * a2 / points;
                const double den = a3 - (a1 * a1 - a2 * a2) / points;
                double cos4 = 0.0;
                double sin4 = 0.0;
                double cosine = 0.0;
                double sine = 0.0;
                bool direct = false;
                if (num == den) {
                    if (num + den < kSmall) continue;
                    cos4 = sin4 = kHalfRoot;
                } else if (num < den) {
                    const double t = std::fabs(num) / std::fabs(den);
                    if (t < kSmall) {
                        // With num this small beside a positive den, the pair keeps its position
                        // and the next one is tried.
                        if (den >= 0.0) continue;
                        cosine = sine = kHalfRoot;
                        direct = true;
                    } else {
                        cos4 = 1.0 / std::sqrt(1.0 + t * t);
                        sin4 = t * cos4;
                    }
                } else {
                    const double t = std::fabs(num / den);
                    if (t < kSmall) {
                        cos4 = 0.0;
                        sin4 = 1.0;
                    } else {
                        sin4 = 1.0 / std::sqrt(1.0 + t * t);
                        cos4 = t * sin4;
                    }
                }
                if (!direct) {
                    // The half-angle formulas are applied twice, which takes the fourfold angle
                    // back to the angle itself without trigonometric calls. A cos4 of 0 and sin4
                    // of 1, 90 degrees, give cosine 0.924 and sine 0.383, which is 22.5 degrees.
                    const double cos2 = std::sqrt((1.0 + cos4) / 2.0);
                    cosine = std::sqrt((1.0 + cos2) / 2.0);
                    sine = sin4 / (2.0 * cos2) / (2.0 * cosine);
                    // Replaces the angle by its difference from 45 degrees, so 10 degrees become
                    // 35. The new cosine waits in c because the sine still needs the old one.
                    if (den <= 0.0) {
                        const double c = kHalfRoot * (cosine + sine);
                        sine = std::fabs(kHalfRoot * (cosine - sine));
                        cosine = c;
                    }
                    if (num <= 0.0) sine = -sine;
                }
                // Turns the two columns in their plane, with x and y saved before either is
                // overwritten. The pairs that follow in the same round work on the turned values.
                for (int i = 0; i < n; ++i) {
                    const double x = at(i, k);
                    const double y = at(i, l);
                    at(i, k) = x * cosine + y * sine;
                    at(i, l) = -x * sine + y * cosine;
                }
            }
        previous = history[static_cast<std::size_t>(it - 1)];
        ++it;
    }
    // Undoes the scaling of the rows. This is valid after the rotations because they leave the
    // length of a row unchanged; rows of length 0 were not divided and are skipped here as well.
    for (int i = 0; i < n; ++i)
        if (lengths[static_cast<std::size_t>(i)] > 0.0)
            for (int k = 0; k < m; ++k) at(i, k) *= lengths[static_cast<std::size_t>(i)];
    // On leaving the loop, it is the number of criteria stored, not of rotation rounds, which is
    // one less.
    count = it;
}

void print_sorted_configuration(const CapConfiguration& c) {
    core::print_line("-SORTED CONFIGURATION");
    for (int k = 0; k < c.m && !cancelled(); ++k) {
        std::vector<double> values(static_cast<std::size_t>(c.n));
        std::vector<std::int32_t> positions(static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) {
            values[static_cast<std::size_t>(i)] = c.at(i, k);
            positions[static_cast<std::size_t>(i)] = i;
        }
        // The positions travel with the values as tags, so that afterwards each value can still be
        // headed by the number of its point.
        core::sort_doubles_with_tags(values, positions, true);
        std::vector<int> numbers;
        for (std::int32_t position : positions) numbers.push_back(c.row_numbers[static_cast<std::size_t>(position)]);
        core::print_matrix(values, 1, c.n, 1, numbers, numbers, 8, 5, kSortedOptions,
                           "Dimension " + core::format_int(k + 1, 0), {}, {});
    }
}

// Runs the selected steps in a fixed order, each on the result of the one before. After a step
// that prints, cancellation is tested so that a cancelled listing does not go on to the next step
// or to the stored matrix.
void analyze_configuration(CapConfiguration& c) {
    const CapOptions& options = cap_options();
    recompute_sums(c);
    // Taken before centring: when all points coincide, centring leaves only rounding residues, and
    // has_spread can recognise them only against the size of the original input.
    const double input_total = c.total();
    if (options.center) center(c, options);
    if (cancelled()) return;
    if (options.normalize) {
        if (!has_spread(c, input_total)) return;
        normalize(c, options);
    }
    if (cancelled()) return;
    if (options.principal_axes) {
        if (!has_spread(c, input_total)) return;
        turn_to_principal_axes(c);
        if (options.print_each) print_configuration(c, "Principal Axis Rotation Configuration", c.m, 9, 5);
        if (cancelled()) return;
        if (options.plot_each) plot_configuration(c);
        if (cancelled()) return;
    }
    // The tables come before translation, plane rotation and varimax, so they describe the
    // centred, normalised or principal-axis coordinates and not the final ones.
    compute_point_matrices(c, options);
    if (cancelled() || core::aborted()) return;
    if (options.translate || options.rotate) {
        translate_and_rotate(c, options);
        if (options.print_each) print_configuration(c, "Transformed Configuration", c.m, 9, 5);
        if (options.plot_each && !cancelled()) plot_configuration(c);
        if (cancelled()) return;
    }
    if (options.varimax && !apply_varimax(c)) return;
    // Without print_each no step has printed its result, and varimax prints and plots its own. In
    // the remaining case the result appears here.
    if (!options.print_each && !options.varimax) {
        print_configuration(c, "Final Configuration", c.m, 8, 5);
        if (!cancelled()) plot_configuration(c);
        if (cancelled()) return;
    }
    if (options.order_points) {
        print_sorted_configuration(c);
        if (core::aborted() || cancelled()) return;
    }
    if (options.write_output) write_configuration(c, options);
}

// Reads the options first and goes on only if that did not set the abort flag. Vectors that cannot
// be allocated in reading or analysis end up in the one handler below.
void run_cap_command() {
    read_cap_options();
    if (core::aborted()) return;
    try {
        CapConfiguration configuration;
        if (!read_configuration(cap_options(), configuration)) return;
        analyze_configuration(configuration);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
