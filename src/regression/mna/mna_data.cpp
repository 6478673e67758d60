// MNA's pass over the data: the deletions, the dependent tallies, the
// categories of every predictor and the accepted cases kept in memory for
// the later passes; then the case counts and the predictors' codes.
#include "regression/mna/mna.h"

#include "core/cases/case_access.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace kalv::regression {
namespace {

constexpr int kLowestCode = 0;
constexpr int kHighestCode = 999;
constexpr int kNameLength = 24;
constexpr std::size_t kCutWeighted = 59;

// Compares with the two marker values converted to integers, the form in which codes are held
// here; the variable's own MD1 and MD2 play no part.
bool unreadable_or_missing(std::int32_t code) {
    return code == static_cast<std::int32_t>(core::MissingValue) ||
           code == static_cast<std::int32_t>(core::InvalidValue);
}

// The sign of MD2 picks the direction: with 8, codes 8 and up are beyond it; with -1, codes -1 and
// down. An MD2 of 0 takes the second branch, so 0 and every negative code count.
bool beyond_md2(std::int32_t code, int md2) { return md2 > 0 ? code >= md2 : code <= md2; }

// The category list's capacity after it made room for `cells` categories:
// about 10 % more at a time, as 4-byte reals compute it.
int grown_capacity(int capacity, int cells) {
    while (capacity < cells) capacity = static_cast<int>(static_cast<float>(capacity) * 1.1f + 1.0f);
    // A capacity that already suffices comes back unchanged. From 99 with 100 cells, 99 x 1.1 + 1
    // = 109.9 is cut to 109; the + 1 keeps small capacities growing, 0 included.
    return capacity;
}

// The pass's category tallies: codes 0 to 999, the usual ones, counted in
// place per predictor; other codes (kept without DELETE=) in a sparse list.
// The cells become one ordered list at the end.
class CategoryTally {
public:
    // The dense arrays take 1000 elements per predictor, whatever codes occur. The sparse list
    // starts with its header alone: no cells yet, and the largest 32-bit integer as its capacity.
    explicit CategoryTally(int predictors)
        : counts_(static_cast<std::size_t>(predictors) * kCodesPerPredictor),
          weights_(static_cast<std::size_t>(predictors) * kCodesPerPredictor),
          others_(1, core::SparseTableCell{0, std::numeric_limits<std::int32_t>::max(), 0, 0.0}) {}

    // Predictor element p (0-based).
    void add(int p, std::int32_t code, double w) {
        // Predictor element 1 with code 5 is element 1005. Under a deletion option the reading
        // loop has already dropped codes outside this range, so the sparse branch serves only runs
        // without one.
        if (code >= kLowestCode && code <= kHighestCode) {
            const std::size_t at = static_cast<std::size_t>(p) * kCodesPerPredictor + static_cast<std::size_t>(code);
            ++counts_[at];
            weights_[at] += w;
        } else {
            // The sparse list numbers predictors from 1, as the merged list does, hence p + 1.
            core::accumulate_cell(others_, p + 1, code, w);
        }
    }

