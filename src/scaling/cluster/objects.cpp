// The driver of clustering objects: a dissimilarity matrix between the n
// objects, from measurements (missing-value checks, standardisation,
// distances) or as given (checked for negative elements), printed when asked,
// then the chosen method.
#include "scaling/cluster/objects.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/os/workers.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalv::scaling {
namespace {

// Turns the input into one packed dissimilarity matrix and passes it, inside an ObjectData, to the
// chosen method. cluster_objects fixes the order: measurements are checked for missing values,
// standardized in place when asked, and only then turned into distances, while a given matrix is
// just copied and scanned for negative elements. The checks on measurements list what they find
// before they set the abort flag, and the driver tests it between steps, so each step can rely on
// the one before. Passes over the packed matrix run in parts that write disjoint elements, and
// their messages are printed after the parts are done.
constexpr double kClampLimit = 49.0;  // standardized values stay within 49 mean deviations

std::string label_text(std::span<const std::string> labels, int position) {
    return std::string(core::trim(labels[static_cast<std::size_t>(position - 1)]));
}

// The packed matrix is unpacked to n x n for the printer, so printing needs a second, temporary
// matrix of about twice the packed size: for n = 1000, 8 MB beside 4 MB.
void print_dissimilarity_matrix(const ObjectData& data, std::span<const int> object_numbers) {
    std::vector<double> full(static_cast<std::size_t>(data.n) * static_cast<std::size_t>(data.n));
    core::unpack_symmetric_matrix(data.dissimilarities, full, data.n);
    core::print_matrix(full, data.n, data.n, data.n, object_numbers, object_numbers, 4, 2,
                       "00000000110011000000000", "DISSIMILARITY MATRIX", data.object_labels,
                       data.object_labels);
}

// Elements a part of a pass over the packed matrix takes at least.
constexpr std::size_t kLeastElementsPerPart = std::size_t{1} << 16;

// The given matrix copied into the methods' matrix, a range per thread, so
// that each thread first touches the pages it writes; true when an element
// is negative.
bool take_given_dissimilarities(std::span<const double> given, core::UninitialisedVector<double>& packed) {
    packed.resize(given.size());
    const int parts = platform::parts_for(given.size(), kLeastElementsPerPart);
    // One char per part, not vector<bool>: that packs its flags into shared words, and parts
    // writing neighbouring flags at once would race.
    std::vector<char> negative(static_cast<std::size_t>(parts), 0);
    platform::run_parts(parts, [&](int part) {
        const platform::PartRange range = platform::part_range(given.size(), parts, part);
        bool below_zero = false;
        for (std::size_t i = range.first; i < range.last; ++i) {
            packed[i] = given[i];
            below_zero = below_zero || given[i] < 0.0;
        }
        // The flag is gathered in a local and stored once, so the threads do not keep writing to
        // neighbouring bytes during the loop.
        negative[static_cast<std::size_t>(part)] = below_zero ? 1 : 0;
    });
    return std::find(negative.begin(), negative.end(), 1) != negative.end();
}

}  // namespace

void check_missing_measurements(std::span<const double> measurements, int n, int m,
                                std::span<const std::string> object_labels,
                                std::span<const std::string> variable_labels) {
    // Values are compared with the code by ==, so only an exactly equal value counts as missing.
    const double missing = cluster_options().missing_code;
    const auto at = [&](int i, int j) {
        return measurements[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
                            static_cast<std::size_t>(i - 1)];
    };
    bool remove = false;
    // Without the test of m, an input with no variables would leave all_missing true and report
    // every object.
    for (int i = 1; i <= n && m > 0; ++i) {
        bool all_missing = true;
        for (int j = 1; j <= m && all_missing; ++j) all_missing = at(i, j) == missing;
        if (!all_missing) continue;
        core::print_line("0***** Object has only missing values and must be removed" +
                         core::format_text(object_labels[static_cast<std::size_t>(i - 1)], 24));
        remove = true;
    }
    long long total = 0;
    for (int j = 1; j <= m; ++j) {
        int count = 0;
        for (int i = 1; i <= n; ++i) count += at(i, j) == missing ? 1 : 0;
        total += count;
        if (count == 0) continue;
        core::print_line("0***** " + std::to_string(count) + " missing values for variable " +
                         label_text(variable_labels, j));
        // A column counts as unusable only when all n values are missing; with one value left it
        // passes here, but standardisation then finds no deviation in it.
        if (count >= n) {
            core::print_line("0It has too many missing values and must be removed");
            remove = true;
        }
    }
    core::print_line("0Number of missing values found: " + std::to_string(total));
    // The flag waits until rows and columns are both listed, so a single run names everything that
    // has to be removed.
    if (remove) core::set_abort_flag();
}

