// MCA's single pass over the data and the tables built from it: for every
// pair of predictors the weighted cross-counts of their codes, for every
// category its count, weight sum and sums of y and y squared about the
// category's first y.
#include "regression/mca/mca.h"

#include "core/cases/case_access.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <cstdint>
#include <string>

namespace kalv::regression {
namespace {

constexpr std::size_t kCodes = kMcaCodes;
// One pair's block: 32 x 32 = 1024 weight sums.
constexpr std::size_t kBlock = kCodes * kCodes;

// The cell keys of one predictor's categories.
constexpr std::int32_t kCountKey = 1;
// The keys must ascend in this order, because number_cell_categories needs the count cells ahead
// of the sums and squares in the sorted list.
constexpr std::int32_t kSumKey = 2;
constexpr std::int32_t kSquareKey = 3;

constexpr int kTableWidth = 8;
constexpr std::string_view kTableOptions = "00001000000000000000000";

// A fifth more room, as 4-byte reals compute it.
void grow_cell_list(McaState& state, McaWork& work) {
    // The added 1 makes even a tiny list grow: a capacity of 1 becomes 2, and 100 becomes 121.
    const float grown = static_cast<float>(state.CellCapacity) * 1.2f + 1.0f;
    state.CellCapacity = static_cast<int>(grown);
    // Element 0 is the list's header, and its capacity must follow CellCapacity or the retry in
    // accumulate would still find the list full.
    work.Cells[0].second_code = state.CellCapacity;
}

// core::truncated_code, inlined here: the pass takes every code of every
// case through it, and a call each costs a tenth of the pass.
inline std::int32_t code_of(double value) {
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined. The cast drops the fraction toward zero, so 2.9 gives 2 and -0.5 gives 0,
    // which then counts as a valid code.
    constexpr double kLow = -2147483648.0;
    constexpr double kHigh = 2147483647.0;
    if (value >= kLow && value <= kHigh) return static_cast<std::int32_t>(value);
    return value > kHigh ? INT32_MAX : value < kLow ? INT32_MIN : 0;  // NaN: 0
}

// Adds a value to the cell (key, code). A true result from accumulate_cell means the list had no
// room, so the list is enlarged and the same value tried once more. False is returned only with
// the abort flag set, and the caller must then stop the pass.
bool accumulate(McaState& state, McaWork& work, std::int32_t key, std::int32_t code, double value) {
    if (!core::accumulate_cell(work.Cells, key, code, value)) return true;
    grow_cell_list(state, work);
    if (!core::accumulate_cell(work.Cells, key, code, value)) return true;
    core::report_error("Insufficient memory.");
    core::set_abort_flag();
    return false;
}

void print_case_counts(const McaState& state, const McaWork& work) {
    // The code range is tested after the weight, so cases with invalid codes had a valid weight as
    // well: 90 used and 4 invalid give 94. Cases deleted for missing data left before their weight
    // was read and are not in this number.
    if (state.weighted())
        core::print_line("0The number of cases with a valid weight is " +
                         core::format_int(work.CasesUsed + work.InvalidCodes, 0));
    core::print_line("0" + core::format_int(work.DependentDeleted, 0) +
                     " cases deleted for missing data on the dependent variable.\\0" +
                     core::format_int(work.PredictorDeleted, 0) +
                     " cases deleted for missing data on the independent variables.\\0" +
                     core::format_int(work.InvalidCodes, 0) + " cases deleted for invalid predictor codes.\\0" +
                     core::format_int(work.CasesUsed, 0) + " cases used in the analysis.");
}

// Appends one category to the four parallel arrays, which must grow together because an element
// number g addresses the same category in all of them. With one predictor the two sums arrive as
// zero and are filled in later.
void add_category(McaWork& work, std::int32_t code, std::int32_t count, double weight, double origin, double sum,
                  double square) {
    work.CategoryCodes.push_back(code);
    work.Counts.push_back(count);
    work.Weights.push_back(weight);
    work.Moments.push_back(core::ShiftedMoments{origin, count, weight, sum, square});
}

// The categories of two or more predictors: the codes that occur, by predictor.
void number_code_categories(const McaState& state, McaWork& work) {
    const auto n = static_cast<std::size_t>(state.PredictorCount);
    for (std::size_t p = 0; p < n; ++p) {
        // Taken before this predictor adds anything. If predictor 0 has codes 1, 2, 5 and
        // predictor 1 has codes 0, 3, the first elements are 0 and 3 and CategoryCodes is 1, 2, 5,
        // 0, 3.
        work.FirstCategory.push_back(static_cast<int>(work.CategoryCodes.size()));
        int found = 0;
        for (std::size_t c = 0; c < kCodes; ++c) {
            const std::size_t at = p * kCodes + c;
            const McaWork::CodeSums& sums = work.Codes[at];
            // Codes without a case get no category, so later divisions by a category's weight do
            // not meet these empty entries.
            if (sums.count == 0.0) continue;
            add_category(work, static_cast<std::int32_t>(c), static_cast<std::int32_t>(sums.count), sums.weight,
                         sums.origin, sums.sum, sums.square);
            ++found;
        }
        work.CategoriesPerPredictor.push_back(found);
    }
    // The cross blocks, pair by pair.
    work.PairOffset.clear();
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // With 3, 2 and 4 categories the pairs take 6, 12 and 8 cells, so the offsets are 0, 6
            // and 18 and the length is 26.
            work.PairOffset.push_back(length);
            length += static_cast<std::size_t>(work.CategoriesPerPredictor[i]) *
                      static_cast<std::size_t>(work.CategoriesPerPredictor[j]);
        }
    work.Cross.assign(length, 0.0);
    std::size_t pair = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j, ++pair) {
            const auto ki = static_cast<std::size_t>(work.CategoriesPerPredictor[i]);
            const auto kj = static_cast<std::size_t>(work.CategoriesPerPredictor[j]);
            const auto fi = static_cast<std::size_t>(work.FirstCategory[i]);
            const auto fj = static_cast<std::size_t>(work.FirstCategory[j]);
            // The pair counter runs through the same nested order as the data pass, which is what
            // matches this block to predictors i and j.
            const double* block = work.PairCells.data() + pair * kBlock;
            double* cross = work.Cross.data() + work.PairOffset[pair];
            for (std::size_t b = 0; b < kj; ++b) {
                const auto cj = static_cast<std::size_t>(work.CategoryCodes[fj + b]);
                for (std::size_t a = 0; a < ki; ++a) {
                    const auto ci = static_cast<std::size_t>(work.CategoryCodes[fi + a]);
                    // Squeezes the fixed block down to the codes that occur. With codes 1, 2, 5
                    // for i and 0, 3 for j, a = 2 and b = 1 copy block[3 * 32 + 5] to cross[1 * 3
                    // + 2].
                    cross[b * ki + a] = block[cj * kCodes + ci];
                }
            }
        }
}

