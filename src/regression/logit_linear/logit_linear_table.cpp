// LOGIT_LINEAR's coefficient table: the estimates re-expressed as deviations
// from the proportion-weighted mean category effect, their standard errors
// and partial percentages, each categorical predictor with its Wald
// chi-square, beside the MODEL-0 or MODEL-1 coefficients.
#include "regression/logit_linear/logit_linear.h"
#include "regression/logit_linear/logit_linear_detail.h"

#include "core/dictionary/code_labels.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

using detail::at;
using detail::packed_get;


// The columns of categorical predictor `c` (0-based): first and last.
std::pair<int, int> indicator_block(const LogitLinearState& state, int c) {
    // The reference category has no column, so a block is one column shorter than its category
    // count. With first column 4 and 3 categories the block is columns 4 and 5.
    const int first = state.Columns.FirstColumns[static_cast<std::size_t>(c)];
    return {first, first + state.Columns.CategoryCounts[static_cast<std::size_t>(c)] - 2};
}

// The t ratio's share of the remaining prediction error, in percent.
double partial_percent(double t, double N, double power) {
    // The share is 0 at t = 0 and approaches the whole of power as t grows. With t = 2, N = 100
    // and power 0.3, e is 0.980 and the result about 0.84 percent.
    const double e = std::exp(-t * t / (2.0 * N));
    return (power - e * power) / (1.0 - e * power) * 100.0;
}

std::string quoted_name(const std::string& name) { return "\"" + name + "\""; }

// The value labels (16 characters) of codes, blank when a code has none.
std::vector<std::string> code_labels(int variable, const std::vector<int>& codes) {
    std::vector<std::string> labels;
    int count = static_cast<int>(codes.size());
    std::vector<int> asked = codes;
    core::get_code_labels(logit_linear_state().InputSet, variable, count, asked, labels);
    // Callers index one label for each code, so the list must be as long as the codes even when
    // fewer labels came back.
    labels.resize(codes.size(), std::string(16, ' '));
    return labels;
}

}  // namespace

// Labels follow the order of the printed categories: the indicator columns first, the reference
// last. All columns of a block belong to one variable, so the first column supplies its number.
std::vector<std::string> logit_category_labels(int c) {
    const LogitLinearState& state = logit_linear_state();
    const auto [first, last] = indicator_block(state, c);
    std::vector<int> codes;
    for (int k = first; k <= last; ++k) codes.push_back(state.Columns.Codes[at(k)]);
    codes.push_back(state.Columns.ReferenceCodes[static_cast<std::size_t>(c)]);
    return code_labels(state.Columns.Variables[at(first)], codes);
}

std::string format_logit_minimal(double value, int decimals) {
    return std::isfinite(value) ? core::format_fixed(value, 0, decimals) : "*****";
}

// Reverses rows and columns of a symmetric matrix held as a packed lower triangle. For n = 3,
// (1,1) trades with (3,3) and (2,1) with (3,2), while (3,1) and (2,2) stay put. A second call
// restores the order.
void reverse_packed_order(std::span<double> packed, int n) {
    // (i, j) and (n + 1 - i, n + 1 - j) trade places; each pair once.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            const std::size_t a = detail::packed_index(i, j);
            const std::size_t b = detail::packed_index(n + 1 - j, n + 1 - i);
            if (a < b) std::swap(packed[a], packed[b]);
        }
}

