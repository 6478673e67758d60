// TYPE=MONO: monothetic analysis of binary objects. The missing codes are
// estimated first; then every cluster is split by the variable most
// associated with all the others inside it, until no cluster can be split.
#include "scaling/cluster/mona.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/positions.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace kalv::scaling {
namespace {

// Labels are mostly shown by their first three characters.
constexpr int kShortLabel = 3;
constexpr int kPlotLabelWidth = 24;
constexpr int kPlotSpan = 69;  // columns over which the steps of the plot spread

using core::at;

int code_of(std::span<const int> codes, int n, int object, int variable) {
    // The codes are stored by columns, n objects per variable; object and variable count from 1.
    return codes[at(variable) * static_cast<std::size_t>(n) + at(object)];
}

// Any code other than 0 and 1 counts as missing.
bool is_binary(int code) { return code == 0 || code == 1; }

std::string short_label(std::span<const std::string> labels, int number) {
    return core::format_text(labels[at(number)], kShortLabel);
}

void print_input_codes(std::span<const int> codes, const ClusterInput& input, std::string_view option_word) {
    const std::vector<double> values(codes.begin(), codes.end());
    core::print_matrix(values, input.n, input.m, input.n, input.row_numbers, input.column_numbers, 2, 0,
                       option_word, "Input Data", input.row_labels, input.column_labels);
}

// "0Cluster" and the members' short labels, (page width - 8) / 4 a line.
void print_cluster_labels(std::span<const int> objects, std::span<const std::string> labels) {
    const int per_line = std::max(1, (listing_page_width() - 8) / (kShortLabel + 1));
    std::string line = "0Cluster";
    int on_line = 0;
    for (const int object : objects) {
        if (on_line == per_line) {
            core::print_line(line);
            line = core::blanks(8);
            on_line = 0;
        }
        line += " " + short_label(labels, object);
        ++on_line;
    }
    core::print_line(line);
}

// Divides the cluster of `size` objects at `first` (0-based) by the variable
// most associated with the others, or marks it as indivisible.
void divide_cluster(std::span<const int> codes, int n, int m, int step, std::size_t first, int size,
                    MonotheticSplits& splits, std::span<const std::string> object_labels,
                    std::span<const std::string> variable_labels) {
    const auto begin = splits.ordering.begin() + static_cast<std::ptrdiff_t>(first);
    // A copy, so that the partition below can rearrange the ordering without disturbing the list
    // of members.
    const std::vector<int> objects(begin, begin + size);
    // Starts below 0 so that a variable with no association at all can still be chosen if it
    // separates the objects. The strict comparison below keeps the first variable among equals.
    long long best_total = -1;
    int chosen = 0;
    for (int j = 1; j <= m; ++j) {
        bool zero = false;
        bool one = false;
        for (const int object : objects) {
            const int code = code_of(codes, n, object, j);
            zero = zero || code == 0;
            one = one || code == 1;
        }
        // A variable with a single code inside this cluster cannot split it. Passing this test
        // also guarantees that both parts are non-empty.
        if (!zero || !one) continue;
        long long total = 0;
        for (int k = 1; k <= m; ++k)
            if (k != j) total += std::llabs(binary_association(codes, n, j, k, objects));
        if (total > best_total) {
            best_total = total;
            chosen = j;
        }
    }

    const bool trace = cluster_options().print_trace;
    if (trace) print_cluster_labels(objects, object_labels);
    if (chosen == 0) {
        // The minus sign keeps the length, so that walks over the clusters can still step across
        // it, while failing every test for size >= 2; the cluster is therefore not tried again.
        splits.sizes[first] = -size;
        if (trace) core::print_line(" Cannot be separated by the remaining variables.");
        return;
    }
    // The first part takes the code of the cluster's first object, which so keeps its place, and
    // the stable partition preserves the order inside both parts. Objects 1 to 5 with codes 1, 0,
    // 1, 1, 0 become 1, 3, 4, 2, 5 with a first part of 3.
    const int leading = code_of(codes, n, objects.front(), chosen);
    const auto second = std::stable_partition(
        begin, begin + size, [&](int object) { return code_of(codes, n, object, chosen) == leading; });
    const int first_size = static_cast<int>(second - begin);
    const std::size_t split = first + static_cast<std::size_t>(first_size);
    // Sizes stand at the first position of each cluster. The step and variable stand at the start
    // of the second part and describe the boundary between that position and the one before it;
    // later splits inside either part leave them unchanged.
    splits.sizes[first] = first_size;
    splits.sizes[split] = size - first_size;
    splits.steps[split] = step;
    splits.variables[split] = chosen;
    if (trace)
        core::print_line(" is divided into " + std::to_string(first_size) + " and " +
                         std::to_string(size - first_size) + " objects, using variable " +
                         short_label(variable_labels, chosen));
}

bool cluster_left_to_divide(const MonotheticSplits& splits) {
    // Jumps from one cluster's first position to the next, so the sizes must cover the ordering
    // without gaps; a 0 at a cluster's start would keep the walk from advancing.
    for (std::size_t p = 0; p < splits.sizes.size(); p += static_cast<std::size_t>(std::abs(splits.sizes[p])))
        if (splits.sizes[p] >= 2) return true;
    return false;
}

// The scale of the separation plot: each step's number ending at column
// 9 + 69 step / s.
void print_plot_scale(int largest_step) {
    // The line has 78 columns. With 3 steps the numbers end at columns 32, 55 and 78, which are
    // also the ends of the bars in print_separation_plot.
    std::string line(9 + kPlotSpan, ' ');
    for (int step = 1; step <= largest_step; ++step) {
        const std::size_t end = static_cast<std::size_t>(9 + kPlotSpan * step / largest_step);
        line.replace(end - 2, 2, core::format_int(step, 2));
    }
    core::print_line(line);
}

}  // namespace

