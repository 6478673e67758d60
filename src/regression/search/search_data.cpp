// SEARCH's data pass: every case is read once; the usable ones are turned
// into compact records (code indices in place of codes, weighted products
// precomputed) on the case file and added to group 1's sums.
#include "regression/search/search.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "platform/os/files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kalv::regression {
namespace {

// Validates cases in a fixed order (weight, dependent variable, predictor codes), and the first
// failed check decides which rejection counter a case adds to. Lookup tables are built from the
// code lists before reading, so each code becomes a 1-based list index, with 0 meaning not listed.
// An accepted case is rewritten in place in the shared case buffer, then copied to the scratch
// file, given a GroupMap entry and added to the pass sums. After the last case the pass sums
// become the accumulators, the row of group 1 and its stored sums. Failures set the abort flag and
// return early.
constexpr int kLowestDependentCode = -32767;
constexpr int kCodeTableSize = 100;  // predictor codes lie in 0..99

// The dependent codes of a categorical analysis, sorted, each with the index
// of its first appearance in the code list.
struct DependentCodes {
    // Pairs of code and 1-based index, in ascending code order and without repeated codes, as the
    // binary search in index_of needs.
    std::vector<std::pair<int, int>> sorted;

    explicit DependentCodes(const SearchState& state) {
        for (int k = 1; k <= state.K(); ++k) sorted.emplace_back(state.code_at(k), k);
        // Equal codes keep their order: the first index stays first.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Keeps the first pair of each run of equal codes. Codes 5, 3, 5 sort to (3,2), (5,1),
        // (5,3), and (5,3) is dropped, so 5 maps to index 1.
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     sorted.end());
    }
    // Returns 0 for an unlisted code, which cannot be mistaken for a real index because those
    // start at 1.
    int index_of(int code) const {
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), code,
                                         [](const auto& item, int value) { return item.first < value; });
        return it != sorted.end() && it->first == code ? it->second : 0;
    }
};

// For each predictor entry, the code index of each code 0..99 (0 when not listed).
std::vector<std::array<int, kCodeTableSize>> predictor_code_tables(const SearchState& state) {
    std::vector<std::array<int, kCodeTableSize>> tables(state.Predictors.size());
    for (std::size_t p = 0; p < state.Predictors.size(); ++p) {
        const SearchPredictorEntry& entry = state.Predictors[p];
        tables[p].fill(0);
        // Counts down so that the lowest index is written last and wins when a code is listed
        // twice, the same choice DependentCodes makes. Listed codes must lie in 0..99, since each
        // is used directly as a table position.
        for (int i = entry.CodeCount; i >= 1; --i) {
            // The index runs through the whole code list, not from 1 for each predictor: with an
            // offset of 4, the first code gets index 5.
            const int index = entry.FirstCodeOffset + i;
            tables[p][static_cast<std::size_t>(state.code_at(index))] = index;
        }
    }
    return tables;
}

// Slots count four-byte units from 1, while real positions count eight-byte units. Slot 3
// therefore starts at byte 8, where real 2 starts, and writing one overwrites part of the other.
void put_integer(core::CaseValuesBuffer& values, int slot, std::int32_t value) {
    std::memcpy(values.bytes().data() + 4 * static_cast<std::size_t>(slot - 1), &value, sizeof value);
}

void print_rejections() {
    const SearchState& state = search_state();
    // A case raises at most one of the three counters, so their sum is a number of cases.
    const int rejected = state.RejectedWeight + state.RejectedDependent + state.RejectedCode;
    core::print_line("0" + core::format_int(rejected, 0) + " cases rejected:");
    if (state.RejectedWeight > 0)
        core::print_line("0    " + core::format_int(state.RejectedWeight, 0) +
                         " for missing data or zero in the weight variable");
    if (state.RejectedDependent > 0)
        core::print_line("0    " + core::format_int(state.RejectedDependent, 0) + " in the dependent variable");
    if (state.RejectedCode > 0)
        core::print_line("0" + core::format_int(state.RejectedCode, 9) + " for code outside range");
    core::print_line("0Number of cases: " + core::format_int(state.CasesAccepted, 0));
}

