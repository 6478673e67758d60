#include "core/correlation/correlation_pass.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/correlation/correlation_engine.h"
#include "core/correlation/pair_blocks.h"
#include "core/correlation/pair_statistics.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/givens_fit.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"
#include "core/options/lists.h"
#include "core/positions.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "platform/os/workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace kalv::core {

namespace {

constexpr PrintMatrixOptions kPairMatrixOptions = "00000100000011000000000";
constexpr int kNoRepetitionCode = -1500000000;

std::string identifier(int variable) { return format_variable_number(variable, 7, true); }

// The pair sums grow a block of cases at a time, handed to the worker threads
// while the next block is read. A block holds about this many pair updates
// (enough that handing it over costs nothing), within these case counts.
constexpr std::size_t kBlockPairUpdates = std::size_t{1} << 23;
constexpr std::size_t kLeastBlockCases = 64;
constexpr std::size_t kMostBlockCases = 4096;
// A block goes to as many helper threads as get at least this many pair
// updates each, about a quarter of a millisecond of work; it is cut into
// more parts than that, so that the reader, done with the next block, takes
// the parts no helper has begun.
constexpr std::size_t kLeastHelperPairUpdates = std::size_t{1} << 18;
constexpr int kPartsPerHelper = 4;
// Helpers only where a case's pairs outweigh the reading of its values by
// this much: a pass of 15 or 16 variables is bound by reading its file,
// and a helper there costs more in moving the block to its core than it
// saves.
constexpr std::size_t kLeastPairsPerValue = 16;
// A block whose values are all present adds only cross-products, each about
// a quarter of a pair update.
constexpr std::size_t kProductsPerPairUpdate = 4;
class CorrelationPass {
public:
    explicit CorrelationPass(CorrelationWork& work)
        : data_(correlation_module_data()), work_(work), list_(correlation_variable_list()),
          block_(unit_set(data_.InputSet)), n_(data_.SelectedCount), na_(data_.AnalysisCount),
          weighted_(data_.WeightVariable != 0), pairs_summed_(!data_.PartWhole && na_ >= 2),
          pair_count_(pairs_summed_ ? static_cast<std::size_t>(na_) * static_cast<std::size_t>(na_ - 1) / 2 : 0),
          block_cases_(pairs_summed_ ? std::clamp(kBlockPairUpdates / pair_count_, kLeastBlockCases, kMostBlockCases)
                                     : 0) {}

    void run();

private:
    double value(int i) const { return case_values().real(i); }
    bool missing(int i, double x) const {
        const MissingDataCodes& codes = block_.variables.codes(i);
        return is_md_missing(x, codes.md1_real, codes.md2_real);
    }
    // The case's weight, 1 without a weight variable; false when not valid.
    bool valid_weight(double& w) const {
        if (data_.WeightVariable <= 0) return true;
        w = value(data_.WeightVariable);
        const MissingDataCodes& codes = block_.variables.codes(data_.WeightVariable);
        return is_valid_weight(w, codes.md1_real, codes.md2_real);
    }
    bool any_missing() const {
        for (int i = 1; i <= n_; ++i)
            if (missing(i, value(i))) return true;
        return false;
    }
    const std::string& name(int i) const {
        static const std::string none(24, ' ');
        return i <= static_cast<int>(block_.variables.names.size()) ? block_.variables.names[at(i)] : none;
    }

    void start_group();
    bool take_case();
    void accumulate_part_whole(double w);
    bool grow_block(QueuedCases& cases);
    bool queue_case(double w);
    void hand_over_block();
    void add_queued_pairs();
    void keep_complete_sums();
    void set_complete_pair_sums();
    void add_carries();
    // x less the variable's origin, which the group's first value of it sets.
    double deviation(int i, double x) {
        if (work_.Count[at(i)] == 0.0) work_.Origin[at(i)] = x;
        return x - work_.Origin[at(i)];
    }
    void add_to_variable(int i, double w, double weighted, double square) {
        work_.Count[at(i)] += 1.0;
        work_.WeightSum[at(i)] += w;
        work_.Sum[at(i)] += weighted;
        work_.SumOfSquares[at(i)] += square;
    }
    void add_to_variables(double w, int first);
    // A queued variable's sums grow in the run being filled.
    void add_to_run(int i, double w, double weighted, double square) {
        work_.Count[at(i)] += 1.0;
        run_weights_[at(i)] += w;
        run_sums_[at(i)] += weighted;
        run_squares_[at(i)] += square;
    }
    void end_run();
    // The values about which pair (i, j)'s sums are taken.
    double pair_origin_x(int i, int j) const {
        return work_.Origin[at(i)] + work_.PairOriginX[at(pair_index(i, j))];
    }
    double pair_origin_y(int i, int j) const {
        return work_.Origin[at(j)] + work_.PairOriginY[at(pair_index(i, j))];
    }

