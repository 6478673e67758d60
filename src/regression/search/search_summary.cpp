// SEARCH's summary tables: the one-way analysis of the final groups, the
// split and final group summaries, the share of the variation each
// predictor's best split explains in each group, the distribution of the
// dependent codes; and the per-code tables of the groups asked for.
#include "regression/search/search.h"

#include "core/dictionary/code_labels.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

// Code labels are cut into or filled out to this width, and load_code_labels starts each one as
// that many blanks, so a code without a label still takes up its column in the code tables.
constexpr int kLabelLength = 16;
constexpr int kNameLength = 8;

using namespace search_slots;

// Starts a new page unless the coming lines fit with at least one to spare: on a page of 60 with
// 56 lines used, asking for 4 already breaks. False comes back only when the new page was
// cancelled, and the caller must then print nothing more.
bool page_break_before(int lines) {
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) {
        core::start_new_page();
        return !core::run_status().CancelFlag;
    }
    return true;
}

std::string general(double value) { return core::format_general(value, 0, 6); }
std::string scaled(double value) { return search_exponent(value, 13, 6, 'D', true); }

// CodeLabels runs parallel to CodeList: the K dependent codes come first, then each predictor's
// codes from its FirstCodeOffset. It has to be filled before the distribution matrix or a code
// table is printed, since both index it directly.
void load_code_labels() {
    SearchState& state = search_state();
    state.CodeLabels.assign(static_cast<std::size_t>(state.code_count()), std::string(kLabelLength, ' '));
    const auto load = [&state](int variable, int first, int count) {
        std::vector<int> codes(state.CodeList.begin() + first, state.CodeList.begin() + first + count);
        std::vector<std::string> labels;
        int wanted = count;
        core::get_code_labels(state.InputSet, variable, wanted, codes, labels);
        // The bound on labels.size() covers a lookup that yields fewer labels than codes; the
        // entries left over stay blank.
        for (int i = 0; i < count && i < static_cast<int>(labels.size()); ++i)
            state.CodeLabels[static_cast<std::size_t>(first + i)] = core::format_text(labels[static_cast<std::size_t>(i)], kLabelLength);
    };
    // A dependent code can be looked up only when a single variable owns it. With several
    // dependent variables the first K labels remain blank.
    if (state.K() > 0 && state.Options.DependentCount == 1) load(state.variable_at(1), 0, state.K());
    for (const SearchPredictorEntry& entry : state.Predictors)
        load(state.variable_at(entry.ListPosition), entry.FirstCodeOffset, entry.CodeCount);
}

// The degrees of freedom of the explained and the total variation.
std::pair<int, int> degrees_of_freedom(int final_groups) {
    const SearchState& state = search_state();
    const double* group1 = state.group_row(1);
    const double N1 = group1[kGroupN];
    const double Sw1 = group1[kGroupSw];
    const int F = final_groups;
    const int P = state.predictor_count();
    // m counts the dependent codes with weight in group 1, which holds all cases. A code listed
    // but absent from the data adds no degrees of freedom: weights 5, 0, 7 give m = 2.
    int m = 0;
    for (int k = 0; k < state.K(); ++k)
        if (group1[2 + k] > 0.0) ++m;
    switch (state.Options.Analysis) {
        // Sw1 is a sum of weights and may be fractional; the cast cuts it, so 10.7 gives a total
        // of 9.
        case SearchAnalysis::Means: return {F - 1, static_cast<int>(Sw1 - 1)};
        case SearchAnalysis::Regression: return {(F - 1) * (P + 1), static_cast<int>(Sw1 - (P + 1))};
        case SearchAnalysis::Chi: return {(F - 1) * (m - 1), static_cast<int>(Sw1 - (m - 1))};
        // Rank counts pairs of present codes and takes its total from the number of cases, not the
        // weight sum. With 3 final groups and m = 4 the explained part has 2 * 4 * 3 / 2 = 12
        // degrees of freedom.
        case SearchAnalysis::Rank: return {(F - 1) * m * (m - 1) / 2, static_cast<int>(N1 - m * (m - 1) / 2)};
        // print_search_summary leaves out the one-way analysis for Tau, so these zeros are not
        // printed from there.
        case SearchAnalysis::Tau: return {0, 0};
    }
    return {0, 0};
}

