// Fisher's exact test and the sign and Wilcoxon tests of TABLES on dense
// tables, against values from R (tests/e2e/tables_rank_tests/SOURCE.md).
#include "tables_statistics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using ExactAndPairedTest = TableStatisticsTest;

// T_A: four ordered codes on both sides, N = 38.
const std::vector<std::vector<double>> kTableA = {{5, 3, 2, 0}, {1, 6, 4, 1}, {0, 2, 5, 3}, {1, 0, 1, 4}};

TEST_F(ExactAndPairedTest, FisherExactTest) {
    struct Case {
        std::vector<std::vector<double>> rows;
        const char* observed;
        const char* one_tailed;
        const char* two_tailed;
    };
    const Case cases[] = {
        // fisher.test: P(observed) 0.228571, greater 0.242857, two-sided 0.485714.
        {{{3, 1}, {1, 3}}, "0.229", "0.243", "0.486"},
        // The tail toward the expected table would be 1.000, above the two-tailed value.
        {{{0, 4}, {1, 2}}, "0.429", "0.429", "0.429"},
        {{{8, 2}, {1, 5}}, "0.024", "0.024", "0.035"},
        // A walk from here would step onto a negative cell.
        {{{0, 10}, {3, 2}}, "0.022", "0.022", "0.022"},
        // Weighted cells are truncated, and N is the sum of the truncated cells.
        {{{3.6, 1.2}, {1.9, 3.3}}, "0.229", "0.243", "0.486"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.two_tailed);
        test_fisher_exact(two_way(c.rows));
        EXPECT_EQ(new_lines(), (std::vector<std::string>{"", " Fisher Exact Test:", "",
                                                         std::string("  P(observed)=  ") + c.observed,
                                                         std::string("   (one-tailed)=") + c.one_tailed,
                                                         std::string("  P(two-tailed)=") + c.two_tailed}));
    }

    // Too many cases is refused before the shape, so a 2 x 2 table of 101 is refused.
    test_fisher_exact(two_way({{50, 1}, {25, 25}}));
    EXPECT_EQ(new_text(),
              std::vector<std::string>{" ***** More than 100 observations; can't compute Fisher Exact Test"});
    test_fisher_exact(two_way({{5, 5}, {3, 3}, {2, 2}}));
    EXPECT_EQ(new_text(), std::vector<std::string>{" ***** Table not 2 x 2; can't compute Fisher Exact Test"});
    EXPECT_FALSE(core::aborted());
}

TEST_F(ExactAndPairedTest, BinomialCoefficient) {
    EXPECT_EQ(binomial_coefficient(10, 3), 120.0);
    EXPECT_EQ(binomial_coefficient(7, 0), 1.0);
    EXPECT_EQ(binomial_coefficient(0, 0), 1.0);
    EXPECT_NEAR(binomial_coefficient(100, 50) / 1.00891344545564193e29, 1.0, 1e-12);
}

TEST_F(ExactAndPairedTest, SortByMagnitudeMovesCompanions) {
    struct Case {
        std::vector<double> values;
        std::vector<double> sorted;
        std::vector<double> companions;  // 1, 2, ... as given, after sorting
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{-3}, {-3}, {1}},
        // Two values are sorted too.
        {{-4, 2}, {2, -4}, {2, 1}},
        {{3, -1, 2, -5, 0.5}, {0.5, -1, 2, 3, -5}, {5, 2, 3, 1, 4}},
        {{9, -8, 7, -6, 5, -4, 3, -2, 1}, {1, -2, 3, -4, 5, -6, 7, -8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> values = c.values;
        std::vector<double> companions;
        for (std::size_t k = 0; k < values.size(); ++k) companions.push_back(static_cast<double>(k + 1));
        sort_by_magnitude(values, companions);
        EXPECT_EQ(values, c.sorted);
        EXPECT_EQ(companions, c.companions);
    }
}

TEST_F(ExactAndPairedTest, SignAndWilcoxonTests) {
    // Differences row code - column code: 13 of 18 negative; binom.test 0.096252;
    // wilcox.test V 48, p 0.083635.
    test_sign_and_wilcoxon(two_way(kTableA), true, true);
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "", " Sign Test:  Number of signs = 13 Probability 0.10", "",
                               " Wilcoxon Signed Ranks Test:  Sum of positive ranks = 48.000",
                               std::string(30, ' ') + "Z Approximation: -1.730 Probability 0.08"}));

    // n = 36: the normal approximation with continuity, Z = (52 - 36 - 1)/6.
    std::vector<std::vector<double>> doubled = kTableA;
    for (auto& row : doubled)
        for (double& cell : row) cell *= 2;
    test_sign_and_wilcoxon(two_way(doubled), true, false);
    EXPECT_EQ(new_text(), std::vector<std::string>{
                              " Sign Test:  Number of signs = 26 Probability 0.01 of Z Approximation = 2.500"});

    struct Case {
        const char* what;
        DenseTable table;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // +2 weighing 3 and -2 weighing 1 share the ranks 1 to 4; no Z for n <= 15.
        {"one tie group of a difference and its negative",
         two_way({{0, 1}, {3, 0}}, {1, 3}, {1, 3}),
         {" Sign Test:  Number of signs = 1 Probability 0.63",
          " Wilcoxon Signed Ranks Test:  Sum of positive ranks = 7.5000"}},
        {"all cases on equal codes", two_way({{5, 0}, {0, 7}}),
         {" Sign Test:  Number of signs = 0 Probability 1.00",
          " Wilcoxon Signed Ranks Test:  Sum of positive ranks = 0.0000"}},
        // Differences -4 and +2: +2 takes rank 1 even though it comes second.
        {"two differences out of order", two_way({{1}, {1}}, {1, 7}, {5}),
         {" Sign Test:  Number of signs = 1 Probability 1.00",
          " Wilcoxon Signed Ranks Test:  Sum of positive ranks = 1.0000"}},
    };
    for (const Case& c : cases) {
        test_sign_and_wilcoxon(c.table, true, true);
        EXPECT_EQ(new_text(), c.lines) << c.what;
    }
    test_sign_and_wilcoxon(two_way(kTableA), false, false);
    EXPECT_TRUE(new_lines().empty());
}

}  // namespace
}  // namespace kalv::descriptive