    // The cells as a sparse list in ascending (predictor, code) order,
    // its header holding `capacity`.
    std::vector<core::SparseTableCell> cells(int capacity) const {
        std::vector<core::SparseTableCell> list(1, core::SparseTableCell{0, 0, 0, 0.0});
        // The header's count, not the vector's size, bounds the cells in use.
        const auto other_end = others_.begin() + 1 + others_[0].first_code;
        auto other = others_.begin() + 1;
        const int predictors = static_cast<int>(counts_.size() / kCodesPerPredictor);
        for (int p = 1; p <= predictors; ++p) {
            // A three-part merge per predictor: sparse codes below 0, the dense codes, then the
            // sparse codes left, which are above 999. Codes -1, 3 and 1200 thus come out in that
            // order. It relies on the sparse list being sorted by predictor and code, since the
            // iterator never goes back.
            for (; other != other_end && other->first_code == p && other->second_code < kLowestCode; ++other)
                list.push_back(*other);
            const std::size_t base = static_cast<std::size_t>(p - 1) * kCodesPerPredictor;
            for (std::size_t code = 0; code < kCodesPerPredictor; ++code)
                if (counts_[base + code] != 0)
                    list.push_back({p, static_cast<std::int32_t>(code), counts_[base + code], weights_[base + code]});
            for (; other != other_end && other->first_code == p; ++other) list.push_back(*other);
        }
        // The header can be filled only now that all cells are in; it does not count itself.
        list[0].first_code = static_cast<std::int32_t>(list.size() - 1);
        list[0].second_code = grown_capacity(capacity, list[0].first_code);
        return list;
    }

private:
    static constexpr std::size_t kCodesPerPredictor = kHighestCode - kLowestCode + 1;
    std::vector<std::int32_t> counts_;
    std::vector<double> weights_;
    std::vector<core::SparseTableCell> others_;
};

// A code in a 4-column field; a wider one widens its field and keeps a
// blank before it, so codes never run together.
std::string format_code_field(std::int32_t code) {
    // 7 becomes three blanks and the digit, 4 columns in all; 1234 gets one blank and takes 5.
    // Callers must therefore use the returned length, not assume 4.
    const std::string text = std::to_string(code);
    return std::string(text.size() < 4 ? 4 - text.size() : 1, ' ') + text;
}

// The 0 that leads each line is the carriage-control column of Fortran-style listings, not a digit
// of the count after it.
void print_case_counts(const MnaState& state, const MnaWork& work) {
    // Without weights the count alone shows.
    std::string line = "0Number of cases = " + std::to_string(state.CasesUsed);
    if (state.weighted()) {
        line += "      Sum of weights =" + core::format_fixed(state.SumOfWeights, 0, 0);
        // Only ever shortens the line: resizing straight to 59 would pad a shorter one with
        // blanks.
        line.resize(std::min(line.size(), kCutWeighted));
    }
    core::print_line(line);
    core::print_line("0" + std::to_string(work.DependentDeleted) +
                     " cases deleted for missing data on the dependent variable.");
    core::print_line("0" + std::to_string(work.PredictorDeleted) +
                     " cases deleted for missing data on the independent variables.");
    core::print_line("0" + std::to_string(work.RangeDeleted) +
                     " cases deleted for predictor codes outside range 0 to 999.");
    if (state.weighted())
        core::print_line("0" + std::to_string(work.WeightDeleted) + " cases deleted for invalid weights.");
}

}  // namespace

// One object for the whole session. The command empties it by assignment, so references to it stay
// valid, but pointers into its vectors do not.
MnaWork& mna_work() {
    static MnaWork work;
    return work;
}

// Without a deletion option nothing is missing, not even an unreadable field: its marker value
// then goes on as an ordinary code and can form a category of its own.
bool mna_code_missing(std::int32_t code, int deletion, int md1, int md2) {
    switch (deletion) {
        case kMnaDeleteMd1:
            return code == md1 || unreadable_or_missing(code);
        case kMnaDeleteMd2:
            return beyond_md2(code, md2) || unreadable_or_missing(code);
        case kMnaDeleteBoth:
            return core::is_md_missing(code, md1, md2);
        default:
            return false;
    }
}

// Keeps three parallel vectors in step. The code is inserted first, and growth of the vector tells
// a new code from a known one. With a capacity of 10, the eleventh distinct code is taken out
// again before counts and weights are touched, so all three still match.
bool tally_mna_dependent_code(MnaWork& work, std::int32_t y, double w, int capacity) {
    const std::size_t before = work.DependentCodes.size();
    const int k = core::find_or_insert_sorted_int(work.DependentCodes, y, true);
    const auto at = static_cast<std::size_t>(k - 1);
    if (work.DependentCodes.size() == before) {
        work.DependentCounts[at] += 1;
        work.DependentWeights[at] += w;
        return true;
    }
    if (static_cast<int>(work.DependentCodes.size()) > capacity) {
        work.DependentCodes.erase(work.DependentCodes.begin() + static_cast<std::ptrdiff_t>(at));
        return false;
    }
    work.DependentCounts.insert(work.DependentCounts.begin() + static_cast<std::ptrdiff_t>(at), 1);
    work.DependentWeights.insert(work.DependentWeights.begin() + static_cast<std::ptrdiff_t>(at), w);
    return true;
}

