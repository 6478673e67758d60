// DISCRIM's SCORES statements through the RECODE compiler and the recode
// executor: a model of sixty variables, one of them a recode variable
// (defined by a statement of the user's ahead of them, as RECODE needs),
// compiles and scores a case; a missing value leaves the score unset.
#include "recode_compile_fixture.h"

#include "multivariate/discrim/discrim_analysis.h"

#include <cmath>

namespace kalv::session {
namespace {

using ScoresCompileTest = RecodeCompileTest;

TEST_F(ScoresCompileTest, SixtyVariablesWithARecodeVariableCompileAndScore) {
    // R2 first, as DISCRIM lists recode variables, then V1..V59.
    std::vector<int> variables = {-2};
    std::vector<double> coefficients = {-0.123456789012345};
    for (int v = 1; v <= 59; ++v) {
        variables.push_back(v);
        coefficients.push_back(v % 2 == 0 ? 1.5e-3 * v : -2.25e4 / v);
    }
    const std::vector<std::string> lines = multivariate::discrim_score_statements(variables, coefficients);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 128u) << line;
    // The set's statements between its header and END, after the user's R2.
    std::vector<std::string> statements = {" R2=V60"};
    statements.insert(statements.end(), lines.begin() + 2, lines.end() - 1);
    compile_all(statements);
    core::LoadedRecodeSet set = finish();

    std::map<int, double> values = {{60, 4.0}};
    double score = coefficients[0] * 4.0;
    for (int v = 1; v <= 59; ++v) {
        values[v] = 0.25 * v;
        score += coefficients[static_cast<std::size_t>(v)] * 0.25 * v;
    }
    EXPECT_NEAR(result_of(set, values, 1000), score, 1e-9 * std::abs(score));

    values[60] = core::MissingValue;
    EXPECT_EQ(result_of(set, values, 1000), core::MissingValue);
}

}  // namespace
}  // namespace kalv::session
