// REGRESSION's residual file: per regression with RESIDUALS, a set of recode
// statements that computes the predicted value as R10000 and the residual as
// R10001, for a later RECODE (or &INCLUDE of the file) to compile.
#include "regression/regression/regression.h"

#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"
#include "core/text/field_format.h"

#include <cmath>

namespace kalv::regression {
namespace {

std::string variable_text(int number) { return core::format_variable_number(number, 0, false); }

// "+b" or "-|b|"; `scale`, the size of what b multiplies, decides its digits.
std::string signed_term(double b, double scale = 1.0) {
    return (b < 0.0 ? "-" : "+") + core::format_recode_constant(std::abs(b), scale);
}

}  // namespace

std::string format_recode_number(double value) { return core::format_recode_constant(value); }

std::vector<std::string> regression_residual_statements(const RegressionEquation& equation, int set) {
    const RegressionState& state = regression_state();
    const RegressionDefinitionRecord& definition = *equation.Definition;
    const auto entry = [&definition](int local) { return definition.LocalList[static_cast<std::size_t>(local - 1)]; };
    const auto variable = [&state](int position) {
        return state.VariableList[static_cast<std::size_t>(position - 1)];
    };

    std::vector<std::string> lines = {"RECODE", " RECODE=" + core::format_int(set, 0)};
    // Every local entry, in equation or not: the set rejects the cases the
    // analysis deleted.
    std::vector<std::string> items;
    for (int l = 1; l <= equation.n; ++l) items.push_back(variable_text(variable(entry(l))));
    for (std::string& statement : core::split_statements(" IF MDATA(", items, ",", ") THEN REJECT"))
        lines.push_back(std::move(statement));
    lines.push_back(" R10000=" + format_recode_number(equation.Constant));

    // A dummy counts by the integer part of its variable's value, as in the analysis.
    for (int l = 1; l <= equation.n; ++l) {
        const int e = entry(l);
        if (!state.is_dummy_entry(e) || !equation.in_equation(l)) continue;
        lines.push_back(" IF TRUNC(" + variable_text(variable(e)) + ") EQ " +
                        core::format_int(state.DummyCodes[static_cast<std::size_t>(e - 1)], 0) +
                        " THEN R10000=R10000" + signed_term(equation.B[static_cast<std::size_t>(l - 1)]));
    }
    // One statement per predictor, so that no line grows with the equation.
    for (int l = 1; l <= equation.n; ++l) {
        const int e = entry(l);
        if (l == equation.y || state.is_dummy_entry(e) || !equation.in_equation(l)) continue;
        const auto k = static_cast<std::size_t>(l - 1);
        const double mean = k < equation.Means.size() ? equation.Means[k] : 1.0;
        lines.push_back(" R10000=R10000" + signed_term(equation.B[k], mean) + "*" + variable_text(variable(e)));
    }
    lines.push_back(" R10001=" + variable_text(variable(entry(equation.y))) + "-R10000");
    lines.push_back(" NAME R10000'REGR PREDICTED', R10001'REGR RESIDUAL'");
    lines.push_back("END");
    return lines;
}

void write_regression_residual_recodes(const RegressionEquation& equation) {
    RegressionState& state = regression_state();
    if (!state.ResidualFileOpen) {
        core::open_file_with_provenance("RESIDUAL", state.ResidualFile, "RESIDUALS");
        if (core::aborted()) return;
        state.ResidualFileOpen = true;
    }
    ++state.ResidualSetsWritten;
    for (const std::string& line : regression_residual_statements(equation, state.ResidualSetsWritten)) {
        core::write_record(state.ResidualFile, line, static_cast<int>(line.size()));
        if (core::aborted()) return;
    }
}

void close_regression_residual_file() {
    RegressionState& state = regression_state();
    if (!state.ResidualFileOpen) return;
    state.ResidualFileOpen = false;
    if (core::aborted()) {
        // An earlier file stays as it was.
        core::close_logical_file(state.ResidualFile, "DELETE");
        core::set_abort_flag();
        return;
    }
    core::close_logical_file(state.ResidualFile, "KEEP");
}

}  // namespace kalv::regression
