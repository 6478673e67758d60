// REGRESSION's residual statements through the RECODE compiler and the
// recode executor: the numbers they write read back, a long equation
// compiles, and the compiled set predicts each case as R's lm does.
#include "recode_compile_fixture.h"
#include "regression/regression_test_fixture.h"

#include "core/cases/case_access.h"
#include "core/cases/getdic.h"
#include "core/files/file_assignment.h"
#include "core/recode/recode_set.h"
#include "session/recode/recode_command.h"

#include <cmath>

namespace kalv::session {
namespace {

using ResidualCompileTest = RecodeCompileTest;

// Each value becomes the right side of one assignment, the first to R1 and the twelfth to R12, so
// formatting, compiling and executing are checked as one round trip.
TEST_F(ResidualCompileTest, NumbersReadBackWithinTheNinthDigit) {
    const double values[] = {3,      -0.75, 0,        -0.0,    0.0123, 0.00001234, 1.5e10,
                             123456789, 2.0 / 3, -1e-20, 1.5e100, 52.5773488820895};
    std::vector<std::string> statements;
    int r = 0;
    for (const double value : values)
        statements.push_back(" R" + std::to_string(++r) + "=" + regression::format_recode_number(value));
    compile_all(statements);
    core::LoadedRecodeSet set = finish();
    const std::map<int, double> after = run(set, {});
    r = 0;
    for (const double value : values) {
        // Results come back keyed by the negated variable number, so R1 is read at -1 and R12 at
        // -12, in step with the numbering used when the statements were built.
        const double back = after.at(-++r);
        // The bound is relative, so for 0 and -0.0 it is itself 0 and the value must come back
        // exactly, while -1e-20 may not collapse to zero.
        EXPECT_LE(std::abs(back - value), 1e-8 * std::abs(value)) << value << " read back as " << back;
    }
}

TEST_F(ResidualCompileTest, LongEquationCompiles) {
    regression::RegressionState& state = regression::regression_state();
    // The state is shared by the whole process, so it is emptied before VariableList is filled;
    // entries left by an earlier test would come before these.
    state = regression::RegressionState{};
    regression::RegressionDefinitionRecord definition;
    regression::RegressionEquation equation;
    for (int v = 1; v <= 31; ++v) {
        state.VariableList.push_back(v);
        definition.LocalList.push_back(v);
        definition.Flags.push_back(v == 31 ? regression::kDependentFlag : regression::kCandidateFlag);
        equation.Status.push_back(v == 31 ? 0 : -1);
        // Small coefficients with many digits make each term long: variable 1 gets -0.000123456789
        // and variable 30 about -0.0037037. Variable 31 is the dependent and has no term.
        equation.B.push_back(v == 31 ? 0.0 : -1234.56789e-7 * v);
    }
    definition.DependentPosition = 31;
    // The equation holds only a pointer, so the local definition has to outlive the call that
    // builds the statements.
    equation.Definition = &definition;
    equation.n = 31;
    equation.y = 31;
    equation.Constant = 98765.4321;
    const std::vector<std::string> lines = regression::regression_residual_statements(equation, 1);
    // The set's statements between its header and END.
    compile_all(std::vector<std::string>(lines.begin() + 2, lines.end() - 1));
    core::LoadedRecodeSet set = finish();
    std::map<int, double> values;
    // The expected value is worked out apart from the compiler: the 30 terms add up to about
    // -0.58364, which gives a prediction near 98764.84846.
    double predicted = equation.Constant;
    for (int v = 1; v <= 30; ++v) {
        values[v] = v * 0.5;
        predicted += equation.B[static_cast<std::size_t>(v - 1)] * v * 0.5;
    }
    values[31] = 7.0;
    const std::map<int, double> after = run(set, values);
    EXPECT_NEAR(after.at(-10000), predicted, 1e-4);
    // The residual is compared with the compiled prediction, not the one computed here, so
    // rounding of the printed coefficients cancels out and the tolerance can be much tighter.
    EXPECT_NEAR(after.at(-10001), 7.0 - after.at(-10000), 1e-9);
}

// The dummy regression of the twelve-case fixture, one case's code 2
// written 2.7, with its residuals compiled by RECODE and read by GETDIC.
class ResidualPredictionTest : public regression::RegressionCommandTest {};

TEST_F(ResidualPredictionTest, CompiledSetPredictsAsLm) {
    std::vector<regression::FixtureCase> cases = regression::kTwelveCases;
    cases[1].v5 = 2.7;  // code 2 in the analysis and in the file
    write_cases(cases);
    // The assignment has to come before the run, as the command writes its residual statements to
    // the file assigned to RESIDUAL.
    ASSERT_EQ(core::assign_file("RESIDUAL", path("fit.rec")), core::AssignStatus::Done);
    run({"Dummies", "CAT", "V5(1,2,3)", "DEPV=1 VARS=5,2 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);

    // RECODE on the set's statements, as &INCLUDE of the file would run them.
    const std::vector<std::string> lines = test_support::read_records(path("fit.rec"));
    const auto first = std::find(lines.begin(), lines.end(), " RECODE=1");
    ASSERT_NE(first, lines.end());
    core::session_state().CurrentCommandName = "RECODE";
    open_run_file(std::vector<std::string>(first, lines.end()));
    test_support::ScopedCaptureWindow window;
    run_recode_command();
    ASSERT_FALSE(core::aborted());

    // fitted(lm(V1 ~ I(V5==1) + I(V5==2) + V2)).
    const double fitted[] = {10.39828767123288, 12.29075342465753, 9.87876712328767, 15.30924657534247,
                             13.92773972602740, 11.51575342465753, 16.94623287671233, 13.92773972602740,
                             11.51575342465753, 16.94623287671233, 10.65376712328767, 14.78972602739726};
    // V1 is asked for beside the two computed results, so locs[0] is the observed value, locs[1]
    // the prediction and locs[2] the residual.
    std::vector<int> list = {1, -10000, -10001};
    int count = 3;
    int set = 0;
    core::getdic(set, "IN  ", core::kGetdicRealsWithLabels, 0, count, list, core::kReplaceMissingData, 1);
    ASSERT_FALSE(core::aborted());
    core::setdic(set);
    const std::vector<int> locs = core::output_locs(set, 3);
    int k = 0;
    for (bool end = core::read_next_case(set); !end; end = core::read_next_case(set)) {
        // Stops the test before a thirteenth case could index past the end of fitted.
        ASSERT_LT(k, 12);
        EXPECT_NEAR(core::value_at(locs[1]), fitted[k], 1e-6) << "case " << k + 1;
        EXPECT_NEAR(core::value_at(locs[2]), core::value_at(locs[0]) - fitted[k], 1e-6) << "case " << k + 1;
        ++k;
    }
    // The loop would also pass on a file that ends early, so the number of cases is checked
    // separately.
    EXPECT_EQ(k, 12);
    core::end_data_pass(set, 3);
}

}  // namespace
}  // namespace kalv::session
