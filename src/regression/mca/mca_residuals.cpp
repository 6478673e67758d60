// MCA's residual file: recode statements that give every case the fitted
// additive model's prediction in R10000 (the grand mean plus the
// coefficient of its category on every predictor) and its residual in
// R10001, rejecting the cases the analysis left out.
#include "regression/mca/mca.h"

#include "core/cases/unit_sets.h"
#include "core/options/lists.h"
#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"

#include <cstdio>
#include <string>

namespace kalv::regression {
namespace {

std::string variable_text(int number) { return core::format_variable_number(number, 0, false); }

// A coefficient with its sign always shown, so that "R10000=R10000" and
// the value form the addition.
std::string signed_constant(double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%+.9G", value);
    return text;
}

// The analysis deleted these codes under DEL=; the set rejects them too.
std::string deletion_reject(const McaState& state, const std::string& v, int md2) {
    const std::string md1_test = "TRUNC(" + v + ") EQ MD1(" + v + ")";
    const std::string md2_test = "TRUNC(" + v + ")" + (md2 > 0 ? " GE" : " LE") + " MD2(" + v + ")";
    const std::string test = state.DeleteMd1 && state.DeleteMd2 ? md1_test + " OR " + md2_test
                             : state.DeleteMd1                  ? md1_test
                                                                : md2_test;
    return " IF " + test + " THEN REJECT";
}

}  // namespace

std::vector<std::string> mca_residual_statements() {
    const McaState& state = mca_state();
    const McaWork& work = mca_work();
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const std::string dependent = variable_text(table.entry(state.DependentVariable).number);
    const double mean = state.Total.mean();

    std::vector<std::string> lines = {"RECODE", " RECODE=1", " IF MDATA(" + dependent + ") THEN REJECT",
                                      " R10000=" + core::format_recode_constant(mean)};
    for (int p = 1; p <= state.PredictorCount; ++p) {
        const auto up = static_cast<std::size_t>(p - 1);
        const std::string v = variable_text(table.entry(p).number);
        const std::string code = " IF TRUNC(" + v + ")";
        if (!state.one_predictor()) {
            lines.push_back(code + " GT " + std::to_string(kMcaCodes - 1) + " THEN REJECT");
            lines.push_back(code + " LT 0 THEN REJECT");
        }
        if (state.DeleteMd1 || state.DeleteMd2) lines.push_back(deletion_reject(state, v, table.codes(p).md2));
        for (int c = 0; c < work.CategoriesPerPredictor[up]; ++c) {
            const auto g = static_cast<std::size_t>(work.FirstCategory[up] + c);
            // One predictor: the category's effect on the grand mean.
            const double effect =
                state.one_predictor() ? mca_mean_deviation(work.Moments[g], state.Total) : work.Coefficients[g];
            lines.push_back(code + " EQ " + std::to_string(work.CategoryCodes[g]) + " THEN R10000=R10000" +
                            signed_constant(effect));
        }
    }
    lines.push_back(" R10001=" + dependent + "-R10000");
    lines.push_back(" NAME R10000'PREDICTED VALUE',R10001'RESIDUAL VALUE'");
    lines.push_back("END");
    return lines;
}

void write_mca_residual_recodes() {
    core::write_file_with_provenance("RESIDUAL", "RESIDUALS", mca_residual_statements());
}

}  // namespace kalv::regression