// Derives the coefficients of the model without the last ExtraParameters columns from the full
// fit, without refitting: the kept coefficients less V12 V22^-1 b2, where block 2 is the extra
// columns. Both b and the covariance must be as estimated. The extra columns and the reference
// slots after column K stay 0.
std::vector<double> compute_model01_coefficients(const std::vector<double>& b, const std::vector<double>& covariance) {
    const LogitLinearState& state = logit_linear_state();
    const LogitWork& work = logit_work();
    const int K = state.ColumnCount;
    std::vector<double> b01(at(K + 1) + static_cast<std::size_t>(state.CategoricalCount), 0.0);
    const double p = state.WeightingMode == kPopulationUnweighted ? state.WeightedYes / state.CasesAccepted
                                                                  : work.Means[0];
    // With no MODEL-1 columns the comparison is the constant alone, fitted to the overall
    // proportion. For p = 0.8 the logit constant is log(4), about 1.386.
    if (state.Model1Count == 0) {
        b01[0] = state.Options.Logit ? std::log(p / (1.0 - p)) : p;
        return b01;
    }
    const int E = state.ExtraParameters;
    const int K1 = K - E;
    // The extra columns' block comes first once the order is reversed.
    std::vector<double> reversed = covariance;
    reverse_packed_order(reversed, K);
    // The span covers the E(E+1)/2 packed entries of the leading block, 3 of them for E = 2. It
    // aliases reversed, so after the inversion packed_get on reversed reads the inverse.
    std::span<double> block(reversed.data(), static_cast<std::size_t>(E) * static_cast<std::size_t>(E + 1) / 2);
    // If the block can't be inverted, the coefficients come back as zeros.
    if (!invert_leading_pivots(block, E)) return b01;
    // Reversed position r of extra column K + 1 - r.
    std::vector<double> t(static_cast<std::size_t>(E), 0.0);
    // Both r and q count back from column K: with K = 5, q = 1 is column 5 and q = 2 is column 4.
    // The result is V22^-1 b2.
    for (int r = 1; r <= E; ++r)
        for (int q = 1; q <= E; ++q) t[at(r)] += packed_get(reversed, r, q) * b[at(K + 1 - q)];
    for (int i = 1; i <= K1; ++i) {
        double sum = 0.0;
        // The cross covariances come from the matrix in its original order, since the reversed
        // copy has been partly overwritten.
        for (int r = 1; r <= E; ++r) sum += packed_get(covariance, i, K + 1 - r) * t[at(r)];
        b01[at(i)] = b[at(i)] - sum;
    }
    return b01;
}

// Rewrites both vectors in place and fills the standard errors and chi-squares in the work area.
// Each vector needs K slots plus one per categorical predictor for the reference effects. It must
// run once on estimated coefficients, as a second pass would shift the constant again.
void convert_to_deviation_coding(std::vector<double>& b, std::vector<double>& b01) {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    const std::vector<double>& V = work.Information;
    std::vector<double> mean = work.Means;
    // The copy's first slot becomes the constant's own weight; in work.Means that slot serves as
    // the outcome's proportion.
    mean[0] = 1.0;
    // The Wald statistic below needs the coefficients from before the conversion.
    const std::vector<double> estimated = b;

    for (std::vector<double>* v : {&b, &b01}) {
        std::vector<double>& c = *v;
        // The constant takes up the mean effect of each categorical predictor and gives up mean
        // times coefficient for each centred one. This must come before the block loop, which
        // overwrites the indicator coefficients it reads.
        for (int k = 2; k <= K; ++k) c[0] += (map.is_indicator(k) ? 1.0 : -1.0) * mean[at(k)] * c[at(k)];
        for (int p = 0; p < state.CategoricalCount; ++p) {
            const auto [first, last] = indicator_block(state, p);
            // With proportions 0.5 and 0.3 and coefficients 1 and 2, m is 1.1. The effects become
            // -0.1 and 0.9, and -1.1 for the reference, whose estimate was 0. Weighted by 0.5, 0.3
            // and 0.2 they sum to 0.
            double m = 0.0;
            for (int j = first; j <= last; ++j) m += mean[at(j)] * c[at(j)];
            for (int j = first; j <= last; ++j) c[at(j)] -= m;
            c[at(K + 1) + static_cast<std::size_t>(p)] = -m;
        }
    }

    std::vector<double>& se = work.StandardErrors;
    se.assign(b.size(), 0.0);
    std::vector<double> contrast(at(K + 1));
    // Returns the standard error, the root of c'Vc, for whatever contrast holds at the time of the
    // call, so contrast must be filled first. The floor at 0 keeps a slightly negative rounded sum
    // out of the root.
    const auto variance = [&V, &contrast, K]() {
        double sum = 0.0;
        for (int k = 1; k <= K; ++k)
            for (int m = 1; m <= K; ++m) sum += contrast[at(k)] * contrast[at(m)] * packed_get(V, k, m);
        return std::sqrt(std::max(sum, 0.0));
    };
    // These are the weights that formed the converted constant, so the error belongs to the
    // printed value.
    contrast[0] = 1.0;
    for (int k = 2; k <= K; ++k) contrast[at(k)] = (map.is_indicator(k) ? 1.0 : -1.0) * mean[at(k)];
    se[0] = variance();
    // Coefficients of predictors that are not indicators are unchanged by the conversion, so the
    // diagonal of V is enough.
    for (int k = 2; k <= K; ++k)
        if (!map.is_indicator(k)) se[at(k)] = std::sqrt(std::max(packed_get(V, k, k), 0.0));
    work.ChiSquares.assign(static_cast<std::size_t>(state.CategoricalCount), 0.0);
    for (int p = 0; p < state.CategoricalCount; ++p) {
        const auto [first, last] = indicator_block(state, p);
        // Category j: b(j) less the mean effect; the reference: minus the mean effect.
        for (int j = first; j <= last + 1; ++j) {
            std::fill(contrast.begin(), contrast.end(), 0.0);
            // At j = last + 1 no r matches, which leaves the reference's contrast. With
            // proportions 0.5 and 0.3 the first category gets (0.5, -0.3) and the reference (-0.5,
            // -0.3).
            for (int r = first; r <= last; ++r) contrast[at(r)] = (r == j ? 1.0 : 0.0) - mean[at(r)];
            se[j <= last ? at(j) : at(K + 1) + static_cast<std::size_t>(p)] = variance();
        }
        // Wald b'V^-1 b over the block, with the coefficients as estimated.
        const int n = last - first + 1;
        // The block's part of V is copied out as its own packed triangle, row by row, so its rows
        // and columns are renumbered from 1.
        std::vector<double> block;
        for (int r = first; r <= last; ++r)
            for (int q = first; q <= r; ++q) block.push_back(packed_get(V, r, q));
        // Stays 0 when the block can't be inverted.
        double chi = 0.0;
        if (invert_leading_pivots(block, n))
            for (int r = first; r <= last; ++r)
                for (int q = first; q <= last; ++q)
                    chi += estimated[at(r)] * packed_get(block, r - first + 1, q - first + 1) * estimated[at(q)];
        work.ChiSquares[static_cast<std::size_t>(p)] = chi;
    }
    // Puts the errors and chi-squares on the scale of the accepted cases instead of the weight
    // sum. With weights summing to 400 over 100 cases the factor is 4: errors double and
    // chi-squares fall to a quarter.
    if (state.WeightingMode == kPopulationWeighted) {
        const double factor = state.SumOfWeights / state.CasesAccepted;
        for (double& e : se) e *= std::sqrt(factor);
        for (double& chi : work.ChiSquares) chi /= factor;
    }
}