    void finish_group();
    void finish_part_whole();
    bool matrix_numbers_conflict();
    void compute_means();
    void print_means();
    void print_pair_matrix(const std::vector<double>& values, std::string_view title, int width,
                           int decimals);
    void print_cross_products();
    MatrixContents group_matrix(std::vector<double> values, std::string title) const;
    void store_covariances();
    PairSums pair_sums(std::size_t p) const;
    PairSummary summarize_pair(int i, int j, const std::vector<DecimalPairSums>& resums) const;
    template <typename Visit>
    bool replay_group(Visit visit);
    void compute_correlations();
    std::vector<DecimalPairSums> pairs_far_from_0() const;
    std::vector<PairRefit> pairs_to_refit(const std::vector<DecimalPairSums>& resums) const;
    template <typename Pair, typename Read>
    bool replay_pairs(std::vector<Pair>& pairs, Read read);
    bool resum_pairs(std::vector<DecimalPairSums>& resums);
    bool refit_part_whole(std::vector<PairRefit>& refits);
    void store_correlations();
    void print_significant_correlations();

    CorrelationModuleData& data_;
    CorrelationWork& work_;
    std::vector<int>& list_;
    const UnitSetBlock& block_;
    const int n_;
    const int na_;
    const bool weighted_;

    int cases_used_ = 0;
    double total_weight_ = 0.0;
    int weight_skips_ = 0;
    int repetition_skips_ = 0;
    int missing_skips_ = 0;
    int current_code_ = kNoRepetitionCode;
    // Part-whole: the first complete case's items, the origins of its sums.
    std::vector<double> part_origin_;
    // The group's cases as the pass delivered them: its first and the one
    // after its last, which a near-perfect fit reads again.
    int group_first_ = 0;
    int group_end_ = 0;

