// SEARCH's group model: the scratch case file, the per-code sums of a group
// (the accumulators), the group rows computed from them, and the application
// of a split, which moves the cases of the divided group to its two children
// in one pass over the case file.
#include "regression/search/search.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "platform/os/files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kalv::regression {
namespace {

constexpr std::size_t kCaseBufferBytes = 1 << 20;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A row whose sums about its first case exceed its sums about its mean by
// more than this lost too many digits to a first case far out: its group is
// summed again about the means.
constexpr double kFarOrigin = 256.0;

using namespace search_slots;


}  // namespace

// ---- the case file ----

bool SearchCaseFile::open(int record_doubles) {
    close();
    path_ = platform::session_temp_directory() + "search.cases";
    file_ = std::fopen(path_.c_str(), "w+b");
    if (file_ == nullptr) return false;
    width_ = std::max(record_doubles, 1);
    records_ = 0;
    writing_ = true;
    buffer_.assign(std::max<std::size_t>(kCaseBufferBytes / sizeof(double) / static_cast<std::size_t>(width_), 1) *
                       static_cast<std::size_t>(width_),
                   0.0);
    used_ = 0;
    offset_ = 0;
    return true;
}

SearchCaseFile& SearchCaseFile::operator=(SearchCaseFile&& other) noexcept {
    if (this == &other) return *this;
    close();
    std::swap(file_, other.file_);
    path_ = std::move(other.path_);
    width_ = other.width_;
    records_ = other.records_;
    writing_ = other.writing_;
    buffer_ = std::move(other.buffer_);
    used_ = other.used_;
    offset_ = other.offset_;
    return *this;
}

bool SearchCaseFile::flush() {
    if (used_ == 0) return true;
    const bool written = std::fwrite(buffer_.data(), sizeof(double), used_, file_) == used_;
    used_ = 0;
    return written;
}

bool SearchCaseFile::write(const double* record) {
    if (buffer_.size() - used_ < static_cast<std::size_t>(width_) && !flush()) return false;
    std::memcpy(buffer_.data() + used_, record, sizeof(double) * static_cast<std::size_t>(width_));
    used_ += static_cast<std::size_t>(width_);
    ++records_;
    return true;
}

bool SearchCaseFile::rewind() {
    if (file_ == nullptr) return false;
    const bool flushed = !writing_ || (flush() && std::fflush(file_) == 0);
    writing_ = false;
    used_ = 0;
    offset_ = 0;
    std::rewind(file_);
    return flushed;
}

const double* SearchCaseFile::next() {
    if (offset_ >= used_) {
        if (file_ == nullptr || writing_) return nullptr;
        const std::size_t read = std::fread(buffer_.data(), sizeof(double), buffer_.size(), file_);
        used_ = read - read % static_cast<std::size_t>(width_);
        offset_ = 0;
        if (used_ == 0) return nullptr;
    }
    const double* record = buffer_.data() + offset_;
    offset_ += static_cast<std::size_t>(width_);
    return record;
}

void SearchCaseFile::close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    std::remove(path_.c_str());
    file_ = nullptr;
    buffer_ = {};
    used_ = 0;
    offset_ = 0;
    records_ = 0;
}

// ---- the state ----

SearchState& search_state() {
    static SearchState state;
    return state;
}

void allocate_search_arrays() {
    SearchState& state = search_state();
    const std::size_t rows = static_cast<std::size_t>(2 * state.Options.MaxSplits + 1);
    const std::size_t sums = static_cast<std::size_t>(state.Wa) * static_cast<std::size_t>(state.P() + 1);
    state.Accumulators.assign(sums, 0.0);
    const std::size_t pass = static_cast<std::size_t>(search_pass_width(state)) * static_cast<std::size_t>(state.P() + 1);
    for (std::vector<double>& sums_of_pass : state.PassSums) sums_of_pass.assign(pass, 0.0);
    state.SumsError.assign(rows + 1, 0.0);
    state.CodeSlots.clear();
    for (const SearchPredictorEntry& entry : state.Predictors) state.CodeSlots.push_back(4 * (entry.ValueSlot - 1));
    state.GroupSums.assign(rows + 1, {});
    state.GroupMap.clear();
    state.GroupTable.assign(rows * static_cast<std::size_t>(state.Wg), 0.0);
    state.SplitTable.assign(static_cast<std::size_t>(state.Options.MaxSplits), SearchSplitRecord{});
    state.GainTable.assign(rows * state.Predictors.size(), 0.0);
    state.CurrentSplit = SearchSplitRecord{};
    state.ParentRow.assign(static_cast<std::size_t>(state.Wg), 0.0);
    state.Child1Sums.assign(static_cast<std::size_t>(state.Wa), 0.0);
    state.Child2Sums.assign(static_cast<std::size_t>(state.Wa), 0.0);
    for (std::vector<double>& row : state.ChildRows) row.assign(static_cast<std::size_t>(state.Wg), 0.0);
    state.GroupCount = 1;
    state.SplitsMade = 0;
}