void print_one_way_analysis(int final_groups) {
    const SearchState& state = search_state();
    const double total = state.group_row(1)[variation_slot(state)];
    double explained = 0.0;
    // Splits are numbered from 1, and each Gain is the variation that split removed. Gains of 30
    // and 10 on a total of 200 make 20.0 percent explained.
    for (int s = 1; s <= state.SplitsMade; ++s) explained += state.split(s).Gain;
    // The error is the final groups' own variation, not the total less the
    // gains: far apart groups leave it a small difference of large numbers.
    double error = 0.0;
    for (int g = 1; g <= state.GroupCount; ++g)
        if (state.is_final(g)) error += state.group_row(g)[variation_slot(state)];
    const double percent = total > 0.0 ? 100.0 * explained / total : 0.0;
    // The error line gets the difference t - e. For Means with 3 final groups and a weight sum of
    // 100, e = 2, t = 99 and the error has 97.
    const auto [e, t] = degrees_of_freedom(final_groups);
    core::print_line("0The variation explained is " + core::format_fixed(percent, 0, 1) +
                     " percent.\\0One-way Analysis of Final Groups\\0  Source       Variation          DF\\"
                     "0  Explained " + scaled(explained) + core::format_int(e, 11) +
                     "\\   Error     " + scaled(error) + core::format_int(t - e, 11) +
                     "\\   Total     " + scaled(total) + core::format_int(t, 11));
}

// Builds one list that the two matrix printers slice at GroupCount: the group numbers first, final
// ones starred, then the predictor labels. It must run before either of them, and a change of
// order here has to be followed in both.
void fill_column_names() {
    SearchState& state = search_state();
    state.ColumnNames.clear();
    for (int g = 1; g <= state.GroupCount; ++g)
        state.ColumnNames.push_back(core::format_text(std::to_string(g) + (state.is_final(g) ? "*" : ""), kNameLength));
    for (const SearchPredictorEntry& entry : state.Predictors)
        state.ColumnNames.push_back(core::format_text(search_variable_label(state.variable_at(entry.ListPosition)), kNameLength));
}

void print_gain_matrix() {
    const SearchState& state = search_state();
    const int P = state.predictor_count();
    const int G = state.GroupCount;
    const std::vector<std::string> rows(state.ColumnNames.begin() + G, state.ColumnNames.end());
    const std::vector<std::string> columns(state.ColumnNames.begin(), state.ColumnNames.begin() + G);
    // Only the first P * G gains are passed on, so GainTable must hold at least that many even if
    // it is larger.
    const std::vector<double> gains(state.GainTable.begin(), state.GainTable.begin() + static_cast<std::ptrdiff_t>(P) * G);
    // One vector of zeros serves as both the row and the column numbers, hence the larger of the
    // two sizes.
    const std::vector<int> numbers(static_cast<std::size_t>(std::max(P, G)), 0);
    core::print_matrix(gains, P, G, P, numbers, numbers, 6, 2, "00000000110010000000000",
                       "\\ Percent Total Variation Explained by Best Split for Each Group (*=Final Groups)", rows,
                       columns);
}

