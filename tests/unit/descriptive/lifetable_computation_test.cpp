/*
 * Checks the life-table arithmetic against worked numbers, with every count and rate of a table
 * held in one matrix. A test fills the count columns, turns the duration codes into interval
 * widths, and calls compute_overall_rates, which fills the columns from T + 1 to T + 13.
 * compute_category_rates then works on that same matrix for one termination category and puts its
 * eleven results in T + 12 to T + 22. The two ranges share T + 12 and T + 13, so the overall
 * hazard and its error must be read before the first category call.
 */
#include "descriptive/lifetable/life_table_computation.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kalv::descriptive {
namespace {

// A life-table matrix of D rows and T + 22 columns with the counts in columns 1..T.
struct LifeTable {
    int D;
    // Counts the termination categories plus two, the last two columns being lost and continued: 3
    // for one category, 4 for two.
    int T;
    std::vector<double> m;

    // The counts come one inner vector per interval and need at least D rows of T entries, since
    // the copy checks no bounds. The 22 result columns start at zero.
    LifeTable(int rows, int codes, const std::vector<std::vector<double>>& counts)
        : D(rows), T(codes), m(static_cast<std::size_t>(rows * (codes + 22)), 0.0) {
        for (int i = 1; i <= D; ++i)
            for (int t = 1; t <= T; ++t)
                at(i, t) = counts[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(t - 1)];
    }
    // Both indices start at 1 and the storage runs column by column: with D = 5, at(2, 3) is
    // element 2 * 5 + 1 = 11.
    double& at(int i, int j) { return m[static_cast<std::size_t>((j - 1) * D + (i - 1))]; }
};

// Columns after T: entered, exposed, q, P, SE(P), h, SE(h).
struct OverallRow {
    // Rows are filled by position, so the order here matters; it follows the order of the columns
    // but skips those that expect_overall doesn't compare.
    double n, e, q, P, se_P, h, se_h;
};

void expect_overall(LifeTable& table, const std::vector<OverallRow>& want) {
    const int T = table.T;
    for (int i = 1; i <= table.D; ++i) {
        SCOPED_TRACE(i);
        const OverallRow& r = want[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(table.at(i, T + 1), r.n, 1e-9);
        EXPECT_NEAR(table.at(i, T + 3), r.e, 1e-9);
        // The expected rates are typed with six decimals, so the tolerance is half a unit of the
        // last one; the counts above are exact.
        EXPECT_NEAR(table.at(i, T + 6), r.q, 5e-7);
        EXPECT_NEAR(table.at(i, T + 10), r.P, 5e-7);
        // The cumulative proportion terminated has no field of its own and is checked as the
        // complement of P.
        EXPECT_NEAR(table.at(i, T + 9), 1.0 - r.P, 5e-7);
        EXPECT_NEAR(table.at(i, T + 11), r.se_P, 5e-7);
        EXPECT_NEAR(table.at(i, T + 12), r.h, 5e-7);
        EXPECT_NEAR(table.at(i, T + 13), r.se_h, 5e-7);
    }
}

// Died (code 1), lost (8), continued (9): 10, 15, 8, 12, 5 died, 50 continued at 5.
LifeTable one_category_table() {
    // The counts add up to 100 cases. The 50 continued cases count as exposed for half of the last
    // interval, which gives 55 - 50 / 2 = 30 exposed and q = 5 / 30.
    return LifeTable(5, 3, {{10, 0, 0}, {15, 0, 0}, {8, 0, 0}, {12, 0, 0}, {5, 0, 50}});
}

TEST(LifeTableComputation, OneCategoryFixtureGivesGreenwoodAndHazards) {
    LifeTable table = one_category_table();
    const std::array<int, 5> codes = {1, 2, 3, 4, 5};
    const std::vector<double> widths = interval_widths(codes);
    EXPECT_TRUE(compute_overall_rates(table.m, table.D, table.T, widths));
    expect_overall(table, {{100, 100, 0.100000, 0.900000, 0.030000, 0.105263, 0.033241},
                           {90, 90, 0.166667, 0.750000, 0.043301, 0.181818, 0.046751},
                           {75, 75, 0.106667, 0.670000, 0.047021, 0.112676, 0.039774},
                           {67, 67, 0.179104, 0.550000, 0.049749, 0.196721, 0.056513},
                           {55, 30, 0.166667, 0.458333, 0.055850, 0.181818, 0.080975}});
    // Withdrawn, terminated and survived of the last interval.
    EXPECT_DOUBLE_EQ(table.at(5, 3 + 2), 50.0);
    EXPECT_DOUBLE_EQ(table.at(5, 3 + 4), 5.0);
    EXPECT_DOUBLE_EQ(table.at(5, 3 + 5), 0.0);
    // Survivors are those entering less those terminated, 100 - 10, and they match the 90 entering
    // interval 2.
    EXPECT_DOUBLE_EQ(table.at(1, 3 + 5), 90.0);

    // With one category the net rate is 1 - P and its error Greenwood's.
    const std::vector<double> P = {0.9, 0.75, 0.67, 0.55, 0.458333};
    const std::vector<double> se = {0.030000, 0.043301, 0.047021, 0.049749, 0.055850};
    compute_category_rates(table.m, table.D, table.T, 1, widths);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(table.at(i, 3 + 14), 1.0 - P[static_cast<std::size_t>(i - 1)], 5e-7);
        EXPECT_NEAR(table.at(i, 3 + 15), se[static_cast<std::size_t>(i - 1)], 5e-7);
    }
}

// Codes 2, 4, 6, 8 (width 2); categories 1 and 2, lost, continued; interval 4
// has exposure but no terminations.
LifeTable two_category_table() {
    // Lost cases count for half an interval too: 32 enter the first row, 2 are lost, 31 are
    // exposed, and 6 + 2 terminations give q = 8 / 31.
    return LifeTable(4, 4, {{6, 2, 2, 0}, {0, 0, 4, 0}, {3, 1, 2, 0}, {2, 0, 0, 10}});
}

TEST(LifeTableComputation, TwoCategoriesWithLostCasesAndAnEmptyInterval) {
    LifeTable table = two_category_table();
    const std::array<int, 4> codes = {2, 4, 6, 8};
    const std::vector<double> widths = interval_widths(codes);
    EXPECT_TRUE(compute_overall_rates(table.m, table.D, table.T, widths));
    expect_overall(table, {{32, 31, 0.258065, 0.741935, 0.078590, 0.148148, 0.051800},
                           {22, 20, 0.0, 0.741935, 0.078590, 0.0, 0.0},
                           {18, 17, 0.235294, 0.567362, 0.097150, 0.133333, 0.066071},
                           {12, 7, 0.285714, 0.405259, 0.119164, 0.166667, 0.116203}});

    struct CategoryCase {
        // The eleven columns are the crude rate, its cumulative sum, the net rate and the
        // cumulative net rate, each but the last followed by its error, then net survival and the
        // hazard with their errors. For category 1 in row 1 the crude rate is 6 / 31; the net rate
        // treats the 2 terminations of category 2 as withdrawn halfway, so it is 6 / (31 - 1) =
        // 0.2.
        int category;
        std::array<std::array<double, 11>, 4> rows;
    };
    const CategoryCase cases[] = {
        {1,
         {{{0.1935484, 0.0709583, 0.1935484, 0.0709583, 0.2000000, 0.0730297, 0.2000000,
            0.8000000, 0.0730297, 0.1111111, 0.0450800},
           {0.0, 0.0, 0.1935484, 0.0709583, 0.0, 0.0, 0.2000000, 0.8000000, 0.0730297, 0.0, 0.0},
           {0.1764706, 0.0924594, 0.3244782, 0.0910951, 0.1818182, 0.0949514, 0.3454545,
            0.6545455, 0.0966455, 0.1000000, 0.0574456},
           {0.2857143, 0.1707469, 0.4865817, 0.1200364, 0.2857143, 0.1707469, 0.5324675,
            0.4675325, 0.1313626, 0.1666667, 0.1162028}}}},
        {2,
         {{{0.0645161, 0.0441237, 0.0645161, 0.0441237, 0.0714286, 0.0486704, 0.0714286,
            0.9285714, 0.0486704, 0.0370370, 0.0261712},
           {0.0, 0.0, 0.0645161, 0.0441237, 0.0, 0.0, 0.0714286, 0.9285714, 0.0486704, 0.0, 0.0},
           {0.0588235, 0.0570672, 0.1081594, 0.0598273, 0.0645161, 0.0624003, 0.1313364,
            0.8686636, 0.0736914, 0.0333333, 0.0333148},
           {0.0, 0.0, 0.1081594, 0.0598273, 0.0, 0.0, 0.1313364, 0.8686636, 0.0736914, 0.0,
            0.0}}}},
    };
    for (const CategoryCase& c : cases) {
        // Both categories use the same matrix, so the second call replaces the results of the
        // first. The cumulative crude rate also needs the overall survival: category 2 in row 3 is
        // 0.0645161 + 0.741935 * 0.0588235 = 0.1081594.
        compute_category_rates(table.m, table.D, table.T, c.category, widths);
        for (int i = 1; i <= 4; ++i)
            for (int k = 0; k < 11; ++k) {
                SCOPED_TRACE(testing::Message() << "category " << c.category << " row " << i
                                                << " column " << k + 1);
                EXPECT_NEAR(table.at(i, table.T + 12 + k),
                            c.rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)],
                            5e-8);
            }
    }
}