// Counts the 2 x 2 table of the two variables over the given objects: a and d where the codes
// agree on 0 and on 1, b and c where they differ. The result is positive when the variables mostly
// go together and negative when they oppose each other; a = 2, b = 1, c = 0, d = 3 gives 6.
// Variable j must be complete, because any code of it other than 1 is counted as 0.
long long binary_association(std::span<const int> codes, int n, int j, int k, std::span<const int> objects) {
    long long a = 0;
    long long b = 0;
    long long c = 0;
    long long d = 0;
    for (const int object : objects) {
        const int second = code_of(codes, n, object, k);
        if (!is_binary(second)) continue;  // a missing code of the second variable counts nowhere
        if (code_of(codes, n, object, j) == 1) {
            ++(second == 0 ? c : d);
        } else {
            ++(second == 0 ? a : b);
        }
    }
    return a * d - b * c;
}

// Fills the missing codes in place, each from the complete variable most associated with the
// incomplete one. Every check comes before the first change, so when the function gives up and
// sets the abort flag, the codes are still as they were given.
void estimate_missing_codes(std::vector<int>& codes, int n, int m, std::span<const std::string> object_labels,
                            std::span<const std::string> variable_labels) {
    for (int i = 1; i <= n; ++i) {
        bool present = false;
        for (int j = 1; j <= m && !present; ++j) present = is_binary(code_of(codes, n, i, j));
        if (present) continue;
        core::print_line("0***** Delete object " + short_label(object_labels, i) + "; all its values are missing.");
        core::set_abort_flag();
        return;
    }

    std::vector<int> missing(static_cast<std::size_t>(m), 0);
    std::vector<bool> both_codes(static_cast<std::size_t>(m), false);
    int total = 0;
    for (int j = 1; j <= m; ++j) {
        int zeros = 0;
        int ones = 0;
        for (int i = 1; i <= n; ++i) {
            const int code = code_of(codes, n, i, j);
            zeros += code == 0 ? 1 : 0;
            ones += code == 1 ? 1 : 0;
        }
        // Whatever is neither 0 nor 1 is missing.
        missing[at(j)] = n - zeros - ones;
        both_codes[at(j)] = zeros > 0 && ones > 0;
        total += missing[at(j)];
    }
    // Complete data skip the checks below too, so a variable with a single code is accepted then;
    // divide_cluster passes over it.
    if (total == 0) return;
    for (int j = 1; j <= m; ++j) {
        // The limit is half of the objects rounded up: 4 of 8, or 5 of 9.
        if (missing[at(j)] > 0 && missing[at(j)] >= (n + 1) / 2) {
            core::print_line("0***** Variable " + short_label(variable_labels, j) + " has " +
                             std::to_string(missing[at(j)]) + " missing values, which");
            core::print_line("0is at least 50 percent of the objects.");
            core::set_abort_flag();
            return;
        }
        if (!both_codes[at(j)]) {
            core::print_line("0***** No valid data for variable " + short_label(variable_labels, j) +
                             "; it must be removed.");
            core::set_abort_flag();
            return;
        }
    }

    const int incomplete = static_cast<int>(std::count_if(missing.begin(), missing.end(), [](int count) {
        return count > 0;
    }));
    // An estimate needs at least one complete variable to be taken from; past this point one is
    // sure to exist.
    if (incomplete == m) {
        core::print_line("0***** All variables have missing values. Select an important variable with relatively few");
        core::print_line("       missing values and remove all objects for which this variable was not given.");
        core::set_abort_flag();
        return;
    }
    core::print_line("0Number of variables with missing values: " + std::to_string(incomplete));
    // Integer division: with 10 variables the limit is 2, so the message appears when just one of
    // them is complete.
    if (m - incomplete < (m + 1) / 5)
        core::print_line("0More than 80% of the variables have missing values; Consider dropping some.");

    std::vector<int> everyone(static_cast<std::size_t>(n));
    std::iota(everyone.begin(), everyone.end(), 1);
    // The counts in missing are not lowered as codes are filled in, so an estimated variable never
    // serves as the source for another and the order of the variables does not affect the
    // estimates.
    for (int j = 1; j <= m; ++j) {
        if (missing[at(j)] == 0) continue;
        core::print_line("0" + std::to_string(missing[at(j)]) + " missing values for variable " +
                         std::string(core::trim(variable_labels[at(j)])));
        // The complete variable most associated with j, the last of equals.
        long long best = -1;
        int chosen = 0;
        bool reversed = false;
        for (int l = 1; l <= m; ++l) {
            if (missing[at(l)] != 0) continue;
            // The complete variable goes first and the incomplete one second, since only the
            // second may have missing codes.
            const long long association = binary_association(codes, n, l, j, everyone);
            // Starting from -1, this accepts even an association of 0, so a source is always
            // chosen.
            if (std::llabs(association) >= best) {
                best = std::llabs(association);
                chosen = l;
                reversed = association < 0;
            }
        }
        for (int i = 1; i <= n; ++i) {
            int& code = codes[at(j) * static_cast<std::size_t>(n) + at(i)];
            if (is_binary(code)) continue;
            const int estimate = code_of(codes, n, i, chosen);
            // A negative association means that the two variables tend to take opposite codes, so
            // the source's code is flipped.
            code = reversed ? 1 - estimate : estimate;
        }
    }
    core::print_line("0Number of missing values estimated: " + std::to_string(total));
}

