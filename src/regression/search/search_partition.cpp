// SEARCH's partition search: for every predictor, the admissible divisions
// of its codes present in the group (kept in order, reordered first, or one
// code against the rest), the predictor's best division, and the choice among
// the predictors by rank and gain; with TRACE, the lines that show it.
#include "regression/search/search.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalv::regression {
namespace {

// One more than the highest rank the option checks let through, so the first acceptable predictor
// passes the rank test whatever its rank.
constexpr int kAboveEveryRank = 10;
constexpr double kShownShare = 0.1;  // percent below which a category is left out of a list

using namespace search_slots;

// The weights of a row's K categories, cumulated when `cumulative`.
std::vector<double> category_weights(const double* row, int K, bool cumulative) {
    // The category weights begin at index 2 of a row. Cumulating runs upwards in place, so 2, 3, 5
    // becomes 2, 5, 10.
    std::vector<double> weights(row + 2, row + 2 + K);
    if (cumulative)
        for (int k = 1; k < K; ++k) weights[static_cast<std::size_t>(k)] += weights[static_cast<std::size_t>(k - 1)];
    return weights;
}

// |sum over k of w_k ln((w_k / r_k) (S_r / S))| over the categories where both
// weights are not 0: how far a code's distribution lies from the reference's.
double log_distance(const std::vector<double>& w, double S, const std::vector<double>& r, double S_r) {
    // A code without weight has no distribution to compare and gets distance 0, which also avoids
    // the division by S.
    if (S == 0.0) return 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < w.size(); ++k)
        if (w[k] != 0.0 && r[k] != 0.0) sum += w[k] * std::log((w[k] / r[k]) * (S_r / S));
    return std::abs(sum);
}

std::size_t first_largest(const std::vector<double>& values) {
    // The strict comparison keeps the first of several equal values, so the reference code does
    // not depend on later ties. An empty vector also gives 0, so callers must have at least one
    // row before they use the index.
    std::size_t at = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i] > values[at]) at = i;
    return at;
}

// "0Partition ..." headings of the full trace; Sum(WT) left out unweighted.
std::string partition_heading() {
    const SearchState& state = search_state();
    std::string heading;
    std::string caption;
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            heading = "0Partition  Code        N     Sum(WT)     Mean(Y)      Var(Y)     Var Expl    Sig(Var)\\";
            caption = "     Sum(WT)";
            break;
        case SearchAnalysis::Regression:
            heading = "0Partition  Code        N     Sum(WT)     Mean(Y)      Var(Y)     Mean(Z)      Var(Z)  "
                      "       Slope    Var Expl      Sig(Var)\\";
            caption = "     Sum(WT)";
            break;
        default:
            heading = "0Partition  Code       N   Sum(WT)    CritValue  Sig(Crit) Dependent Variable Codes\\";
            caption = "   Sum(WT)";
            break;
    }
    // `caption` must match the heading's text to the blank, which is why the categorical heading
    // has a caption of its own. If find failed, erase would throw on the position it returns.
    if (state.Options.WeightPosition == 0) heading.erase(heading.find(caption), caption.size());
    return heading;
}

// Appends "code=share%," for each category of at least 0.1 percent of the
// row's weight from ContinuationColumn on, printing full lines, which go on
// under " ? ? ? ? ? ? "; the last comma is blanked and the last line printed.
void print_with_distribution(std::string line, const double* row) {
    SearchState& state = search_state();
    line = std::string(core::trim_right(line));
    // The column is kept in the state because print_folded_line indents by it too. A line of 40
    // characters gives column 43: two blanks, then the first share.
    state.ContinuationColumn = static_cast<int>(line.size()) + 3;
    const auto column = static_cast<std::size_t>(state.ContinuationColumn);
    line.resize(column - 1, ' ');
    const int limit = core::session_settings().PageWidth - 10;
    const double S = row[kSw];
    bool any = false;
    for (int k = 1; k <= state.K(); ++k) {
        // Category k has its weight at index 1 + k of the row and its code at place k of the code
        // list, whose first K entries belong to the dependent. A row without weight gets shares of
        // 0 and lists no category.
        const double share = S != 0.0 ? 100.0 * row[1 + k] / S : 0.0;
        if (share < kShownShare) continue;
        const std::string item = core::format_int(state.code_at(k), 0) + "=" + core::format_fixed(share, 0, 1) + "%,";
        // The length is tested before the item is added, so an item may run past the limit but is
        // not split. Requiring an earlier item keeps the lead text from being printed on a line of
        // its own.
        if (any && static_cast<int>(line.size()) + 1 > limit) {
            core::print_line(line);
            line = " ? ? ? ? ? ? ";
            line.resize(column - 1, ' ');
        }
        line += item;
        any = true;
    }
    if (any) line.back() = ' ';
    core::print_line(line);
}