TEST(LifeTableComputation, WidthZeroLeavesTheHazardUncomputed) {
    // A first code of 0 has width 0; a negative first code a negative width.
    for (int first : {0, -1}) {
        SCOPED_TRACE(first);
        LifeTable table(2, 3, {{4, 0, 0}, {2, 0, 4}});
        const std::array<int, 2> codes = {first, 1};
        const std::vector<double> widths = interval_widths(codes);
        // Later widths are differences between neighbouring codes, here 1 or 2.
        EXPECT_DOUBLE_EQ(widths[1], 1.0 - first);
        // The false result reports the interval without a usable width; the checks below show that
        // the remaining figures are filled in all the same.
        EXPECT_FALSE(compute_overall_rates(table.m, table.D, table.T, widths));
        EXPECT_DOUBLE_EQ(table.at(1, 3 + 12), 0.0);
        EXPECT_DOUBLE_EQ(table.at(1, 3 + 13), 0.0);
        EXPECT_NEAR(table.at(1, 3 + 6), 0.4, 1e-12);  // the other rates are still there
        EXPECT_GT(table.at(2, 3 + 12), 0.0);
        compute_category_rates(table.m, table.D, table.T, 1, widths);
        EXPECT_DOUBLE_EQ(table.at(1, 3 + 21), 0.0);
        EXPECT_DOUBLE_EQ(table.at(1, 3 + 22), 0.0);
        // T + 12 held the overall hazard, 0, before the category call and now holds the crude
        // rate, 4 of 10 exposed.
        EXPECT_NEAR(table.at(1, 3 + 12), 0.4, 1e-12);
    }
}