void print_weighting_note() {
    const SearchState& state = search_state();
    core::print_line(
        "0Variances calculated from weighted data tend to be underestimates. This may not affect the splits\\"
        " unless they are stopped by the significance criterion since they are based on differences in sums of\\"
        " squares, not variances. An approximate correction factor for variance:\\0     n * sum(wt**2) divided by "
        "sum(wt)**2");
    // Equal weights give exactly the neutral factor 1. Weights 1, 1 and 2 give 3 * 6 / 4**2 =
    // 1.125.
    const double factor =
        state.CasesAccepted * state.SumOfSquaredWeights / (state.SumOfWeights * state.SumOfWeights);
    core::print_line("0For the first group (full sample) the correction factor is " + core::format_fixed(factor, 0, 3));
    core::print_line(
        "0The correction factor for subsequent groups may be smaller if they have less\\ variability in their "
        "weights or larger if they have more variability.");
}

// Whether the case adds whole numbers to its category slots: its weight with
// one dependent variable, else its shares of the weight.
bool whole_category_weights(const core::CaseValuesBuffer& values, const SearchOptions& o, int K, double w) {
    const auto whole = [](double value) { return value == std::trunc(value); };
    // With several dependent variables the reals tested below must already hold the shares of the
    // weight, so this is called after they are rewritten.
    if (o.DependentCount == 1) return whole(w);
    for (int k = 1; k <= K; ++k)
        if (!whole(values.real(k))) return false;
    return true;
}

}  // namespace

