// The rank tests of TABLES on dense tables, against values from R
// (tests/e2e/tables_rank_tests/SOURCE.md).
#include "tables_statistics_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using RankTestsTest = TableStatisticsTest;

TEST_F(RankTestsTest, SpearmanRho) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        int cases;  // unweighted, for the degrees of freedom
        const char* line;
    };
    const Case cases[] = {
        // cor.test: rho 0.594665, p 8.25e-05.
        {"T_A", {{5, 3, 2, 0}, {1, 6, 4, 1}, {0, 2, 5, 3}, {1, 0, 1, 4}}, 38,
         " Spearman Rho = 0.595 Probability 0.000"},
        // rho = 1 makes F infinite: probability 0.
        {"perfect diagonal", {{5, 0, 0}, {0, 3, 0}, {0, 0, 4}}, 12, " Spearman Rho = 1.000 Probability 0.000"},
        {"perfect reversal", {{0, 2}, {2, 0}}, 4, " Spearman Rho = -1.000 Probability 0.000"},
        // rho 0.5 from N = 8, F = 2: df2 = cases - 2 (pf 0.207031 with 6, 0.292893 with 2).
        {"eight cases", {{3, 1}, {1, 3}}, 8, " Spearman Rho = 0.500 Probability 0.207"},
        {"four cases weighted to eight", {{3, 1}, {1, 3}}, 4, " Spearman Rho = 0.500 Probability 0.293"},
        {"independent", {{2, 4}, {3, 6}}, 15, " Spearman Rho = 0.000 Probability 1.000"},
    };
    for (const Case& c : cases) {
        // The case count reaches the routine through the shared table state, not through the
        // table, so it has to be set anew before each call.
        tables_state().TableCaseCount = c.cases;
        compute_spearman_rho(two_way(c.rows));
        // new_lines keeps empty lines, so the blank line before the result is part of what is
        // checked.
        EXPECT_EQ(new_lines(), (std::vector<std::string>{"", c.line})) << c.what;
    }
}

// Rows are judges, columns are objects and each cell is a rank. For the three judges the column
// sums are 4, 6, 8 and 12 around a mean of 7.5, the squared deviations add up to 35, and W = 12 x
// 35 / (9 x 60) = 0.778. Friedman's value is 3 judges x 3 degrees of freedom x W = 7, which is why
// both lines carry the same probability.
TEST_F(RankTestsTest, KendallWAndFriedman) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> ranks;
        std::vector<std::string> lines;
    };
    // The refused tables each break one precondition. In "not ranks" the second row adds up to 5,
    // while ranks of three objects add up to 6; the last two tables have a single row or a single
    // column. Where the divisors are 0 the values print as asterisks and the lines still appear.
    const Case cases[] = {
        // friedman.test 7.0, p 0.071898; W = 7 / (3 x 3).
        {"three judges", {{1, 2, 3, 4}, {2, 1, 3, 4}, {1, 3, 2, 4}},
         {" Kendall Coefficient of Concordance W=0.778 with probability 0.072",
          " Friedman F(r)=7.000 with probability 0.072"}},
        // Tied ranks: A = 6, B = 18; friedman.test 6.931034, p 0.074129.
        {"tied ranks", {{1.5, 1.5, 3, 4}, {2, 1, 3, 4}, {1, 3, 2, 4}},
         {" Kendall Coefficient of Concordance W=0.770 with probability 0.074",
          " Friedman F(r)=6.931 with probability 0.074"}},
        {"full agreement", {{1, 2, 3}, {1, 2, 3}},
         {" Kendall Coefficient of Concordance W=1.000 with probability 0.135",
          " Friedman F(r)=4.000 with probability 0.135"}},
        // Every object tied: both divisors are 0.
        {"all tied", {{2, 2, 2}, {2, 2, 2}},
         {" Kendall Coefficient of Concordance W=***** with probability *****",
          " Friedman F(r)=***** with probability *****"}},
        {"not ranks", {{1, 2, 3}, {1, 2, 2}}, {" ***** Data are not ranks; test skipped."}},
        {"one judge", {{1, 2, 3}}, {" ***** Need more than one row and one column for Kendals's W or Friedman's test"}},
        {"one object", {{1}, {1}}, {" ***** Need more than one row and one column for Kendals's W or Friedman's test"}},
    };
    for (const Case& c : cases) {
        // Both flags are on, so one call yields both lines; a refusal still prints its message
        // only once.
        test_kendall_w_friedman(two_way(c.ranks), true, true);
        EXPECT_EQ(new_text(), c.lines) << c.what;
    }
    const DenseTable judges = two_way({{1, 2, 3, 4}, {2, 1, 3, 4}, {1, 3, 2, 4}});
    // The second argument asks for Kendall's W and the third for Friedman's test. Running the same
    // judges with one flag at a time shows that each line prints without the other and keeps its
    // value.
    test_kendall_w_friedman(judges, false, true);
    EXPECT_EQ(new_text(), std::vector<std::string>{" Friedman F(r)=7.000 with probability 0.072"});
    test_kendall_w_friedman(judges, true, false);
    EXPECT_EQ(new_text(),
              std::vector<std::string>{" Kendall Coefficient of Concordance W=0.778 with probability 0.072"});
}