TEST(LifeTableComputation, EdgeIntervals) {
    // Interval 2: every exposed case terminates; interval 3 is after the last case.
    LifeTable table(3, 3, {{2, 0, 0}, {3, 0, 0}, {0, 0, 0}});
    const std::array<int, 3> codes = {1, 2, 3};
    const std::vector<double> widths = interval_widths(codes);
    // Intervals without survivors or without cases don't make the result false, as the widths are
    // valid.
    EXPECT_TRUE(compute_overall_rates(table.m, table.D, table.T, widths));
    EXPECT_DOUBLE_EQ(table.at(2, 3 + 7), 0.0);   // p
    EXPECT_DOUBLE_EQ(table.at(2, 3 + 8), 0.0);   // SE(q) not computed
    EXPECT_DOUBLE_EQ(table.at(2, 3 + 10), 0.0);  // P
    EXPECT_DOUBLE_EQ(table.at(2, 3 + 11), 0.0);
    for (int j = 3 + 1; j <= 3 + 13; ++j) EXPECT_DOUBLE_EQ(table.at(3, j), 0.0) << j;
    // No lost or continued cases: P is the product of (1 - d/n).
    EXPECT_NEAR(table.at(1, 3 + 10), 1.0 - 2.0 / 5.0, 1e-12);
    compute_category_rates(table.m, table.D, table.T, 1, widths);
    // The cumulative rate reaches 2 / 5 + 3 / 5 * 1 = 1 once the last cases have terminated.
    EXPECT_NEAR(table.at(2, 3 + 14), 1.0, 1e-12);
    for (int j = 3 + 12; j <= 3 + 22; ++j) EXPECT_DOUBLE_EQ(table.at(3, j), 0.0) << j;
}

TEST(LifeTableComputation, FirstHazardIsDividedByTheFirstCode) {
    // The 8 continued cases halve to 4, leaving 6 exposed; the hazard divides the 2 terminations
    // by 6 - 2 / 2 = 5, then by the width 5 that a single code of 5 gives.
    LifeTable table(1, 3, {{2, 0, 8}});
    const std::array<int, 1> codes = {5};
    const std::vector<double> widths = interval_widths(codes);
    compute_overall_rates(table.m, table.D, table.T, widths);
    // e = 10 - 4 = 6, r = 2 / 5.
    EXPECT_NEAR(table.at(1, 3 + 12), 0.4 / 5.0, 1e-12);
}

}  // namespace
}  // namespace kalv::descriptive
