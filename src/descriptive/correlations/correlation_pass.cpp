/*
 * Accumulates correlation sums in one pass over the cases and prints or stores the results
 * whenever a group ends. Each case is checked for weight, group code and missing data; its values
 * then go to sums per variable and, through a queue emptied in batches by worker threads, to sums
 * per pair. At the end of a group the same arrays are turned in place into means, deviations and
 * correlations, so the steps of finish_group depend on their order. Part-whole analysis takes a
 * separate path that uses the pair arrays per item. allocate_correlation_work has to size the
 * arrays before accumulate_correlations runs.
 */
#include "descriptive/correlations/correlation_pass.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/positions.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "descriptive/correlations/correlations.h"
#include "platform/os/workers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace kalv::descriptive {

namespace {

using namespace kalv::core;

constexpr PrintMatrixOptions kPairMatrixOptions = "00000100000011000000000";
// Stands for "no group seen yet", so that the first valid code starts a group instead of ending
// one.
constexpr int kNoRepetitionCode = -1500000000;

const std::string kMeansHeading =
    "0   Name                   Variable    Wtd. N         Mean         StdDev";
const std::string kPairedHeading =
    "0PAIRED STATISTICS\\0     X      Y       Wtd. N     Mean X      StdDev X      Mean Y      "
    "StdDev Y    t-level        r       p(t)";
const std::string kRegressionHeading =
    "0REGRESSION EQUATIONS FOR RAW SCORES\\0   DEPENDENT  INDEPENDENT  REGRESSION\\    VARIABLE    "
    "VARIABLE    COEFFICIENT   CONSTANT TERM  STANDARD ERROR        F-RATIO    P\\";
const std::string kSignificantHeading =
    "0                 Correlation      T      Probability\\    X      Y      Coefficient    Level  "
    "     Level\\";
const std::string kPartWholeHeading =
    "0PART-WHOLE CORRELATIONS\\0     X      Y       Wtd. N     Mean X      StdDev X      t-level  "
    "      r        p(t)";

// "Wtd. N" of a heading reads "   N  " for unweighted data.
std::string weighting_heading(std::string heading, bool weighted) {
    // The replacement has the same six characters, so the columns stay in line. The heading must
    // contain "Wtd. N": without it find gives no position and replace throws.
    if (!weighted) heading.replace(heading.find("Wtd. N"), 6, "   N  ");
    return heading;
}

// A text right-justified in a field of `width` (the A edit of a longer field).
std::string right_text(std::string_view text, int width) {
    return blanks(width - static_cast<int>(text.size())) + std::string(text);
}

std::string identifier(int variable) { return format_variable_number(variable, 7, true); }

using core::at;

// Position of the pair (i, j), i < j, in the pair arrays (1-based).
int pair_index(int i, int j) { return (j - 1) * (j - 2) / 2 + i; }

double truncated(double value) { return std::trunc(value); }

// A correlation from the pair's sums; 99 when it cannot be computed.
struct PairStatistics {
    // Lies outside the range of a correlation on purpose: significance refuses any r above 1, so
    // an undefined pair is not tested.
    double r = 99.0;
    double a = 0.0;  // W Sxx - Sx^2, at least 0
    double b = 0.0;  // W Syy - Sy^2, at least 0
    bool defined = false;
};

// Works from the raw sums. For x = 1, 2, 3 and y = 1, 2, 4 with unit weights, a = 3 * 14 - 36 = 6,
// b = 3 * 21 - 49 = 14 and r = (3 * 17 - 42) / sqrt(84) = 0.982. A variable that is constant over
// the pair's cases gives a or b = 0 and leaves r at 99. Rounding can push a or b slightly below 0,
// which the lower limit catches before the square root.
PairStatistics pair_correlation(double w, double sx, double sy, double sxx, double syy, double sxy) {
    PairStatistics pair;
    pair.a = std::max(w * sxx - sx * sx, 0.0);
    pair.b = std::max(w * syy - sy * sy, 0.0);
    if (w > 1.0 && pair.a * pair.b > 0.0) {
        pair.r = (w * sxy - sx * sy) / std::sqrt(pair.a * pair.b);
        // Rounding may carry a perfect correlation just past 1.
        if (std::fabs(pair.r) > 1.0) pair.r = std::copysign(1.0, pair.r);
        pair.defined = true;
    }
    return pair;
}

// The n of a pair's tests: its sum of weights, or its unweighted count when weighted.
double test_n(double w, double count, bool weighted) { return weighted ? count : w; }

// t of r with n - 2 degrees of freedom and its probability from F(1, n - 2);
// a perfect correlation gives an infinite t and p = 0.
struct Significance {
    double t = 0.0;
    double p = 0.0;
    // Tells an untested pair from a perfect one: both have p = 0, so p alone must not be read as
    // significant.
    bool tested = false;
};

Significance significance(double r, double w, double n) {
    Significance result;
    // Written as a negation so that an r that is not a number is turned away too.
    if (!(w > 2.0 && r <= 1.0)) return result;
    result.tested = true;
    const double rest = 1.0 - r * r;
    // The degrees of freedom come from n, not from w. With weights w can exceed 2 while only two
    // cases exist; df is then 0, and the test returns p = 1 below unless the correlation is
    // perfect.
    const int df = static_cast<int>(truncated(n)) - 2;
    if (rest <= 0.0) {
        result.t = std::copysign(std::numeric_limits<double>::infinity(), r);
        return result;
    }
    if (df <= 0) {
        result.p = 1.0;
        return result;
    }
    // With r = 0.5 and n = 27 this is 0.5 * sqrt(25 / 0.75) = 2.887 on 25 degrees of freedom. The
    // square of t is then looked up as an F value.
    result.t = r * std::sqrt((n - 2.0) / rest);
    result.p = compute_f_tail_probability(1, df, result.t * result.t);
    return result;
}

// Holds the state of one pass: references to the module data, the sums and the variable list, the
// counters of the current group, and the queue of cases whose pair sums are still to be added.
class CorrelationPass {
public:
    explicit CorrelationPass(CorrelationWork& work)
        : data_(correlation_module_data()), work_(work), list_(correlation_variable_list()),
          block_(unit_set(data_.InputSet)), n_(data_.SelectedCount), na_(data_.AnalysisCount),
          weighted_(data_.WeightVariable != 0) {}