// ---- the accumulators ----

int record_code_index(const double* record, int slot) {
    std::int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(record) + 4 * static_cast<std::size_t>(slot - 1),
                sizeof value);
    return value;
}

namespace {

// Slots of a pass row: MEANS N, Sw, the origin of Y and the weighted sums of
// Y and Y^2 about it; REGRESSION N, Sw, the origins of Y and Z, then the sums
// of Y, Z, Y^2, Z^2 and YZ about them. A row's origin is its first case, so
// its sums stay near its own spread wherever the group lies, and equal
// values add exactly nothing.
namespace pass_slots {
constexpr int kOriginY = 2;
constexpr int kSy = 3;  // MEANS
constexpr int kSyy = 4;
constexpr int kOriginZ = 3;  // REGRESSION
constexpr int kRegSy = 4;
constexpr int kRegSz = 5;
constexpr int kRegSyy = 6;
constexpr int kRegSzz = 7;
constexpr int kRegSyz = 8;
}  // namespace pass_slots

// Adds the case of weight w and values y, z (about the run's origins) to the
// rows of its codes. `kFirstCase`: a row's first case sets its origins, else
// they were set before the pass. Without `kWeighted` every weight is 1 and
// the rows leave their weight to their count.
template <bool kRegression, bool kFirstCase, bool kWeighted>
void add_case_about_rows(const double* record, double* base, const std::vector<int>& code_slots, std::size_t width) {
    using namespace pass_slots;
    const double w = kWeighted ? record[1] : 1.0;
    const double y = record[2];
    const double z = kRegression ? record[4] : 0.0;
    const auto* codes = reinterpret_cast<const char*>(record);
    for (const int slot : code_slots) {
        std::int32_t code = 0;
        std::memcpy(&code, codes + slot, sizeof code);
        double* row = base + static_cast<std::size_t>(code) * width;
        // A count of 0, compared as bits: the row's first case.
        if (kFirstCase && std::bit_cast<std::uint64_t>(row[kN]) == 0) {
            row[kOriginY] = y;
            if constexpr (kRegression) row[kOriginZ] = z;
        }
        row[kN] += 1.0;
        if constexpr (kWeighted) row[kSw] += w;
        const double dy = y - row[kOriginY];
        const double wdy = kWeighted ? w * dy : dy;
        if constexpr (kRegression) {
            const double dz = z - row[kOriginZ];
            const double wdz = kWeighted ? w * dz : dz;
            row[kRegSy] += wdy;
            row[kRegSz] += wdz;
            row[kRegSyy] += wdy * dy;
            row[kRegSzz] += wdz * dz;
            row[kRegSyz] += wdy * dz;
        } else {
            row[kSy] += wdy;
            row[kSyy] += wdy * dy;
        }
    }
}

template <bool kRegression, bool kWeighted>
void add_case_about_rows(const double* record, double* base, const std::vector<int>& code_slots, bool preset) {
    const std::size_t width = kRegression ? 9 : 5;
    if (preset) {
        add_case_about_rows<kRegression, false, kWeighted>(record, base, code_slots, width);
    } else {
        add_case_about_rows<kRegression, true, kWeighted>(record, base, code_slots, width);
    }
}

}  // namespace

int search_pass_width(const SearchState& state) {
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means: return 5;
        case SearchAnalysis::Regression: return 9;
        default: return state.Wa;
    }
}

