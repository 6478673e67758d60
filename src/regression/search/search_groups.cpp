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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kalv::regression {
namespace {

constexpr std::size_t kCaseBufferBytes = 1 << 20;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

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
    state.ScratchAccumulators.assign(sums, 0.0);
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

// Adds a case of weight w and values y, z (about the origins) to a row by
// the weighted running mean: the sums stay about the row's own means.
void add_to_means(double* row, double w, double y, double z, bool regression) {
    row[kN] += 1.0;
    const double before = row[kSw];
    const double after = before + w;
    if (before == 0.0 || after == 0.0) {
        // The first value is the mean itself, so that equal values add nothing.
        row[kSw] = after;
        row[kMeanY] = y;
        row[kSSy] = 0.0;
        if (regression) {
            row[kMeanZ] = z;
            row[kSSz] = row[kSPyz] = 0.0;
        }
        return;
    }
    row[kSw] = after;
    const double share = w / after;
    const double dy = y - row[kMeanY];
    row[kMeanY] += dy * share;
    row[kSSy] += w * dy * (y - row[kMeanY]);
    if (!regression) return;
    const double dz = z - row[kMeanZ];
    row[kMeanZ] += dz * share;
    row[kSSz] += w * dz * (z - row[kMeanZ]);
    row[kSPyz] += w * dy * (z - row[kMeanZ]);
}

}  // namespace

void accumulate_search_case(const double* record, std::vector<double>& sums) {
    const SearchState& state = search_state();
    const int K = state.K();
    const int Wa = state.Wa;
    double* base = sums.data();
    const auto add_to = [&](auto&& add) {
        for (const SearchPredictorEntry& entry : state.Predictors)
            add(base + static_cast<std::size_t>(record_code_index(record, entry.ValueSlot) - K) * Wa);
    };
    // The weight in d2, Y about its origin in d3, Z about its origin in d5.
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            add_to([record](double* row) { add_to_means(row, record[1], record[2], 0.0, false); });
            break;
        case SearchAnalysis::Regression:
            add_to([record](double* row) { add_to_means(row, record[1], record[2], record[4], true); });
            break;
        default:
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
            break;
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
    // Both children are summed from their cases: a child's sums taken as the
    // parent's less the other child's would lose its digits to the spread
    // between them.
    std::fill(state.Accumulators.begin(), state.Accumulators.end(), 0.0);
    std::vector<double>& second = state.ScratchAccumulators;
    std::fill(second.begin(), second.end(), 0.0);

    // The first child's code indices, by code index.
    std::vector<char> first_child(static_cast<std::size_t>(state.code_count() + 1), 0);
    for (int i = 1; i <= R.FirstCount; ++i) first_child[static_cast<std::size_t>(R.Codes[static_cast<std::size_t>(i)])] = 1;
    const int slot = state.predictor(R.Predictor).ValueSlot;
    const auto g = static_cast<std::int16_t>(R.Group);
    const auto c1 = static_cast<std::int16_t>(R.FirstChild);
    const auto c2 = static_cast<std::int16_t>(R.SecondChild);

    SearchCaseFile& cases = state.CaseFile;
    cases.rewind();
    std::size_t i = 0;
    for (const double* record = cases.next(); record != nullptr; record = cases.next(), ++i) {
        std::int16_t& group = state.GroupMap[i];
        if (group != g) continue;
        if (outliers.active && !list_outlier(outliers, record)) {
            core::set_abort_flag();
            return;
        }
        const int code = record_code_index(record, slot);
        if (first_child[static_cast<std::size_t>(code)] != 0) {
            group = c1;
            accumulate_search_case(record, state.Accumulators);
        } else {
            group = c2;
            accumulate_search_case(record, second);
        }
    }
    cases.rewind();
    finish_search_accumulators(state.Accumulators);
    finish_search_accumulators(second);

    state.GroupSums[static_cast<std::size_t>(R.FirstChild)] = state.Accumulators;
    state.GroupSums[static_cast<std::size_t>(R.SecondChild)] = second;
    if (h != 0 && h != R.FirstChild) load(h);
}

}  // namespace kalv::regression
