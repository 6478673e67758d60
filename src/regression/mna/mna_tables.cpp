// MNA's adjusted coefficients, the bivariate statistics of every predictor
// and its table of categories against dependent categories, kept for the
// report: per category its observed and adjusted percentages and its
// coefficient, in blocks of as many dependent categories as the page holds.
#include "regression/mna/mna.h"

#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalv::regression {
namespace {

// Matches the space a label gets in a table line: with a code of up to three characters it runs
// from column 6 through 21, which is 16 characters.
constexpr int kLabelLength = 16;
constexpr std::size_t kLineLength = 512;

// Writes `text` into the line from 1-based column `column`.
void put(std::string& line, int column, std::string_view text) {
    // The same count is removed and inserted, so the text overwrites and later columns don't
    // shift. Text running past the end would lengthen the line.
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

std::string percent(double proportion, int width) { return core::format_fixed_scaled(proportion, width, 2, 2); }

// Gives exactly one label per code, in the order of `codes`, each padded or cut to kLabelLength,
// so callers may index it by code position. A code left without a label gets blanks.
std::vector<std::string> labels_of(int set, int variable, const std::vector<int>& codes) {
    std::vector<std::string> labels;
    int count = static_cast<int>(codes.size());
    std::vector<int> asked = codes;
    if (count > 0) core::get_code_labels(set, variable, count, asked, labels);
    labels.resize(codes.size(), std::string(kLabelLength, ' '));
    for (std::string& label : labels) label.resize(kLabelLength, ' ');
    return labels;
}

// Trailing blanks don't count towards the width. Text that is still too long keeps its leftmost
// `width` characters, so a number passed through i_format needs a field wide enough for all its
// digits.
std::string right_justified(std::string_view text, std::size_t width) {
    text = core::trim_right(text);
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string i_format(long long value, std::size_t width) { return right_justified(std::to_string(value), width); }

// The columns of a dependent category: 10, or more where a code would fill
// them, so that every code shows whole with a blank before it.
int dependent_column_width(const std::vector<std::int32_t>& codes) {
    std::size_t widest = 0;
    for (const std::int32_t code : codes) widest = std::max(widest, std::to_string(code).size());
    // A minus sign counts as a character: -1234567890 has 11, which gives a width of 12. With no
    // codes the width is 10.
    return std::max(10, static_cast<int>(widest) + 1);
}

// "Sum W" and a category's weight, columns 7 to 23 of its line: F9.0; where
// that leaves no blank before the number, the number follows "Sum W" after
// one blank, in the exponent form when it reaches column 23.
std::string weight_sum_text(double w) {
    // Both forms are 17 characters long (5 + 9 + 3 or 6 + 11), exactly columns 7 to 23. Infinities
    // and NaN stay in this first form.
    if (const std::string sum = core::format_fixed(w, 9, 0); sum.front() == ' ' || !std::isfinite(w))
        return "Sum W" + sum + "   ";
    std::string sum = core::format_fixed(w, 0, 0);
    // The number starts at column 13, so ten characters end at column 22 and an eleventh would
    // reach 23.
    if (sum.size() > 10) sum = core::format_scaled_exponent(w, 0, 4);
    return "Sum W " + core::format_text(sum, 11);
}

}  // namespace

// Solves the equations, then centres the coefficients of each predictor, and builds its table
// lines and statistics in one pass over blocks of dependent categories. The results go into the
// shared MnaWork. Coefficients is changed in place there, so whatever reads it afterwards finds
// the centred values.
void write_mna_coefficient_tables() {
    solve_mna_equations();
    if (core::aborted()) return;
    const MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int Q = state.ParameterCount;
    const int J = state.DependentCodeCount;
    const int P = state.PredictorCount;
    const double W = state.SumOfWeights;
    const auto uj = static_cast<std::size_t>(J);
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    std::vector<double>& B = work.Coefficients;
    const std::vector<double>& R = work.BuiltRightHandSides;
    // Parameters run fastest: with Q = 5, parameter 2 of dependent category 3 is at index 2 * 5 +
    // 1 = 11.
    const auto at = [Q](int i, int k) {
        return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(Q) + static_cast<std::size_t>(i - 1);
    };
    const auto jp = [uj](int k, int p) { return static_cast<std::size_t>(p - 1) * uj + static_cast<std::size_t>(k - 1); };

    work.DependentLabels = labels_of(state.UnitSet, table.entry(state.DependentVariable).number,
                                     std::vector<int>(work.DependentCodes.begin(), work.DependentCodes.end()));
    double V = 0.0;
    for (const double v : work.DependentVariances) V += v;

    const MnaLayout layout = mna_layout(work);
    const std::vector<int>& first_category = layout.FirstCategory;
    const std::vector<int>& first_parameter = layout.FirstParameter;

    // A predictor's last category has no parameter and counts as coefficient 0. Adding the offset
    // to every category makes their mean, weighted by proportion, zero. With proportions 0.5, 0.3,
    // 0.2 and coefficients 0.2, -0.1 the offset is -0.07, giving 0.13, -0.17 and -0.07. This must
    // finish before the table loop below alters B.
    work.ReferenceOffsets.assign(uj * static_cast<std::size_t>(P), 0.0);
    for (int p = 1; p <= P; ++p) {
        const int n = work.CategoriesPerPredictor[static_cast<std::size_t>(p - 1)];
        for (int k = 1; k <= J; ++k) {
            double offset = 0.0;
            for (int c = 1; c < n; ++c) {
                const int i = first_category[static_cast<std::size_t>(p - 1)] + c - 1;
                offset -= work.CategoryProportions[static_cast<std::size_t>(i - 1)] *
                          B[at(first_parameter[static_cast<std::size_t>(p - 1)] + c - 1, k)];
            }
            work.ReferenceOffsets[jp(k, p)] = offset;
        }
    }

    // A page narrower than 40 columns still shows one category per block.
    const int f = dependent_column_width(work.DependentCodes);
    const auto uf = static_cast<std::size_t>(f);
    // The first 30 columns hold the row captions. A page of 132 with 10-column fields gives 102 /
    // 10 = 10 categories per block, so 12 categories take two blocks.
    const int m = std::max(1, (core::session_settings().PageWidth - 30) / f);
    const bool weighted = state.weighted();
    work.EtaSquared.assign(uj * static_cast<std::size_t>(P), 0.0);
    work.BetaSquared.assign(uj * static_cast<std::size_t>(P), 0.0);
    work.GeneralizedEtaSquared.assign(static_cast<std::size_t>(P), 0.0);
    work.BivariateTheta.assign(static_cast<std::size_t>(P), 0.0);
    work.Tables.assign(static_cast<std::size_t>(P), {});
    std::vector<double> remaining(uj), row(uj), offsets(uj), coefficients(uj), eta(uj), beta(uj);
    std::vector<double> modal;

    for (int S = 1; S <= P; ++S) {
        const auto us = static_cast<std::size_t>(S - 1);
        const int n = work.CategoriesPerPredictor[us];
        const int first = first_category[us];
        std::vector<std::string>& lines = work.Tables[us];
        const std::vector<int> codes(work.CategoryCodes.begin() + first - 1, work.CategoryCodes.begin() + first - 1 + n);
        const std::vector<std::string> labels = labels_of(state.UnitSet, table.entry(S).number, codes);
        modal.assign(static_cast<std::size_t>(n), 0.0);
        double modal_sum = 0.0;
        for (int k0 = 1; k0 <= J; k0 += m) {
            const int k1 = std::min(k0 + m - 1, J);
            const auto column = [k0, f](int k) { return f * (k - k0) + 31; };
            // "?" marks the empty cells of the CSV copy, so that its columns stay in line.
            std::string line(kLineLength, ' ');
            put(line, 1, "0Code   ?");
            put(line, 17, "Y  ?");
            for (int k = k0; k <= k1; ++k)
                put(line, column(k), i_format(work.DependentCodes[static_cast<std::size_t>(k - 1)], uf));
            lines.push_back(line);
            line.assign(kLineLength, ' ');
            put(line, 1, "   ?   ?  ?  ?");
            for (int k = k0; k <= k1; ++k)
                put(line, column(k), std::string(uf - 10, ' ') +
                                         right_justified(work.DependentLabels[static_cast<std::size_t>(k - 1)], 10));
            lines.push_back(line);
            for (int k = k0; k <= k1; ++k) {
                const auto uk = static_cast<std::size_t>(k - 1);
                eta[uk] = 0.0;
                beta[uk] = 0.0;
                offsets[uk] = work.ReferenceOffsets[jp(k, S)];
                // Row 1 holds the totals over all categories. Subtracting each category that has a
                // parameter leaves the sum of the last one: a total of 60 less 25 and 15 leaves
                // 20, and with a weight of 40 its observed share is 0.5.
                remaining[uk] = R[at(1, k)];
            }
            for (int c = 1; c <= n; ++c) {
                const auto ui = static_cast<std::size_t>(first + c - 2);
                const double w = work.CategoryWeights[ui];
                for (int k = k0; k <= k1; ++k) {
                    const auto uk = static_cast<std::size_t>(k - 1);
                    if (c == n) {
                        row[uk] = remaining[uk] / w;
                        coefficients[uk] = offsets[uk];
                    } else {
                        const int j = first_parameter[us] + c - 1;
                        row[uk] = R[at(j, k)] / w;
                        remaining[uk] -= R[at(j, k)];
                        // Each dependent category belongs to one block only, so its offset is
                        // added to an element just once.
                        B[at(j, k)] += offsets[uk];
                        coefficients[uk] = B[at(j, k)];
                    }
                }
                // The Percent line, a labelled weighted category's weight on a line of its own.
                // A code wider than its 3 columns is shown whole; its label
                // gives way so as not to hide digits.
                const std::string code = std::to_string(codes[static_cast<std::size_t>(c - 1)]);
                const bool fits = code.size() <= 3;
                // A five-digit code fills columns 2 to 6, column 7 stays blank and the label
                // starts at 8, cut to 14 characters so that it ends before the "?" in column 22.
                const int label_column = fits ? 6 : static_cast<int>(code.size()) + 3;
                const std::string& label = labels[static_cast<std::size_t>(c - 1)];
                const bool blank = core::trim(label).empty();
                line.assign(kLineLength, ' ');
                put(line, 1, "0" + (fits ? right_justified(code, 3) : code));
                put(line, label_column, std::string_view(label).substr(0, static_cast<std::size_t>(22 - label_column)));
                if (blank && fits) put(line, 10, "?");
                put(line, 22, "? Percent");
                if (weighted) {
                    const std::string sum = weight_sum_text(w);
                    if (blank && fits) {
                        put(line, 7, sum);
                    } else {
                        // The label line is stored first. The same buffer then has columns 1 to 23
                        // overwritten by the weight, while "Percent" from column 24 stays and the
                        // percentages go on this second line only.
                        lines.push_back(line);
                        put(line, 1, "   ?  " + sum);
                    }
                }
                // The blank after a number lands on the first column of the next field, so the
                // fields must be written from left to right.
                for (int k = k0; k <= k1; ++k) put(line, column(k), percent(row[static_cast<std::size_t>(k - 1)], f) + " ");
                lines.push_back(line);

                if (k0 == 1) modal[static_cast<std::size_t>(c - 1)] = 0.0;
                for (int k = k0; k <= k1; ++k) {
                    const auto uk = static_cast<std::size_t>(k - 1);
                    const double p = work.DependentProportions[uk];
                    eta[uk] += w * (row[uk] - p) * (row[uk] - p);
                    beta[uk] += w * coefficients[uk] * coefficients[uk];
                    // The largest observed share is gathered across blocks, so it has to be taken
                    // before the next statement turns `row` into adjusted shares.
                    modal[static_cast<std::size_t>(c - 1)] = std::max(modal[static_cast<std::size_t>(c - 1)], row[uk]);
                    row[uk] = p + coefficients[uk];
                }
                // The maximum is complete only in the last block. Weights 60 and 40 with maxima
                // 0.5 and 0.75 add up to 60, a theta of 0.6 when W is 100.
                if (k1 == J) modal_sum += w * modal[static_cast<std::size_t>(c - 1)];

                put(line, 1, "  ?   N" + i_format(work.CategoryCounts[ui], 12));
                put(line, 20, "    Adj Pct");
                for (int k = k0; k <= k1; ++k) put(line, column(k), percent(row[static_cast<std::size_t>(k - 1)], f) + " ");
                lines.push_back(line);

                // Starting at column 6 keeps the "?" that the N line left in column 3.
                put(line, 6, " Pct              Coeff. ");
                put(line, 11, percent(work.CategoryProportions[ui], 9));
                for (int k = k0; k <= k1; ++k) put(line, column(k), percent(coefficients[static_cast<std::size_t>(k - 1)], f));
                lines.push_back(line);
            }
            for (int k = k0; k <= k1; ++k) {
                const auto uk = static_cast<std::size_t>(k - 1);
                work.EtaSquared[jp(k, S)] = eta[uk] / work.DependentVariances[uk];
                work.BetaSquared[jp(k, S)] = beta[uk] / work.DependentVariances[uk];
                // Adds the undivided sums over all blocks; the division by V, the total of the
                // dependent variances, waits until the last block is done.
                work.GeneralizedEtaSquared[us] += eta[uk];
            }
        }
        work.BivariateTheta[us] = modal_sum / W;
        work.GeneralizedEtaSquared[us] /= V;
        // Drops the blanks left from the fixed-length line buffer.
        for (std::string& text : lines) text = std::string(core::trim_right(text));
    }
}

}  // namespace kalv::regression