// Splits level by level: each step goes once over the clusters that existed when it began. Every
// cluster of two or more objects is either split or marked as indivisible, so the steps come to an
// end.
MonotheticSplits split_binary_objects(std::span<const int> codes, int n, int m,
                                      std::span<const std::string> object_labels,
                                      std::span<const std::string> variable_labels) {
    const auto count = static_cast<std::size_t>(n);
    MonotheticSplits splits;
    splits.ordering.resize(count);
    std::iota(splits.ordering.begin(), splits.ordering.end(), 1);
    splits.sizes.assign(count, 0);
    splits.steps.assign(count, 0);
    splits.variables.assign(count, 0);
    if (n == 0) return splits;
    splits.sizes[0] = n;

    for (int step = 1; cluster_left_to_divide(splits); ++step) {
        if (cluster_options().print_trace) core::print_line("-STEP " + std::to_string(step));
        // The parts made in this step wait for the next one.
        for (std::size_t p = 0; p < count;) {
            // Read before the split, because divide_cluster overwrites it with the size of the
            // first part. Advancing by the old size steps over both new parts: a cluster of 5 at
            // position 0 split into 3 and 2 moves on to position 5, not 3.
            const int size = splits.sizes[p];
            if (size >= 2) divide_cluster(codes, n, m, step, p, size, splits, object_labels, variable_labels);
            p += static_cast<std::size_t>(std::abs(size));
        }
    }
    return splits;
}

