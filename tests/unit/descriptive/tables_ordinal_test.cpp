// The ordinal statistics and agreement measures of TABLES on dense tables,
// against R (tests/e2e/tables_rank_tests/SOURCE.md): Kendall's S and tau b
// from cor.test, Somers' D by counting pairs, the rest by their formulas.
#include "tables_statistics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using OrdinalTest = TableStatisticsTest;

TEST_F(OrdinalTest, OrdinalStatisticsOfAFourByFourTable) {
    compute_ordinal_statistics(two_way({{5, 3, 2, 0}, {1, 6, 4, 1}, {0, 2, 5, 3}, {1, 0, 1, 4}}));
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "", "", " ORDINAL SCALE STATISTICS", "", " S = 285.00   S+ = 351.00   S- = 66.000", "",
                               " Variance of S = 5408.1 Standard deviation of S =73.540", "",
                               " Normal deviation of S = 3.8755 Probability of S = 0.000", "",
                               " Tau A = 0.4054  Tau B = 0.5352  Tau C = 0.5263", "",
                               " Gamma = 0.6835  Variance = 0.19683E-01  Standard deviation = 0.14030", "",
                               " Somer's D(ab)= 0.5357   D(ba)= 0.5347", "",
                               " Table must be 2 x 2 or 3 x 3 for agreement tests"}));
}

TEST_F(OrdinalTest, TwoByTwoMeasures) {
    struct Case {
        std::vector<std::vector<double>> rows;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Chi-square p 0.000213; eta and phi/max by the branch b > c.
        {{{30, 10}, {5, 15}},
         {" Eta 0.190", " Phi 0.478  Phi/Max_Phi 0.837  Probability 0.000", " Yule's Q 0.800  Yule's Y 0.500",
          " Tetrachoric r 0.707  Probability 0.000", " Koppa 0.500", " Approval coefficient 0.250"}},
        {{{10, 0}, {0, 10}},
         {" Eta 0.000", " Phi 1.000  Phi/Max_Phi 1.000  Probability 0.000", " Yule's Q 1.000  Yule's Y 1.000",
          " Tetrachoric r 1.000  Probability 0.000", " Koppa 1.000", " Approval coefficient 0.500"}},
        // ad = bc: no association, every coefficient 0 with probability 1.
        {{{2, 4}, {3, 6}},
         {" Eta 0.000", " Phi 0.000  Phi/Max_Phi 0.000  Probability 1.000", " Yule's Q 0.000  Yule's Y 0.000",
          " Tetrachoric r 0.000  Probability 1.000", " Koppa 0.067", " Approval coefficient 0.400"}},
        // The other branches of eta: b < c, and ad < bc with a < d and a > d.
        {{{30, 5}, {10, 15}},
         {" Eta 0.190", " Phi 0.478  Phi/Max_Phi 0.837  Probability 0.000", " Yule's Q 0.800  Yule's Y 0.500",
          " Tetrachoric r 0.707  Probability 0.000", " Koppa 0.500", " Approval coefficient 0.250"}},
        {{{5, 30}, {15, 10}},
         {" Eta -0.190", " Phi -0.478  Phi/Max_Phi 0.837  Probability 0.000", " Yule's Q -0.800  Yule's Y -0.500",
          " Tetrachoric r -0.707  Probability 0.000", " Koppa -0.500", " Approval coefficient 0.167"}},
        // Chi-square p 0.023342.
        {{{15, 10}, {30, 5}},
         {" Eta -0.214", " Phi -0.293  Phi/Max_Phi 0.683  Probability 0.023", " Yule's Q -0.600  Yule's Y -0.333",
          " Tetrachoric r -0.500  Probability 0.023", " Koppa -0.333", " Approval coefficient 0.083"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        compute_agreement_measures(two_way(c.rows));
        EXPECT_EQ(new_text(), c.lines);
    }
}

TEST_F(OrdinalTest, PerfectOrderAndTheSmallTables) {
    compute_ordinal_statistics(two_way({{10, 0}, {0, 10}}));
    const std::vector<std::string> lines = new_text();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[1], " S = 100.00   S+ = 100.00   S- = 0.0000");
    EXPECT_EQ(lines[4], " Tau A = 0.5263  Tau B = 1.0000  Tau C = 1.0000");
    EXPECT_EQ(lines[5].substr(0, 17), " Gamma = 1.0000  ");
    EXPECT_EQ(lines[6], " Somer's D(ab)= 1.0000   D(ba)= 1.0000");
    EXPECT_EQ(lines[7], " Eta 0.000");

    // The 3 x 3 measures: Lijphart's index counts the cells next to the diagonal half.
    compute_agreement_measures(two_way({{20, 5, 1}, {4, 15, 3}, {1, 2, 9}}));
    EXPECT_EQ(new_text(), std::vector<std::string>{" Agreement coefficient 0.733  Lijphart index 85.000"});

    compute_ordinal_statistics(two_way({{1, 0}, {0, 1}}));
    EXPECT_EQ(new_text(), (std::vector<std::string>{" ORDINAL SCALE STATISTICS",
                                                    " ***** Table too small for ORDINAL statistics"}));
    compute_ordinal_statistics(one_way({4, 5, 6}));
    EXPECT_EQ(new_text(), (std::vector<std::string>{" ORDINAL SCALE STATISTICS",
                                                    " ***** Table too small for ORDINAL statistics"}));
    compute_ordinal_statistics(two_way({{3, 2, 1}, {1, 2, 3}}));
    const std::vector<std::string> two_by_three = new_text();
    ASSERT_FALSE(two_by_three.empty());
    EXPECT_EQ(two_by_three.size(), 8u);
    EXPECT_EQ(two_by_three.back(), " Table must be 2 x 2 or 3 x 3 for agreement tests");
}

TEST_F(OrdinalTest, GammaWithoutUntiedPairs) {
    // An empty column leaves every pair tied on one variable: P + Q = 0, and
    // no pair untied on the column variable for D(ba).
    compute_ordinal_statistics(two_way({{5, 0}, {5, 0}}));
    const std::vector<std::string> lines = new_text();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5], " Gamma = *****  Variance = *****  Standard deviation = *****");
    EXPECT_EQ(lines[6], " Somer's D(ab)= 0.0000   D(ba)= *****");
}

}  // namespace
}  // namespace kalv::descriptive