// The two lines of a division that passes the threshold and the test.
void print_partition_lines(const SearchSplitRecord& record) {
    const SearchState& state = search_state();
    const bool weighted = state.Options.WeightPosition != 0;
    // The codes on either side of the cut are named: the last code of the first child and the
    // first of the second. At least two codes must be in the record, or there would be no place f
    // + 1 to read.
    const int f = record.FirstCount;
    const auto code_value = [&state, &record](int i) {
        return core::format_int(state.code_at(record.Codes[static_cast<std::size_t>(i)]), 4);
    };
    const auto counts = [weighted](const std::vector<double>& row, int width) {
        std::string text = core::format_int(static_cast<long long>(row[kGroupN]), width);
        if (weighted) text += core::format_int(static_cast<long long>(row[kGroupSw]), 10);
        return text;
    };
    const auto statistics = [&state](const std::vector<double>& row) {
        std::string text;
        // The shown values run from 2 to 3 for MEANS and from 2 to 6 for REGRESSION, matching the
        // mean, variance and slope columns of the heading.
        const int last = state.Options.Analysis == SearchAnalysis::Means ? 3 : 6;
        for (int s = 2; s <= last; ++s) text += search_exponent(search_shown_value(row.data(), s), 13, 6);
        return text;
    };
    // Both lead texts are 11 characters long, so the columns of the two lines stand under each
    // other.
    std::string between = "   Between " + code_value(f);
    std::string and_line = "       And " + code_value(f + 1);
    if (state.categorical()) {
        between += counts(state.ChildRows[0], 9) + search_exponent(record.Gain, 13, 6) +
                   core::format_fixed(record.Significance, 11, 5);
        and_line += counts(state.ChildRows[1], 9);
        print_with_distribution(between, state.ChildRows[0].data());
        print_with_distribution(and_line, state.ChildRows[1].data());
        return;
    }
    between += counts(state.ChildRows[0], 10);
    and_line += counts(state.ChildRows[1], 10);
    // Measured after the counts and before the statistics, so that on a narrow page the statistics
    // continue under their own columns. The second line has the same length at this point.
    const std::size_t indent = between.size();
    between += statistics(state.ChildRows[0]) + search_exponent(record.Gain, 13, 6) +
               core::format_fixed(record.Significance, 13, 5);
    and_line += statistics(state.ChildRows[1]);
    print_search_row(between, indent);
    // The listing can be cancelled while the first line is printed, and the second is then left
    // out.
    if (!core::run_status().CancelFlag) print_search_row(and_line, indent);
}

// "Vn: name" of predictor entry p.
std::string predictor_text(int p) {
    const SearchState& state = search_state();
    const int position = state.predictor(p).ListPosition;
    return search_variable_label(state.variable_at(position)) + ": " + search_variable_name(position);
}

}  // namespace

std::string search_variable_label(int variable) { return core::format_variable_number(variable, 0, false); }

std::string search_variable_name(int position) {
    const SearchState& state = search_state();
    const std::vector<std::string>& names = core::unit_set(state.InputSet).variables.names;
    // Names are held in list order, so the position counts from 1 like the ListPosition of a
    // predictor. Anything outside the list gives an empty name instead of a read past the end.
    if (position < 1 || static_cast<std::size_t>(position) > names.size()) return {};
    std::string name = names[static_cast<std::size_t>(position - 1)];
    core::squeeze_blanks(name, ' ');
    return std::string(core::trim(name));
}