void standardize_measurements(std::span<double> measurements, int n, int m,
                              std::span<const std::string> object_labels,
                              std::span<const std::string> variable_labels) {
    const ClusterOptions& options = cluster_options();
    const double missing = options.missing_code;
    if (options.print_standardized) core::print_line("0VARIABLE       AVERAGE   MEAN DEVIATION");
    bool zero_deviation = false;
    for (int j = 1; j <= m; ++j) {
        // The span is a view of the caller's matrix, so the standardized values replace the
        // measurements themselves.
        const std::span<double> column =
            measurements.subspan(static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n),
                                 static_cast<std::size_t>(n));
        // The values are summed about the first present one, so that values
        // sharing their leading digits keep the digits in which they differ.
        double origin = 0.0;
        // For 1000001, 1000002 and 1000003 the origin is 1000001 and the offsets 0, 1 and 2 sum to
        // 3, which gives the average 1000002. The mean deviation is then 2/3 and the standardized
        // values are -1.5, 0 and 1.5.
        double sum = 0.0;
        int count = 0;
        for (const double x : column) {
            if (x == missing) continue;
            if (count == 0) origin = x;
            sum += x - origin;
            ++count;
        }
        // Holds for fewer than two present values: a single one is its own average because sum is
        // 0, and the deviation stays 0, so the variable is reported below.
        double average = origin + sum;
        double deviation = 0.0;
        if (count >= 2) {
            average = origin + sum / count;
            for (const double x : column)
                if (x != missing) deviation += std::fabs(x - average);
            deviation /= count;
        }
        // A variable without deviation is left unscaled, which avoids dividing by zero; the
        // missing codes are skipped too, so that the distances still recognise them.
        if (deviation > 0.0) {
            // Deviations above and below the average balance, so no value can lie more than count
            // / 2 mean deviations out. The clamp can therefore act only on a variable with more
            // than 98 present values.
            for (double& x : column)
                if (x != missing) x = std::clamp((x - average) / deviation, -kClampLimit, kClampLimit);
        }
        if (options.print_standardized)
            core::print_line(" " + core::format_text(variable_labels[static_cast<std::size_t>(j - 1)], 9) +
                             core::format_fixed(average, 14, 3) + core::format_fixed(deviation, 14, 3));
        if (deviation <= 0.0) {
            core::print_line("0***** Zero mean deviation for variable " + label_text(variable_labels, j));
            zero_deviation = true;
        }
    }
    if (options.print_standardized) {
        const std::vector<int> numbers(static_cast<std::size_t>(std::max(n, m)), 0);
        core::print_matrix(measurements, n, m, n, numbers, numbers, 9, 2, "000000001100100000000000",
                           "STANDARDIZED MEASUREMENTS", object_labels, variable_labels);
    }
    if (zero_deviation) core::set_abort_flag();
}