// The categories of one predictor: the cells of the three keys hold the
// same codes in the same order.
void number_cell_categories(McaWork& work) {
    // The header's first code is the number of cells in use; the cells themselves start at element
    // 1.
    const std::size_t used = static_cast<std::size_t>(work.Cells[0].first_code);
    // Separate counters for the two later keys: the nth sum cell and the nth square cell belong to
    // the nth category made from the count cells.
    std::size_t sums = 0;
    std::size_t squares = 0;
    work.FirstCategory.push_back(0);
    // The list is sorted by key: every count cell comes before the sums.
    for (std::size_t c = 1; c <= used; ++c) {
        const core::SparseTableCell& cell = work.Cells[c];
        if (cell.first_code == kCountKey) {
            // The data pass stored an origin for a code before adding its count cell, so this
            // lookup finds an existing entry and does not insert a zero.
            add_category(work, cell.second_code, cell.count, cell.weight_sum, work.CodeOrigins[cell.second_code], 0.0,
                         0.0);
        } else if (cell.first_code == kSumKey) {
            work.Moments[sums++].s1 = cell.weight_sum;
        } else {
            work.Moments[squares++].s2 = cell.weight_sum;
        }
    }
    work.CategoriesPerPredictor.push_back(static_cast<int>(work.CategoryCodes.size()));
}

// Prints one pair's cross block with its margins. The table is stored by columns, with one more
// row and column than there are categories: for 3 by 2 categories it is 4 by 3, and the grand
// total is element 2 * 4 + 3 = 11.
void print_bivariate_table(const McaWork& work, std::size_t i, std::size_t j, std::size_t pair,
                           const std::string& title) {
    const auto ki = static_cast<std::size_t>(work.CategoriesPerPredictor[i]);
    const auto kj = static_cast<std::size_t>(work.CategoriesPerPredictor[j]);
    const std::size_t rows = ki + 1;
    std::vector<double> table(rows * (kj + 1), 0.0);
    const double* cross = work.Cross.data() + work.PairOffset[pair];
    for (std::size_t b = 0; b < kj; ++b)
        for (std::size_t a = 0; a < ki; ++a) {
            const double value = cross[b * ki + a];
            table[b * rows + a] = value;
            // The cell's value also goes to the total below its column, the total at the end of
            // its row and the corner.
            table[b * rows + ki] += value;
            table[kj * rows + a] += value;
            table[kj * rows + ki] += value;
        }
    const auto first_i = work.CategoryCodes.begin() + work.FirstCategory[i];
    const auto first_j = work.CategoryCodes.begin() + work.FirstCategory[j];
    const std::vector<int> row_codes(first_i, first_i + static_cast<std::ptrdiff_t>(ki));
    const std::vector<int> column_codes(first_j, first_j + static_cast<std::ptrdiff_t>(kj));
    core::print_matrix(table, static_cast<int>(rows), static_cast<int>(kj + 1), static_cast<int>(rows), row_codes,
                       column_codes, kTableWidth, 0, kTableOptions, title, {}, {});
}

