// MNA's coefficient tables: the adjusted coefficients, the bivariate
// statistics (values from mna_fixture/SOURCE.md) and the table lines.
#include "mna_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Checks the coefficient tables MNA prints and the arrays behind them, on data small enough to
// work out by hand. Each test writes its cases, then tables() reads the options, solves the
// equations and formats the tables, leaving the results in the shared work area that work() and
// at() read. A second pass within one test must first reset that area and close the data and the
// statement file.
class MnaTablesTest : public MnaTest {
protected:
    void tables(const std::vector<std::string>& lines) {
        steps(lines, Step::Tables);
        ASSERT_FALSE(core::aborted());
    }
    static const MnaWork& work() { return mna_work(); }
    // k and p count from 1, and all dependent codes of one predictor lie together: with 3 codes, k
    // = 2 and p = 2 give index 4.
    static double at(const std::vector<double>& jp, int k, int p) {
        return jp[static_cast<std::size_t>((p - 1) * mna_state().DependentCodeCount + k - 1)];
    }
};

TEST_F(MnaTablesTest, UnweightedTableAndStatistics) {
    write_fixture_m();
    tables({"Tables", "DEPV=1 VARS=V2,V3"});
    const std::vector<std::string>& v2 = work().Tables[0];
    ASSERT_EQ(v2.size(), 2u + 3 * 3);
    // Left has 6 of the 20 cases, so its coefficient for Low is 50.00 - 30.00 = 20.00. Low is
    // split evenly between the two areas, as the whole sample is, so adjusting for V3 leaves its
    // percentages unchanged.
    EXPECT_EQ(std::vector<std::string>(v2.begin(), v2.begin() + 5),
              (std::vector<std::string>{"0Code   ?       Y  ?                   1         2         3",
                                        "   ?   ?  ?  ?                      Left    Centre     Right",
                                        "0  1 Low             ? Percent     50.00     33.33     16.67",
                                        "  ?   N           6    Adj Pct     50.00     33.33     16.67",
                                        "  ?   Pct     30.00    Coeff.      20.00     -1.67    -18.33"}));
    // Mid has 4 urban and 3 rural cases, so here the adjustment moves Left from 14.29 to 12.73,
    // and 12.73 - 30.00 gives -17.27.
    EXPECT_EQ(std::vector<std::string>(v2.begin() + 5, v2.end()),
              (std::vector<std::string>{"0  2 Mid             ? Percent     14.29     57.14     28.57",
                                        "  ?   N           7    Adj Pct     12.73     56.73     30.54",
                                        "  ?   Pct     35.00    Coeff.     -17.27     21.73     -4.46",
                                        "0  3 High            ? Percent     28.57     14.29     57.14",
                                        "  ?   N           7    Adj Pct     30.12     14.70     55.18",
                                        "  ?   Pct     35.00    Coeff.       0.12    -20.30     20.18"}));
    const double eta[2][3] = {{0.0986, 0.1418, 0.1261}, {0.0476, 0.0110, 0.0989}};
    const double beta[2][3] = {{0.1068, 0.1364, 0.1100}, {0.0563, 0.0037, 0.0833}};
    for (int p = 1; p <= 2; ++p)
        for (int k = 1; k <= 3; ++k) {
            // For V2 and Left, eta squared is the spread of the raw percentages, 0.414 / 4.2 =
            // 0.0986; beta squared takes the adjusted coefficients instead, 0.449 / 4.2 = 0.1068.
            // The tolerance is half a unit of the fourth decimal.
            EXPECT_NEAR(at(work().EtaSquared, k, p), eta[p - 1][k - 1], 5e-5) << p << k;
            EXPECT_NEAR(at(work().BetaSquared, k, p), beta[p - 1][k - 1], 5e-5) << p << k;
        }
    EXPECT_NEAR(work().GeneralizedEtaSquared[0], 0.1228, 5e-5);
    EXPECT_NEAR(work().GeneralizedEtaSquared[1], 0.0526, 5e-5);
    // Guessing the commonest party within each class is right for 3 + 4 + 4 = 11 of 20 cases;
    // within each area, for 4 + 5 = 9.
    EXPECT_NEAR(work().BivariateTheta[0], 0.55, 1e-12);
    EXPECT_NEAR(work().BivariateTheta[1], 0.45, 1e-12);
}