    // Pair-wise or case-wise pair sums (not part-whole) of two or more variables.
    const bool pairs_summed_;
    const std::size_t pair_count_;
    const std::size_t block_cases_;  // about kBlockPairUpdates pair updates
    // While every case handed over has all its values, a pair's sums but its
    // cross-products are its two variables' own, the same additions in the
    // same order: only the cross-products are summed per pair, and the
    // variables' sums through the last block handed over are kept here.
    bool pairs_complete_ = true;
    double complete_count_ = 0.0;
    double complete_weight_ = 0.0, complete_weight_carry_ = 0.0;
    std::vector<double> complete_sums_, complete_sum_carries_;
    std::vector<double> complete_squares_, complete_square_carries_;
    // The queued variables' sums of the run of cases being filled.
    std::vector<double> run_weights_, run_sums_, run_squares_;
    // Last, so that a block still in flight is waited for before anything
    // it uses goes.
    platform::BlockHandoff<QueuedCases> queue_;
};

void CorrelationPass::start_group() {
    for (auto* sums : {&work_.Count, &work_.WeightSum, &work_.Sum, &work_.SumOfSquares, &work_.PairCount,
                       &work_.PairWeight, &work_.SumX, &work_.SumY, &work_.SumXX, &work_.SumYY,
                       &work_.SumXY, &work_.PairOriginX, &work_.PairOriginY, &work_.CarryWeightSum, &work_.CarrySum,
                       &work_.CarrySumOfSquares, &work_.CarryWeight, &work_.CarryX, &work_.CarryY, &work_.CarryXX,
                       &work_.CarryYY, &work_.CarryXY})
        std::fill(sums->begin(), sums->end(), 0.0);
    cases_used_ = 0;
    total_weight_ = 0.0;
    weight_skips_ = 0;
    repetition_skips_ = 0;
    missing_skips_ = 0;
    pairs_complete_ = true;
    complete_count_ = 0.0;
    complete_weight_ = complete_weight_carry_ = 0.0;
    for (auto* sums : {&complete_sums_, &complete_sum_carries_, &complete_squares_, &complete_square_carries_})
        sums->assign(static_cast<std::size_t>(na_), 0.0);
    for (auto* sums : {&run_weights_, &run_sums_, &run_squares_}) sums->assign(static_cast<std::size_t>(na_), 0.0);
}

void CorrelationPass::run() {
    start_group();
    for (;;) {
        const bool end = read_next_case(data_.InputSet);
        if (aborted()) return;
        if (end) {
            group_end_ = delivered_case_count(data_.InputSet);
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
    if (!valid_weight(w)) {
        ++weight_skips_;
        return true;
    }
    if (data_.RepetitionVariable > 0) {
        const double x = value(data_.RepetitionVariable);
        if (missing(data_.RepetitionVariable, x)) {
            ++repetition_skips_;
            return true;
        }
        const int code = truncated_code(x);
        if (current_code_ == kNoRepetitionCode) {
            current_code_ = code;
        } else if (code != current_code_) {
            // The case that ends a group begins the next.
            group_end_ = delivered_case_count(data_.InputSet) - 1;
            finish_group();
            group_first_ = group_end_;
            current_code_ = code;
            if (aborted() || run_status().CancelFlag) return false;
            if (data_.CorrelationMatrixNumber >= 1) data_.CorrelationMatrixNumber += data_.MatrixNumberStep;
            if (data_.CovarianceMatrixNumber >= 1) data_.CovarianceMatrixNumber += data_.MatrixNumberStep;
            start_group();
        }
    }
    if (data_.PartWhole) {
        accumulate_part_whole(w);
    } else if (data_.DeletionMode == 2 && any_missing()) {
        ++missing_skips_;
        return true;
    }
    int first_unqueued = 1;
    if (pairs_summed_) {
        if (!queue_case(w)) return false;
        first_unqueued = na_ + 1;
    }
    add_to_variables(w, first_unqueued);
    return true;
}

void CorrelationPass::accumulate_part_whole(double w) {
    for (int k = 1; k <= na_; ++k) {
        if (missing(k, value(k))) return;  // a part-whole case needs every item
    }
    if (part_origin_.empty()) {
        for (int k = 1; k <= na_; ++k) part_origin_.push_back(value(k));
    }
    // Item and rest of the whole as deviations from the first case's.
    double whole = 0.0;
    for (int k = 1; k <= na_; ++k) whole += value(k) - part_origin_[at(k)];
    for (int k = 1; k <= na_; ++k) {
        const double x = value(k) - part_origin_[at(k)];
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

// Room for twice the cases (up to a block), so that a short pass takes little
// memory; false (AbortFlag set) when it cannot be had.
bool CorrelationPass::grow_block(QueuedCases& cases) {
    const std::size_t room = std::min(std::max(2 * cases.weights.size(), kLeastBlockCases), block_cases_);
    const std::size_t values = room * static_cast<std::size_t>(na_);
    try {
        cases.weights.resize(room);
        cases.values.resize(values);
        cases.weighted.resize(values);
        cases.present.resize(values);
    } catch (const std::bad_alloc&) {
        check_allocation(1);
        return false;
    }
    return true;
}

// The case's analysis values join the block being filled, and their sums per
// variable grow; a full block is handed over. False when the pass must stop.
bool CorrelationPass::queue_case(double w) {
    QueuedCases& cases = queue_.filling();
    if (cases.count == cases.weights.size() && !grow_block(cases)) return false;
    const std::size_t row = cases.count * static_cast<std::size_t>(na_);
    cases.weights[cases.count] = w;
    for (int i = 1; i <= na_; ++i) {
        const double x = value(i);
        const std::size_t k = row + at(i);
        if (missing(i, x)) {
            cases.complete = false;
            cases.values[k] = 0.0;
            cases.weighted[k] = 0.0;
            cases.present[k] = 0;
            continue;
        }
        const double d = deviation(i, x);
        const double weighted = w * d;
        cases.values[k] = d;
        cases.weighted[k] = weighted;
        cases.present[k] = ~std::uint64_t{0};
        add_to_run(i, w, weighted, weighted * d);
    }
    if (++cases.count % kCaseRun == 0) end_run();
    if (cases.count == block_cases_) hand_over_block();
    return true;
}

// The run's sums join the variables' totals, as the pairs' join theirs.
void CorrelationPass::end_run() {
    for (std::size_t k = 0; k < static_cast<std::size_t>(na_); ++k) {
        join_run(work_.WeightSum[k], work_.CarryWeightSum[k], run_weights_[k]);
        join_run(work_.Sum[k], work_.CarrySum[k], run_sums_[k]);
        join_run(work_.SumOfSquares[k], work_.CarrySumOfSquares[k], run_squares_[k]);
        run_weights_[k] = run_sums_[k] = run_squares_[k] = 0.0;
    }
}

// The filled block goes to the worker threads, cut into ranges of pair
// columns of about equal numbers of pairs (column j holds j - 1): each pair's
// sums grow run after run, block after block, whatever thread adds them.
void CorrelationPass::hand_over_block() {
    QueuedCases& block = queue_.filling();
    const std::size_t cases = block.count;
    if (cases == 0) return;
    if (cases % kCaseRun != 0) end_run();
    if (pairs_complete_ && !block.complete) {
        // From the first missing value on, each pair keeps all its own sums.
        set_complete_pair_sums();
        pairs_complete_ = false;
    }
    block.products_only = pairs_complete_;
    if (pairs_complete_) keep_complete_sums();
    // A block too small to pay for a helper, or a pass bound by its
    // reading, stays on the reader's thread.
    const std::size_t updates = block.products_only ? pair_count_ / kProductsPerPairUpdate : pair_count_;
    const bool pairs_pay = updates >= kLeastPairsPerValue * static_cast<std::size_t>(n_);
    const int helpers = pairs_pay ? platform::helpers_for(updates * cases, kLeastHelperPairUpdates) : 0;
    const int parts = std::max(std::min(kPartsPerHelper * helpers, na_ - 1), 1);
    queue_.hand_over(parts, helpers, [this, parts](const QueuedCases& block, int part) {
        const platform::PartRange columns = platform::triangle_part(static_cast<std::size_t>(na_), parts, part);
        add_block_pairs(block, work_, na_, static_cast<int>(columns.first), static_cast<int>(columns.last));
    });
    queue_.filling().count = 0;
    queue_.filling().complete = true;
}

// The analysis variables' sums through the block being handed over.
void CorrelationPass::keep_complete_sums() {
    complete_count_ = work_.Count[0];
    complete_weight_ = work_.WeightSum[0];
    complete_weight_carry_ = work_.CarryWeightSum[0];
    std::copy_n(work_.Sum.begin(), na_, complete_sums_.begin());
    std::copy_n(work_.CarrySum.begin(), na_, complete_sum_carries_.begin());
    std::copy_n(work_.SumOfSquares.begin(), na_, complete_squares_.begin());
    std::copy_n(work_.CarrySumOfSquares.begin(), na_, complete_square_carries_.begin());
}

// Every pair's sums but its cross-products, from the variables' kept sums.
void CorrelationPass::set_complete_pair_sums() {
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            work_.PairCount[p] = complete_count_;
            work_.PairWeight[p] = complete_weight_;
            work_.CarryWeight[p] = complete_weight_carry_;
            work_.SumX[p] = complete_sums_[at(i)];
            work_.CarryX[p] = complete_sum_carries_[at(i)];
            work_.SumXX[p] = complete_squares_[at(i)];
            work_.CarryXX[p] = complete_square_carries_[at(i)];
            work_.SumY[p] = complete_sums_[at(j)];
            work_.CarryY[p] = complete_sum_carries_[at(j)];
            work_.SumYY[p] = complete_squares_[at(j)];
            work_.CarryYY[p] = complete_square_carries_[at(j)];
        }
    }
}

// Every queued case into the pair sums, and the carries into every sum.
void CorrelationPass::add_queued_pairs() {
    if (!pairs_summed_) return;
    hand_over_block();
    queue_.finish();
    if (pairs_complete_) set_complete_pair_sums();
    add_carries();
}

// Each sum's carry added back, the sum rounded once.
void CorrelationPass::add_carries() {
    const auto add = [](std::vector<double>& sums, std::vector<double>& carries) {
        for (std::size_t k = 0; k < carries.size(); ++k) {
            sums[k] += carries[k];
            carries[k] = 0.0;
        }
    };
    add(work_.WeightSum, work_.CarryWeightSum);
    add(work_.Sum, work_.CarrySum);
    add(work_.SumOfSquares, work_.CarrySumOfSquares);
    add(work_.PairWeight, work_.CarryWeight);
    add(work_.SumX, work_.CarryX);
    add(work_.SumY, work_.CarryY);
    add(work_.SumXX, work_.CarryXX);
    add(work_.SumYY, work_.CarryYY);
    add(work_.SumXY, work_.CarryXY);
}

// The sums of the variables from `first` on (those not queued), and the case count.
void CorrelationPass::add_to_variables(double w, int first) {
    for (int i = first; i <= n_; ++i) {
        const double x = value(i);
        if (missing(i, x)) continue;
        const double d = deviation(i, x);
        const double weighted = w * d;
        add_to_variable(i, w, weighted, weighted * d);
    }
    ++cases_used_;
    total_weight_ += w;
}

// ---- end of a group -----------------------------------------------------------

void CorrelationPass::finish_group() {
    add_queued_pairs();
    print_case_counts(data_.InputSet, data_.RepetitionVariable, current_code_, cases_used_,
                      weight_skips_ + repetition_skips_ + missing_skips_, total_weight_);
    if (cases_used_ < 3) {
        report_error("Not enough data.");
        if (data_.RepetitionVariable == 0) set_abort_flag();
        return;
    }
    if (matrix_numbers_conflict()) return;
    const int page_length = session_settings().PageLength;
    if (page_length > 0 && listing_state().LineCount + 5 >= page_length) {
        start_new_page();
        if (run_status().CancelFlag) return;
    }
    compute_means();
    if (data_.PrintMeans) print_means();
    if (aborted()) return;
    if (data_.PrintCrossProducts) print_cross_products();
    if (aborted()) return;
    if (data_.PrintPairedN)
        print_pair_matrix(work_.PairWeight, weighted_ ? "\\PAIRED N(WEIGHTED)" : "\\PAIRED N", 13, 6);
    if (aborted()) return;
    if (data_.PrintCovariances || data_.CovarianceMatrixNumber >= 1) store_covariances();
    if (aborted()) return;
    compute_correlations();
    if (aborted()) return;
    if (data_.PrintRegression) print_regression_equations(work_.Regressions);
    if (aborted()) return;
    store_correlations();
    if (aborted()) return;
    if (data_.PrintCorrelationMatrix) print_pair_matrix(work_.SumXY, "\\CORRELATIONS", 7, 4);
    if (aborted()) return;
    if (data_.SignificanceLevel > 0.0) print_significant_correlations();
    if (aborted()) return;
    if (data_.PrintPartialCorrelations)
        compute_partial_correlations(std::span<const double>(work_.SumXY).first(
            static_cast<std::size_t>(na_ * (na_ - 1) / 2)));
}

// A group may not store a matrix under a number that an earlier group of this
// run gave to the other kind of matrix.
bool CorrelationPass::matrix_numbers_conflict() {
    const auto written = [](const std::vector<int>& numbers, int number) {
        return number >= 1 && std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    const bool stores_covariances = data_.CovarianceMatrixNumber >= 1;
    int conflict = 0;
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

void CorrelationPass::compute_means() {
    for (int i = 1; i <= n_; ++i) {
        const double w = work_.WeightSum[at(i)];
        if (w == 0.0) continue;
        const double c = work_.Count[at(i)];
        const double shift = work_.Sum[at(i)] / w;  // mean less origin
        const double spread = std::max(work_.SumOfSquares[at(i)] / w - shift * shift, 0.0);
        work_.Sum[at(i)] = work_.Origin[at(i)] + shift;
        work_.SumOfSquares[at(i)] = c <= 1.0 ? 0.0 : std::sqrt(c * spread / (c - 1.0));
    }
}

void CorrelationPass::print_means() {
    std::vector<VariableMeansRow> rows;
    for (int i = 1; i <= n_; ++i)
        rows.push_back({name(i), list_[at(i)], work_.WeightSum[at(i)], work_.Sum[at(i)], work_.SumOfSquares[at(i)]});
    print_variable_means(rows, weighted_);
}

// A pair array shown as the lower triangle of the rows 2..n_a by the columns
// 1..n_a - 1, its diagonal included.
void CorrelationPass::print_pair_matrix(const std::vector<double>& values, std::string_view title, int width,
                                        int decimals) {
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

// The raw sums of w x y, from the pairs' sums of deviations and the origins.
void CorrelationPass::print_cross_products() {
    std::vector<double> raw(work_.SumXY.size());
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            const double ox = pair_origin_x(i, j);
            const double oy = pair_origin_y(i, j);
            raw[p] = work_.SumXY[p] + ox * work_.SumY[p] + oy * work_.SumX[p] + ox * oy * work_.PairWeight[p];
        }
    }
    print_pair_matrix(raw, "\\CROSS-PRODUCTS", 13, 6);
}

void CorrelationPass::store_covariances() {
    std::vector<double> covariances(static_cast<std::size_t>(na_ * (na_ + 1) / 2));
    for (int i = 1; i <= na_; ++i) {
        const double sd = work_.SumOfSquares[at(i)];
        covariances[at(get_packed_index(i, i))] = sd * sd;
    }
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            const double w = work_.PairWeight[p];
            const double count = work_.PairCount[p];
            double covariance = MissingValue;
            if (w > 0.0 && count > 1.0)
                covariance = count * centred_cross_product(w, work_.SumX[p], work_.SumY[p], work_.SumXY[p]) /
                             (w * (count - 1.0));
            covariances[at(get_packed_index(i, j))] = covariance;
        }
    }
    if (data_.PrintCovariances) {
        // Shown empty where no case holds the variable or the pair.
        std::vector<double> shown = covariances;
        for (int i = 1; i <= na_; ++i)
            if (work_.WeightSum[at(i)] <= 0.0) shown[at(get_packed_index(i, i))] = kEmptyCell;
        std::replace(shown.begin(), shown.end(), MissingValue, kEmptyCell);
        std::vector<double> full(static_cast<std::size_t>(na_ * na_));
        unpack_symmetric_matrix(shown, full, na_);
        const std::vector<int> numbers(list_.begin(), list_.begin() + na_);
        std::vector<std::string> labels;
        for (int i = 1; i <= na_; ++i) labels.push_back(name(i));
        print_matrix(full, na_, na_, na_, numbers, numbers, 13, 6, kPairMatrixOptions, "\\COVARIANCES", labels,
                     {});
        if (run_status().CancelFlag) return;
    }
    if (data_.CovarianceMatrixNumber == 0) return;
    write_matrix("COVAR", data_.CovarianceMatrixNumber, data_.WriteCovarianceFile ? "011" : "010",
                 group_matrix(std::move(covariances), "COVARIANCES"));
    if (!aborted()) work_.WrittenCovariances.push_back(data_.CovarianceMatrixNumber);
}

PairSums CorrelationPass::pair_sums(std::size_t p) const {
    return {work_.PairWeight[p], work_.PairCount[p], work_.SumX[p],  work_.SumY[p],
            work_.SumXX[p],      work_.SumYY[p],     work_.SumXY[p]};
}

// The pair's summary: from the decimals, where its sums were taken again.
PairSummary CorrelationPass::summarize_pair(int i, int j, const std::vector<DecimalPairSums>& resums) const {
    const std::size_t p = at(pair_index(i, j));
    const auto resum = std::lower_bound(resums.begin(), resums.end(), p,
                                        [](const DecimalPairSums& sums, std::size_t place) { return sums.p < place; });
    if (resum != resums.end() && resum->p == p)
        return resum->summary(weighted_);
    return summarize_pair_sums(pair_sums(p), DoubleDouble(work_.Origin[at(i)]) + DoubleDouble(work_.PairOriginX[p]),
                               DoubleDouble(work_.Origin[at(j)]) + DoubleDouble(work_.PairOriginY[p]), weighted_);
}

// The group's cases read again, visit(w) called with each the pass took;
// false when they cannot be read again (AbortFlag when reading failed).
template <typename Visit>
bool CorrelationPass::replay_group(Visit visit) {
    return replay_cases(data_.InputSet, group_first_, group_end_ - group_first_, [&] {
        double w = 1.0;
        if (!valid_weight(w)) return;
        if (data_.RepetitionVariable > 0 && missing(data_.RepetitionVariable, value(data_.RepetitionVariable)))
            return;
        if (!data_.PartWhole && data_.DeletionMode == 2 && any_missing()) return;
        visit(w);
    });
}

// The pairs whose equations would print digits that reading their values
// far from 0 lost.
std::vector<DecimalPairSums> CorrelationPass::pairs_far_from_0() const {
    std::vector<DecimalPairSums> resums;
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i)
            if (!pair_reading_holds(summarize_pair(i, j, {}))) resums.emplace_back(at(pair_index(i, j)), i, j);
    }
    return resums;
}