void print_distribution_matrix() {
    const SearchState& state = search_state();
    const int K = state.K();
    const int G = state.GroupCount;
    std::vector<double> shares(static_cast<std::size_t>(K) * static_cast<std::size_t>(G), 0.0);
    for (int g = 1; g <= G; ++g) {
        const double* row = state.group_row(g);
        // Each group's shares are based on the sum of its own dependent code weights, so its
        // column adds up to 100: weights 2, 3, 5 become 20, 30, 50. A group whose sum is 0 gets
        // zeros instead of a division by zero.
        double sum = 0.0;
        for (int k = 0; k < K; ++k) sum += row[2 + k];
        for (int k = 0; k < K; ++k)
            shares[static_cast<std::size_t>((g - 1) * K + k)] = sum != 0.0 ? 100.0 * row[2 + k] / sum : 0.0;
    }
    const std::vector<std::string> columns(state.ColumnNames.begin(), state.ColumnNames.begin() + G);
    const bool one_variable = state.Options.DependentCount == 1;
    std::vector<std::string> labels;
    // With several dependent variables the labels stay empty, and the option string passed below
    // differs in its last position.
    if (one_variable) labels.assign(state.CodeLabels.begin(), state.CodeLabels.begin() + K);
    const std::vector<int> codes(state.CodeList.begin(), state.CodeList.begin() + K);
    const std::vector<int> groups(static_cast<std::size_t>(G), 0);
    core::print_matrix(shares, K, G, K, codes, groups, 6, 2,
                       one_variable ? "00000001010010000000000" : "00000001010010000000001",
                       "\\ DEPENDENT VARIABLE PERCENT DISTRIBUTION FOR EACH GROUP (*=FINAL GROUPS)", labels, columns);
}

// ---- the code tables ----

// Whether the code tables show group g.
bool table_chosen(int g) {
    const SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    // Tables overrides the other two choices and shows every group, split or final.
    if (o.Tables) return true;
    // FIRST and FINAL together show group 1 and the final groups.
    return (o.First && g == 1) || (o.Final && state.is_final(g));
}

std::string code_table_heading() {
    const SearchState& state = search_state();
    std::string heading;
    int first = 0;  // the Sum(WT) caption's columns, first and last
    int last = 0;
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            heading = "0  Code                       N       Sum(WT)     Mean(Y)       Var(Y)\\";
            first = 33;
            last = 45;
            break;
        case SearchAnalysis::Regression:
            heading = "0  Code                         N      Sum(WT)      Mean(Y)       Var(Y)      Mean(Z)       "
                      "Var(Z)        Slope         Corr\\";
            first = 39;
            last = 50;
            break;
        default:
            heading = "0  Code                         N     Sum(WT)  Dep var code(%)\\";
            first = 34;
            last = 45;
            break;
    }
    // Without a weight variable the rows carry no Sum(WT) field, so its caption is cut out to
    // match. The positions count from 1 and include both ends: 33 to 45 erases 13 characters
    // starting at index 32. Any change to a heading's text means recounting its pair.
    if (state.Options.WeightPosition == 0) heading.erase(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    return heading;
}

// The row of a code; returns its share of E, the explained variation: its
// weight times its mean's squared distance from the group's.
double means_row(const double* code, const double* totals, std::string& line) {
    const SearchState& state = search_state();
    const double mean = code[kMeanY];
    const double N = code[kN];
    // The divisor is Sw * (N - 1) / N, which is N - 1 when all weights are 1. With N = 5, Sw = 10
    // and SSy = 16 it is 10 - 2 = 8 and the variance 2. A single case would make it 0, so the
    // variance is set to 0.
    const double variance = N > 1 ? code[kSSy] / (code[kSw] - code[kSw] / N) : 0.0;
    if (state.Options.WeightPosition != 0) line += scaled(code[kSw]);
    line += scaled(search_shown_mean(mean)) + scaled(variance);
    // The distance uses the stored means; search_shown_mean is applied only to the printed figure.
    const double apart = mean - totals[kMeanY];
    return code[kSw] * apart * apart;
}