void accumulate_search_case(const double* record, std::vector<double>& pass, bool preset) {
    const SearchState& state = search_state();
    const int K = state.K();
    const int Wa = state.Wa;
    double* base = pass.data();
    // The weight in d2, Y about its origin in d3, Z about its origin in d5.
    const bool weighted = state.Options.WeightPosition != 0;
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            if (weighted) {
                add_case_about_rows<false, true>(record, base, state.CodeSlots, preset);
            } else {
                add_case_about_rows<false, false>(record, base, state.CodeSlots, preset);
            }
            return;
        case SearchAnalysis::Regression:
            if (weighted) {
                add_case_about_rows<true, true>(record, base, state.CodeSlots, preset);
            } else {
                add_case_about_rows<true, false>(record, base, state.CodeSlots, preset);
            }
            return;
        default:
            break;
    }
    const auto add_to = [&](auto&& add) {
        for (const SearchPredictorEntry& entry : state.Predictors)
            add(base + static_cast<std::size_t>(record_code_index(record, entry.ValueSlot) - K) * Wa);
    };
    if (state.Options.DependentCount == 1) {
        // The dependent code index in the first 4 bytes, the weight in d2.
        const int category = record_code_index(record, 1);
        add_to([record, category](double* row) {
            row[kN] += 1.0;
            row[1 + category] += record[1];
        });
    } else {
        add_to([record, K](double* row) {
            row[kN] += 1.0;
            for (int j = 1; j <= K; ++j) row[1 + j] += record[j - 1];
        });
    }
}

void search_merge_row(double* into, const double* from) {
    const SearchState& state = search_state();
    if (state.categorical()) {
        for (int s = 0; s < state.Wa; ++s) into[s] += from[s];
        return;
    }
    const bool regression = state.Options.Analysis == SearchAnalysis::Regression;
    const double wa = into[kSw];
    const double wb = from[kSw];
    const double w = wa + wb;
    into[kN] += from[kN];
    if (wb == 0.0) return;
    if (wa == 0.0 || w == 0.0) {
        const double n = into[kN];
        std::copy(from, from + (regression ? kSPyz + 1 : kSSy + 1), into);
        into[kN] = n;
        into[kSw] = w;
        return;
    }
    // The pairwise formula: the spread between the means, weighted wa wb / w.
    const double f = wa * (wb / w);
    const double dy = from[kMeanY] - into[kMeanY];
    into[kSw] = w;
    into[kMeanY] += dy * (wb / w);
    into[kSSy] += from[kSSy] + dy * dy * f;
    if (!regression) return;
    const double dz = from[kMeanZ] - into[kMeanZ];
    into[kMeanZ] += dz * (wb / w);
    into[kSSz] += from[kSSz] + dz * dz * f;
    into[kSPyz] += from[kSPyz] + dy * dz * f;
}

namespace {

// The derived slots of one accumulator row; `total` marks row 0, whose slope
// stays undefined without covariate variation.
void derive_row(double* row, bool total) {
    const SearchState& state = search_state();
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            break;
        case SearchAnalysis::Regression:
            if (row[kSw] == 0.0) {
                row[kSlope] = row[kIntercept] = 0.0;
            } else if (covariate_varies(row[kSSz])) {
                row[kSlope] = row[kSPyz] / row[kSSz];
                row[kIntercept] = row[kMeanY] - row[kMeanZ] * row[kSlope];
            } else {
                row[kSlope] = row[kIntercept] = total ? kNotANumber : 0.0;
            }
            break;
        default: {
            double sum = 0.0;
            for (int k = 1; k <= state.K(); ++k) sum += row[1 + k];
            row[kSw] = sum;
            break;
        }
    }
}

}  // namespace

namespace {

// The relative error of a sum of squares `about` the mean taken from sums
// `raw` about an origin, over n cases: the roundings of the additions grow
// with the root of n, and the origin's distance from the mean multiplies
// them by raw / about. Infinite when that is beyond kFarOrigin.
double summed_error(double raw, double about, double n) {
    if (raw == 0.0) return 0.0;  // every value equal to the origin: exact
    const double lost = raw / about;
    if (!(lost <= kFarOrigin)) return std::numeric_limits<double>::infinity();
    return 4.0 * kSearchRounding * std::sqrt(n) * std::max(lost, 1.0);
}

}  // namespace

