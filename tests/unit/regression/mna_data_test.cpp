// MNA's pass over the data: the case counts, the deletions, the dependent
// tallies, the growth of the category list and the predictors' codes.
#include "mna_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

class MnaDataTest : public MnaTest {
protected:
    // The options and the pass, leaving the arrays for the test.
    void pass(const std::vector<std::string>& lines) {
        read(lines);
        ASSERT_FALSE(core::aborted());
        read_mna_cases();
        if (!core::aborted()) list_mna_predictor_codes();
    }
    void TearDown() override {
        if (state().UnitSet != 0) core::end_data_pass(state().UnitSet, 3);
        mna_work() = MnaWork{};
        MnaTest::TearDown();
    }
    static MnaWork& work() { return mna_work(); }
};

TEST_F(MnaDataTest, UnweightedPassCountsAndListsTheCodes) {
    write_fixture_m();
    pass({"Fixture M", "DEPV=1 VARS=V2,V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_after(" Number of cases = 20", 6),
              (std::vector<std::string>{" 0 cases deleted for missing data on the dependent variable.",
                                        " 0 cases deleted for missing data on the independent variables.",
                                        " 0 cases deleted for predictor codes outside range 0 to 999.",
                                        "     PREDICTOR                          NON-EMPTY CODES",
                                        "         V2 CLASS                      1   2   3",
                                        "         V3 AREA                       1   2"}));
    EXPECT_EQ(work().DependentCodes, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(work().DependentCounts, (std::vector<int>{6, 7, 7}));
    EXPECT_EQ(work().DependentWeights, (std::vector<double>{6, 7, 7, 20}));
    EXPECT_DOUBLE_EQ(work().DependentProportions[0], 0.3);
    EXPECT_DOUBLE_EQ(work().DependentVariances[0], 6 * 0.7);
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(work().CategoryCounts, (std::vector<int>{6, 7, 7, 10, 10}));
    EXPECT_EQ(work().CategoriesPerPredictor, (std::vector<int>{3, 2}));
    EXPECT_EQ(state().CategoryCount, 5);
    EXPECT_EQ(state().ParameterCount, 4);
    EXPECT_EQ(state().LargestCategoryCount, 3);
    ASSERT_EQ(work().Records.size(), 20u);
    EXPECT_EQ(work().Records[1][0], 1);  // case 2: V2 1, V3 2, V1 1
    EXPECT_EQ(work().Records[1][1], 2);
    EXPECT_EQ(work().Records[1][2], 1);
}

TEST_F(MnaDataTest, InvalidWeightsAreDeletedAndCounted) {
    // Weights 0, -1 and the weight's MD1 9 (mend: they would count as weights).
    std::vector<MnaCase> cases = kFixtureM;
    cases.push_back({1, 1, 1, 0});
    cases.push_back({2, 2, 2, -1});
    cases.push_back({3, 3, 1, 9});
    write_fixture_m(cases, {kBlank, kBlank, kBlank, {9, 1600000000}});
    pass({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Number of cases = 20      Sum of weights =29."));
    EXPECT_TRUE(was_printed(" 3 cases deleted for invalid weights."));
    EXPECT_EQ(work().DependentWeights, (std::vector<double>{10, 10, 9, 29}));
    EXPECT_EQ(work().Records.Weights.size(), 20u);
}

}  // namespace
}  // namespace kalv::regression