// Fills the packed matrix by one of two routes. Complete data are summed a variable at a time over
// a whole column of pairs; with missing values each pair is summed alone from the object-wise
// copy, because the number of common variables differs from pair to pair.
void compute_object_dissimilarities(std::span<const double> measurements, int n, int m,
                                    std::span<double> dissimilarities,
                                    std::span<const std::string> object_labels) {
    const ClusterOptions& options = cluster_options();
    const double missing = options.missing_code;
    const bool euclidean = options.distance == kEuclidean;
    // Object by object, so that a pair reads two contiguous rows.
    const auto rows = static_cast<std::size_t>(n);
    const auto columns = static_cast<std::size_t>(m);
    std::vector<double> by_object(rows * columns);
    for (std::size_t j = 0; j < columns; ++j)
        for (std::size_t i = 0; i < rows; ++i) by_object[i * columns + j] = measurements[j * rows + i];

    // Column by column of the packed matrix, so that it is written in order;
    // the columns in ranges of about equal area, a few per thread. The pairs
    // without common measurements are listed afterwards, in the order of
    // their first object.
    const int parts = parts_of_pass(rows * rows / 2, 1 << 16);
    // One list per part, so the threads can append without a lock.
    std::vector<std::vector<std::pair<int, int>>> unrelated(static_cast<std::size_t>(parts));
    // Without a missing value every pair has all m in common: a column's
    // sums then grow variable by variable across its objects (the same sums,
    // each still in the order of the variables).
    const bool complete = m > 0 && std::find(measurements.begin(), measurements.end(), missing) == measurements.end();
    platform::run_parts(parts, [&](int part) {
        const platform::PartRange range = platform::triangle_part(rows, parts, part);
        for (int l = static_cast<int>(range.first); l < static_cast<int>(range.last); ++l) {
            // Column l follows columns of 1, 2, ..., l - 1 elements and so starts at l (l - 1) /
            // 2. For l = 4 that is offset 6, and elements 6 to 9 hold the pairs of objects 1, 2, 3
            // and 4 with object 4.
            double* column = dissimilarities.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(l - 1) / 2;
            if (complete) {
                const auto others = static_cast<std::size_t>(l - 1);
                // The sums accumulate in the result itself, which the caller may hand over
                // uninitialised, so the column has to be zeroed first.
                std::fill(column, column + others, 0.0);
                for (std::size_t j = 0; j < columns; ++j) {
                    const double* variable = measurements.data() + j * rows;
                    // others is l - 1, the count of earlier objects and also the 0-based row of
                    // object l.
                    const double x = variable[others];
                    if (euclidean) {
                        for (std::size_t k = 0; k < others; ++k) {
                            const double difference = x - variable[k];
                            column[k] += difference * difference;
                        }
                    } else {
                        for (std::size_t k = 0; k < others; ++k) column[k] += std::fabs(x - variable[k]);
                    }
                }
                // m / m is 1: the scaling changes nothing.
                if (euclidean)
                    for (std::size_t k = 0; k < others; ++k) column[k] = std::sqrt(column[k]);
                column[others] = 0.0;
                continue;
            }
            const double* second = by_object.data() + static_cast<std::size_t>(l - 1) * columns;
            for (int k = 1; k < l; ++k) {
                const double* first = by_object.data() + static_cast<std::size_t>(k - 1) * columns;
                double sum = 0.0;
                int common = 0;
                for (std::size_t j = 0; j < columns; ++j) {
                    if (first[j] == missing || second[j] == missing) continue;
                    const double difference = second[j] - first[j];
                    sum += euclidean ? difference * difference : std::fabs(difference);
                    ++common;
                }
                double d = 0.0;
                if (common > 0) {
                    // With m = 4 and two common variables differing by 3 and 4, the scale is 2:
                    // Euclidean gives sqrt(25 * 2) = 7.07, city-block 7 * 2 = 14. The scale goes
                    // inside the root because it makes up for missing squared terms.
                    const double scale = static_cast<double>(m) / common;
                    d = euclidean ? std::sqrt(sum * scale) : sum * scale;
                } else {
                    // The pair keeps d = 0 as a filler; the abort flag set at the end keeps the
                    // methods from using it.
                    unrelated[static_cast<std::size_t>(part)].emplace_back(k, l);
                }
                column[k - 1] = d;
            }
            column[l - 1] = 0.0;
        }
    });
    std::vector<std::pair<int, int>> pairs;
    for (const auto& found : unrelated) pairs.insert(pairs.end(), found.begin(), found.end());
    // The parts find pairs by their second object. Sorting puts the first object in front and
    // makes the listing independent of the number of threads.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [k, l] : pairs)
        core::print_line("0Objects " + label_text(object_labels, k) + " and " + label_text(object_labels, l) +
                         " have no common measuremennts");
    if (!pairs.empty()) core::set_abort_flag();
}

