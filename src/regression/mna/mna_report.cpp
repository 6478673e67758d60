// MNA's classification pass and its report.
#include "regression/mna/mna.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kalv::regression {
namespace {

constexpr int kVariableNameLength = 24;

bool cancelled() { return core::run_status().CancelFlag; }

// The sign tells the kind of variable: 12 becomes V12 and -12 becomes R12.
std::string variable_text(int number) {
    return std::string(number < 0 ? "R" : "V") + std::to_string(std::abs(number));
}

// Pads to `column - 1` characters, then appends `text`.
std::string tab_to(std::string line, std::size_t column, std::string_view text) {
    // The first resize pads with blanks and the second cuts, so a line that is already too long
    // loses its end instead of pushing the text to the right. With column 9, "\V12" gets four
    // blanks and the text starts in column 9.
    line.resize(std::max(line.size(), column - 1), ' ');
    line.resize(column - 1);
    return line + std::string(text);
}

}  // namespace

// Needs the case records, the dependent proportions, the coefficients in adjusted form and the
// reference offsets. One pass over the records predicts every dependent category for each case as
// its proportion plus the adjusted coefficients of the case's predictor categories, and gathers
// the sums for the fit measures and the classification matrix. The sums are reset at the start, so
// calling it again does not count cases twice.
void classify_mna_cases() {
    const MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int J = state.DependentCodeCount;
    const int P = state.PredictorCount;
    const int Q = state.ParameterCount;
    const auto uj = static_cast<std::size_t>(J);
    work.Explained.assign(uj, 0.0);
    // One row and one column more than there are categories. They stay 0 here and receive the
    // totals in report_mna_classification.
    work.Classification.assign((uj + 1) * (uj + 1), 0.0);
    work.TotalSquares = work.ResidualSquares = work.CorrectWeight = 0.0;

    const MnaLayout layout = mna_layout(work);
    // The adjusted coefficient of every (predictor category, k): rows of
    // the category's parameter, or the reference offset.
    std::vector<int> parameter_of(static_cast<std::size_t>(P));
    const auto& codes = work.DependentCodes;
    const MnaCaseRecords& records = work.Records;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::int32_t* record = records[r];
        const double w = state.weighted() ? static_cast<double>(records.Weights[r]) : 1.0;
        for (int p = 0; p < P; ++p) {
            const auto up = static_cast<std::size_t>(p);
            // Looked up once per case, as the parameter depends on the predictor's code and not on
            // the dependent category; the loop over k then reuses it.
            parameter_of[up] = mna_parameter_of(work, layout, up, record[p]);
        }
        // The position in the sorted codes, counted from 1: with codes 1, 2 and 5, a record
        // holding 5 gives 3. The search does not check for a match, so the records must hold only
        // codes from the list.
        const int actual = static_cast<int>(std::lower_bound(codes.begin(), codes.end(), record[P]) - codes.begin()) + 1;
        int assigned = 0;
        double largest = 0.0;
        for (int k = 1; k <= J; ++k) {
            const auto uk = static_cast<std::size_t>(k - 1);
            const double y = k == actual ? 1.0 : 0.0;
            // The distance from the overall proportion, the prediction made without any predictor.
            // Taking d away below leaves the distance from the model's own prediction, so the two
            // sums of squares compare the cases with and without the predictors.
            const double residual = y - work.DependentProportions[uk];
            double d = 0.0;
            for (int p = 0; p < P; ++p) {
                // Parameter 0 marks the predictor's reference category, which has no column in the
                // equations; its value comes from ReferenceOffsets. Other parameters count from 1
                // within the Q values stored for category k.
                const int j = parameter_of[static_cast<std::size_t>(p)];
                d += j == 0 ? work.ReferenceOffsets[static_cast<std::size_t>(p) * uj + uk]
                            : work.Coefficients[uk * static_cast<std::size_t>(Q) + static_cast<std::size_t>(j - 1)];
            }
            work.TotalSquares += w * residual * residual;
            work.ResidualSquares += w * (residual - d) * (residual - d);
            work.Explained[uk] += w * d * d;
            const double predicted = work.DependentProportions[uk] + d;
            // The strict comparison gives a tie to the earlier category: predictions of 0.4, 0.4
            // and 0.2 assign category 1.
            if (predicted > largest) {
                largest = predicted;
                assigned = k;
            }
        }
        // A case whose predictions are all 0 or less stays with the first category.
        if (assigned == 0) assigned = 1;
        // The matrix is stored by columns, the assigned category choosing the column and the
        // actual one the row. The stride is J + 1 because of the totals row.
        work.Classification[static_cast<std::size_t>(assigned - 1) * (uj + 1) + static_cast<std::size_t>(actual - 1)] += w;
        if (assigned == actual) work.CorrectWeight += w;
    }

    work.RSquared.assign(uj, 0.0);
    work.AdjustedRSquared.assign(uj, 0.0);
    work.ProportionCorrect.assign(uj, 0.0);
    const double n1 = state.CasesUsed - 1.0;
    // One category of each predictor is the reference, so this counts the free ones: two
    // predictors with 3 and 2 categories give 5 - 2 = 3.
    const double indicators = state.CategoryCount - P;
    for (std::size_t k = 0; k < uj; ++k) {
        const double r2 = work.Explained[k] / work.DependentVariances[k];
        work.RSquared[k] = r2;
        // Without degrees of freedom left the adjusted value is 0.
        const double divisor = n1 - indicators;
        // With 101 cases and 3 free categories, n1 is 100 and the divisor 97; an R-squared of 0.25
        // becomes 1 - 0.75 * 100 / 97, about 0.227. A negative result is raised to 0.
        work.AdjustedRSquared[k] = divisor > 0.0 ? std::max(0.0, 1.0 - (1.0 - r2) * n1 / divisor) : 0.0;
        work.ProportionCorrect[k] = work.Classification[k * (uj + 1) + k] / work.DependentWeights[k];
    }
}