// Needs the options, predictors, code list, record size and pass sums set up beforehand. Callers
// learn of a failure from the abort flag, as nothing is returned.
void read_search_data() {
    SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    const int set = state.InputSet;
    state.CasesAccepted = 0;
    state.RejectedWeight = state.RejectedDependent = state.RejectedCode = 0;
    state.SumOfWeights = state.SumOfSquaredWeights = 0.0;
    state.OriginY = state.OriginZ = 0.0;
    // Starts true for a categorical analysis and is cleared by the first accepted case that adds a
    // fraction. plan_search_children later relies on it to derive a child by plain subtraction.
    state.WholeSums = state.categorical();
    state.SplitsMade = 0;
    state.GroupCount = 1;
    state.GroupMap.clear();
    std::vector<double>& pass = state.PassSums[0];
    std::fill(pass.begin(), pass.end(), 0.0);
    if (!state.CaseFile.open(state.RecordDoubles)) {
        core::run_status().IoStatus = platform::last_error();
        core::report_io_error("SCRATCH FILE SRC1");
        core::set_abort_flag();
        return;
    }

    const core::VariableTable& table = core::unit_set(set).variables;
    const auto codes_of = [&table](int position) { return table.codes(position); };
    const int weight_loc = core::output_loc(set, o.WeightPosition);
    const int covariate_loc = core::output_loc(set, o.CovariatePosition);
    const bool categorical = state.categorical();
    const bool one_category_variable = categorical && o.DependentCount == 1;
    const DependentCodes dependent_codes(state);
    const std::vector<std::array<int, kCodeTableSize>> code_tables = predictor_code_tables(state);
    core::CaseValuesBuffer& values = core::case_values();
    const int K = state.K();
    std::vector<double> record(static_cast<std::size_t>(state.RecordDoubles));

    // A flag is needed because 0 is itself a possible origin.
    bool origin_fixed = false;
    bool end = core::read_next_case(set);
    // The next case is read in the loop header, so each continue below still moves on to a new
    // case.
    for (; !end && !core::aborted(); end = core::read_next_case(set)) {
        double w = 1.0;
        if (o.WeightPosition != 0) {
            w = values.real_at(weight_loc);
            const core::MissingDataCodes& md = codes_of(o.WeightPosition);
            if (!core::is_valid_weight(w, md.md1_real, md.md2_real)) {
                ++state.RejectedWeight;
                continue;
            }
        }
        // The covariate is read before d2 may be written over it.
        const double Z = covariate_loc != 0 ? values.real_at(covariate_loc) : 0.0;
        if (!categorical) {
            const double Y = values.real(1);
            const core::MissingDataCodes& md = codes_of(1);
            bool missing = core::is_md_missing(Y, md.md1_real, md.md2_real);
            if (!missing && o.CovariatePosition != 0) {
                const core::MissingDataCodes& cmd = codes_of(o.CovariatePosition);
                // A missing covariate rejects the case under the same counter as a missing
                // dependent value.
                missing = core::is_md_missing(Z, cmd.md1_real, cmd.md2_real);
            }
            if (missing) {
                ++state.RejectedDependent;
                continue;
            }
            values.set_real(2, w);
        } else if (one_category_variable) {
            // Codes below -32767 are raised to it before the lookup, so -40000 is treated as
            // -32767.
            const int code = std::max(values.integer(1), kLowestDependentCode);
            const int index = dependent_codes.index_of(code);
            if (index == 0) {
                ++state.RejectedCode;
                continue;
            }
            put_integer(values, 1, index);
            values.set_real(2, w);
        } else {
            double sum = 0.0;
            bool missing = false;
            for (int k = 1; k <= K && !missing; ++k) {
                const core::MissingDataCodes& md = codes_of(k);
                missing = core::is_md_missing(values.real(k), md.md1_real, md.md2_real);
                sum += values.real(k);
            }
            // A zero sum is rejected because the shares below divide by it.
            if (missing || sum == 0.0) {
                ++state.RejectedDependent;
                continue;
            }
            // Scales the values to add up to the weight: 1, 1, 2 with weight 2 become 0.5, 0.5, 1.
            for (int k = 1; k <= K; ++k) values.set_real(k, values.real(k) * w / sum);
        }

        bool outside = false;
        for (std::size_t p = 0; p < state.Predictors.size() && !outside; ++p) {
            const int slot = state.Predictors[p].ValueSlot;
            const int code = values.integer(slot);
            // The range test comes first so that a code such as -1 or 100 never indexes the table;
            // it gets 0, like an unlisted code.
            const int index = code >= 0 && code < kCodeTableSize ? code_tables[p][static_cast<std::size_t>(code)] : 0;
            outside = index == 0;
            put_integer(values, slot, index);
        }
        if (outside) {
            ++state.RejectedCode;
            continue;
        }

        if (!categorical) {
            // The origin is an accepted case's: a rejected one may lie far from them all.
            if (!origin_fixed) {
                origin_fixed = true;
                state.OriginY = values.real(1);
                state.OriginZ = Z;
            }
            // Taking a constant from every value leaves sums of squares about the mean unchanged
            // but keeps the numbers small, so less is lost to rounding. With an origin of 1000,
            // 1003 is stored as 3.
            values.set_real(3, values.real(1) - state.OriginY);
            if (o.Analysis == SearchAnalysis::Regression) values.set_real(5, Z - state.OriginZ);
        }
        if (state.WholeSums) state.WholeSums = whole_category_weights(values, o, K, w);
        // Totals change only after all checks have passed, so they describe the accepted cases
        // alone.
        ++state.CasesAccepted;
        state.SumOfWeights += w;
        state.SumOfSquaredWeights += w * w;
        // Copies the leading RecordDoubles doubles, so the rewriting of slots above must be
        // finished by now.
        std::memcpy(record.data(), values.bytes().data(), sizeof(double) * record.size());
        if (!state.CaseFile.write(record.data())) {
            core::run_status().IoStatus = platform::last_error();
            core::report_io_error("SCRATCH FILE SRC1");
            core::set_abort_flag();
            return;
        }
        // Added once per written record, which keeps entry i of the map matched to record i of the
        // file.
        state.GroupMap.push_back(1);
        accumulate_search_case(record.data(), pass);
    }
    if (core::aborted()) return;
    // Whole numbers add exactly while their sums stay below 2^53.
    state.WholeSums = state.WholeSums && state.SumOfWeights < 0x1p53;

    print_rejections();
    // Two groups of MinCases each need twice that many: with a minimum of 25, 49 cases stop the
    // run and 50 go on.
    if (state.CasesAccepted < 2 * o.MinCases) {
        core::print_line("0Number of cases less than the minimum required");
        core::set_abort_flag();
        return;
    }
    if (!state.CaseFile.rewind()) {
        core::run_status().IoStatus = platform::last_error();
        core::report_io_error("SCRATCH FILE SRC1");
        core::set_abort_flag();
        return;
    }
    // The order matters: the sums are taken from the pass, then finished, and only then used for
    // the group row.
    take_search_pass_sums(1, pass, state.Accumulators);
    finish_search_accumulators(state.Accumulators);
    core::end_data_pass(set, 1);
    if (core::aborted()) return;

    double* group1 = state.group_row(1);
    compute_search_group_row(state.Accumulators, group1);
    // Turns the threshold from a fraction of the full sample's variation into an absolute amount;
    // Tau keeps it as given. The option itself is overwritten, so a second call without resetting
    // it would scale it twice.
    if (o.Analysis != SearchAnalysis::Tau) state.Options.Threshold *= group1[variation_slot(state)];
    if (o.WeightPosition != 0) print_weighting_note();
    // Stored under the group's number, and only after finishing, so the entry holds finished sums.
    state.GroupSums[1] = state.Accumulators;
}

}  // namespace kalv::regression
