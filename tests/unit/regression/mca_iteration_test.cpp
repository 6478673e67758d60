// MCA's iteration on fixture C: the sweeps each test needs, the
// coefficients they reach, the trace, and the table when no test is met.
#include "mca_test_fixture.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Runs MCA's iteration and checks how many sweeps it takes, which coefficients it ends with and
// what it prints. Fixture C is written before every test, and iterate carries a statement through
// to the last sweep. The coefficients in work() stand in category order, V2's three before V3's
// two. A test that iterates more than once calls next_run in between, because the data pass and
// the run file are still open.
class McaIterationTest : public McaTest {
protected:
    void SetUp() override {
        McaTest::SetUp();
        write_fixture();
    }
    void next_run() {
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
};

// The sweep counts of a transcription of the classic algorithm in R.
TEST_F(McaIterationTest, SweepsByConvergenceTest) {
    struct Case {
        std::string statement;
        int sweeps;
        double tolerance;
    };
    // CUTOFF takes CRIT as the tolerance itself, 0.005 by default. %MEAN multiplies it by the
    // grand mean: .005 * 18.71875 = 0.09359375. When no test is met, the sweeps stop at MAXI + 1,
    // so MAXI=2 gives 3.
    const Case cases[] = {
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10", 10, 1e-10},
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF", 4, 0.005},
        {"DEPV=1 VARS=V2,V3 TEST=%MEAN CRIT=.005", 3, 0.09359375},
        {"DEPV=1 VARS=V2,V3 TEST=%RATIO CRIT=.005", 5, 0.000332424907},
        // A negative cutoff is never met.
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=-1 MAXI=2", 3, -1.0},
    };
    for (const Case& c : cases) {
        const std::size_t from = mark();
        iterate(c.statement);
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(state().Sweeps, c.sweeps) << c.statement;
        EXPECT_NEAR(mca_tolerance(state()), c.tolerance, 1e-11) << c.statement;
        EXPECT_TRUE(printed_since_has(from, " RESULTS BASED ON ITERATION " + std::to_string(c.sweeps)))
            << c.statement;
        next_run();
    }
    // The last: converged to lm's effects.
    iterate("DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10");
    // The effects of each predictor, weighted by its case counts, add up to zero: 7 * -1.506696429
    // + 9 * 1.171875 = 0 for V3.
    const std::vector<double> expected = {-5.083482143, -0.6191964286, 4.752232143, -1.506696429, 1.171875};
    for (std::size_t g = 0; g < expected.size(); ++g)
        EXPECT_NEAR(work().Coefficients[g], expected[g], 1e-8) << g;
    EXPECT_DOUBLE_EQ(state().GrandMean, 18.71875);
}

TEST_F(McaIterationTest, ScoresFarFromZeroReachTheSameCoefficients) {
    // Fixture C's scores + 1E8: the same sweeps and effects, the mean moved.
    std::vector<McaRow> rows = kFixtureC;
    // Putting the digits in front works because every score has two digits before the point.
    for (McaRow& row : rows) row[0] = "1000000" + row[0];  // 12.5 becomes 100000012.5
    write_fixture(rows, {kBlank, kBlank, kBlank, kBlank});
    iterate("DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Sweeps, 10);
    const std::vector<double> expected = {-5.083482143, -0.6191964286, 4.752232143, -1.506696429, 1.171875};
    for (std::size_t g = 0; g < expected.size(); ++g)
        EXPECT_NEAR(work().Coefficients[g], expected[g], 1e-8) << g;
    EXPECT_DOUBLE_EQ(state().GrandMean, 100000018.71875);
    // This is the sum of squares about the mean, which a shift leaves alone. The raw squares add
    // up to about 1.6E17, where neighbouring doubles are 32 apart, so a difference of raw totals
    // could not come within 1E-8 of 348.484375.
    EXPECT_NEAR(state().Total.sum_of_squares(), 348.484375, 1e-8);
}

TEST_F(McaIterationTest, WithoutATestTheLastTwoSweepsAreListed) {
    iterate("DEPV=1 VARS=V2,V3 MAXI=3");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Sweeps, 4);
    EXPECT_TRUE(printed_in_order({"         RESULTS OF CONVERGENCE TEST NOT MET OR NO TEST",
                                  "                       NEXT TO LAST         FINAL",
                                  "  VARIABLE   CLASS      COEFFICIENT      COEFFICIENT      DIFFERENCE",
                                  "       V2       1     -0.508271E+01    -0.508344E+01    -0.734793E-03",
                                  "       V3       1      0.117198E+01     0.117188E+01    -0.102578E-03",
                                  " RESULTS BASED ON ITERATION 4"}));
    next_run();
    // MAXI=0: one sweep, against the unadjusted deviations.
    const std::size_t from = mark();
    // The column before the final one then holds plain deviations: V2 code 1 has mean 66 / 5 =
    // 13.2, and 13.2 - 18.71875 = -5.51875. The sweep subtracts the mean V3 effect of its cases,
    // (3 * -2.50446 + 2 * 1.94792) / 5 = -0.72351, giving -4.79524. V3 is adjusted next, with the
    // V2 values just found; using the old ones would change its result.
    iterate("DEPV=1 VARS=V2,V3 MAXI=0");
    EXPECT_EQ(state().Sweeps, 1);
    EXPECT_TRUE(printed_in_order({"       V2       1     -0.551875E+01    -0.479524E+01     0.723512E+00",
                                  "       V3       0     -0.250446E+01    -0.155843E+01     0.946032E+00",
                                  " RESULTS BASED ON ITERATION 1"},
                                 from));
}

TEST_F(McaIterationTest, TraceShowsEverySweepBeforeTheLast) {
    iterate("DEPV=1 VARS=V2,V3 TEST=CUTOFF PRINT=TRAC");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" COEFFICIENTS FOR INTERATION 1",
                                  "              1             2             3             0             1",
                                  "      -4.795238     -0.685714      4.567460     -1.558433      1.212114",
                                  " COEFFICIENTS FOR INTERATION 2", " COEFFICIENTS FOR INTERATION 3",
                                  " RESULTS BASED ON ITERATION 4"}));
    // The fourth sweep meets the test, so its coefficients appear in the results and not in the
    // trace.
    EXPECT_FALSE(printed_containing("INTERATION 4"));
}

// Predictors whose table is proportional to its margins: one sweep, the
// coefficients are the deviations.
TEST_F(McaIterationTest, IndependentPredictorsConvergeInOneSweep) {
    // Every pair of codes has two cases, so adjusting for one predictor subtracts an average of
    // zero from the other. The mean is 17.75 and V2 code 1 averages 13, hence -4.75. The values
    // are exact quarters, which allows the comparison without a tolerance.
    write_fixture({{"10", "1", "1", "1"}, {"12", "1", "1", "1"}, {"14", "1", "2", "1"}, {"16", "1", "2", "1"},
                   {"20", "2", "1", "1"}, {"18", "2", "1", "1"}, {"25", "2", "2", "1"}, {"27", "2", "2", "1"}});
    iterate("DEPV=1 VARS=V2,V3 TEST=CUTOFF");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Sweeps, 1);
    EXPECT_EQ(work().Coefficients, (std::vector<double>{-4.75, 4.75, -2.75, 2.75}));
    // Beta equals eta; R-squared is lm's.
    print_mca_results();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ETA                            0.843820        BETA               0.843820",
                                  " ETA                            0.488527        BETA               0.488527",
                                  " R-SQUARED(UNADJUSTED) 0.95069 (PROP. OF VARIATION EXPLAINED BY FITTED MODEL)"}));
}

}  // namespace
}  // namespace kalv::regression