    void run();

private:
    double value(int i) const { return case_values().real(i); }
    bool missing(int i, double x) const {
        const MissingDataCodes& codes = block_.variables.codes(i);
        return is_md_missing(x, codes.md1_real, codes.md2_real);
    }
    const std::string& name(int i) const {
        // Static because the function returns a reference, which must outlive the call for
        // variables that have no name in the table.
        static const std::string none(24, ' ');
        return i <= static_cast<int>(block_.variables.names.size()) ? block_.variables.names[at(i)] : none;
    }

    void start_group();
    bool take_case();
    void accumulate_part_whole(double w);
    void queue_pairs(double w);
    void add_queued_pairs();
    void add_pairs(int first_column, int last_column);
    void add_to_variables(double w);

    void finish_group();
    void finish_part_whole();
    bool matrix_numbers_conflict();
    void compute_means();
    void print_means();
    void print_pair_matrix(const std::vector<double>& values, std::string_view title, int width,
                           int decimals);
    void store_covariances();
    void compute_correlations();
    void print_regression_lines();
    void store_correlations();
    void print_significant_correlations();

    // Members are initialised in the order of these declarations, and block_, n_, na_ and
    // weighted_ read data_, so data_ has to stay ahead of them.
    CorrelationModuleData& data_;
    CorrelationWork& work_;
    std::vector<int>& list_;
    const UnitSetBlock& block_;
    // n_ counts the selected variables and bounds the per-variable sums; na_ counts the analysis
    // variables at the head of the list, which are the ones paired with each other.
    const int n_;
    const int na_;
    const bool weighted_;

    int cases_used_ = 0;
    double total_weight_ = 0.0;
    int weight_skips_ = 0;
    int repetition_skips_ = 0;
    int missing_skips_ = 0;
    int current_code_ = kNoRepetitionCode;