// The group's cases read again into each pair's refit: those with both
// values, each as read(variable, value) gives it.
template <typename Pair, typename Read>
bool CorrelationPass::replay_pairs(std::vector<Pair>& pairs, Read read) {
    return replay_group([&](double w) {
        for (Pair& pair : pairs) {
            const double x = value(pair.i);
            const double y = value(pair.j);
            if (!missing(pair.i, x) && !missing(pair.j, y)) pair.add(read(pair.i, x), read(pair.j, y), w);
        }
    });
}

// The group's cases read again into the pairs' sums from the decimals.
bool CorrelationPass::resum_pairs(std::vector<DecimalPairSums>& resums) {
    DecimalResums sums(resums, na_, weighted_);
    std::vector<const DecimalValue*> row(static_cast<std::size_t>(na_));
    const bool replayed = replay_group([&](double w) {
        for (int k = 1; k <= na_; ++k) {
            const double x = value(k);
            row[at(k)] = sums.takes(k) && !missing(k, x) ? &sums.value(k, x) : nullptr;
        }
        sums.add(row, w);
    });
    sums.finish();
    return replayed;
}

// The pairs whose 1 - r^2 from the sums cannot hold the digits their
// figures print: t, and F and the standard errors where the equations print.
std::vector<PairRefit> CorrelationPass::pairs_to_refit(const std::vector<DecimalPairSums>& resums) const {
    std::vector<PairRefit> refits;
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const PairSummary s = summarize_pair(i, j, resums);
            if (!pair_sums_hold(s, data_.PrintRegression)) refits.push_back(PairRefit(s, at(pair_index(i, j)), i, j));
        }
    }
    return refits;
}