// Tests each case in a fixed order, dependent, predictors, weight, and the first failure decides
// the one counter it raises. Only a case that passes all of them reaches the tallies and the
// records.
void read_mna_cases() {
    MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int set = state.UnitSet;
    const int P = state.PredictorCount;
    const core::VariableTable& table = core::unit_set(set).variables;

    state.SumOfWeights = 0.0;
    state.CasesUsed = 0;
    work.DependentCodes.clear();
    work.DependentCounts.clear();
    work.DependentWeights.clear();
    work.DependentDeleted = work.PredictorDeleted = work.RangeDeleted = work.WeightDeleted = 0;
    work.Categories.clear();
    CategoryTally categories(P);
    work.Records = MnaCaseRecords{};
    work.Records.Width = P + 1;

    // Locations are indexed by position in the variable list less 1, so the dependent and weight
    // must already have been turned from variable numbers into positions.
    std::vector<int> locs = core::output_locs(set, state.VariableCount);
    const int dependent_loc = locs[static_cast<std::size_t>(state.DependentVariable - 1)];
    const int weight_loc = state.weighted() ? locs[static_cast<std::size_t>(state.WeightVariable - 1)] : 0;
    const core::MissingDataCodes dependent_md = table.codes(state.DependentVariable);
    const core::MissingDataCodes weight_md =
        state.weighted() ? table.codes(state.WeightVariable) : core::MissingDataCodes{};
    std::vector<core::MissingDataCodes> predictor_md;
    for (int p = 1; p <= P; ++p) predictor_md.push_back(table.codes(p));

    std::vector<std::int32_t> codes(static_cast<std::size_t>(P) + 1);
    const core::CaseValuesBuffer& values = core::case_values();
    // read_next_case returns true at the end of the data, so the body runs only for a case
    // actually read.
    for (bool end = core::read_next_case(set); !end; end = core::read_next_case(set)) {
        if (core::aborted()) return;
        const std::int32_t y = values.integer_at(dependent_loc);
        if (mna_code_missing(y, state.DependentDeletion, dependent_md.md1, dependent_md.md2)) {
            ++work.DependentDeleted;
            continue;
        }
        bool deleted = false;
        for (int p = 1; p <= P && !deleted; ++p) {
            const std::int32_t code = values.integer_at(locs[static_cast<std::size_t>(p - 1)]);
            // Stored before any test, because without a deletion option the loop moves straight on
            // and the code is still needed for the tallies and the record.
            codes[static_cast<std::size_t>(p - 1)] = code;
            if (state.PredictorDeletion == kMnaDeleteNone) continue;
            const core::MissingDataCodes& md = predictor_md[static_cast<std::size_t>(p - 1)];
            // The missing test comes before the range test: a code of 9999 that is also MD1 counts
            // as missing data when MD1 is deleted, not as out of range.
            if (mna_code_missing(code, state.PredictorDeletion, md.md1, md.md2)) {
                ++work.PredictorDeleted;
                deleted = true;
            } else if (code < kLowestCode || code > kHighestCode) {
                ++work.RangeDeleted;
                deleted = true;
            }
        }
        if (deleted) continue;
        float weight = 1.0f;
        if (state.weighted()) {
            weight = values.single_at(weight_loc);
            // An MD code, an unreadable field or a weight of 0 or less
            // would count as a weight.
            if (!core::is_valid_weight(weight, weight_md.md1_real, weight_md.md2_real)) {
                ++work.WeightDeleted;
                continue;
            }
        }
        // Sums are formed in double precision, while the record keeps the 4-byte value for the
        // later passes.
        const double w = weight;
        for (int p = 0; p < P; ++p) categories.add(p, codes[static_cast<std::size_t>(p)], w);
        ++state.CasesUsed;
        state.SumOfWeights += w;
        if (!tally_mna_dependent_code(work, y, w, state.DependentCodeCapacity)) {
            core::print_line("0***** The number of dependent codes greater than MAXD");
            core::set_abort_flag();
            return;
        }
        // The dependent code goes last, so in a record elements 0 to P - 1 are the predictors and
        // element P is the dependent. Appending all P + 1 elements at once keeps the record width
        // that indexing relies on.
        codes[static_cast<std::size_t>(P)] = y;
        work.Records.Codes.insert(work.Records.Codes.end(), codes.begin(), codes.end());
        if (state.weighted()) work.Records.Weights.push_back(weight);
    }
    // The read that ended the loop may itself have set the abort flag, which the test inside the
    // loop would not see.
    if (core::aborted()) return;
    // MAXC= only sets where the list starts: it grows to hold every category.
    work.Categories = categories.cells(state.PredictorCodeCapacity);
    // Writes the grown capacity back, so the state agrees with the list's header.
    state.PredictorCodeCapacity = work.Categories[0].second_code;

    const int J = static_cast<int>(work.DependentCodes.size());
    state.DependentCodeCount = J;
    state.DependentCodeCountPlus1 = J + 1;
    // From here the weights have one entry more than the codes and counts, so loops over dependent
    // codes must stop at J and no further code may be tallied until the vectors are cleared.
    work.DependentWeights.push_back(state.SumOfWeights);
    print_case_counts(state, work);
    // Tested after the counts are printed, so the listing still shows why no case was left, and
    // before the divisions by the sum of weights.
    if (state.CasesUsed < 1) {
        core::report_error("No data cases");
        core::set_abort_flag();
        return;
    }
    work.DependentProportions.resize(static_cast<std::size_t>(J));
    work.DependentVariances.resize(static_cast<std::size_t>(J));
    for (std::size_t k = 0; k < static_cast<std::size_t>(J); ++k) {
        const double p = work.DependentWeights[k] / state.SumOfWeights;
        work.DependentProportions[k] = p;
        // The weighted sum of squares of the code's 0/1 indicator about its mean, not divided by
        // the total weight. With weight 30 out of 100, p is 0.3 and the result is 30 - 9 = 21.
        work.DependentVariances[k] = work.DependentWeights[k] - p * work.DependentWeights[k];
    }
    state.CategoryCount = work.Categories[0].first_code;
    // One constant, plus each predictor's categories less its last. Two predictors with 3 and 4
    // categories give 7 - 2 + 1 = 6.
    state.ParameterCount = state.CategoryCount - P + 1;
}

