// MNA's residual file: recode statements that give each case, for every
// dependent category k, R<10000 + k> = y(k) - p(k) - its predictors'
// adjusted coefficients. Each predictor subtracts once and jumps to the
// label of the next one; its reference line rejects unknown codes.
#include "regression/mna/mna.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"

#include <cstdlib>
#include <string>

namespace kalv::regression {
namespace {

constexpr int kMaxLabels = 999;
constexpr std::string_view kTooManyLabels = "Residual file not written: more than 999 labels needed";

std::string residual_variable_text(int number) {
    return std::string(number < 0 ? "R" : "V") + std::to_string(std::abs(number));
}

// Columns 1 to 5: a label or blanks.
std::string label_field(int label) {
    // Label 12 becomes "L12" and two blanks, label 0 five blanks. With at most three digits a
    // label fills four columns, so a blank remains before the statement.
    std::string text = label == 0 ? std::string() : "L" + std::to_string(label);
    text.resize(5, ' ');
    return text;
}

// The analysis deletes these dependent codes; the set rejects them too.
std::string dependent_reject(const std::string& v, int deletion, int md2) {
    const std::string md1_test = "TRUNC(" + v + ") EQ MD1(" + v + ")";
    // The sign of MD2 gives the direction: a positive one rejects codes at or above it, zero or a
    // negative one rejects codes at or below it.
    const std::string md2_test = "TRUNC(" + v + ")" + (md2 > 0 ? " GE" : " LE") + " MD2(" + v + ")";
    // Whatever is not exactly one of the two single rules gets both tests, so the caller has to
    // leave out the case of no deletion.
    const std::string test = deletion == kMnaDeleteMd1   ? md1_test
                             : deletion == kMnaDeleteMd2 ? md2_test
                                                         : md1_test + " OR " + md2_test;
    return label_field(0) + "IF " + test + " THEN REJECT";
}

}  // namespace

// Builds the statements as text without writing anything. It must run after the coefficients and
// reference offsets are final, because their values are written into the lines as constants. A
// refusal is told by a filled refusal text and an empty list.
std::vector<std::string> mna_residual_statements(std::string& refusal) {
    const MnaState& state = mna_state();
    const MnaWork& work = mna_work();
    const int J = state.DependentCodeCount;
    const int P = state.PredictorCount;
    const int Q = state.ParameterCount;
    const auto uj = static_cast<std::size_t>(J);
    refusal.clear();
    // Each predictor uses up one label for each dependent category, so the need is known before a
    // line is built: 3 categories with 333 predictors just fit, with 334 they need 1002. The wider
    // type keeps the product from overflowing.
    if (static_cast<long long>(J) * P > kMaxLabels) {
        refusal = std::string(kTooManyLabels);
        return {};
    }
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const std::string dependent = residual_variable_text(table.entry(state.DependentVariable).number);
    const auto number = [](double value) { return core::format_recode_constant(value); };

    std::vector<std::string> lines = {"RECODE", " RECODE=1"};
    if (state.DependentDeletion != kMnaDeleteNone)
        lines.push_back(dependent_reject(dependent, state.DependentDeletion,
                                         table.codes(state.DependentVariable).md2));
    int label = 0;  // the label the next line carries; 0 none
    int next = 1;
    for (int k = 1; k <= J; ++k) {
        const auto uk = static_cast<std::size_t>(k - 1);
        const std::string r = "R" + std::to_string(10000 + k);
        const double p = work.DependentProportions[uk];
        // Starts the residual at y - p. With a proportion of 0.3 a case in category k starts at
        // 0.7 and another at -0.3; the predictor lines then subtract from it. This line also
        // carries the label on which the last predictor of the previous category ends.
        lines.push_back(label_field(label) + "IF TRUNC(" + dependent + ") EQ " + std::to_string(work.DependentCodes[uk]) +
                        " THEN " + r + "=" + number(1.0 - p) + " ELSE " + r + "=" + number(-p));
        label = 0;
        int category = 0;
        // Both counters start over for each dependent category, as all share one layout: parameter
        // 1 is the constant and the predictors' parameters begin at 2.
        int parameter = 2;
        for (int s = 1; s <= P; ++s) {
            const auto us = static_cast<std::size_t>(s - 1);
            const std::string v = residual_variable_text(table.entry(s).number);
            const int n = work.CategoriesPerPredictor[us];
            for (int c = 1; c <= n; ++c, ++category) {
                std::string line = label_field(label) + "IF TRUNC(" + v + ") EQ " +
                                   std::to_string(work.CategoryCodes[static_cast<std::size_t>(category)]) + " THEN " +
                                   r + "=" + r + "-";
                label = 0;
                if (c < n) {
                    // If the first predictor has 3 categories, the second starts at parameter 4;
                    // its first category then reads index 4 + 1 - 2 = 3, the fourth value of the
                    // column.
                    const double alpha = work.Coefficients[uk * static_cast<std::size_t>(Q) +
                                                           static_cast<std::size_t>(parameter + c - 2)];
                    // The jump is needed: without it a case that matched here would run on to the
                    // reference line, fail its test and be rejected.
                    line += number(alpha) + " AND GO TO L" + std::to_string(next);
                } else {
                    // The last category needs no jump, since the next line generated is the target
                    // of the others.
                    line += number(work.ReferenceOffsets[us * uj + uk]) + " ELSE REJECT";
                }
                lines.push_back(line);
            }
            parameter += n - 1;
            label = next++;
        }
    }
    // Gives the label of the very last predictor a line to land on.
    lines.push_back(label_field(label) + "CONTINUE");
    lines.push_back("END");
    return lines;
}

void write_mna_residual_recodes() {
    std::string refusal;
    const std::vector<std::string> lines = mna_residual_statements(refusal);
    if (!refusal.empty()) {
        // A refusal ends in the abort flag and no file is written.
        core::report_error(refusal);
        core::set_abort_flag();
        return;
    }
    core::write_file_with_provenance("RESIDUAL", "RESIDUALS", lines);
}

}  // namespace kalv::regression