void CorrelationPass::compute_correlations() {
    data_.UndefinedCorrelationSeen = false;
    work_.Significant.clear();
    work_.Regressions.clear();
    const bool tests = data_.SignificanceLevel > 0.0 || data_.PrintRegression || data_.PrintPairedStatistics;
    // Far from 0 the equations are taken from the decimals as written, near
    // a perfect fit 1 - r^2 from the residuals of the cases.
    std::vector<DecimalPairSums> resums;
    std::vector<PairRefit> refits;
    bool refitted = false;
    if (tests) {
        if (data_.PrintRegression) resums = pairs_far_from_0();
        if (!resums.empty() && !resum_pairs(resums)) resums.clear();
        if (aborted()) return;
        refits = pairs_to_refit(resums);
        if (!refits.empty()) refitted = replay_pairs(refits, [](int, double x) { return x; });
        if (aborted()) return;
    }
    auto refit = refits.cbegin();
    std::vector<PairedStatisticsRow> paired;
    for (int j = 2; j <= na_; ++j) {
        for (int i = 1; i < j; ++i) {
            const std::size_t p = at(pair_index(i, j));
            PairSummary s = summarize_pair(i, j, resums);
            const double r = s.pair.r;
            if (!s.pair.defined) data_.UndefinedCorrelationSeen = true;
            work_.SumXY[p] = r;
            if (!tests) continue;
            if (refit != refits.cend() && refit->p == p) {
                take_refitted_rest(s, *refit, refitted);
                ++refit;
            }

            const std::string x_id = identifier(list_[at(i)]);
            const std::string y_id = identifier(list_[at(j)]);
            const Significance test = significance(s);
            if (test.tested && data_.SignificanceLevel > 0.0 && test.p <= data_.SignificanceLevel)
                work_.Significant.push_back({x_id, y_id, r, test.t, test.p, test.t_low, test.t_digits});
            if (data_.PrintPairedStatistics)
                paired.push_back({x_id, y_id, s.w, s.mean_x, s.sd_x, s.mean_y, s.sd_y, test.t, r, test.p, test.t_low,
                                  test.t_digits, test.tested});
            if (!data_.PrintRegression) continue;
            for (RegressionEquation& equation : pair_equations(s, x_id, y_id))
                work_.Regressions.push_back(std::move(equation));
        }
    }
    if (!paired.empty()) print_paired_statistics(paired, weighted_);
}

