// NTILES= and the Gini coefficient with its Lorenz plot on one-row tables,
// against the formulas of their design evaluated in R
// (tests/e2e/tables_nominal_kappa_gini/SOURCE.md); the plot against a golden
// drawn from the steps of the design.
#include "tables_statistics_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using NtilesGiniTest = TableStatisticsTest;

// The $ at index 16 is the origin of the plot. Each decile lies four characters further right, so
// decile k is at index 16 + 4k.
const std::string kAxis = "              0 $---+---+---+---+---+---+---+---+---+---+-";

// The lines from the first that equals `first` on.
std::vector<std::string> from(const std::vector<std::string>& lines, const std::string& first) {
    const auto at = std::find(lines.begin(), lines.end(), first);
    // Without a match the result is empty, so a comparison with the golden fails instead of
    // reading past the end.
    return std::vector<std::string>(at, lines.end());
}

TEST_F(NtilesGiniTest, NtileBreaks) {
    struct Case {
        const char* what;
        std::vector<double> counts;
        std::vector<int> codes;
        int tiles;
        std::vector<double> breaks;
    };
    // The expected breaks fit a position of k(N + 1)/tiles among the ordered cases. For 40 cases
    // in quartiles the second position is 20.5, halfway between case 20 and case 21: codes 2 and 3
    // give 2.5, and the uneven codes 2 and 5 give 3.5. The third, 30.75, lies three quarters of
    // the way from 5 to 9, at 8.0.
    const Case cases[] = {
        // Each position ends on a class boundary: toward the next code.
        {"quartiles of 40", {10, 10, 10, 10}, {1, 2, 3, 4}, 4, {1.25, 2.5, 3.75}},
        // M = 4,000,000,000 is beyond 32 bits.
        {"quartiles of 4e9", {1e9, 1e9, 1e9, 1e9}, {1, 2, 3, 4}, 4, {1.25, 2.5, 3.75}},
        {"uneven codes", {10, 10, 10, 10}, {1, 2, 5, 9}, 4, {1.25, 3.5, 8.0}},
    };
    // Exact comparison works because quarters and halves have exact binary values; the thirds
    // below need a tolerance.
    for (const Case& c : cases)
        EXPECT_EQ(compute_ntile_breaks(one_way(c.counts, c.codes), c.tiles), c.breaks) << c.what;
    // Inside a class: 2.333333 and 3.416667.
    const std::vector<double> thirds = compute_ntile_breaks(one_way({4, 7, 10, 6, 3}, {1, 2, 3, 4, 5}), 3);
    // With N = 30 the positions are 31/3 = 10.33 and 62/3 = 20.67, inside the classes of codes 2
    // and 3. The values fit a class that spreads its cases evenly from half a code below to half a
    // code above: 1.5 + (10.33 - 0.5 - 4)/7 = 2.3333 and 2.5 + (20.67 - 0.5 - 11)/10 = 3.4167.
    ASSERT_EQ(thirds.size(), 2u);
    EXPECT_NEAR(thirds[0], 2.333333, 1e-6);
    EXPECT_NEAR(thirds[1], 3.416667, 1e-6);
}