// The same with the code's own line: its share adds what its slope explains.
double regression_row(const double* code, const double* totals, std::string& line) {
    const SearchState& state = search_state();
    const double N = code[kN];
    const double SPyz = code[kSPyz];
    const double SSy = code[kSSy];
    const double SSz = code[kSSz];
    double variance_y = 0.0;
    double variance_z = 0.0;
    double correlation = 0.0;
    // One case makes D zero, so both variances and the correlation keep their zeros.
    if (N != 1) {
        const double D = code[kSw] - code[kSw] / N;
        variance_y = SSy / D;
        variance_z = SSz / D;
        // The correlation is also 0 when Y or Z does not vary within the code, which would put a
        // zero under the root.
        correlation = SSy * SSz > 0.0 ? SPyz / std::sqrt(SSy * SSz) : 0.0;
    }
    const auto unscaled = [](double value) { return search_exponent(value, 13, 6, 'D'); };
    if (state.Options.WeightPosition != 0) line += unscaled(code[kSw]);
    line += unscaled(search_shown_mean(code[kMeanY])) + unscaled(variance_y) +
            unscaled(search_shown_mean(code[kMeanZ], true)) + unscaled(variance_z) + unscaled(code[kSlope]) +
            unscaled(correlation);
    const double apart = code[kMeanY] - totals[kMeanY];
    // The sum over the codes still includes what one common line explains; print_predictor_table
    // takes that off after its loop.
    return code[kSw] * apart * apart + code[kSlope] * SPyz;
}

// S ln S - sum w ln w over the weights that are not 0.
double entropy_term(const double* weights, int K, double S) {
    // Zero weights count as 0, the limit of w ln w, so the logarithm of 0 is never taken. Weights
    // 2 and 2 with S = 4 give 4 ln 4 - 4 ln 2 = 2.77; a group with all its weight on one code
    // gives 0.
    double sum = S > 0.0 ? S * std::log(S) : 0.0;
    for (int k = 0; k < K; ++k)
        if (weights[k] != 0.0) sum -= weights[k] * std::log(weights[k]);
    return sum;
}

// A categorical row: code, label, N, Sum(WT) and the present dependent codes'
// shares; the shares beyond the page width go on under the first.
void print_categorical_row(int index, const double* code) {
    const SearchState& state = search_state();
    std::string line = core::format_int(state.code_at(index), 7) + " " +
                       state.CodeLabels[static_cast<std::size_t>(index - 1)] +
                       core::format_int(static_cast<long long>(code[kN]), 9);
    if (state.Options.WeightPosition != 0) line += scaled(code[kSw]);
    // The length so far marks where the shares begin, so continuation lines can be set under the
    // first share.
    const std::size_t indent = line.size();
    for (int k = 1; k <= state.K(); ++k) {
        // k counts from 1 here, so 1 + k is the same slot that loops from 0 reach as 2 + k.
        const double w = code[1 + k];
        if (w == 0.0) continue;
        // The share divides by the row's weight sum, which must not be 0; print_predictor_table
        // skips such rows before calling.
        line += " " + core::format_int(state.code_at(k), 0) + "(" + core::format_fixed(100.0 * w / code[kSw], 0, 2) + ")";
    }
    print_search_row(line, indent);
}