// A matrix of the group's analysis variables, with its case count, means
// and standard deviations, as stored.
MatrixContents CorrelationPass::group_matrix(std::vector<double> values, std::string title) const {
    MatrixContents matrix;
    matrix.row_count = na_;
    matrix.column_count = 0;
    matrix.row_numbers.assign(list_.begin(), list_.begin() + na_);
    for (int i = 1; i <= na_; ++i) matrix.row_names.push_back(name(i));
    matrix.values = std::move(values);
    matrix.cases = cases_used_;
    matrix.title = std::move(title);
    matrix.means.assign(work_.Sum.begin(), work_.Sum.begin() + na_);
    matrix.deviations.assign(work_.SumOfSquares.begin(), work_.SumOfSquares.begin() + na_);
    return matrix;
}

void CorrelationPass::store_correlations() {
    write_matrix("MATOUT", data_.CorrelationMatrixNumber, data_.WriteCorrelationFile ? "001" : "000",
                 group_matrix({work_.SumXY.begin(), work_.SumXY.begin() + na_ * (na_ - 1) / 2}, "CORRELATIONS"));
    if (!aborted()) work_.WrittenCorrelations.push_back(data_.CorrelationMatrixNumber);
}

void CorrelationPass::print_significant_correlations() {
    const std::string level = format_fixed(data_.SignificanceLevel, 0, 2);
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
    print_significant_pairs(work_.Significant);
}