TEST_F(NtilesGiniTest, NtilesPrintedAndRefused) {
    const DenseTable thirds = one_way({4, 7, 10, 6, 3}, {1, 2, 3, 4, 5});
    // The last argument tells whether the table itself was printed; with true the breaks are the
    // only line.
    compute_ntiles(thirds, 3, true);
    std::vector<std::string> lines = new_text();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " 3-TILE BREAKS    2.3    3.4");
    // Without the table, its range first.
    compute_ntiles(thirds, 3, false);
    lines = new_text();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " MINIMUM = 1. MAXIMUM = 5.");

    struct Case {
        DenseTable table;
        int tiles;
        const char* line;
    };
    // The table of 40 cases cannot give 50 tiles, and two rows count as strata. The tile counts 1
    // and -3 check that the lower bound also holds for negative requests.
    const Case refusals[] = {
        {one_way({10, 10, 10, 10}), 50, " NTILES: More breakpoints requested (50) than cases."},
        {two_way({{1, 2}, {3, 4}}), 2, " Can't have NTILES with strata."},
        {one_way({10, 10, 10, 10}), 1, " NTILES: At least 2 tiles needed (1 requested)."},
        {one_way({10, 10, 10, 10}), -3, " NTILES: At least 2 tiles needed (-3 requested)."},
    };
    for (const Case& c : refusals) {
        compute_ntiles(c.table, c.tiles, true);
        EXPECT_EQ(new_text(), std::vector<std::string>{c.line});
    }
    // A refusal prints its line and leaves the run going.
    EXPECT_FALSE(core::aborted());
}

TEST_F(NtilesGiniTest, LorenzOrdinates) {
    struct Case {
        std::vector<double> counts;
        std::vector<int> codes;
        std::vector<double> ordinates;
    };
    // An ordinate is the share of the code total held by the lowest k tenths of the cases. In the
    // first table the total is 10 * (1 + 2 + 3 + 4 + 10) = 200; decile 3 covers 15 cases, ten of
    // code 1 and five of code 2, so 20/200 = 0.1. In the last table a decile is 1.5 cases, so a
    // case can be split: 1.5/60 = 0.025.
    const Case cases[] = {
        {{10, 10, 10, 10, 10}, {1, 2, 3, 4, 10}, {0.025, 0.05, 0.1, 0.15, 0.225, 0.3, 0.4, 0.5, 0.75}},
        {{20}, {5}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
        {{5, 5, 5}, {1, 5, 6}, {0.025, 0.05, 0.075, 0.166667, 0.291667, 0.416667, 0.55, 0.7, 0.85}},
    };
    for (const Case& c : cases) {
        const std::vector<double> y = compute_lorenz_ordinates(one_way(c.counts, c.codes));
        ASSERT_EQ(y.size(), c.ordinates.size());
        for (std::size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], c.ordinates[k], 1e-6);
    }
    // A code total of 0 leaves no shares to form, and the result is empty rather than nine
    // ordinates.
    EXPECT_TRUE(compute_lorenz_ordinates(one_way({10, 10}, {0, 0})).empty());
}

TEST_F(NtilesGiniTest, GiniWithItsLorenzPlot) {
    // The case count is set by hand because the Gini code takes it from the shared state, not from
    // the table passed in.
    tables_state().TableCaseCount = 50;
    // This number becomes the "V2:" before the label inside the plot.
    tables_state().CurrentAnalysis.ColumnVariable = 2;
    compute_gini_lorenz(one_way({10, 10, 10, 10, 10}, {1, 2, 3, 4, 10}), "Income                  ");
    // Ordinates 0.025 ... 0.75 on rows 21 (below the plot), 20, 19, 18, 17, 15, 13, 11, 6; Gini 0.4.
    const std::vector<std::string> golden = {
        "                                 LORENZ PLOT",
        "",
        "            1D0 +                                       $",
        "                |                                     *",
        "            0.9 +           V2: Income              *",
        "                |                                 *",
        "            0.8 +                               *",
        "                |                             *     $",
        "            0.7 +                           *",
        "                |                         *",
        "  FRACTION  0.6 +                       *",
        "                |                     *",
        "     OF     0.5 +                   *           $             GINI = 0.400",
        "                |                 *",
        "   WEALTH   0.4 +               *           $",
        "                |             *",
        "            0.3 +           *           $",
        "                |         *",
        "            0.2 +       *           $",
        "                |     *         $",
        "            0.1 +   *       $",
        "                | *     $",
        "              0 $---+---+---+---+---+---+---+---+---+---+-",
        "                0  .1  .2  .3  .4  .5  .6  .7  .8  .9  1D0",
        "                       FRACTION OF ORDERED SAMPLE",
    };
    // A row spans 0.05, with 1.0 on row 1, so ordinate y belongs on row 21 - 20y, rounded: 0.75
    // goes to row 6. The first ordinate, 0.025, rounds to row 21, the axis, and gets no mark.
    EXPECT_EQ(from(new_lines(), golden[0]), golden);
}