    // Cases waiting for their pair sums, added a batch at a time over ranges
    // of the pairs on the worker threads: each case's weight, and its
    // analysis values with the missing ones marked absent.
    std::vector<double> queued_weights_;
    // One row of na_ entries per case, parallel to queued_present_. Missing values take their
    // place too, so that case c starts at c * na_.
    std::vector<double> queued_values_;
    std::vector<unsigned char> queued_present_;
};

// Needed before each group because finish_group leaves means, deviations and correlations in the
// arrays that held the sums. The queue is not touched here: finish_group has already emptied it.
void CorrelationPass::start_group() {
    for (auto* sums : {&work_.Count, &work_.WeightSum, &work_.Sum, &work_.SumOfSquares, &work_.PairCount,
                       &work_.PairWeight, &work_.SumX, &work_.SumY, &work_.SumXX, &work_.SumYY,
                       &work_.SumXY})
        std::fill(sums->begin(), sums->end(), 0.0);
    cases_used_ = 0;
    total_weight_ = 0.0;
    weight_skips_ = 0;
    repetition_skips_ = 0;
    missing_skips_ = 0;
}

// The end of the input closes the last group, since no further case arrives to do it. With no
// cases at all finish_group still runs and reports that there is not enough data.
void CorrelationPass::run() {
    start_group();
    for (;;) {
        const bool end = read_next_case(data_.InputSet);
        if (aborted()) return;
        if (end) {
            if (data_.PartWhole) {
                finish_part_whole();
            } else {
                finish_group();
            }
            return;
        }
        if (!take_case()) return;
    }
}

// Weight, repetition and accumulation of the case just read; false when the
// pass must stop.
bool CorrelationPass::take_case() {
    double w = 1.0;
    if (data_.WeightVariable > 0) {
        // A case without a valid weight is dropped before its group code is looked at, so it can
        // neither end a group nor begin one.
        w = value(data_.WeightVariable);
        const MissingDataCodes& codes = block_.variables.codes(data_.WeightVariable);
        if (!is_valid_weight(w, codes.md1_real, codes.md2_real)) {
            ++weight_skips_;
            return true;
        }
    }
    if (data_.RepetitionVariable > 0) {
        const double x = value(data_.RepetitionVariable);
        if (missing(data_.RepetitionVariable, x)) {
            ++repetition_skips_;
            return true;
        }
        // Groups are runs of equal codes, not all cases with a code: the sequence 1, 1, 2, 1 makes
        // three groups. Input has to be sorted if each code is to appear once.
        const int code = truncated_code(x);
        if (current_code_ == kNoRepetitionCode) {
            current_code_ = code;
        } else if (code != current_code_) {
            // The case that ends a group begins the next.
            finish_group();
            current_code_ = code;
            if (aborted() || run_status().CancelFlag) return false;
            // Each group stores its matrices under the next number; a number of 0 stays 0. The
            // step is also taken after a group with too few cases, whose number then remains
            // unused.
            if (data_.CorrelationMatrixNumber >= 1) ++data_.CorrelationMatrixNumber;
            if (data_.CovarianceMatrixNumber >= 1) ++data_.CovarianceMatrixNumber;
            start_group();
        }
    }
    if (data_.PartWhole) {
        accumulate_part_whole(w);
    } else if (data_.DeletionMode == 2) {
        // With this deletion mode one missing value among all selected variables drops the case,
        // even if the variable is not part of the analysis. finish_group relies on this: it copies
        // the sums per variable to the pairs.
        for (int i = 1; i <= n_; ++i) {
            if (missing(i, value(i))) {
                ++missing_skips_;
                return true;
            }
        }
        queue_pairs(w);
    } else {
        queue_pairs(w);
    }
    add_to_variables(w);
    return true;
}

// Correlates each item with the sum of the others. Items 2, 3 and 5 add up to 10, so the first
// item contributes the pair 2 and 8. Leaving the item out of its own total keeps it from being
// correlated with itself. The pair arrays are indexed by item here, not by pair.
void CorrelationPass::accumulate_part_whole(double w) {
    double whole = 0.0;
    // The total is completed and missing values are looked for before anything is added, so a
    // dropped case leaves no partial sums behind.
    for (int k = 1; k <= na_; ++k) {
        const double x = value(k);
        if (missing(k, x)) return;  // a part-whole case needs every item
        whole += x;
    }
    for (int k = 1; k <= na_; ++k) {
        const double x = value(k);
        const double rest = whole - x;
        const std::size_t p = at(k);
        work_.PairWeight[p] += w;
        work_.SumX[p] += w * x;
        work_.SumXX[p] += w * x * x;
        work_.SumY[p] += w * rest;
        work_.SumYY[p] += w * rest * rest;
        work_.SumXY[p] += w * x * rest;
        work_.PairCount[p] += 1.0;
    }
}

// The case's analysis values join the queue; a full queue is added up.
void CorrelationPass::queue_pairs(double w) {
    // Fewer than two variables form no pair, and the batch size below divides by na_.
    if (na_ < 2) return;
    queued_weights_.push_back(w);
    for (int i = 1; i <= na_; ++i) {
        const double x = value(i);
        queued_values_.push_back(x);
        queued_present_.push_back(missing(i, x) ? 0 : 1);
    }
    // About a megabyte of values at a time.
    const std::size_t batch = std::max<std::size_t>(1, (std::size_t{1} << 17) / static_cast<std::size_t>(na_));
    if (queued_weights_.size() >= batch) add_queued_pairs();
}

// The queued cases into the pair sums, in the order they were read: each
// pair's sums grow case after case as they would one case at a time, so the
// ranges of pairs may go to any number of threads.
void CorrelationPass::add_queued_pairs() {
    if (queued_weights_.empty()) return;
    const std::size_t pairs = static_cast<std::size_t>(na_) * static_cast<std::size_t>(na_ - 1) / 2;
    // The work is measured as pairs times cases, so that a small batch is not spread over more
    // threads than it is worth.
    const int parts = platform::parts_for(pairs * queued_weights_.size(), std::size_t{1} << 16);
    // The parts own separate columns and therefore separate elements of the pair arrays, and they
    // only read the queue, so no locking is needed. All parts have to be finished before the queue
    // is cleared below.
    platform::run_parts(parts, [&](int part) {
        // Columns of about equal numbers of pairs: column j holds j - 1.
        const platform::PartRange columns = platform::triangle_part(static_cast<std::size_t>(na_), parts, part);
        add_pairs(static_cast<int>(columns.first), static_cast<int>(columns.last));
    });
    queued_weights_.clear();
    queued_values_.clear();
    queued_present_.clear();
}

// Pair columns j = first_column .. last_column - 1 (pairs (i, j), i < j) over
// the queued cases.
void CorrelationPass::add_pairs(int first_column, int last_column) {
    const auto width = static_cast<std::size_t>(na_);
    for (std::size_t c = 0; c < queued_weights_.size(); ++c) {
        const double w = queued_weights_[c];
        const double* x = queued_values_.data() + c * width;  // variable i at x[i - 1]
        const unsigned char* present = queued_present_.data() + c * width;
        for (int j = first_column; j < last_column; ++j) {
            if (present[at(j)] == 0) continue;
            const double y = x[at(j)];
            // Pairs of one column lie next to each other, so the start is worked out once. For j =
            // 4 it is index 3, and i = 2 gives 3 + 1 = 4, the place of pair_index(2, 4) = 5
            // counted from 0.
            const std::size_t column = at(pair_index(1, j));
            // Cases are complete in this mode, so the other sums would be the same for every pair
            // of a variable. They are left to finish_group, and the inner loop is reduced to the
            // cross-products.
            if (data_.DeletionMode == 2) {
                for (int i = 1; i < j; ++i) work_.SumXY[column + at(i)] += w * x[at(i)] * y;
                continue;
            }
            for (int i = 1; i < j; ++i) {
                // Otherwise each pair is summed over the cases that have both values, which is why
                // every pair needs its own count, weight, sums and squares.
                if (present[at(i)] == 0) continue;
                const double xi = x[at(i)];
                const std::size_t p = column + at(i);
                work_.PairWeight[p] += w;
                work_.SumX[p] += w * xi;
                work_.SumY[p] += w * y;
                work_.SumXX[p] += w * xi * xi;
                work_.SumYY[p] += w * y * y;
                work_.SumXY[p] += w * xi * y;
                work_.PairCount[p] += 1.0;
            }
        }
    }
}

// Adds the case to the sums of each selected variable, over the cases where that variable is
// present, and counts the case once for the group whatever values are missing.
void CorrelationPass::add_to_variables(double w) {
    for (int i = 1; i <= n_; ++i) {
        const double x = value(i);
        if (missing(i, x)) continue;
        work_.Count[at(i)] += 1.0;
        work_.WeightSum[at(i)] += w;
        work_.Sum[at(i)] += w * x;
        work_.SumOfSquares[at(i)] += w * x * x;
    }
    ++cases_used_;
    total_weight_ += w;
}

// ---- end of a group -----------------------------------------------------------

void CorrelationPass::finish_group() {
    // The rest of the last batch must be in the sums before anything is computed or printed from
    // them.
    add_queued_pairs();
    // Fills in the sums that add_pairs left out. This has to happen before compute_means, which
    // replaces Sum and SumOfSquares by means and deviations.
    if (data_.DeletionMode == 2) {
        for (int j = 2; j <= na_; ++j) {
            for (int i = 1; i < j; ++i) {
                const std::size_t p = at(pair_index(i, j));
                work_.PairCount[p] = cases_used_;
                work_.PairWeight[p] = total_weight_;
                work_.SumX[p] = work_.Sum[at(i)];
                work_.SumXX[p] = work_.SumOfSquares[at(i)];
                work_.SumY[p] = work_.Sum[at(j)];
                work_.SumYY[p] = work_.SumOfSquares[at(j)];
            }
        }
    }
    print_case_counts(data_.InputSet, data_.RepetitionVariable, current_code_, cases_used_,
                      weight_skips_ + repetition_skips_ + missing_skips_, total_weight_);
    if (cases_used_ < 3) {
        report_error("Not enough data.");
        // Without a repetition variable there is no other group to go on with, so the run ends.
        // With one, this group is passed over and the next is still computed.
        if (data_.RepetitionVariable == 0) set_abort_flag();
        return;
    }
    // Tested before any result of the group is printed or stored.
    if (matrix_numbers_conflict()) return;
    const int page_length = session_settings().PageLength;
    if (page_length > 0 && listing_state().LineCount + 5 >= page_length) {
        start_new_page();
        if (run_status().CancelFlag) return;
    }
    // From here on the order is fixed. The means overwrite the sums per variable, and
    // store_covariances needs the deviations from them. Cross-products and covariances must come
    // before compute_correlations, which overwrites SumXY with r. Storing, printing and partial
    // correlations then read r from that same array.
    compute_means();
    if (data_.PrintMeans) print_means();
    if (aborted()) return;
    if (data_.PrintCrossProducts) print_pair_matrix(work_.SumXY, "\\CROSS-PRODUCTS", 13, 6);
    if (aborted()) return;
    if (data_.PrintPairedN)
        print_pair_matrix(work_.PairWeight, weighted_ ? "\\PAIRED N(WEIGHTED)" : "\\PAIRED N", 13, 6);
    if (aborted()) return;
    if (data_.PrintCovariances || data_.CovarianceMatrixNumber >= 1) store_covariances();
    if (aborted()) return;
    compute_correlations();
    if (aborted()) return;
    if (data_.PrintRegression) print_regression_lines();
    if (aborted()) return;
    store_correlations();
    if (aborted()) return;
    if (data_.PrintCorrelationMatrix) print_pair_matrix(work_.SumXY, "\\CORRELATIONS", 7, 4);
    if (aborted()) return;
    if (data_.SignificanceLevel > 0.0) print_significant_correlations();
    if (aborted()) return;
    // Passes just the part of the array in use: it is allocated for the full pair capacity and can
    // be longer than the pairs of this analysis.
    if (data_.PrintPartialCorrelations)
        compute_partial_correlations(std::span<const double>(work_.SumXY).first(
            static_cast<std::size_t>(na_ * (na_ - 1) / 2)));
}

// A group may not store a matrix under a number that an earlier group of this
// run gave to the other kind of matrix.
bool CorrelationPass::matrix_numbers_conflict() {
    // Numbers below 1 do not count as a conflict, although store_correlations records the number 0
    // as well.
    const auto written = [](const std::vector<int>& numbers, int number) {
        return number >= 1 && std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    const bool stores_covariances = data_.CovarianceMatrixNumber >= 1;
    int conflict = 0;
    // Numbers grow by one with each group, so close starting points collide later. Correlations
    // from 5 and covariances from 7 clash in the third group, whose correlation matrix would take
    // the 7 that the first group gave to its covariances.
    if (written(work_.WrittenCovariances, data_.CorrelationMatrixNumber))
        conflict = data_.CorrelationMatrixNumber;
    else if (stores_covariances && written(work_.WrittenCorrelations, data_.CovarianceMatrixNumber))
        conflict = data_.CovarianceMatrixNumber;
    if (conflict == 0) return false;
    report_error("Matrix " + format_int(conflict, 0) +
                 " already holds another result of this run; choose MATRIX= and CMATRIX= further apart");
    set_abort_flag();
    return true;
}

// Replaces Sum by the mean and SumOfSquares by the standard deviation, so it may run just once per
// group. The values 1, 2, 3 give a mean of 2, a spread of 14 / 3 - 4 = 0.667 and a deviation of
// sqrt(3 * 0.667 / 2) = 1. The correction uses the unweighted count, so a common factor in the
// weights cancels out.
void CorrelationPass::compute_means() {
    for (int i = 1; i <= n_; ++i) {
        const double w = work_.WeightSum[at(i)];
        // A variable missing in all cases has no weight and keeps the zeros of start_group.
        if (w == 0.0) continue;
        const double c = work_.Count[at(i)];
        const double mean = work_.Sum[at(i)] / w;
        const double spread = std::max(work_.SumOfSquares[at(i)] / w - mean * mean, 0.0);
        work_.Sum[at(i)] = mean;
        // A single value has no deviation; 0 is stored and the division by c - 1 avoided.
        work_.SumOfSquares[at(i)] = c <= 1.0 ? 0.0 : std::sqrt(c * spread / (c - 1.0));
    }
}

void CorrelationPass::print_means() {
    print_line(weighting_heading(kMeansHeading, weighted_));
    for (int i = 1; i <= n_ && !aborted(); ++i) {
        // By now Sum holds the mean and SumOfSquares the deviation. A fractional sum of weights is
        // cut, not rounded: 12.7 prints as 12.
        print_line(right_text("\"" + format_text(name(i), 24) + "\"", 28) + identifier(list_[at(i)]) +
                   format_int(static_cast<long long>(truncated(work_.WeightSum[at(i)])), 10) +
                   format_fixed(work_.Sum[at(i)], 15, 3) + format_fixed(work_.SumOfSquares[at(i)], 15, 3));
    }
}

// A pair array shown as the lower triangle of the rows 2..n_a by the columns
// 1..n_a - 1, its diagonal included.
void CorrelationPass::print_pair_matrix(const std::vector<double>& values, std::string_view title, int width,
                                        int decimals) {
    // The pairs of na_ variables fill a triangle of order na_ - 1 that includes its diagonal, with
    // pair (i, j) in row j - 1. Four variables make 6 pairs, which is 3 * 4 / 2, so the array can
    // be unpacked as it stands. The row numbers and labels therefore start at the second variable.
    const int order = na_ - 1;
    if (order < 1) return;
    std::vector<double> full(static_cast<std::size_t>(order * order));
    unpack_symmetric_matrix(values, full, order);
    const std::vector<int> rows(list_.begin() + 1, list_.begin() + na_);
    const std::vector<int> columns(list_.begin(), list_.begin() + order);
    std::vector<std::string> labels;
    for (int i = 2; i <= na_; ++i) labels.push_back(name(i));
    print_matrix(full, order, order, order, rows, columns, width, decimals, kPairMatrixOptions, title, labels,
                 {});
}

void CorrelationPass::store_covariances() {
    std::vector<double> covariances(static_cast<std::size_t>(na_ * (na_ + 1) / 2));
    for (int i = 1; i <= na_; ++i) {
        const double sd = work_.SumOfSquares[at(i)];
        // The diagonal uses all cases in which the variable is present, whereas the other elements
        // use the cases of their pair. Under pairwise deletion the two can rest on different
        // cases.
        covariances[at(get_packed_index(i, i))] = sd * sd;
    }
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            const double w = work_.PairWeight[p];
            const double count = work_.PairCount[p];
            double covariance = MissingValue;
            // Uses the cross-products while SumXY still holds them. For x = 1, 2, 3 and y = 1, 2,
            // 4 this is 3 * 9 / (9 * 2) = 1.5. A pair with fewer than two cases or no weight keeps
            // the missing value.
            if (w > 0.0 && count > 1.0)
                covariance = count * (w * work_.SumXY[p] - work_.SumX[p] * work_.SumY[p]) /
                             (w * w * (count - 1.0));
            covariances[at(get_packed_index(i, j))] = covariance;
        }
    }
    if (data_.PrintCovariances) {
        std::vector<double> full(static_cast<std::size_t>(na_ * na_));
        unpack_symmetric_matrix(covariances, full, na_);
        const std::vector<int> numbers(list_.begin(), list_.begin() + na_);
        std::vector<std::string> labels;
        for (int i = 1; i <= na_; ++i) labels.push_back(name(i));
        print_matrix(full, na_, na_, na_, numbers, numbers, 13, 6, kPairMatrixOptions, "\\COVARIANCES", labels,
                     {});
        if (run_status().CancelFlag) return;
    }
    // The covariances were wanted for the listing alone, so nothing is stored.
    if (data_.CovarianceMatrixNumber == 0) return;
    MatrixContents matrix;
    matrix.row_count = na_;
    matrix.column_count = 0;
    matrix.row_numbers.assign(list_.begin(), list_.begin() + na_);
    for (int i = 1; i <= na_; ++i) matrix.row_names.push_back(name(i));
    // The last use of the array: it is moved into the matrix and must not be read after this.
    matrix.values = std::move(covariances);
    matrix.cases = cases_used_;
    matrix.title = "COVARIANCES";
    matrix.means.assign(work_.Sum.begin(), work_.Sum.begin() + na_);
    matrix.deviations.assign(work_.SumOfSquares.begin(), work_.SumOfSquares.begin() + na_);
    write_matrix("COVAR", data_.CovarianceMatrixNumber, data_.WriteCovarianceFile ? "011" : "010", matrix);
    // Recorded after a successful write, for matrix_numbers_conflict to test the later groups
    // against.
    if (!aborted()) work_.WrittenCovariances.push_back(data_.CovarianceMatrixNumber);
}