// The one-tailed D is the largest excess of the first row's cumulative share over the second's, so
// the order of the rows matters. For 40 and 30 cases the shares after the second code are 22/40 =
// 0.550 and 7/30 = 0.233, which gives 0.317. The two-tailed D ignores the direction.
TEST_F(RankTestsTest, KolmogorovSmirnov) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        std::vector<std::string> lines;
    };
    // The table line prints m x n times the one-tailed D: 12 x 10 x 0.366667 = 44. With the rows
    // swapped it is therefore 0 although the two-tailed D is 1. For 40 and 30 cases D lies between
    // the usual large-sample limits 1.22 x 0.2415 = 0.295 and 1.36 x 0.2415 = 0.328, hence the .10
    // level and not a stricter one.
    const Case cases[] = {
        // ks.test: D+ 0.316667, p 0.032126; more than 25 cases each, no table line.
        {"40 and 30 cases", {{10, 12, 8, 6, 4}, {2, 5, 8, 10, 5}},
         {" Kolmogorov-Smirnov one-tailed test: 0.317 with probability 0.032",
          " Kolmogorov-Smirnov two-tailed test: 0.317", " and is significant at the .10 level."}},
        // D+ 0.366667, p 0.230693.
        {"12 and 10 cases", {{4, 4, 2, 2}, {1, 2, 3, 4}},
         {" Kolmogorov-Smirnov one-tailed test: 0.367 with probability 0.231",
          " For significance test, use table with mnD(m,n)=44.000, m=12, n=10",
          " Kolmogorov-Smirnov two-tailed test: 0.367", " and is not significant at the .10 level."}},
        {"apart", {{20, 0}, {0, 20}},
         {" Kolmogorov-Smirnov one-tailed test: 1.000 with probability 0.000",
          " For significance test, use table with mnD(m,n)=400.000, m=20, n=20",
          " Kolmogorov-Smirnov two-tailed test: 1.000", " and is significant at the .01 level."}},
        // The one-tailed D is never below 0.
        {"the other way", {{0, 20}, {20, 0}},
         {" Kolmogorov-Smirnov one-tailed test: 0.000 with probability 1.000",
          " For significance test, use table with mnD(m,n)=0.000, m=20, n=20",
          " Kolmogorov-Smirnov two-tailed test: 1.000", " and is significant at the .01 level."}},
        {"three strata", {{1, 2}, {3, 4}, {5, 6}},
         {" ***** Kolmogorov-Smirnov two-sample test requires exactly two strata(samples); skipped."}},
    };
    for (const Case& c : cases) {
        test_kolmogorov_smirnov(two_way(c.rows));
        EXPECT_EQ(new_text(), c.lines) << c.what;
    }
    // A single stratum gets the same refusal as three. The expected text is taken from the "three
    // strata" case by its index, so a case inserted before that one shifts it.
    test_kolmogorov_smirnov(one_way({4, 5}));
    EXPECT_EQ(new_text(), cases[4].lines);
}