void print_bivariate_tables(const McaState& state, const McaWork& work) {
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    core::print_line("0    BIVARIATE TABLES ");
    const auto n = static_cast<std::size_t>(state.PredictorCount);
    std::size_t pair = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j, ++pair) {
            std::string title(24, ' ');
            // The variable list starts with the predictors, so 0-based predictor i is entry i + 1.
            // The numbers go into columns 4 to 9 and 16 to 21 of the blank title, and the second
            // position holds as long as the first text is six characters wide.
            title.replace(4, 6, core::format_variable_number(table.entry(static_cast<int>(i) + 1).number, 6, false));
            title.replace(16, 6, core::format_variable_number(table.entry(static_cast<int>(j) + 1).number, 6, false));
            print_bivariate_table(work, i, j, pair, title);
            // Stops between tables; build_mca_tables turns the cancel into an abort.
            if (core::run_status().CancelFlag) return;
        }
}

}  // namespace

// A case is tested for missing predictors, a missing dependent, a valid weight and, with several
// predictors, the code range, in that order. It is counted under the first test it fails, so the
// deletion counts do not overlap; a case with an invalid weight enters none of them.
void accumulate_mca_data() {
    McaState& state = mca_state();
    McaWork& work = mca_work();
    const int set = state.UnitSet;
    const int n = state.PredictorCount;
    const auto un = static_cast<std::size_t>(n);
    const core::VariableTable& table = core::unit_set(set).variables;

    // Clears the arrays and the case counters together, since the block is static and the counters
    // below are only incremented.
    work = McaWork{};
    if (n >= 2) {
        // Three predictors make 3 pairs and 3072 weight sums.
        const std::size_t pairs = un * (un - 1) / 2;
        work.PairCells.assign(pairs * kBlock, 0.0);
        work.Codes.assign(un * kCodes, McaWork::CodeSums{});
    } else {
        // The empty list is just its header: no cells used, and the capacity.
        work.Cells.assign(1, core::SparseTableCell{0, state.CellCapacity, 0, 0.0});
    }

    // Positions after SETDIC, which may have moved overlapping fields.
    const std::vector<int> locs = core::output_locs(set, state.VariableCount);
    const int dependent_loc = locs[static_cast<std::size_t>(state.DependentVariable - 1)];
    // Variable positions count from 1 and locs from 0. An unweighted run has position 0, which
    // would index before the start, hence the test.
    const int weight_loc = state.weighted() ? locs[static_cast<std::size_t>(state.WeightVariable - 1)] : 0;
    const core::MissingDataCodes dependent_md = table.codes(state.DependentVariable);
    const core::MissingDataCodes weight_md =
        state.weighted() ? table.codes(state.WeightVariable) : core::MissingDataCodes{};
    std::vector<core::MissingDataCodes> predictor_md;
    for (int p = 1; p <= n; ++p) predictor_md.push_back(table.codes(p));
    const bool deletion = state.DeleteMd1 || state.DeleteMd2;

    std::vector<std::int32_t> codes(un);
    // The next case is read in the loop header, so the continue statements below still advance.
    for (bool end = core::read_next_case(set); !end; end = core::read_next_case(set)) {
        if (core::aborted()) return;
        // A code is the integer part; the sentinels stay themselves.
        for (std::size_t p = 0; p < un; ++p) codes[p] = code_of(core::value_at(locs[p]));
        if (deletion) {
            bool missing = false;
            for (std::size_t p = 0; p < un && !missing; ++p)
                missing = mca_code_missing(codes[p], state.DeleteMd1, state.DeleteMd2, predictor_md[p].md1,
                                           predictor_md[p].md2);
            if (missing) {
                ++work.PredictorDeleted;
                continue;
            }
        }
        const double y = core::value_at(dependent_loc);
        if (core::is_md_missing(y, dependent_md.md1_real, dependent_md.md2_real)) {
            ++work.DependentDeleted;
            continue;
        }
        // Unweighted cases weigh 1, which makes the weight sums equal to the counts.
        double w = 1.0;
        if (state.weighted()) {
            w = core::value_at(weight_loc);
            if (!core::is_valid_weight(w, weight_md.md1_real, weight_md.md2_real)) continue;
        }
        if (n >= 2) {
            bool invalid = false;
            // Codes index the fixed blocks directly, so one outside 0 to 31 would write into
            // another code's cells or beyond the arrays. The one-predictor list is searched by
            // code and needs no such limit.
            for (std::size_t p = 0; p < un; ++p) invalid = invalid || codes[p] < 0 || codes[p] >= kMcaCodes;
            if (invalid) {
                ++work.InvalidCodes;
                continue;
            }
            ++work.CasesUsed;
            double* cell = work.PairCells.data();
            for (std::size_t i = 0; i < un; ++i)
                for (std::size_t j = i + 1; j < un; ++j, cell += kBlock)
                    cell[static_cast<std::size_t>(codes[j]) * kCodes + static_cast<std::size_t>(codes[i])] += w;
            for (std::size_t p = 0; p < un; ++p) {
                McaWork::CodeSums& sums = work.Codes[p * kCodes + static_cast<std::size_t>(codes[p])];
                // A zero count marks the code's first case, which sets the origin and adds 0 to
                // both sums. With unit weights, y values 100, 103 and 98 give origin 100, sum 1
                // and square 13.
                if (sums.count == 0.0) sums.origin = y;
                const double d = y - sums.origin;
                const double wd = w * d;
                sums.count += 1.0;
                sums.weight += w;
                sums.sum += wd;
                sums.square += wd * d;
            }
        } else {
            ++work.CasesUsed;
            // try_emplace stores y only when the code is new; otherwise it returns the origin
            // already there.
            const double d = y - work.CodeOrigins.try_emplace(codes[0], y).first->second;
            // All three keys receive the same code for a case, which keeps their cells aligned for
            // number_cell_categories. A failure may leave a case partly added, but the abort flag
            // is then set and the tables are not built.
            if (!accumulate(state, work, kCountKey, codes[0], w) ||
                !accumulate(state, work, kSumKey, codes[0], w * d) ||
                !accumulate(state, work, kSquareKey, codes[0], w * d * d))
                return;
        }
    }
    // An abort during the read that ended the loop leaves here, before counts of an incomplete
    // pass are printed.
    if (core::aborted()) return;

    print_case_counts(state, work);
    if (work.CasesUsed < 2) {
        core::report_error("Need more than one case for analysis.");
        core::set_abort_flag();
    }
}