// Works through the pairs once, puts r in place of each cross-product and collects what the later
// tables need. Paired statistics are printed inside the loop, whereas significant pairs and
// regression lines are kept as lists, so that each table comes out in one piece.
void CorrelationPass::compute_correlations() {
    data_.UndefinedCorrelationSeen = false;
    work_.Significant.clear();
    work_.RegressionLines.clear();
    const bool tests = data_.SignificanceLevel > 0.0 || data_.PrintRegression || data_.PrintPairedStatistics;
    bool first_pair = true;
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            const double w = work_.PairWeight[p];
            const double count = work_.PairCount[p];
            const double sx = work_.SumX[p];
            const double sy = work_.SumY[p];
            const PairStatistics pair = pair_correlation(w, sx, sy, work_.SumXX[p], work_.SumYY[p], work_.SumXY[p]);
            const double r = pair.r;
            if (!pair.defined) data_.UndefinedCorrelationSeen = true;
            // Overwrites the cross-product with r, undefined pairs with 99. The sums of the pair
            // had to be read before this.
            work_.SumXY[p] = r;
            // When just the matrix is wanted, the identifiers, tests and text lines are not
            // formed.
            if (!tests) continue;

            const std::string x_id = identifier(list_[at(i)]);
            const std::string y_id = identifier(list_[at(j)]);
            const double n = test_n(w, count, weighted_);
            const Significance test = significance(r, w, n);
            if (test.tested && data_.SignificanceLevel > 0.0 && test.p <= data_.SignificanceLevel)
                work_.Significant.push_back({x_id, y_id, r, test.t, test.p});
            if (!data_.PrintPairedStatistics && !data_.PrintRegression) continue;

            double mean_x = 0.0, mean_y = 0.0, sd_x = 0.0, sd_y = 0.0;
            if (w > 0.0) {
                mean_x = sx / w;
                mean_y = sy / w;
                // Scales a and b to the variance with the unweighted count: with w = 3, three
                // cases and a = 6, k = 9 * 2 / 3 = 6 and the deviation is 1. One case with a
                // weight above 1 gives k = 0, and the deviations stay 0.
                const double k = w <= 1.0 ? 1.0 : w * w * (count - 1.0) / count;
                if (k > 0.0) {
                    sd_x = std::sqrt(pair.a / k);
                    sd_y = std::sqrt(pair.b / k);
                }
            }
            if (data_.PrintPairedStatistics) {
                if (first_pair) print_line(weighting_heading(kPairedHeading, weighted_));
                first_pair = false;
                print_line(x_id + y_id + format_int(static_cast<long long>(truncated(w)), 11) +
                           format_fixed(mean_x, 13, 3) + format_fixed(sd_x, 13, 3) + format_fixed(mean_y, 13, 3) +
                           format_fixed(sd_y, 13, 3) + format_fixed(test.t, 11, 3) + format_fixed(r, 12, 4) +
                           format_fixed(test.p, 9, 2));
                if (aborted()) return;
            }
            if (!data_.PrintRegression) continue;

            // Each variable on the other, with the standard error of estimate
            // and the F-ratio on (1, n - 2) degrees of freedom.
            double b_x = 99.0, a_x = 99.0, b_y = 99.0, a_y = 99.0;
            double e_x = 0.0, e_y = 0.0, f = 0.0, f_p = 0.0;
            // If either variable does not vary, the coefficients keep their 99 and the errors and
            // the F-ratio their 0.
            if (sd_x > 0.0 && sd_y > 0.0 && pair.defined) {
                // The names carry the dependent variable: b_x and a_x predict x from y. In the
                // example with x = 1, 2, 3 and y = 1, 2, 4 the slope is 0.643 and the constant 2 -
                // 0.643 * 2.333 = 0.5.
                b_x = r * sd_x / sd_y;
                a_x = mean_x - b_x * mean_y;
                b_y = r * sd_y / sd_x;
                a_y = mean_y - b_y * mean_x;
                const double rest = 1.0 - r * r;
                const int df = static_cast<int>(truncated(n)) - 2;
                // The standard errors divide by n - 2, so they need at least three cases.
                if (df > 0) {
                    e_x = sd_x * std::sqrt((n - 1.0) * rest / (n - 2.0));
                    e_y = sd_y * std::sqrt((n - 1.0) * rest / (n - 2.0));
                    if (rest > 0.0) {
                        // The same ratio serves both directions, since it depends on r and n
                        // alone. It is the square of the t in the paired statistics.
                        f = r * r * (n - 2.0) / rest;
                        f_p = compute_f_tail_probability(1, df, f);
                    } else {
                        // A perfect correlation leaves nothing to divide by: F is infinite and its
                        // probability stays 0.
                        f = std::numeric_limits<double>::infinity();
                    }
                }
            }
            const auto equation = [](const std::string& dependent, const std::string& independent, double slope,
                                     double constant, double error, double ratio, double probability) {
                return right_text(dependent, 11) + right_text(independent, 11) + format_fixed(slope, 16, 5) +
                       format_fixed(constant, 16, 5) + format_fixed(error, 16, 5) + format_fixed(ratio, 16, 5) +
                       format_fixed(probability, 7, 2);
            };
            // Both equations of a pair form one string, so print_regression_lines hands them to
            // the listing in a single call.
            work_.RegressionLines.push_back(equation(x_id, y_id, b_x, a_x, e_x, f, f_p) + "\\" +
                                            equation(y_id, x_id, b_y, a_y, e_y, f, f_p));
        }
    }
}