// compute_rank_sums must run first on the same table, because test_mann_whitney takes its sums and
// tie term as input. The column totals 4, 7, 6 and 5 fix the midranks, and the first sum is 3 x
// 2.5 + 4 x 8 + 2 x 14.5 + 1 x 20 = 88.5.
TEST_F(RankTestsTest, RankSumsAndMannWhitney) {
    // Midranks 2.5, 8, 14.5, 20; wilcox.test W 33.5.
    DenseTable table = two_way({{3, 4, 2, 1}, {1, 3, 4, 4}});
    table.RowLabels = {"North           ", "South           ", "                "};
    std::vector<double> sums;
    double ties = 0.0;
    compute_rank_sums(table, true, sums, ties);
    EXPECT_EQ(sums, (std::vector<double>{88.5, 164.5}));
    // The tie term is the sum of t^3 - t over the column totals: 60 + 336 + 210 + 120 = 726.
    EXPECT_EQ(ties, 726.0);
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "", std::string(18, ' ') + "STRATUM  FREQUENCY   RANK SUM   AVE RANK",
                               " North                  1        10.        88.5       8.8",
                               " South                  2        12.       164.5      13.7"}));
    // U is the rank sum less its smallest possible value: 88.5 - 10 x 11 / 2 = 33.5. Strata of 10
    // and 12 cases print no Z.
    test_mann_whitney(table, sums, ties);
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"", " Mann-Whitney 33.500"}));

    // 21 cases in a stratum add Z: wilcox.test W 77, p 0.057296.
    const DenseTable larger = two_way({{6, 8, 4, 3}, {1, 3, 4, 4}});
    // The second argument only controls the printed table; the sums and the tie term are filled
    // either way.
    compute_rank_sums(larger, false, sums, ties);
    EXPECT_TRUE(new_lines().empty());
    EXPECT_EQ(sums, (std::vector<double>{308.0, 253.0}));
    // U = 308 - 21 x 22 / 2 = 77 lies 49 below its mean of 126. The variance 714 shrinks by the
    // tie factor 1 - 2496 / 35904 to about 664.4, so Z = 49 / 25.775 = 1.9010. Without the tie
    // term Z would be about 1.83, so this line also guards the correction.
    test_mann_whitney(larger, sums, ties);
    EXPECT_EQ(new_text(),
              std::vector<std::string>{" Mann-Whitney 77.000  Z Approximation 1.9010  Probability 0.06"});

    // All cases on one code: no variance, no Z.
    const DenseTable one_code = two_way({{21}, {4}});
    // With 25 cases tied on one code the tie term equals 25^3 - 25 = 15600, which brings the
    // variance to 0. U itself still has a value, 21 x 4 / 2 = 42.
    compute_rank_sums(one_code, false, sums, ties);
    test_mann_whitney(one_code, sums, ties);
    EXPECT_EQ(new_text(), std::vector<std::string>{" Mann-Whitney 42.000  Z Approximation *****  Probability *****"});

    compute_rank_sums(one_way({4, 5}), true, sums, ties);
    EXPECT_EQ(new_text(), std::vector<std::string>{" ***** Only one strata--request for ranks ignored"});
    const DenseTable three = two_way({{1, 2}, {3, 4}, {5, 6}});
    // Ranking three strata is allowed and prints nothing here; the refusal comes from
    // test_mann_whitney alone.
    compute_rank_sums(three, false, sums, ties);
    test_mann_whitney(three, sums, ties);
    EXPECT_EQ(new_text(), std::vector<std::string>{" ***** Mann-Whitney impossible with 3 strata"});
    // The refusals above only print a message. They leave the abort flag unset, so later
    // statistics can still run.
    EXPECT_FALSE(core::aborted());
}

TEST_F(RankTestsTest, RankSumsOfMillionsWidenTheirColumns) {
    // Weighted strata of 1,000,000 and 12,000,000 cases: midranks 3,800,000.5
    // and 10,300,000.5, rank sums of 13 and 14 digits that no longer turn
    // into asterisks; the heading widens with the column.
    DenseTable table = two_way({{600000, 400000}, {7000000, 5000000}});
    table.RowLabels = {"North           ", "South           ", "                "};
    std::vector<double> sums;
    double ties = 0.0;
    compute_rank_sums(table, true, sums, ties);
    // Exact comparison of doubles holds here: the midranks end in .5, the counts are even, and the
    // products and sums are whole numbers far below 2^53. The first is 600000 x 3800000.5 + 400000
    // x 10300000.5.
    EXPECT_EQ(sums, (std::vector<double>{6400000500000.0, 78100006000000.0}));
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "", std::string(18, ' ') + "STRATUM  FREQUENCY        RANK SUM   AVE RANK",
                               " North                  1   1000000.  6400000500000.0 6400000.5",
                               " South                  2  12000000. 78100006000000.0 6508333.8"}));
}