// Works on local copies, so work.Coefficients keeps the estimated values that the residual
// statements need. The lines go both to the listing and to state.ComparisonLines.
void print_logit_coefficients() {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    const double N = state.Options.PopulationWeights ? state.SumOfWeights : state.CasesAccepted;
    const double power = state.PredictivePower;

    std::vector<double> b = work.Coefficients;
    b.resize(at(K + 1) + static_cast<std::size_t>(state.CategoricalCount), 0.0);
    // Must precede the conversion, because the covariance matches only the coefficients as
    // estimated.
    std::vector<double> b01 = compute_model01_coefficients(b, work.Information);
    work.Model01 = b01;  // as estimated, for scoring MODEL-1
    convert_to_deviation_coding(b, b01);
    // The slots after column K now hold one reference effect per categorical predictor.
    work.ReferenceEffects.assign(b.begin() + static_cast<std::ptrdiff_t>(K), b.end());
    const std::vector<double>& se = work.StandardErrors;

    if (core::listing_state().LineCount + 6 + K >= core::session_settings().PageLength) core::start_new_page();
    const bool printing = !core::run_status().CancelFlag;
    // A cancelled run prints nothing, but the lines are still collected for the comparison.
    const auto out = [&state, printing](const std::string& line) {
        if (printing) core::print_line(line);
        state.ComparisonLines.push_back(line);
    };
    state.ComparisonLines.push_back(state.Options.Logit ? "-Analysis 1: Logit model" : "-Analysis 2: Linear model");
    out("0TABLE OF COEFFICIENTS");
    if (state.WeightingMode == kPopulationUnweighted) out(" BASED ON ORIGINAL UNWEIGHTED DATA");
    if (state.WeightingMode == kPopulationWeighted) out(" BASED ON POPULATION WEIGHTED DATA");

    // The rows first, so that a large coefficient (the constant of data far
    // from 0) widens its column for the whole table.
    struct Row {
        std::string lead;
        bool numbers = true;  // else a categorical predictor's chi-square line
        double partial = 0.0, coefficient = 0.0, error = 0.0, t = 0.0, model01 = 0.0;
        std::string text;  // the chi-square of that line
        std::string name;
    };
    std::vector<Row> rows;
    const auto add_numbers = [&](std::string lead, double coefficient, double error, double model01,
                                 std::string name) {
        const double t = coefficient / error;
        rows.push_back({std::move(lead), true, partial_percent(t, N, power), coefficient, error, t, model01, {},
                        std::move(name)});
    };
    const auto identifier = [](int variable) { return core::format_variable_number(variable, 7, true); };
    // Starts before the first predictor and moves on at each category 1, so it also indexes the
    // chi-squares and reference slots.
    int predictor = -1;
    std::vector<std::string> labels;
    for (int k = 1; k <= K; ++k) {
        const int variable = map.Variables[at(k)];
        const int category = map.Categories[at(k)];
        const std::string name = quoted_name(work.Names[at(k)]);
        // Category 0 marks a column that is not an indicator; it gets a single line.
        if (category == 0) {
            add_numbers(identifier(variable), b[at(k)], se[at(k)], b01[at(k)], "  " + name);
            continue;
        }
        // The first indicator of a block also brings the predictor's summary line, placed ahead of
        // its categories.
        if (category == 1) {
            ++predictor;
            labels = logit_category_labels(predictor);
            const double chi = work.ChiSquares[static_cast<std::size_t>(predictor)];
            const int df = map.CategoryCounts[static_cast<std::size_t>(predictor)] - 1;
            Row row;
            row.lead = identifier(variable);
            row.numbers = false;
            // The root of the chi-square stands in for t, since partial_percent squares its
            // argument again.
            row.partial = partial_percent(std::sqrt(chi), N, power);
            row.text = "(CHISQ=" + format_logit_minimal(chi, 2) + core::format_int(df, 3) + " DF)";
            row.name = name;
            rows.push_back(row);
        }
        const auto cat_line = [&](int j, double coefficient, double error, double model01) {
            std::string lead = " CAT " + core::format_int(j, 0);
            // Padded to the 7 characters of a variable identifier, so the number columns line up.
            lead.resize(std::max<std::size_t>(lead.size(), 7), ' ');
            add_numbers(lead, coefficient, error, model01, core::blanks(5) + labels[at(j)]);
        };
        cat_line(category, b[at(k)], se[at(k)], b01[at(k)]);
        // A block ends where the next column has category 0 or 1. The test for k == K comes first,
        // so no column past the last is read.
        const bool last = k == K || map.Categories[at(k + 1)] <= 1;
        if (last) {
            const std::size_t r = at(K + 1) + static_cast<std::size_t>(predictor);
            // The reference has no column of its own and prints as the next category: a predictor
            // with 3 categories has columns for 1 and 2, then CAT 3 from slot r.
            cat_line(category + 1, b[r], se[r], b01[r]);
        }
    }

    // Every numeric row is fitted before any line is formatted, as the heading and all rows share
    // the final widths.
    core::NumberColumn coefficients(13, 4), errors(12, 4), ratios(9, 2), model01s(10, 4);
    for (const Row& row : rows) {
        if (!row.numbers) continue;
        coefficients.fit(row.coefficient);
        errors.fit(row.error);
        ratios.fit(row.t);
        model01s.fit(row.model01);
    }
    const int extra = coefficients.extra() + errors.extra() + ratios.extra() + model01s.extra();
    // Each column's room goes in before its heading, from the right.
    std::string heading = std::string("0   VAR  PARTIAL %  MODEL-2 B    STD ERROR   B/SE  MODEL-") +
                          (state.Model1Count > 0 ? "1" : "0") + " B";
    // The innermost call runs first, at position 49. Widening on the right leaves positions 42, 29
    // and 18 valid for the calls that follow.
    heading = coefficients.widen(errors.widen(ratios.widen(model01s.widen(heading, 49), 42), 29), 18);
    out(heading);
    for (const Row& row : rows) {
        if (!row.numbers) {
            std::string line = row.lead + core::format_fixed(row.partial, 8, 1) +
                               core::blanks(12 + coefficients.extra()) + row.text;
            // Short lines are padded so the names start in one column; a longer chi-square text
            // pushes its name right and is not cut.
            line.resize(std::max<std::size_t>(line.size(), 55 + static_cast<std::size_t>(extra)), ' ');
            out(line + row.name);
            continue;
        }
        out(row.lead + core::format_fixed(row.partial, 8, 1) + coefficients.field(row.coefficient) +
            errors.field(row.error) + ratios.field(row.t) + model01s.field(row.model01) + row.name);
    }
    // Under population weights only the weighted pass writes a residual set. The coefficients
    // passed are the estimated ones, matching the 0/1 and centred terms of the recodes.
    if (!core::aborted() && state.Options.Residuals &&
        (!state.Options.PopulationWeights || state.WeightingMode == kPopulationWeighted))
        write_logit_residual_recodes(work.Coefficients);
}

}  // namespace kalv::regression