namespace {

// Before a table line: keep a category's lines, and a block's headings
// with its first category, on one page. The heading line starts with "0"
// too, so it is tested first.
void page_for_table_line(const std::string& line, bool weighted) {
    // A weighted table needs one line more, which e adds. On a page of 60 lines an unweighted
    // heading moves to a new page from line count 53 and a category from 56; in a weighted run
    // both limits are one lower.
    const int length = core::session_settings().PageLength;
    const int count = core::listing_state().LineCount;
    const int e = weighted ? 1 : 0;
    if (line.size() >= 5 && line.substr(1, 4) == "Code") {
        if (count + e + 7 >= length) core::start_new_page();
    } else if (!line.empty() && line[0] == '0') {
        if (count + e + 4 >= length) core::start_new_page();
    }
}

}  // namespace

void report_mna_classification() {
    const MnaState& state = mna_state();
    MnaWork& work = mna_work();
    // Has to come first, since the fit measures, the correct weight and the matrix printed below
    // are filled by this call.
    classify_mna_cases();
    const int J = state.DependentCodeCount;
    const int P = state.PredictorCount;
    const auto uj = static_cast<std::size_t>(J);
    const double W = state.SumOfWeights;
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const std::vector<int> codes(work.DependentCodes.begin(), work.DependentCodes.end());
    const std::vector<int> no_numbers(uj + 1, 0);
    const std::vector<std::string>& labels = work.DependentLabels;

    // The dependent distribution, its total last.
    const int dependent = table.entry(state.DependentVariable).number;
    const std::string heading = tab_to("Dependent variable  " + variable_text(dependent), 28,
                                       core::format_text(table.names[static_cast<std::size_t>(state.DependentVariable - 1)],
                                                         kVariableNameLength));
    // The total has no code or label of its own, so it gets code 0 and 16 blanks. The two lists
    // must have J + 1 entries to go with the J + 1 rows printed.
    std::vector<int> with_total = codes;
    with_total.push_back(0);
    std::vector<std::string> labels_with_total = labels;
    labels_with_total.emplace_back(16, ' ');
    core::print_matrix(work.DependentWeights, 1, J + 1, 1, no_numbers, with_total, 8, 0, "10001010101000000000000",
                       heading.substr(0, 51), {}, labels_with_total);
    if (cancelled()) return;

    // Holds two rows stored by columns, so the values of category k sit side by side at 2k and 2k
    // + 1. It is filled anew for each of the two-row tables below.
    std::vector<double> pair(2 * uj);
    for (std::size_t k = 0; k < uj; ++k) {
        pair[2 * k] = work.RSquared[k];
        pair[2 * k + 1] = work.AdjustedRSquared[k];
    }
    const std::vector<std::string> r_labels = {" R-squared", " Adjusted "};
    core::print_matrix(pair, 2, J, 2, no_numbers, no_numbers, 8, 4, "00000000110010000000000", " ", r_labels, {});
    if (cancelled()) return;

    const std::vector<std::string> eta_labels = {"   ETA Squared", "  BETA Squared"};
    for (int p = 1; p <= P; ++p) {
        const auto up = static_cast<std::size_t>(p - 1);
        // Predictors come first in the variable list, so p is also the predictor's position in the
        // set. The table's entries count from 1 but its names from 0, hence p for one and up for
        // the other.
        const std::string title = tab_to("\\" + variable_text(table.entry(p).number), 9,
                                         core::format_text(table.names[up], kVariableNameLength));
        for (std::size_t k = 0; k < uj; ++k) {
            pair[2 * k] = work.EtaSquared[up * uj + k];
            pair[2 * k + 1] = work.BetaSquared[up * uj + k];
        }
        core::print_matrix(pair, 2, J, 2, no_numbers, codes, 8, 4, "00000000100010000000000", title.substr(0, 32),
                           eta_labels, labels);
        if (cancelled()) return;
        if (core::listing_state().LineCount + 3 >= core::session_settings().PageLength) core::start_new_page();
        if (cancelled()) return;
        core::print_line("0Generalized ETA Squared  " + core::format_fixed(work.GeneralizedEtaSquared[up], 0, 4) +
                         "\\ Bivariate THETA          " + core::format_fixed(work.BivariateTheta[up], 0, 4));
        if (cancelled()) return;
        for (const std::string& line : work.Tables[up]) {
            // The page is decided before the line is printed, and the cancel flag is tested after
            // each of the two steps, so a long table stops at the line where the user cancels.
            page_for_table_line(line, state.weighted());
            if (cancelled()) return;
            core::print_line(line);
            if (cancelled()) return;
        }
    }

    if (core::listing_state().LineCount + 14 >= core::session_settings().PageLength) core::start_new_page();
    if (cancelled()) return;
    core::print_line("-*** MULTIVARIATE STATISTICS ***");
    // The share of the squares around the proportions that the model removes: 40 in total and 30
    // left over give 0.25.
    const double generalized = (work.TotalSquares - work.ResidualSquares) / work.TotalSquares;
    core::print_line("0Generalized R-Squared " + core::format_fixed(generalized, 0, 4) + std::string(9, ' ') +
                     "Multivariate Theta " + core::format_fixed(work.CorrectWeight / W, 0, 4));
    if (cancelled()) return;

    double correct = 0.0;
    for (std::size_t k = 0; k < uj; ++k) {
        const double diagonal = work.Classification[k * (uj + 1) + k];
        pair[2 * k] = diagonal;
        pair[2 * k + 1] = work.ProportionCorrect[k];
        // Adds up the same weights as CorrectWeight, so the proportion printed with the total
        // below is the multivariate theta again, with three decimals instead of four.
        correct += diagonal;
    }
    const std::vector<std::string> classed_labels = {state.weighted() ? "WEIGHTED  " : "          ", "PROPORTION"};
    core::print_matrix(pair, 2, J, 2, no_numbers, codes, 8, 3, "00000000100010000010000", "CASES CORRECTLY CLASSED",
                       classed_labels, labels);
    if (cancelled()) return;
    // The casts drop the fraction of weighted counts, so 12.7 is printed as 12, while the
    // proportion is taken from the uncut values.
    core::print_line("0Total cases correctly classified: " + std::to_string(static_cast<long long>(correct)) +
                     " out of " + std::to_string(static_cast<long long>(W)) +
                     " Proportion: " + core::format_fixed(correct / W, 0, 3));
    if (cancelled()) return;

    std::vector<double>& M = work.Classification;
    const std::size_t n = uj + 1;
    // Adds the totals to the matrix in place. If actual category 1 has 30 and 10 cases and
    // category 2 has 5 and 55, the rows total 40 and 60, the columns 35 and 65, and the corner
    // 100. A second run of this loop without a new classification would add to totals already
    // there.
    for (std::size_t i = 0; i < uj; ++i)
        for (std::size_t j = 0; j < uj; ++j) {
            const double value = M[j * n + i];
            M[j * n + uj] += value;
            M[uj * n + i] += value;
            M[uj * n + uj] += value;
        }
    core::print_matrix(M, J + 1, J + 1, J + 1, with_total, with_total, 6, 0, "10011000000000000010000",
                       "ACTUAL(rows) vs. PREDICTED(columns) CLASSIFICATION MATRIX", labels_with_total,
                       labels_with_total);
}

}  // namespace kalv::regression