// Prints a row for each code of predictor p that has weight in the group, gathering in E the
// variation that would be explained if every code formed a group of its own. After the loop E is
// completed from the group's totals and shown as a percentage of the group's variation. A
// cancelled page break ends the table early, which the caller sees from CancelFlag.
void print_predictor_table(int g, int p, const std::vector<double>& sums) {
    const SearchState& state = search_state();
    const SearchPredictorEntry& entry = state.predictor(p);
    const int K = state.K();
    const double* totals = state.row(sums, 0);
    const int position = entry.ListPosition;
    core::print_line("0Predictor " + search_variable_label(state.variable_at(position)) + ": " +
                     search_variable_name(position));
    core::print_line(code_table_heading());
    double E = 0.0;
    int present = 0;
    for (int i = 1; i <= entry.CodeCount; ++i) {
        const int index = entry.FirstCodeOffset + i;
        // Row 0 of the sums holds the group's totals, and predictor codes follow without the K
        // dependent codes that lead CodeList. With K = 3 and an offset of 3, the first code has
        // index 4 and sits in row 1.
        const double* code = state.row(sums, index - K);
        if (code[kSw] == 0.0) continue;
        ++present;
        if (!page_break_before(1)) return;
        switch (state.Options.Analysis) {
            case SearchAnalysis::Means:
            case SearchAnalysis::Regression: {
                std::string line = core::format_int(state.code_at(index), 5) + " " +
                                   state.CodeLabels[static_cast<std::size_t>(index - 1)] +
                                   core::format_int(static_cast<long long>(code[kN]), 9);
                const std::size_t indent = line.size();
                E += state.Options.Analysis == SearchAnalysis::Means ? means_row(code, totals, line)
                                                                      : regression_row(code, totals, line);
                print_search_row(line, indent);
                break;
            }
            case SearchAnalysis::Chi:
                print_categorical_row(index, code);
                // E collects the codes' entropy terms with a minus sign; the group's own term is
                // added after the loop.
                E -= entropy_term(code + 2, K, code[kSw]);
                break;
            case SearchAnalysis::Rank: {
                print_categorical_row(index, code);
                double C = 0.0;
                for (int k = 0; k < K; ++k) {
                    C += code[2 + k];
                    if (code[2 + k] != 0.0) E += C * std::log(C / code[kSw]);
                }
                break;
            }
            case SearchAnalysis::Tau:
                print_categorical_row(index, code);
                break;
        }
        if (core::run_status().CancelFlag) return;
    }
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means: break;
        // Removing what the group's single line explains leaves the gain of separate lines per
        // code over one common line.
        case SearchAnalysis::Regression: E -= totals[kSlope] * totals[kSPyz]; break;
        // Twice the group's entropy term less the codes' terms, the likelihood ratio chi-square.
        // Codes with weights (2, 0) and (0, 2) have terms of 0 and the group 2.77, so E is 5.55.
        case SearchAnalysis::Chi: E = 2.0 * (entropy_term(totals + 2, K, totals[kSw]) + E); break;
        case SearchAnalysis::Rank: {
            double C = 0.0;
            for (int k = 0; k < K; ++k) {
                C += totals[2 + k];
                if (C != 0.0) E -= C * std::log(C / totals[kSw]);
            }
            E *= 2.0;
            break;
        }
        // Tau gets the rows alone; no all-way percentage is worked out for it.
        case SearchAnalysis::Tau: return;
    }
    const double V = state.group_row(g)[variation_slot(state)];
    // One code present offers nothing to split, and rounding can leave E slightly below 0; both
    // print as 0. E = 12 on V = 48 with three codes gives 25.00 percent.
    const double A = E > 0.0 && V > 0.0 && present > 1 ? 100.0 * E / V : 0.0;
    core::print_line("0  All-way variation explained= " + core::format_fixed(A, 0, 2) + " percent");
}

}  // namespace

void print_search_group_summary(int g) {
    const SearchState& state = search_state();
    const double* T = state.group_row(g);
    std::string line = "0Group " + std::to_string(g) + ", N=" + std::to_string(static_cast<long long>(T[kGroupN]));
    if (state.Options.WeightPosition != 0) line += ", Sum(WT)=" + general(T[kGroupSw]);
    // Room is asked for before the first line is printed, so a group's two or three lines stay on
    // one page. A cancelled break returns silently, and callers have to test for it.
    if (!page_break_before(4)) return;
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            core::print_line(line);
            core::print_line("   Mean(Y)=" + general(search_shown_value(T, 2)) + " Var(Y)=" + general(T[3]) +
                             " Variation=" + general(T[4]));
            break;
        case SearchAnalysis::Regression:
            core::print_line(line);
            core::print_line("   Mean(Y)=" + general(search_shown_value(T, 2)) + " Var(Y)=" + general(T[3]) +
                             " Mean(Z)=" + general(search_shown_value(T, 4)) + " Var(Z)=" + general(T[5]));
            core::print_line("   Slope=" + general(T[6]) + " Intercept=" + general(search_shown_value(T, 7)) +
                             " Correlation=" +
                             core::format_fixed(T[8], 0, 4) + " Variation=" + general(T[9]));
            break;
        default:
            core::print_line(line + ", Variation=" + general(T[variation_slot(state)]));
            break;
    }
}