void print_final_ordering(const MonotheticSplits& splits, std::span<const std::string> object_labels,
                          std::span<const std::string> variable_labels) {
    core::print_line("-FINAL ORDERING OF OBJECTS");
    const int n = static_cast<int>(splits.ordering.size());
    // Each block after the first repeats the last object of the one before.
    const int per_block = std::max(2, (listing_page_width() - 1) / 6);
    for (int first = 1; first <= n;) {
        const int last = std::min(n, first + per_block - 1);
        std::string objects = "0";
        std::string steps = "0Step";
        std::string variables = "  By";
        for (int p = first; p <= last; ++p) {
            objects += core::blanks(3) + short_label(object_labels, splits.ordering[at(p)]);
            // The boundary to the left of a block's first object was already printed at the end of
            // the block before.
            if (p == first) continue;
            // The heading is 5 columns wide, so a first width of 4 ends the number at column 9,
            // between the first label, ending at 7, and the second, starting at 11. The later ones
            // follow every 6 columns.
            const int width = p == first + 1 ? 4 : 6;
            const int step = splits.steps[at(p)];
            // Step 0 means that these neighbours were never separated; their place is left blank
            // to keep the columns in line.
            steps += step == 0 ? core::blanks(width) : core::format_int(step, width);
            const int variable = splits.variables[at(p)];
            variables += variable == 0 ? core::blanks(6) : core::blanks(3) + short_label(variable_labels, variable);
        }
        core::print_line(objects);
        core::print_line(steps);
        core::print_line(variables);
        // Without this exit the shared object would make the last block start again at n forever.
        if (last == n) break;
        first = last;
    }
}

void print_separation_plot(const MonotheticSplits& splits, std::span<const std::string> object_labels,
                           std::span<const std::string> variable_labels) {
    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line("0" + core::blanks(32) + "SEPARATION PLOT");
    core::print_line(" ");
    // Stays 0 when nothing was split. The scale then has no numbers, and no bar divides by it,
    // since bars are drawn only at boundaries with a step above 0.
    const int largest_step = splits.steps.empty() ? 0 : *std::max_element(splits.steps.begin(), splits.steps.end());
    print_plot_scale(largest_step);
    const std::size_t n = splits.ordering.size();
    for (std::size_t p = 0; p < n; ++p) {
        core::print_line(core::blanks(6) + core::format_text(object_labels[at(splits.ordering[p])], kPlotLabelWidth));
        if (p + 1 == n || splits.steps[p + 1] == 0) continue;
        const int step = splits.steps[p + 1];
        // The 6 columns before the bar and the 3 extra stars make it end at column 9 + 69 step /
        // largest step, under the step's number in the scale. The later the split, the longer the
        // bar.
        core::print_line("  " + short_label(variable_labels, splits.variables[p + 1]) + " " +
                         std::string(static_cast<std::size_t>(kPlotSpan * step / largest_step + 3), '*'));
    }
    if (!core::aborted()) print_plot_scale(largest_step);
}

void monothetic_cluster(std::vector<int>& codes, const ClusterInput& input) {
    const ClusterOptions& options = cluster_options();
    if (input.m < 3) {
        core::print_line("0***** At least 3 variables needed for association analysis.");
        core::set_abort_flag();
        return;
    }
    if (options.print_input_matrix) {
        print_input_codes(codes, input, "00000100110010000000001");
        if (core::run_status().CancelFlag) return;
    }
    // Has to be found out before the estimation, which overwrites the caller's codes and leaves no
    // trace of which were missing.
    const bool incomplete = std::any_of(codes.begin(), codes.end(), [](int code) { return !is_binary(code); });
    estimate_missing_codes(codes, input.n, input.m, input.row_labels, input.column_labels);
    if (core::aborted()) return;
    // The matrix is printed a second time only when estimation has changed it.
    if (incomplete && options.print_input_matrix) {
        print_input_codes(codes, input, "00000100000010000000001");
        if (core::run_status().CancelFlag) return;
    }

    const MonotheticSplits splits =
        split_binary_objects(codes, input.n, input.m, input.row_labels, input.column_labels);
    print_final_ordering(splits, input.row_labels, input.column_labels);
    if (!core::aborted()) print_separation_plot(splits, input.row_labels, input.column_labels);
}

}  // namespace kalv::scaling