double search_rows_from_pass(const std::vector<double>& pass, std::vector<double>& sums) {
    using namespace pass_slots;
    const SearchState& state = search_state();
    const int P = state.P();
    if (state.categorical()) {
        std::copy(pass.begin(), pass.end(), sums.begin());
        return 0.0;
    }
    const bool regression = state.Options.Analysis == SearchAnalysis::Regression;
    const bool weighted = state.Options.WeightPosition != 0;
    const std::size_t width = static_cast<std::size_t>(search_pass_width(state));
    std::fill(sums.begin(), sums.end(), 0.0);
    double error = 0.0;
    for (int r = 1; r <= P; ++r) {
        const double* from = pass.data() + static_cast<std::size_t>(r) * width;
        double* row = state.row(sums, r);
        const double N = from[kN];
        const double Sw = weighted ? from[kSw] : N;
        row[kN] = N;
        row[kSw] = Sw;
        if (N == 0.0) continue;
        if (!regression) {
            const double Sy = from[kSy];
            row[kMeanY] = from[kOriginY] + Sy / Sw;
            row[kSSy] = std::max(from[kSyy] - Sy * (Sy / Sw), 0.0);
            error = std::max(error, summed_error(from[kSyy], row[kSSy], N));
            continue;
        }
        const double Sy = from[kRegSy];
        const double Sz = from[kRegSz];
        row[kMeanY] = from[kOriginY] + Sy / Sw;
        row[kMeanZ] = from[kOriginZ] + Sz / Sw;
        row[kSSy] = std::max(from[kRegSyy] - Sy * (Sy / Sw), 0.0);
        row[kSSz] = std::max(from[kRegSzz] - Sz * (Sz / Sw), 0.0);
        row[kSPyz] = from[kRegSyz] - Sy * (Sz / Sw);
        error = std::max({error, summed_error(from[kRegSyy], row[kSSy], N), summed_error(from[kRegSzz], row[kSSz], N)});
    }
    return error;
}

void sum_search_group(int g, const std::vector<double>* about) {
    using namespace pass_slots;
    SearchState& state = search_state();
    std::vector<double>& pass = state.PassSums[0];
    std::fill(pass.begin(), pass.end(), 0.0);
    const std::size_t width = static_cast<std::size_t>(search_pass_width(state));
    if (about != nullptr && !state.categorical()) {
        const bool regression = state.Options.Analysis == SearchAnalysis::Regression;
        for (int r = 1; r <= state.P(); ++r) {
            double* row = pass.data() + static_cast<std::size_t>(r) * width;
            row[kOriginY] = state.row(*about, r)[kMeanY];
            if (regression) row[kOriginZ] = state.row(*about, r)[kMeanZ];
        }
    }
    const auto group = static_cast<std::int16_t>(g);
    SearchCaseFile& cases = state.CaseFile;
    cases.rewind();
    std::size_t i = 0;
    for (const double* record = cases.next(); record != nullptr; record = cases.next(), ++i)
        if (state.GroupMap[i] == group) accumulate_search_case(record, pass, about != nullptr);
    cases.rewind();
}

void take_search_pass_sums(int g, const std::vector<double>& pass, std::vector<double>& sums) {
    SearchState& state = search_state();
    double error = search_rows_from_pass(pass, sums);
    if (!std::isfinite(error)) {
        // A row's first case lay far out: sum the group again about its means.
        sum_search_group(g, &sums);
        error = search_rows_from_pass(state.PassSums[0], sums);
    }
    state.SumsError[static_cast<std::size_t>(g)] = error;
}

void finish_search_accumulators(std::vector<double>& sums) {
    const SearchState& state = search_state();
    const int P = state.P();
    for (int r = 1; r <= P; ++r) derive_row(state.row(sums, r), false);
    double* total = state.row(sums, 0);
    std::fill(total, total + state.Wa, 0.0);
    const SearchPredictorEntry& first = state.Predictors.front();
    const int from = first.FirstCodeOffset + 1 - state.K();
    for (int r = from; r < from + first.CodeCount; ++r) search_merge_row(total, state.row(sums, r));
    derive_row(total, true);
}

// ---- group rows ----

double search_shown_mean(double mean, bool covariate) {
    const SearchState& state = search_state();
    return mean + (covariate ? state.OriginZ : state.OriginY);
}

double search_shown_value(const double* row, int slot) {
    const SearchState& state = search_state();
    if (slot == 2 && !state.categorical()) return search_shown_mean(row[2]);
    if (state.Options.Analysis != SearchAnalysis::Regression) return row[slot];
    if (slot == 4) return search_shown_mean(row[4], true);
    // The line through the means about the origins, moved to the data's own.
    if (slot == 7) return row[7] + (state.OriginY - state.OriginZ * row[6]);
    return row[slot];
}