std::string print_search_code_list(std::string line, std::span<const int> code_indices) {
    const SearchState& state = search_state();
    line = std::string(core::trim_right(line));
    // Sorting works on a copy of the code values. The list is therefore ascending even for a free
    // predictor, whose record has been put in another order.
    std::vector<std::int32_t> codes;
    for (int index : code_indices) codes.push_back(state.code_at(index));
    core::sort_ints_shell(codes);
    // A code inside a run of consecutive codes is left out, and the run's
    // separator becomes "-".
    char separator = ' ';
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Codes 1, 2, 3, 5, 6 print as " 1-3,5,6": the 2 has neighbours on both sides and only
        // turns the next separator into a dash. A run of two has no inner code and keeps its
        // comma.
        const bool inside_run =
            i > 0 && i + 1 < codes.size() && codes[i - 1] == codes[i] - 1 && codes[i + 1] == codes[i] + 1;
        if (inside_run) {
            separator = '-';
            continue;
        }
        line += separator + std::to_string(codes[i]);
        separator = ',';
    }
    print_folded_line(line, static_cast<int>(line.size()) <= core::session_settings().PageWidth - 10);
    return line;
}

void print_folded_line(const std::string& line, bool fits) {
    const SearchState& state = search_state();
    const int limit = core::session_settings().PageWidth - 10;
    // The cut falls on the last blank or comma within the limit, and that character stays on the
    // first line. Folding happens once, so a very long rest is printed as one line.
    const std::size_t cut = fits || limit < 1 ? std::string::npos : line.find_last_of(" ,", static_cast<std::size_t>(limit - 1));
    if (cut == std::string::npos || cut == 0) {
        core::print_line(line);
        return;
    }
    core::print_line(line.substr(0, cut + 1));
    if (core::run_status().CancelFlag) return;
    // At least one blank is put in front of the rest, even if no continuation column has been set
    // yet.
    const int column = std::max(state.ContinuationColumn, 2);
    core::print_line(std::string(static_cast<std::size_t>(column - 1), ' ') + line.substr(cut + 1));
}

void print_search_row(const std::string& line, std::size_t indent) {
    const auto width = static_cast<std::size_t>(std::max(core::session_settings().PageWidth, 1));
    std::string rest = line;
    while (rest.size() > width) {
        const std::size_t cut = rest.find_last_of(' ', width);
        // A cut at or before the indent would give a new line no shorter than the old one, and the
        // loop would not end. Beyond it each round shortens the line: with 120 characters, indent
        // 30 and a cut at 78, the rest has 30 + 42 = 72.
        if (cut == std::string::npos || cut <= indent) break;
        core::print_line(rest.substr(0, cut));
        if (core::run_status().CancelFlag) return;
        rest = std::string(indent, ' ') + rest.substr(cut);
    }
    core::print_line(rest);
}

std::string search_exponent(double value, int width, int digits, char letter, bool scaled) {
    const auto format = [&](int d) {
        return scaled ? core::format_scaled_exponent(value, width, d, letter) : core::format_exponent(value, width, d, letter);
    };
    std::string text = format(digits);
    // A first character that is not blank means the number fills its field and would run into the
    // column before it. One digit is given up to get the space back, and this is tried once.
    if (!text.empty() && text.front() != ' ' && digits > 1) text = format(digits - 1);
    return text;
}