void CorrelationPass::print_regression_lines() {
    const int page_length = session_settings().PageLength;
    // Starts a new page when the heading and the first equations would no longer fit on this one.
    if (page_length > 0 && listing_state().LineCount + 7 >= page_length) {
        start_new_page();
        if (run_status().CancelFlag) return;
    }
    print_line(kRegressionHeading);
    for (const std::string& line : work_.RegressionLines) {
        print_line(line);
        if (aborted()) return;
    }
}

// Has to follow compute_means and compute_correlations, because it takes r from SumXY, the means
// from Sum and the deviations from SumOfSquares. It runs for each completed group, whether or not
// the matrix is printed.
void CorrelationPass::store_correlations() {
    MatrixContents matrix;
    matrix.row_count = na_;
    matrix.column_count = 0;
    matrix.row_numbers.assign(list_.begin(), list_.begin() + na_);
    for (int i = 1; i <= na_; ++i) matrix.row_names.push_back(name(i));
    // Copies the pairs in use, not the whole allocated array. Undefined correlations go in as 99.
    matrix.values.assign(work_.SumXY.begin(), work_.SumXY.begin() + na_ * (na_ - 1) / 2);
    matrix.cases = cases_used_;
    matrix.title = "CORRELATIONS";
    matrix.means.assign(work_.Sum.begin(), work_.Sum.begin() + na_);
    matrix.deviations.assign(work_.SumOfSquares.begin(), work_.SumOfSquares.begin() + na_);
    write_matrix("MATOUT", data_.CorrelationMatrixNumber, data_.WriteCorrelationFile ? "001" : "000", matrix);
    if (!aborted()) work_.WrittenCorrelations.push_back(data_.CorrelationMatrixNumber);
}

