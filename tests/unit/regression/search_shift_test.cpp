// SEARCH on data far from 0: the scores (and the covariate) + 1E8 must give
// the same splits, gains, variances, slopes and correlations; only the means
// and the intercepts move. Fixture T of search_growth_test with a covariate.
#include "search_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::regression {
namespace {

const std::vector<double> kShiftScores = {10, 21, 13, 11, 19, 15, 9,  20, 14, 12, 22, 16,
                                     38, 41, 40, 42, 39, 43, 40, 44, 41, 39, 42, 45};
const std::vector<double> kShiftCovariate = {1.5, 3.25, 2, 1, 3, 2.5, 1, 3.5, 2, 1.5, 4, 2.75,
                                        2, 2.5, 1, 3, 1.5, 3.5, 2.25, 4, 2, 1.25, 3, 4.5};
constexpr double kConstant = 1e8;

// What a run shows of its tree: the splits and each group's row as printed.
struct Tree {
    std::vector<std::vector<int>> splits;  // group, children, predictor, first count, codes
    std::vector<double> gains;
    std::vector<std::vector<double>> rows;
};

class SearchShiftTest : public SearchCommandTest {
protected:
    // V1 score, V2 grade 1-4, V3 region 1-3, V4 weight 1 or 2, V5 covariate.
    Tree grow(const std::string& options, double shift) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 24; ++i) {
            const auto k = static_cast<std::size_t>(i);
            rows.push_back(cells({{kShiftScores[k] + shift, 1.0 + i / 6, 1.0 + i % 3, 1.0 + i % 2,
                                   kShiftCovariate[k] + shift}})
                               .front());
        }
        write_fixture({{1, 14}, {2}, {3}, {4}, {5, 14}}, rows);
        run({"Fixture T", options, "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "END"});
        EXPECT_FALSE(core::aborted()) << options;
        const SearchState& state = search_state();
        Tree tree;
        for (int s = 1; s <= state.SplitsMade; ++s) {
            const SearchSplitRecord& split = state.split(s);
            std::vector<int> row = {split.Group, split.FirstChild, split.SecondChild, split.Predictor, split.FirstCount};
            row.insert(row.end(), split.Codes.begin(), split.Codes.begin() + 1 + split.Codes[0]);
            tree.splits.push_back(row);
            tree.gains.push_back(split.Gain);
        }
        for (int g = 1; g <= state.GroupCount; ++g) {
            std::vector<double> row;
            for (int s = 0; s < state.Wg; ++s) row.push_back(search_shown_value(state.group_row(g), s));
            tree.rows.push_back(row);
        }
        next_case();
        return tree;
    }
};

TEST_F(SearchShiftTest, MeansAndRegressionLinesKeepTheirTree) {
    struct Case {
        std::string options;
        std::vector<int> moved;  // row slots that move by the shift
    };
    const Case cases[] = {
        {"DEP=V1 MIN=3 MAX=4", {2}},
        {"DEP=V1 WT=V4 MIN=3 MAX=4", {2}},
        {"DEP=V1 ANAL=REGR COV=V5 MIN=3 MAX=3 EXPL=0", {2, 4, 7}},
    };
    for (const Case& c : cases) {
        const bool regression = c.options.find("REGR") != std::string::npos;
        const Tree base = grow(c.options, 0.0);
        const Tree shifted = grow(c.options, kConstant);
        ASSERT_GE(base.splits.size(), 2u) << c.options;
        EXPECT_EQ(shifted.splits, base.splits) << c.options;
        ASSERT_EQ(shifted.gains.size(), base.gains.size()) << c.options;
        for (std::size_t s = 0; s < base.gains.size(); ++s)
            EXPECT_NEAR(shifted.gains[s], base.gains[s], 1e-9 * std::abs(base.gains[s])) << c.options << " split " << s;
        ASSERT_EQ(shifted.rows.size(), base.rows.size()) << c.options;
        for (std::size_t g = 0; g < base.rows.size(); ++g)
            for (std::size_t s = 0; s < base.rows[g].size(); ++s) {
                double expected = base.rows[g][s];
                // The intercept of Y + C on Z + C is a + C (1 - slope).
                if (s == 7 && regression) expected += kConstant * (1.0 - base.rows[g][6]);
                else if (std::find(c.moved.begin(), c.moved.end(), static_cast<int>(s)) != c.moved.end())
                    expected += kConstant;
                const bool large = std::abs(expected) > 1e6;
                EXPECT_NEAR(shifted.rows[g][s], expected, large ? 1e-6 : 1e-9 * std::max(1.0, std::abs(expected)))
                    << c.options << " group " << g + 1 << " slot " << s;
            }
    }
}

}  // namespace
}  // namespace kalv::regression