double max_dissimilarity(std::span<const double> packed) {
    if (packed.empty()) return 0.0;
    // As a scan from the first element that takes each greater one: a NaN
    // first stays, later NaNs are passed over, the first of equals is kept.
    double largest = packed[0];
    if (std::isnan(largest)) return largest;
    const int parts = platform::parts_for(packed.size(), kLeastElementsPerPart);
    // Each part starts below every finite value, and since a comparison with NaN is false, a part
    // holding nothing but NaN returns -HUGE_VAL and cannot win the merge.
    std::vector<double> largest_of(static_cast<std::size_t>(parts), -HUGE_VAL);
    platform::run_parts(parts, [&](int part) {
        const platform::PartRange range = platform::part_range(packed.size(), parts, part);
        double found = -HUGE_VAL;
        for (std::size_t i = range.first; i < range.last; ++i)
            if (found < packed[i]) found = packed[i];
        largest_of[static_cast<std::size_t>(part)] = found;
    });
    for (const double found : largest_of)
        if (largest < found) largest = found;
    return largest;
}

// data holds views of the labels and measurements in input, so input must stay alive and unchanged
// until the method returns.
void cluster_objects(ClusterInput& input) {
    const ClusterOptions& options = cluster_options();
    ObjectData data;
    data.n = input.n;
    data.m = input.m;
    // With this option value the matrix is taken as measurements; with any other it is taken as
    // dissimilarities already.
    data.from_measurements = options.matrix_elements == kSimilarities;
    data.object_labels = input.row_labels;
    data.variable_labels = input.column_labels;
    if (data.from_measurements) {
        check_missing_measurements(input.matrix, data.n, data.m, input.row_labels, input.column_labels);
        if (core::aborted()) return;
        if (options.standardize) {
            standardize_measurements(input.matrix, data.n, data.m, input.row_labels, input.column_labels);
            if (core::aborted()) return;
        }
        // Every element is written by the thread that computes it.
        data.dissimilarities.resize(static_cast<std::size_t>(options.packed_size));
        // packed_size must cover n (n + 1) / 2 elements, because column n ends there: 10 for n =
        // 4.
        compute_object_dissimilarities(input.matrix, data.n, data.m, data.dissimilarities,
                                       input.row_labels);
        if (core::aborted()) return;
        // Set after standardisation, so a method reads the same values that the distances were
        // computed from.
        data.measurements = input.matrix;
    } else {
        // Negative elements are reported but do not stop the run.
        if (take_given_dissimilarities(input.matrix, data.dissimilarities))
            core::print_line("-***** Dissimilarity matrix has negative elements");
        // Swapping with an empty vector releases the memory, where clear() would keep the
        // capacity; from here on only the packed copy exists.
        std::vector<double>().swap(input.matrix);
    }
    if (options.print_dissimilarities) print_dissimilarity_matrix(data, input.row_numbers);
    if (core::run_status().CancelFlag) return;
    // Must be set before a method runs, since large() is derived from it.
    data.max_dissimilarity = max_dissimilarity(data.dissimilarities);

    switch (options.method) {
        case kMedoidsMethod:
            partition_around_medoids(data);
            break;
        case kFuzzyMethod:
            fuzzy_clustering(data);
            break;
        case kAgglomerativeMethod:
            agglomerative_nesting(data);
            break;
        case kDivisiveMethod:
            divisive_analysis(data);
            break;
        default:
            report_method_not_available(options.method);
            break;
    }
}

}  // namespace kalv::scaling