void CorrelationPass::print_significant_correlations() {
    const std::string level = format_fixed(data_.SignificanceLevel, 0, 2);
    // An empty list gets a line of its own, so the reader can tell that the test was made.
    if (work_.Significant.empty()) {
        print_line("0***** No correlations significant at level " + level);
        return;
    }
    const int page_length = session_settings().PageLength;
    if (page_length > 0 && listing_state().LineCount + 8 >= page_length) {
        start_new_page();
        if (run_status().CancelFlag) return;
    }
    print_line("0The following correlations were significant at the " + level + " level");
    print_line(kSignificantHeading);
    for (const SignificantCorrelation& pair : work_.Significant) {
        print_line(pair.x + pair.y + format_fixed(pair.r, 12, 3) + format_fixed(pair.t, 12, 3) +
                   format_fixed(pair.p, 12, 3));
        if (aborted()) return;
    }
}

// ---- part-whole ---------------------------------------------------------------

void CorrelationPass::finish_part_whole() {
    print_line(weighting_heading(kPartWholeHeading, weighted_));
    for (int k = 1; k <= na_ && !aborted(); ++k) {
        const std::size_t p = at(k);
        const double w = work_.PairWeight[p];
        const double count = work_.PairCount[p];
        const PairStatistics pair = pair_correlation(w, work_.SumX[p], work_.SumY[p], work_.SumXX[p],
                                                     work_.SumYY[p], work_.SumXY[p]);
        double mean = 0.0, sd = 0.0;
        if (w > 0.0) {
            mean = work_.SumX[p] / w;
            // The same scaling as for the pairs in compute_correlations: a weight of at most 1
            // uses a factor of 1, and a single heavier case leaves the deviation at 0.
            const double factor = w <= 1.0 ? 1.0 : w * w * (count - 1.0) / count;
            if (factor > 0.0) sd = std::sqrt(pair.a / factor);
        }
        const Significance test = significance(pair.r, w, test_n(w, count, weighted_));
        print_line(identifier(list_[at(k)]) + "    WHOLE" + format_int(static_cast<long long>(truncated(w)), 9) +
                   format_fixed(mean, 13, 3) + format_fixed(sd, 13, 3) + format_fixed(test.t, 13, 3) +
                   format_fixed(pair.r, 12, 4) + format_fixed(test.p, 8, 2));
    }
}

}  // namespace