void list_mna_predictor_codes() {
    MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int K = state.CategoryCount;
    const int P = state.PredictorCount;
    work.CategoryWeights.clear();
    work.CategoryCounts.clear();
    work.CategoryCodes.clear();
    work.CategoryProportions.clear();
    work.CategoriesPerPredictor.assign(static_cast<std::size_t>(P), 0);
    // Starts at 1 because element 0 is the header. The cells come grouped by predictor, so a count
    // per predictor is enough to find each group in the plain arrays.
    for (int i = 1; i <= K; ++i) {
        const core::SparseTableCell& cell = work.Categories[static_cast<std::size_t>(i)];
        work.CategoryWeights.push_back(cell.weight_sum);
        work.CategoryCounts.push_back(cell.count);
        work.CategoryCodes.push_back(cell.second_code);
        work.CategoryProportions.push_back(cell.weight_sum / state.SumOfWeights);
        work.CategoriesPerPredictor[static_cast<std::size_t>(cell.first_code - 1)] += 1;
    }

    core::print_line("0    PREDICTOR                          NON-EMPTY CODES");
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const int last_start = core::session_settings().PageWidth - 4;
    int single = 0;
    state.LargestCategoryCount = 0;
    // Runs on across all predictors and is never reset, which works because the arrays hold the
    // groups in the same predictor order.
    std::size_t i = 0;
    for (int p = 1; p <= P; ++p) {
        const int count = work.CategoriesPerPredictor[static_cast<std::size_t>(p - 1)];
        state.LargestCategoryCount = std::max(state.LargestCategoryCount, count);
        const std::string& name = table.names[static_cast<std::size_t>(p - 1)];
        std::string line = core::format_variable_number(table.entry(p).number, 11, true) + " " +
                           core::format_text(name, kNameLength);
        int column = 37;
        for (int c = 0; c < count; ++c, ++i) {
            const std::string field = format_code_field(work.CategoryCodes[i]);
            const int width = static_cast<int>(field.size());
            // A field must end before the last page column. With a page width of 132 the limit is
            // 128: a 4-column field starting at 128 stays, a 5-column one gives 129 and moves to a
            // new line.
            if (column + width - 4 > last_start) {
                core::print_line(line);
                line.clear();
                column = 36;
            }
            // Columns count from 1, so a line of column - 1 characters puts the field exactly at
            // its column, also on a continuation line that starts out empty.
            line.resize(static_cast<std::size_t>(column - 1), ' ');
            line += field;
            column += width;
        }
        core::print_line(line);
        // A lone category is also the last one and gets no parameter, so the predictor could
        // contribute nothing to the fit. The loop goes on to list every predictor; if several have
        // one code, the last is reported.
        if (count < 2) single = table.entry(p).number;
    }
    if (single != 0) {
        // The sign selects the letter and is then dropped: -5 prints as R5, 5 as V5.
        core::report_error("ERROR: " + std::string(single < 0 ? "R" : "V") + std::to_string(std::abs(single)) +
                           " has only one code");
        core::set_abort_flag();
    }
}

}  // namespace kalv::regression