TEST_F(MnaTablesTest, WeightedCoefficientsAverageZero) {
    write_fixture_m();
    tables({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    const std::vector<std::string>& v3 = work().Tables[1];
    // A weight adds the Sum W line, making four lines per category. Pct then rests on weights, 14
    // / 29 = 48.28, while N still counts cases.
    EXPECT_EQ(std::vector<std::string>(v3.begin() + 2, v3.begin() + 6),
              (std::vector<std::string>{"0  1 Urban           ? Percent",
                                        "   ?  Sum W      14.   Percent     50.00     35.71     14.29",
                                        "  ?   N          10    Adj Pct     48.03     36.38     15.59",
                                        "  ?   Pct     48.28    Coeff.      13.55      1.89    -15.44"}));
    // The category weights times the adjusted coefficients sum to 0.
    const int Q = state().ParameterCount;
    for (int k = 1; k <= 3; ++k) {
        for (int p = 1; p <= 2; ++p) {
            const int first_category = p == 1 ? 1 : 4;
            const int first_parameter = p == 1 ? 2 : 4;
            const int n = p == 1 ? 3 : 2;
            // The last category of a predictor has no parameter, so its coefficient comes from
            // ReferenceOffsets. The others are read from Coefficients, which the table step has
            // already shifted: for Urban and Left, 14 x 0.1355 - 15 x 0.1265 is 0 within rounding.
            double sum = work().CategoryWeights[static_cast<std::size_t>(first_category + n - 2)] *
                         at(work().ReferenceOffsets, k, p);
            for (int c = 1; c < n; ++c)
                sum += work().CategoryWeights[static_cast<std::size_t>(first_category + c - 2)] *
                       work().Coefficients[static_cast<std::size_t>((k - 1) * Q + first_parameter + c - 2)];
            EXPECT_NEAR(sum, 0.0, 1e-12) << k << p;
        }
    }
}

TEST_F(MnaTablesTest, BlocksHoldWhatThePageWidthAllows) {
    // 8 dependent codes at a page width of 80: blocks 1-5 and 6-8.
    std::vector<MnaCase> cases;
    for (int i = 0; i < 24; ++i) cases.push_back({1 + i % 8, 1 + i % 3, 1 + i % 2, 1});
    write_fixture_m(cases);
    // The row labels take 30 columns and each code 10, so 30 + 5 x 10 fills the 80 exactly.
    core::session_settings().PageWidth = 80;
    tables({"Eight codes", "DEPV=1 VARS=V2,V3 MAXD=8"});
    const std::vector<std::string>& v3 = work().Tables[1];
    // Per block two heading lines and three lines for each of two categories.
    ASSERT_EQ(v3.size(), 2u * (2 + 2 * 3));
    EXPECT_EQ(v3[0], "0Code   ?       Y  ?                   1         2         3         4         5");
    EXPECT_EQ(v3[8], "0Code   ?       Y  ?                   6         7         8");
    // Narrow pages still show a category per block, and the tables end.
    mna_work() = MnaWork{};
    // UnitSet goes to 0 once the pass has ended, so that TearDown does not end it again.
    core::end_data_pass(state().UnitSet, 3);
    state().UnitSet = 0;
    core::close_statement_unit(core::kMainRunfileUnit);
    core::session_settings().PageWidth = 30;
    tables({"Narrow", "DEPV=1 VARS=V2,V3 MAXD=8"});
    // At width 30 no code fits beside the labels, so each of the 8 gets its own block.
    EXPECT_EQ(work().Tables[1].size(), 8u * (2 + 2 * 3));
}

}  // namespace
}  // namespace kalv::regression