SearchOrderingKeys compute_search_ordering_keys() {
    const SearchState& state = search_state();
    const SearchSplitRecord& record = state.CurrentSplit;
    const int n = record.Codes[0];
    const int K = state.K();
    SearchOrderingKeys result;
    std::vector<const double*> rows;
    // Code indexes count the dependent's K categories first, but those have no accumulator rows.
    // Subtracting K gives the row: with K = 10, code index 13 is row 3.
    for (int i = 1; i <= n; ++i) rows.push_back(state.row(state.Accumulators, record.Codes[static_cast<std::size_t>(i)] - K));
    const std::vector<double>& parent = state.ParentRow;
    // J counts from 0 and the record's codes from 1, hence the + 1. The reference code's distance
    // to itself is set to exactly 0, so no rounding residue is left in its key.
    const auto keep_reference = [&](std::size_t J) {
        result.Reference = record.Codes[J + 1];
        result.Keys[J] = 0.0;
    };
    result.Keys.assign(rows.size(), 0.0);

    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            // MEANS orders the codes by their own mean of Y and needs no reference, so FirstPass
            // stays empty. The other analyses take two passes: the code farthest from the parent
            // becomes the reference, and the keys are the distances from that code.
            for (std::size_t i = 0; i < rows.size(); ++i) result.Keys[i] = rows[i][kMeanY];
            break;
        case SearchAnalysis::Regression: {
            // The vertical distance of a point of means from code i's regression line. With slope
            // 2, intercept 1 and the point Y = 10, Z = 3 it is |10 - 6 - 1| = 3.
            const auto distance = [&rows](std::size_t i, double meanY, double meanZ) {
                return std::abs(meanY - rows[i][kSlope] * meanZ - rows[i][kIntercept]);
            };
            for (std::size_t i = 0; i < rows.size(); ++i) result.FirstPass.push_back(distance(i, parent[2], parent[4]));
            const std::size_t J = first_largest(result.FirstPass);
            for (std::size_t i = 0; i < rows.size(); ++i) result.Keys[i] = distance(i, rows[J][kMeanY], rows[J][kMeanZ]);
            keep_reference(J);
            break;
        }
        case SearchAnalysis::Chi:
        case SearchAnalysis::Rank: {
            // RANK compares the cumulative distributions.
            const bool cumulative = state.Options.Analysis == SearchAnalysis::Rank;
            std::vector<std::vector<double>> weights;
            for (const double* row : rows) weights.push_back(category_weights(row, K, cumulative));
            const std::vector<double> parent_weights = category_weights(parent.data(), K, cumulative);
            for (std::size_t i = 0; i < rows.size(); ++i)
                result.FirstPass.push_back(log_distance(weights[i], rows[i][kSw], parent_weights, parent[kSw]));
            const std::size_t J = first_largest(result.FirstPass);
            for (std::size_t i = 0; i < rows.size(); ++i)
                result.Keys[i] = log_distance(weights[i], rows[i][kSw], weights[J], rows[J][kSw]);
            keep_reference(J);
            break;
        }
        case SearchAnalysis::Tau: {
            const std::vector<double> P = category_weights(parent.data(), K, false);
            const double Sw_P = parent[kSw];
            for (const double* row : rows) {
                // A: the weight in the categories after k.
                double A_i = row[kSw];
                double A_P = Sw_P;
                double sum = 0.0;
                for (int k = 0; k < K; ++k) {
                    A_i -= row[2 + k];
                    A_P -= P[static_cast<std::size_t>(k)];
                    // Each step weighs one side's category against what the other side has beyond
                    // it, so equal distributions sum to 0. For the row 3, 1 and the parent 5, 5
                    // the steps give 5 * 1 - 3 * 5 = -10 and 0, and the result is 10 / sqrt(4) =
                    // 5.
                    sum += P[static_cast<std::size_t>(k)] * A_i - row[2 + k] * A_P;
                }
                result.FirstPass.push_back(row[kSw] != 0.0 ? std::abs(sum) / std::sqrt(row[kSw]) : 0.0);
            }
            const std::size_t J = first_largest(result.FirstPass);
            const double* reference = rows[J];
            for (std::size_t i = 0; i < rows.size(); ++i) {
                double C_i = 0.0;
                double C_J = 0.0;
                double sum = 0.0;
                for (int k = 0; k < K; ++k) {
                    C_i += rows[i][2 + k];
                    C_J += reference[2 + k];
                    // The form differs from the first pass but the measure is the same. As long as
                    // the categories add up to the row's total, the two totals cancel over the
                    // whole sum, and what remains is the first pass with its sign turned, which
                    // abs removes. The row 3, 1 against 5, 5 gives -10 + 20 = 10, and again 5.
                    sum += reference[2 + k] * (rows[i][kSw] + C_i) - rows[i][2 + k] * (reference[kSw] + C_J);
                }
                result.Keys[i] = rows[i][kSw] != 0.0 ? std::abs(sum) / std::sqrt(rows[i][kSw]) : 0.0;
            }
            keep_reference(J);
            break;
        }
    }
    return result;
}