// ---- part-whole ---------------------------------------------------------------

// Each item against the rest of the whole, as the paired statistics: near
// r = +-1, 1 - r^2 from the residuals of the cases read again.
void CorrelationPass::finish_part_whole() {
    double whole_origin = 0.0;
    for (const double origin : part_origin_) whole_origin += origin;
    std::vector<PairSummary> items;
    std::vector<PairRefit> refits;
    for (int k = 1; k <= na_; ++k) {
        const double origin = part_origin_.empty() ? 0.0 : part_origin_[at(k)];
        PairSums sums = pair_sums(at(k));
        sums.summation = Summation::CaseByCase;
        items.push_back(summarize_pair_sums(sums, origin, whole_origin - origin, weighted_));
        if (!pair_sums_hold(items.back())) refits.push_back(PairRefit(items.back(), at(k), k, 0));
    }
    const bool refitted = !refits.empty() && refit_part_whole(refits);
    if (aborted()) return;
    for (const PairRefit& refit : refits) take_refitted_rest(items[refit.p], refit, refitted);
    std::vector<PartWholeRow> rows;
    for (int k = 1; k <= na_; ++k) {
        const PairSummary& s = items[at(k)];
        const Significance test = significance(s);
        rows.push_back({identifier(list_[at(k)]), s.w, s.mean_x, s.sd_x, test.t, s.pair.r, test.p, test.t_low,
                        test.t_digits, test.tested});
    }
    print_part_whole_correlations(rows, weighted_);
}