TEST_F(NtilesGiniTest, GiniPlotsEveryDecile) {
    tables_state().TableCaseCount = 15;
    // Rows 21, 20, 20, 18, 15, 13, 10, 7, 4: deciles 2 and 3 share row 20.
    compute_gini_lorenz(one_way({5, 5, 5}, {1, 5, 6}), "");
    const std::vector<std::string> lines = new_lines();
    // The value separates a sum over the deciles from one over the classes. The ordinates add up
    // to 3.125, the area by trapezoids is 0.1 * (3.125 + 0.5) = 0.3625, and 1 - 2 * 0.3625 =
    // 0.275; trapezoids between the class boundaries would give 0.278.
    const auto gini = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("GINI = 0.275") != std::string::npos;
    });
    ASSERT_NE(gini, lines.end());
    EXPECT_EQ(gini->substr(12, 5), "0.5 +");
    const auto axis = std::find(lines.begin(), lines.end(), kAxis);
    ASSERT_NE(axis, lines.end());
    // The line above the axis is row 20, with a $ at index 24 for decile 2 and another at index 28
    // for decile 3.
    EXPECT_EQ(*(axis - 1), "                | *     $   $");
    // The line of equality holds the deciles when all cases hold one code.
    tables_state().TableCaseCount = 20;
    compute_gini_lorenz(one_way({20}, {5}), "");
    const std::vector<std::string> equal = new_lines();
    EXPECT_NE(std::find_if(equal.begin(), equal.end(),
                           [](const std::string& line) { return line.find("GINI = 0.000") != std::string::npos; }),
              equal.end());
}

TEST_F(NtilesGiniTest, GiniRefusalsAndAZeroTotal) {
    // The table holds 40 cases, but the count of 9 in the state decides, and the request is
    // refused.
    tables_state().TableCaseCount = 9;
    compute_gini_lorenz(one_way({10, 10, 10, 10}), "");
    EXPECT_EQ(new_text(), std::vector<std::string>{" Not enough data for GINI coefficient."});
    tables_state().TableCaseCount = 40;
    compute_gini_lorenz(two_way({{10, 10}, {10, 10}}), "");
    EXPECT_EQ(new_text(), std::vector<std::string>{" GINI Coefficient not possible with strata."});

    // All codes 0: no curve, the coefficient without a value, the frame without points.
    compute_gini_lorenz(one_way({20, 20}, {0, 0}), "");
    const std::vector<std::string> lines = new_lines();
    int points = 0;
    bool asterisks = false;
    for (const std::string& line : lines) {
        // Counting starts right of the vertical axis at index 16. The size test keeps begin() + 17
        // within the line.
        if (line.size() > 17 && line != kAxis)
            points += static_cast<int>(std::count(line.begin() + 17, line.end(), '$'));
        asterisks = asterisks || line.find("GINI = *****") != std::string::npos;
    }
    EXPECT_EQ(points, 1);  // the corner (1, 1) alone
    EXPECT_TRUE(asterisks);

    // A page of 30 lines has no room for the title.
    core::session_settings().PageLength = 30;
    compute_gini_lorenz(one_way({20}, {5}), "");
    const std::vector<std::string> short_page = new_lines();
    // The short page costs the title only; the axis shows that the plot is still drawn.
    EXPECT_EQ(std::count(short_page.begin(), short_page.end(), std::string(33, ' ') + "LORENZ PLOT"), 0);
    EXPECT_NE(std::find(short_page.begin(), short_page.end(), kAxis), short_page.end());
}

}  // namespace
}  // namespace kalv::descriptive