// Must follow a completed data pass. The categories are numbered first, because the totals and the
// printed tables read the category arrays and not the raw sums.
void build_mca_tables() {
    McaState& state = mca_state();
    McaWork& work = mca_work();
    if (state.one_predictor()) {
        number_cell_categories(work);
    } else {
        number_code_categories(state, work);
    }
    // The categories now hold what is needed from the raw sums, so their storage is given up
    // before the later stages.
    work.PairCells = {};
    work.Codes = {};
    work.Cells = {};
    work.CodeOrigins = {};
    work.Coefficients.assign(work.CategoryCodes.size(), 0.0);

    // Every used case lies in one category of predictor 1; with one
    // predictor the single-case categories stay out.
    state.TotalWeight = state.CaseTotal = 0.0;
    state.Total = core::ShiftedMoments{};
    // Predictor 1's categories start at element 0, so g serves directly as the element number.
    for (std::size_t g = 0; g < static_cast<std::size_t>(work.CategoriesPerPredictor[0]); ++g) {
        if (state.one_predictor() && work.Counts[g] == 1) continue;
        state.TotalWeight += work.Weights[g];
        state.CaseTotal += work.Counts[g];
        // The categories have different origins, so their sums cannot simply be added; merge
        // brings them to a common one.
        state.Total.merge(work.Moments[g]);
    }
    if (state.Tables && !state.one_predictor()) print_bivariate_tables(state, work);
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    // Enough cases do not ensure a positive total: five cases with five different codes of a
    // single predictor are all left out above and the total stays 0. Stopping here keeps later
    // means from dividing by it.
    if (state.TotalWeight <= 0.0) {
        core::report_error("Insufficient data for further analysis.");
        core::set_abort_flag();
    }
}

}  // namespace kalv::regression