namespace {

double chi_variation(const double* weights, int K, double S) {
    double sum = S > 0.0 ? S * std::log(S) : 0.0;
    for (int k = 0; k < K; ++k)
        if (weights[k] != 0.0) sum -= weights[k] * std::log(weights[k]);
    return 2.0 * sum;
}

// -2 sum C_k ln(C_k / S) over the cumulative weights C_k that are not 0.
double rank_variation(const double* weights, int K, double S) {
    double sum = 0.0;
    double C = 0.0;
    for (int k = 0; k < K; ++k) {
        C += weights[k];
        if (C != 0.0) sum += C * std::log(C / S);
    }
    return -2.0 * sum;
}

}  // namespace

double search_variation(const double* totals) {
    const SearchState& state = search_state();
    const double S = totals[kSw];
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            return totals[kSSy];
        case SearchAnalysis::Regression:
            if (!covariate_varies(totals[kSSz])) return totals[kSSy];
            return totals[kSSy] - totals[kSPyz] / totals[kSSz] * totals[kSPyz];
        case SearchAnalysis::Chi:
            return chi_variation(totals + 2, state.K(), S);
        case SearchAnalysis::Rank:
            return rank_variation(totals + 2, state.K(), S);
        case SearchAnalysis::Tau: {
            double sum = S * S;
            for (int k = 0; k < state.K(); ++k) sum -= totals[2 + k] * totals[2 + k];
            return sum;
        }
    }
    return 0.0;
}

void compute_search_group_row(const std::vector<double>& sums, double* row) {
    const SearchState& state = search_state();
    const double* T = state.row(sums, 0);
    const double N = T[kN];
    const double S = T[kSw];
    const double D = S - S / N;
    std::fill(row, row + state.Wg, 0.0);
    row[kGroupN] = N;
    row[kGroupSw] = S;
    const double V = search_variation(T);
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            row[2] = T[kMeanY];
            row[3] = T[kSSy] / D;
            break;
        case SearchAnalysis::Regression: {
            const double SSy = T[kSSy];
            const double SPyz = T[kSPyz];
            const double SSz = T[kSSz];
            row[2] = T[kMeanY];
            row[3] = SSy / D;
            row[4] = T[kMeanZ];
            row[5] = SSz / D;
            if (covariate_varies(SSz)) {
                row[6] = SPyz / SSz;
                row[7] = T[kMeanY] - T[kMeanZ] * row[6];
                row[8] = SSy > 0.0 ? SPyz / std::sqrt(SSy * SSz) : 0.0;
            } else {
                // No covariate variation: no line, and the variation about the mean.
                row[6] = row[7] = kNotANumber;
            }
            break;
        }
        default:
            std::copy(T + 2, T + 2 + state.K(), row + 2);
            break;
    }
    row[variation_slot(state)] = V;
}

// ---- applying a split ----

namespace {

// The outlier listing of the divided group: the limits line and the heading
// before the first case outside the limits.
struct OutlierListing {
    bool active = false;
    bool started = false;
    double lower = 0.0;
    double upper = 0.0;
    std::string limits;
};

OutlierListing prepare_outliers(const double* totals) {
    const SearchState& state = search_state();
    OutlierListing listing;
    const double d = state.Options.OutlierDistance;
    if (d == 0.0 || state.categorical()) return listing;
    const double Sw = totals[kSw];
    const double mean = search_shown_mean(totals[kMeanY]);
    const double sd = std::sqrt(std::max(totals[kSSy], 0.0) / (Sw - Sw / totals[kN]));
    listing.active = true;
    listing.lower = mean - d * sd;
    listing.upper = mean + d * sd;
    listing.limits = "0  Cases outside range " + core::format_fixed(listing.lower, 0, 3) + " to " +
                     core::format_fixed(listing.upper, 0, 3);
    return listing;
}

// Lists the case when it lies outside the limits; false when a page break was cancelled.
bool list_outlier(OutlierListing& listing, const double* record) {
    const SearchState& state = search_state();
    const double Y = record[0];
    if (!(Y < listing.lower || Y > listing.upper)) return true;
    const bool weighted = state.Options.WeightPosition != 0;
    if (!listing.started) {
        listing.started = true;
        if (core::listing_state().LineCount + 3 >= core::session_settings().PageLength) {
            core::start_new_page();
            if (core::run_status().CancelFlag) return false;
        }
        core::print_line(listing.limits + "\\");
        core::print_line(std::string("              ID           Y") + (weighted ? "          WT" : ""));
    }
    const double id = record[state.IdIndex - 1];
    std::string line = core::format_int(static_cast<long long>(std::trunc(id)), 16) + core::format_general(Y, 16, 6);
    if (weighted) line += core::format_general(record[1], 16, 6);
    core::print_line(line);
    return !core::run_status().CancelFlag;
}

}  // namespace