// The residual sums of the items to refit, each against the rest of the
// whole as the decimals written give them.
bool CorrelationPass::refit_part_whole(std::vector<PairRefit>& refits) {
    std::vector<int> places(static_cast<std::size_t>(na_), 0);
    std::vector<DoubleDouble> items(static_cast<std::size_t>(na_));
    return replay_group([&](double w) {
        DoubleDouble whole;
        for (int k = 1; k <= na_; ++k) {
            const double x = value(k);
            if (missing(k, x)) return;  // a part-whole case needs every item
            items[at(k)] = precise_decimal_value(x, places[at(k)]);
            whole += items[at(k)];
        }
        for (PairRefit& refit : refits) refit.add(items[at(refit.i)], whole - items[at(refit.i)], w);
    });
}

}  // namespace

bool allocate_correlation_work(CorrelationWork& work) {
    const CorrelationModuleData& data = correlation_module_data();
    const auto variables = static_cast<std::size_t>(std::max(data.SelectedCount, 0));
    const auto pairs = static_cast<std::size_t>(std::max(data.PairCapacity, 0));
    try {
        for (auto* array : {&work.Origin, &work.Count, &work.WeightSum, &work.Sum, &work.SumOfSquares,
                            &work.CarryWeightSum, &work.CarrySum, &work.CarrySumOfSquares})
            array->assign(variables, 0.0);
        for (auto* array : {&work.PairCount, &work.PairWeight, &work.SumX, &work.SumY, &work.SumXX,
                            &work.SumYY, &work.SumXY, &work.PairOriginX, &work.PairOriginY, &work.CarryWeight,
                            &work.CarryX, &work.CarryY, &work.CarryXX, &work.CarryYY, &work.CarryXY})
            array->assign(pairs, 0.0);
    } catch (const std::bad_alloc&) {
        work = CorrelationWork{};
        check_allocation(1);
        return false;
    }
    return true;
}

void accumulate_correlations(CorrelationWork& work) {
    CorrelationPass pass(work);
    pass.run();
}

}  // namespace kalv::core
