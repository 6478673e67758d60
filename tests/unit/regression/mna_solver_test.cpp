// MNA's normal equations and solver: the raw coefficients of fixture M
// against R's lm fits (mna_fixture/SOURCE.md), the digits line, a
// singular design and the complementary fits of a two-code dependent.
#include "mna_test_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

class MnaSolverTest : public MnaTest {
protected:
    void SetUp() override {
        MnaTest::SetUp();
        write_fixture_m();
    }
    void solve(const std::vector<std::string>& lines) { steps(lines, Step::Solve); }
    // Raw coefficient of parameter i for dependent category k.
    static double b(int i, int k) {
        return mna_work().Coefficients[static_cast<std::size_t>((k - 1) * mna_state().ParameterCount + i - 1)];
    }
};

TEST_F(MnaSolverTest, RawCoefficientsEqualTheLeastSquaresFits) {
    // Rows: the constant, V2 code 1, V2 code 2, V3 code 1; columns k = 1..3.
    const double unweighted[4][3] = {{0.1925465839, 0.11801242236, 0.6894409938},
                                     {0.1987577640, 0.18633540373, -0.3850931677},
                                     {-0.1739130435, 0.42028985507, -0.2463768116},
                                     {0.2173913043, 0.05797101449, -0.2753623188}};
    const double weighted[4][3] = {{0.2169014085, 0.09483568075, 0.6882629108},
                                   {0.3042253521, 0.10704225352, -0.4112676056},
                                   {-0.2450704225, 0.52488262911, -0.2798122066},
                                   {0.2619718310, 0.03661971831, -0.2985915493}};
    for (const bool weights : {false, true}) {
        const auto& expected = weights ? weighted : unweighted;
        const std::size_t from = mark();
        solve({"Fit", weights ? "DEPV=1 VARS=V2,V3 WT=4" : "DEPV=1 VARS=V2,V3"});
        ASSERT_FALSE(core::aborted());
        ASSERT_EQ(state().ParameterCount, 4);
        for (int i = 1; i <= 4; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= 3; ++k) {
                EXPECT_NEAR(b(i, k), expected[i - 1][k - 1], 1e-9) << weights << " " << i << " " << k;
                sum += b(i, k);
            }
            EXPECT_NEAR(sum, i == 1 ? 1.0 : 0.0, 1e-12);
        }
        EXPECT_TRUE(printed_since_has(from, " The minimum number of significant digits in the solution vectors is 4"));
        // A as built: W, and the weights of the parameters' categories.
        EXPECT_EQ(mna_work().Matrix[0], weights ? 29.0 : 20.0);
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(MnaSolverTest, ARepeatedPredictorIsSingular) {
    run({"Twice", "DEPV=1 VARS=V2,V3,V3"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" *****SINGULAR MATRIX"));
    EXPECT_FALSE(printed_containing("significant digits"));
}

TEST_F(MnaSolverTest, TwoDependentCodesGiveComplementaryFits) {
    std::vector<MnaCase> cases = kFixtureM;
    for (MnaCase& c : cases) c.party = c.party == 1 ? 1 : 2;
    write_fixture_m(cases);
    solve({"Two codes", "DEPV=1 VARS=V2,V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_NEAR(b(1, 1) + b(1, 2), 1.0, 1e-12);
    for (int i = 2; i <= 4; ++i) EXPECT_NEAR(b(i, 1) + b(i, 2), 0.0, 1e-12) << i;
    EXPECT_NEAR(b(2, 1), 0.1987577640, 1e-9);  // code 1 as in the three-code fit
}

TEST_F(MnaSolverTest, FactorsSolveAGeneralSystem) {
    // Needs a row exchange: the first pivot is 0.
    std::vector<double> a = {0.0, 2.0, 1.0, 1.0, 1.0, 3.0, 2.0, 0.0, 1.0};  // by columns
    const std::vector<double> built = a;
    std::vector<int> pivot;
    ASSERT_TRUE(factor_scaled_pivot(a, 3, pivot));
    const double rhs[3] = {5.0, 3.0, 6.0};  // x = (1, 1, 2)
    std::vector<double> x;
    solve_factored_system(a, 3, pivot, rhs, x);
    int digits = 8;
    EXPECT_TRUE(refine_solution(built, a, 3, pivot, rhs, x, digits));
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    EXPECT_NEAR(x[2], 2.0, 1e-12);
    EXPECT_EQ(digits, 4);

    std::vector<double> zero_row = {1.0, 0.0, 2.0, 0.0};
    EXPECT_FALSE(factor_scaled_pivot(zero_row, 2, pivot));
}

}  // namespace
}  // namespace kalv::regression