namespace {

// The pass of a split: each case of group g goes to its child; the cases
// of `summed` (of both children when it is 0) are added to the pass sums.
// False when a page break of the outlier listing was cancelled.
bool divide_cases(const SearchSplitRecord& R, OutlierListing& outliers, int summed) {
    SearchState& state = search_state();
    std::vector<char> first_child(static_cast<std::size_t>(state.code_count() + 1), 0);
    for (int i = 1; i <= R.FirstCount; ++i) first_child[static_cast<std::size_t>(R.Codes[static_cast<std::size_t>(i)])] = 1;
    const int slot = state.predictor(R.Predictor).ValueSlot;
    const auto g = static_cast<std::int16_t>(R.Group);
    const auto c1 = static_cast<std::int16_t>(R.FirstChild);
    const auto c2 = static_cast<std::int16_t>(R.SecondChild);
    std::vector<double>& second = state.PassSums[1];
    std::vector<double>& first = state.PassSums[0];

    SearchCaseFile& cases = state.CaseFile;
    cases.rewind();
    std::size_t i = 0;
    for (const double* record = cases.next(); record != nullptr; record = cases.next(), ++i) {
        std::int16_t& group = state.GroupMap[i];
        if (group != g) continue;
        if (outliers.active && !list_outlier(outliers, record)) return false;
        group = first_child[static_cast<std::size_t>(record_code_index(record, slot))] != 0 ? c1 : c2;
        if (summed == 0) {
            accumulate_search_case(record, group == c1 ? first : second);
        } else if (group == summed) {
            accumulate_search_case(record, first);
        }
    }
    cases.rewind();
    return true;
}

}  // namespace

void apply_search_split() {
    SearchState& state = search_state();
    const SearchSplitRecord& R = state.CurrentSplit;
    if (state.GroupCount == 1) return;
    const int h = R.NextGroup;
    const auto load = [&state](int group) {
        state.Accumulators = state.GroupSums[static_cast<std::size_t>(group)];
    };
    if (!R.Divides) {
        if (h != 0) load(h);
        return;
    }

    OutlierListing outliers = prepare_outliers(state.row(state.Accumulators, 0));
    const double parent_error = state.SumsError[static_cast<std::size_t>(R.Group)];
    const SearchChildPlan plan = plan_search_children(R, parent_error);
    for (std::vector<double>& pass : state.PassSums) std::fill(pass.begin(), pass.end(), 0.0);
    for (int child : {R.FirstChild, R.SecondChild})
        state.GroupSums[static_cast<std::size_t>(child)].assign(state.Accumulators.size(), 0.0);
    const auto sums_of = [&state](int child) -> std::vector<double>& {
        return state.GroupSums[static_cast<std::size_t>(child)];
    };

    if (!divide_cases(R, outliers, plan.Derive ? plan.Summed : 0)) {
        core::set_abort_flag();
        return;
    }
    if (plan.Derive) {
        take_search_pass_sums(plan.Summed, state.PassSums[0], sums_of(plan.Summed));
        if (!derive_search_child(plan, parent_error)) {
            // Some row would lose its digits as a difference: a second pass sums it.
            sum_search_group(plan.Derived, nullptr);
            take_search_pass_sums(plan.Derived, state.PassSums[0], sums_of(plan.Derived));
        }
    } else {
        // In this order: a child summed again takes the first pass sums.
        take_search_pass_sums(R.FirstChild, state.PassSums[0], sums_of(R.FirstChild));
        take_search_pass_sums(R.SecondChild, state.PassSums[1], sums_of(R.SecondChild));
    }
    for (int child : {R.FirstChild, R.SecondChild})
        finish_search_accumulators(state.GroupSums[static_cast<std::size_t>(child)]);
    load(h != 0 ? h : R.FirstChild);
}

}  // namespace kalv::regression