// The counts are those of the first rank sum test, so everything right of the stratum column stays
// the same and only its width changes. The minus sign takes a place too: -99999999 needs nine
// characters, just like 100000001.
TEST_F(RankTestsTest, StrataOfLargeCodesWidenTheirColumn) {
    // Codes of nine digits (a year and a place, say) print whole, a blank before them.
    DenseTable table = two_way({{3, 4, 2, 1}, {1, 3, 4, 4}}, {100000001, -99999999});
    table.RowLabels = {"North           ", "South           ", "                "};
    std::vector<double> sums;
    double ties = 0.0;
    compute_rank_sums(table, true, sums, ties);
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "", std::string(20, ' ') + "STRATUM  FREQUENCY   RANK SUM   AVE RANK",
                               " North            100000001        10.        88.5       8.8",
                               " South            -99999999        12.       164.5      13.7"}));
}

// The frequency table packs two things by code. Codes 1 to 3 count the successes of each
// treatment, while 0, 100, 400 and 900 count subjects by 100 times their squared number of
// successes: 6 x 1 + 3 x 4 + 3 x 9 = 45. Q = 2 x (3 x 171 - 21^2) / (3 x 21 - 45) = 144 / 18 = 8.
TEST_F(RankTestsTest, CochranQ) {
    const std::vector<int> codes = {0, 1, 2, 3, 100, 400, 900};
    // 15 subjects by 3 treatments: G 9, 9, 3, sum L^2 45; the usual formula gives 8.
    test_cochran_q(one_way({3, 9, 9, 3, 6, 3, 3}, codes));
    EXPECT_EQ(new_text(), std::vector<std::string>{" Cochran's Q = 8.000  Probability = 0.018"});
    // A third of them: r = 3, too few for the probability.
    test_cochran_q(one_way({1, 3, 3, 1, 2, 1, 1}, codes));
    EXPECT_EQ(new_text(), std::vector<std::string>{" Cochran's Q = 2.667"});
    // Codes from 9999 on are left out.
    test_cochran_q(one_way({3, 9, 9, 3, 6, 3, 3, 50}, {0, 1, 2, 3, 100, 400, 900, 9999}));
    EXPECT_EQ(new_text(), std::vector<std::string>{" Cochran's Q = 8.000  Probability = 0.018"});
    // Nothing but treatment codes: k sum G - L2 is not above 0 only when sum G is 0.
    test_cochran_q(one_way({4, 0.0}, {0, 1}));
    EXPECT_EQ(new_text(), std::vector<std::string>{" Cochran's Q = *****"});
    test_cochran_q(two_way({{1, 2}, {3, 4}}));
    EXPECT_EQ(new_text(), std::vector<std::string>{" ***** Table size inconsistent for Cochran's Q"});
}

TEST_F(RankTestsTest, KruskalWallis) {
    std::vector<double> sums;
    double ties = 0.0;
    // Ranks the table first and hands the same sums and tie term on to the test, so messages of
    // both routines end up in the returned text.
    const auto run = [&](const DenseTable& table) {
        compute_rank_sums(table, false, sums, ties);
        test_kruskal_wallis(table, sums, ties);
        return new_text();
    };
    // Strata of 4, 5, 5: three columns; kruskal.test 4.396012.
    EXPECT_EQ(run(two_way({{2, 1, 1, 0}, {0, 2, 2, 1}, {0, 1, 2, 2}})),
              (std::vector<std::string>{"                          DF          H   ADJUSTED",
                                        " KRUSKAL-WALLIS H      2.000      4.058      4.396"}));
    // kruskal.test 7.281514, p 0.026232; H 6.782581, p 0.033665.
    EXPECT_EQ(run(two_way({{4, 3, 2, 1}, {1, 3, 4, 2}, {0, 2, 3, 5}})),
              (std::vector<std::string>{"                          DF          H    SIGNIF.   ADJUSTED    SIGNIF.",
                                        " KRUSKAL-WALLIS H      2.000      6.783      0.034      7.282      0.026"}));
    // One code: the tie factor is 0, so H' and its significance have no value.
    EXPECT_EQ(run(two_way({{8}, {8}, {9}})),
              (std::vector<std::string>{"                          DF          H    SIGNIF.   ADJUSTED    SIGNIF.",
                                        " KRUSKAL-WALLIS H      2.000      0.000      1.000 ********** **********"}));
    // The message about a single stratum appears even though run asks for no printed rank table.
    EXPECT_TRUE(run(one_way({4, 5}))[0].find("Only one strata") != std::string::npos);
    EXPECT_TRUE(new_lines().empty());
}

}  // namespace
}  // namespace kalv::descriptive