// Prints the tables in a fixed order, and each stage gives up once the run is cancelled or
// aborted. It also loads the code labels that print_search_code_tables uses without loading them
// itself, so it has to run first.
void print_search_summary() {
    SearchState& state = search_state();
    const SearchAnalysis analysis = state.Options.Analysis;
    load_code_labels();
    const int G = state.GroupCount;
    // Every split adds two groups and leaves its parent no longer final, so G is odd: 3 splits
    // make 7 groups, 4 of them final.
    const int final_groups = (G + 1) / 2;
    core::print_line("-The partitioning ends with " + std::to_string(final_groups) + " final groups");
    if (analysis != SearchAnalysis::Tau) {
        if (!page_break_before(10)) return;
        print_one_way_analysis(final_groups);
    }
    const double total = state.group_row(1)[variation_slot(state)];
    // With no variation or no split the remaining tables would have nothing to show, so the abort
    // flag is set; only the lack of splits gets a message.
    if (total <= 0.0 || state.SplitsMade == 0) {
        if (state.SplitsMade == 0) core::print_line("0No splits possible");
        core::set_abort_flag();
        return;
    }
    if (core::aborted()) return;

    core::print_line("-Split Summary Table");
    for (int s = 1; s <= state.SplitsMade; ++s) {
        // print_search_split takes no split number, so the split is handed over through the shared
        // CurrentSplit and must be set before each call.
        state.CurrentSplit = state.split(s);
        print_search_group_summary(state.CurrentSplit.Group);
        if (core::aborted()) return;
        print_search_split(false);
        if (core::aborted()) return;
    }
    if (!page_break_before(6)) return;
    core::print_line("-Final Group Summary Table");
    for (int g = 1; g <= G && !core::aborted(); ++g) {
        if (!state.is_final(g)) continue;
        state.CurrentSplit.Group = g;
        print_search_group_summary(g);
    }
    // The loop above also ends on an abort, so this test keeps the matrices from following a
    // listing that was cut short.
    if (core::aborted()) return;
    fill_column_names();
    if (analysis != SearchAnalysis::Tau) {
        print_gain_matrix();
        if (core::run_status().CancelFlag) return;
    }
    // The percent distribution needs dependent codes, so it is printed only for Chi, Rank and Tau.
    if (analysis == SearchAnalysis::Means || analysis == SearchAnalysis::Regression) return;
    print_distribution_matrix();
}

void print_search_code_tables() {
    SearchState& state = search_state();
    // Groups are printed from the highest number down, which puts group 1 last.
    for (int g = state.GroupCount; g >= 1; --g) {
        state.CurrentSplit.Group = g;
        if (!table_chosen(g)) continue;
        const std::vector<double>& sums = state.GroupSums[static_cast<std::size_t>(g)];
        std::string title = "-Summary Table for Group " + std::to_string(g);
        // The same test as page_break_before(9), written out because the title depends on whether
        // a page was started: its leading '-' is a spacing control, which gives way to a blank at
        // the top of a new page.
        if (core::listing_state().LineCount + 9 >= core::session_settings().PageLength) {
            core::start_new_page();
            if (core::run_status().CancelFlag) return;
            title[0] = ' ';
        }
        core::print_line(title);
        for (int p = 1; p <= state.predictor_count(); ++p) {
            if (core::listing_state().LineCount + 7 > core::session_settings().PageLength) {
                core::start_new_page();
                if (core::run_status().CancelFlag) return;
            }
            print_predictor_table(g, p, sums);
            if (core::run_status().CancelFlag) return;
        }
    }
}

}  // namespace kalv::regression