// Sizes the arrays from the module data, so the variables must have been selected before. The pair
// arrays have to hold all pairs of the analysis variables, or one element per item in part-whole
// analysis. Negative sizes count as 0.
bool allocate_correlation_work(CorrelationWork& work) {
    const CorrelationModuleData& data = correlation_module_data();
    const auto variables = static_cast<std::size_t>(std::max(data.SelectedCount, 0));
    const auto pairs = static_cast<std::size_t>(std::max(data.PairCapacity, 0));
    try {
        for (auto* array : {&work.Count, &work.WeightSum, &work.Sum, &work.SumOfSquares})
            array->assign(variables, 0.0);
        for (auto* array : {&work.PairCount, &work.PairWeight, &work.SumX, &work.SumY, &work.SumXX,
                            &work.SumYY, &work.SumXY})
            array->assign(pairs, 0.0);
    } catch (const std::bad_alloc&) {
        // Gives back the arrays that were already allocated, so that a failure leaves the work
        // empty and not half filled.
        work = CorrelationWork{};
        check_allocation(1);
        return false;
    }
    return true;
}

// The pass copies the variable counts and looks up the input set when it is constructed, so both
// must be final before this call.
void accumulate_correlations(CorrelationWork& work) {
    CorrelationPass pass(work);
    pass.run();
}

}  // namespace kalv::descriptive