void find_best_search_split(bool& no_split) {
    SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    // `record` is the state's current split itself. The caller must have set its Group, and each
    // change to Codes or FirstCount below is seen by the functions that read CurrentSplit.
    SearchSplitRecord& record = state.CurrentSplit;
    const int g = record.Group;
    const int K = state.K();
    const int variation = variation_slot(state);
    no_split = false;

    std::copy(state.group_row(g), state.group_row(g) + state.Wg, state.ParentRow.begin());
    state.ParentRow[static_cast<std::size_t>(status_slot(state))] = 0.0;
    if (o.Trace)
        core::print_line("0Attempt to split Group " + std::to_string(g) + "       Variation " +
                         core::format_general(state.ParentRow[static_cast<std::size_t>(variation)], 0, 6));
    // The best division so far is kept directly in the list of splits, at the place for the
    // current count. When the search succeeds, the result is therefore in that list as well as in
    // the current split.
    SearchSplitRecord& best = state.split(state.SplitsMade);
    best = record;
    best.Gain = 0.0;
    bool recorded = false;
    int best_rank = kAboveEveryRank;
    const double total_variation = state.group_row(1)[variation];

    for (int p = 1; p <= state.predictor_count(); ++p) {
        // After a cancel, and likewise after an abort in the scan, no_split is still false and the
        // best record may be unfinished. The caller has to test those flags before relying on
        // either.
        if (core::run_status().CancelFlag) return;
        const SearchPredictorEntry& entry = state.predictor(p);
        int n = 0;
        for (int i = 1; i <= entry.CodeCount; ++i) {
            const int index = entry.FirstCodeOffset + i;
            // Only codes with weight in this group take part, in the order they were specified. A
            // code absent from the group does not appear in the division.
            if (state.row(state.Accumulators, index - K)[kSw] > 0.0) record.Codes[static_cast<std::size_t>(++n)] = index;
        }
        record.Codes[0] = n;
        if (entry.Type == kFreePredictor && n > 1) {
            // The keys are computed from the record, so its codes and their count must be filled
            // in first. Sorting the code indexes along with the keys means that cuts between
            // neighbours then divide the codes by key.
            std::vector<double> keys = compute_search_ordering_keys().Keys;
            std::vector<std::int16_t> tags;
            // The tags are 16-bit, so a code index must not exceed 32767.
            for (int i = 1; i <= n; ++i) tags.push_back(static_cast<std::int16_t>(record.Codes[static_cast<std::size_t>(i)]));
            core::sort_doubles_with_tags(keys, tags, true);
            for (int i = 1; i <= n; ++i) record.Codes[static_cast<std::size_t>(i)] = tags[static_cast<std::size_t>(i - 1)];
        }
        if (o.Trace) {
            const std::string line = "0Predictor " + predictor_text(p) + ", Rank " + std::to_string(entry.Rank) +
                                     ", Type " + std::string(1, "MFS"[entry.Type - 1]) + ", Codes";
            print_search_code_list(line, std::span<const int>(record.Codes.data() + 1, static_cast<std::size_t>(n)));
        }
        const auto no_eligible_split = [&o] {
            if (o.Trace) core::print_line("0  NO ELIGIBLE SPLIT");
        };
        if (n < 2) {
            no_eligible_split();
            continue;
        }

        // The scan: cuts of the current order, or each code alone.
        const bool selected = entry.Type == kSelectedPredictor;
        // A copy of the order before any selection. select() builds from it each time, because the
        // record itself still holds the previous choice: with 4, 7, 9, choosing the second gives
        // 7, 4, 9 and then the third 9, 4, 7.
        const std::vector<int> order(record.Codes.begin() + 1, record.Codes.begin() + 1 + n);
        const auto select = [&record, &order, n](int w) {
            record.Codes[1] = order[static_cast<std::size_t>(w - 1)];
            int next = 2;
            for (int i = 1; i <= n; ++i)
                if (i != w) record.Codes[static_cast<std::size_t>(next++)] = order[static_cast<std::size_t>(i - 1)];
        };
        double best_gain = 0.0;
        double best_probability = 0.0;
        int best_cut = 0;
        bool heading_printed = false;
        // n codes in order have n - 1 cuts between them, while a selected predictor tries each of
        // the n codes alone against the rest.
        const int cuts = selected ? n : n - 1;
        for (int cut = 1; cut <= cuts; ++cut) {
            if (selected) select(cut);
            record.FirstCount = selected ? 1 : cut;
            const SearchSplitJudgement judgement = evaluate_search_split(state.Accumulators, !selected);
            if (core::aborted()) return;
            if (judgement.Ineligible) continue;
            // The full trace shows only divisions that pass both tests, but the comparison below
            // takes every eligible one. The threshold is applied to the predictor's best
            // afterwards, so its gain is known even when it fails.
            if (!judgement.BelowThreshold && !judgement.NotSignificant && o.Full) {
                if (!heading_printed) core::print_line(partition_heading());
                heading_printed = true;
                print_partition_lines(record);
            }
            if (record.Gain > best_gain) {
                best_gain = record.Gain;
                best_probability = record.Significance;
                best_cut = cut;
            }
        }
        if (best_cut == 0) {
            no_eligible_split();
            continue;
        }
        // The scan leaves the last code tried at the front, so the best selection must be rebuilt.
        // For ordered cuts the codes have not moved, and resetting FirstCount is enough.
        if (selected) select(best_cut);
        record.FirstCount = selected ? 1 : best_cut;
        record.Gain = best_gain;
        record.Significance = best_probability;
        // Stored before the acceptance test, so the table of gains also covers predictors that are
        // turned down. The base is the variation of group 1, not of the group being split.
        if (o.Analysis != SearchAnalysis::Tau) state.gain(g, p) = 100.0 * best_gain / total_variation;

        // A null probability of 0 or less switches the significance test off, leaving the
        // threshold alone to decide.
        const bool acceptable = best_gain >= o.Threshold && (o.NullProbability <= 0.0 || best_probability <= o.NullProbability);
        if (!acceptable) {
            no_eligible_split();
            continue;
        }
        if (o.Trace)
            core::print_line("0  Best split after Code " +
                             std::to_string(state.code_at(record.Codes[static_cast<std::size_t>(record.FirstCount)])) +
                             ", Variance explained=" + core::format_general(best_gain, 0, 6) +
                             ", Significance=" + core::format_fixed(best_probability, 0, 5));
        // Rank priority: rank 0 is never chosen; a higher rank never replaces a lower one.
        if (entry.Rank == 0 || entry.Rank > best_rank) continue;
        // The gains can be compared without a look at the ranks because the predictors come in
        // ascending rank. Once a rank 1 predictor with gain 0.02 stands, one of rank 2 with 0.05
        // is skipped above. In an unsorted list a later, lower rank with a smaller gain would lose
        // here. Equal gains keep the earlier predictor.
        if (!recorded || best_gain > best.Gain) {
            record.Predictor = p;
            best = record;
            best_rank = entry.Rank;
            recorded = true;
        }
    }

    if (recorded) {
        // The scan has moved on to later predictors, so the winner is copied back for the caller,
        // which reads the current split.
        record = best;
        if (o.Trace) {
            core::print_line("0Best split for Group " + std::to_string(g) + " on Predictor " + predictor_text(record.Predictor));
            core::print_line("   Variance explained=" + core::format_general(record.Gain, 0, 6) +
                             ", Significance=" + core::format_fixed(record.Significance, 0, 5));
        }
    } else {
        if (o.Trace) core::print_line("-NO ELIGIBLE SPLIT FOR GROUP " + std::to_string(g));
        // Both records get a gain of 0, so that the values of the last predictor tried are not
        // taken for a result.
        record.Gain = 0.0;
        best.Gain = 0.0;
        no_split = true;
    }
}

}  // namespace kalv::regression
