// SEARCH's split criteria: the divisions of group 1 by MEANS, REGRESSION,
// CHI, RANK and TAU against values from R (tests/e2e/search_data_pass/SOURCE.md).
#include "search_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::regression {
namespace {

// Each test loads a small fixture with a prepare helper, which ends by examining group 1, then
// judges divisions of that group with cut_after. The judgement comes back by value, while the
// gain, the significance and the child rows are left in the shared search state and are read
// through record(), child() and shown(). A test that loads a second fixture calls next_case()
// first.
class SearchCriteriaTest : public SearchCommandTest {
protected:
    // The division of group 1 by the first predictor after its `cut`-th code.
    SearchSplitJudgement cut_after(int cut, bool incremental = false) {
        set_division(1, cut);
        return evaluate_search_split(search_state().Accumulators, incremental);
    }
    // A reference to the live record, so the next evaluation changes what it shows. Copy a value
    // that must outlast it.
    static const SearchSplitRecord& record() { return search_state().CurrentSplit; }
    static const std::vector<double>& child(int c) { return search_state().ChildRows[c - 1]; }
    // Slot s of child c as the listings show it.
    static double shown(int c, std::size_t s) { return search_shown_value(child(c).data(), static_cast<int>(s)); }

    void prepare_scores(const std::string& statement) {
        write_fixture({{1}, {2}}, cells(kTwelveScores));
        prepare({"Scores", statement, "V=V2 CO=1,2,3"});
        examine_group_1();
    }

    // Fixture Z12: grade codes 1-3 by Z = 1-4.
    void prepare_z12(const std::vector<double>& z_of_code_1 = {1, 2, 3, 4}, bool constant = false) {
        // Four cases per code in code order: i / 4 is a whole-number division, so cases 0-3 get
        // code 1, 4-7 code 2 and 8-11 code 3.
        const std::vector<double> y = {3.1, 4.0, 5.2, 5.9, 9.4, 9.1, 8.4, 8.1, 9.6, 8.9, 8.6, 7.9};
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 12; ++i) {
            double z = constant ? 3.0 : 1.0 + i % 4;
            // Replaces Z for code 1 only, and needs four values. With a constant covariate the
            // list is never read, so it may then be empty.
            if (!constant && i < 4) z = z_of_code_1[static_cast<std::size_t>(i)];
            rows.push_back({y[static_cast<std::size_t>(i)], 1.0 + i / 4, z});
        }
        write_fixture({{1, 6}, {2}, {3}}, cells(rows));
        prepare({"Z12", "DEP=V1 COV=V3 ANAL=REGR MIN=4", "V=V2 CO=1,2,3"});
        examine_group_1();
    }

    // Fixture C24: predictor codes 1-4 with the dependent counts (5,1,0),
    // (4,2,0), (1,2,3), (0,1,5).
    void prepare_c24(const std::string& analysis, const std::string& codes = "1,2,3,4") {
        // Rows are predictor codes and columns dependent categories. Each code has 6 cases, 24 in
        // all, with category totals 10, 6 and 8.
        const int counts[4][3] = {{5, 1, 0}, {4, 2, 0}, {1, 2, 3}, {0, 1, 5}};
        std::vector<std::vector<double>> rows;
        for (int code = 1; code <= 4; ++code)
            for (int k = 1; k <= 3; ++k)
                for (int n = 0; n < counts[code - 1][k - 1]; ++n) rows.push_back({static_cast<double>(k), static_cast<double>(code)});
        write_fixture({{6}, {2}}, cells(rows));
        prepare({"C24", "DEP=V6/1,2,3 ANAL=" + analysis + " MIN=2", "V=V2 CO=" + codes});
        examine_group_1();
    }
};

// An absolute tolerance: about one part in 10^8 of the TAU variation 376, but one in 10^5 of a TAU
// gain near 0.48. Probabilities are held to 1e-9 instead.
constexpr double kCriterionTolerance = 5e-6;

TEST_F(SearchCriteriaTest, MeansDivisions) {
    prepare_scores("DEP=V1 MIN=2");
    SearchSplitJudgement judgement = cut_after(1);
    EXPECT_FALSE(judgement.Ineligible || judgement.BelowThreshold || judgement.NotSignificant);
    // The gain is the parent's variation less that of both children. With 4 cases of mean 2 and 8
    // of mean 6.5 it is 4 * 8 / 12 * 4.5^2 = 54.
    EXPECT_NEAR(record().Gain, 54.0, 1e-10);
    // p = 9.3188e-06, reported at the floor.
    EXPECT_DOUBLE_EQ(record().Significance, 0.0001);
    const std::vector<double> first = {4, 4, 2, 2.0 / 3.0, 2};
    const std::vector<double> second = {8, 8, 6.5, 6.0 / 7.0, 6};
    for (std::size_t s = 0; s < 5; ++s) {
        EXPECT_NEAR(shown(1, s), first[s], 1e-12) << s;
        EXPECT_NEAR(shown(2, s), second[s], 1e-12) << s;
    }
    judgement = cut_after(2);
    EXPECT_NEAR(record().Gain, 24.0, 1e-10);
    EXPECT_NEAR(record().Significance, 0.03074758295, 1e-9);
    EXPECT_FALSE(judgement.NotSignificant);
}

TEST_F(SearchCriteriaTest, NullProbability) {
    prepare_scores("DEP=V1 MIN=2 NULL=1");
    // NULL is a percentage: 1 means 0.01, which the 0.0307 of the second cut exceeds and the first
    // cut does not.
    EXPECT_TRUE(cut_after(2).NotSignificant);
    EXPECT_FALSE(cut_after(1).NotSignificant);
    EXPECT_DOUBLE_EQ(record().Significance, 0.0001);
    next_case();
    // A NULL below the floor replaces it.
    prepare_scores("DEP=V1 MIN=2 NULL=0.005");
    // 0.005 percent is 0.00005, below the usual floor of 0.0001. The true p of 9.3e-06 is still
    // smaller, so the division stays significant and is reported at the new floor.
    EXPECT_FALSE(cut_after(1).NotSignificant);
    EXPECT_DOUBLE_EQ(record().Significance, 0.00005);
}

TEST_F(SearchCriteriaTest, MinimumCasesAndThreshold) {
    prepare_scores("DEP=V1 MIN=5");
    // Child 1 has 4 cases, one short of MIN=5. With MIN=4 below, exactly the minimum is enough.
    EXPECT_TRUE(cut_after(1).Ineligible);
    next_case();
    prepare_scores("DEP=V1 MIN=4");
    EXPECT_FALSE(cut_after(1).Ineligible);

    SearchState& state = search_state();
    state.Options.Threshold = 54.0;
    // A gain equal to the threshold passes; only a smaller one is below it. The next threshold
    // exceeds the gain by 1e-7, well beyond the 1e-10 allowed for rounding.
    EXPECT_FALSE(cut_after(1).BelowThreshold);
    state.Options.Threshold = 54.0000001;
    set_division(1, 1);
    const SearchSplitJudgement judgement = evaluate_search_split(state.Accumulators, false);
    EXPECT_TRUE(judgement.BelowThreshold);
    EXPECT_NEAR(record().Gain, 54.0, 1e-10);
    // No probability was computed; asked for, it is.
    EXPECT_EQ(record().Significance, 0.0);
    set_division(1, 1);
    // The third argument asks for the probability even though the gain is still below the
    // threshold.
    evaluate_search_split(state.Accumulators, false, true);
    EXPECT_DOUBLE_EQ(record().Significance, 0.0001);
}

TEST_F(SearchCriteriaTest, IncrementalSumsEqualSumsBuiltAfresh) {
    prepare_scores("DEP=V1 MIN=2");
    cut_after(1);
    SearchState& state = search_state();
    // Moves code 2 into child 1 without setting the division anew, since the incremental
    // evaluation starts from the sums left by the cut after code 1.
    state.CurrentSplit.FirstCount = 2;
    evaluate_search_split(state.Accumulators, true);
    // Copies, because cut_after(2) overwrites the state they are compared with. The comparisons
    // are exact, so both ways must round alike to the last bit.
    const std::vector<double> incremental = state.Child1Sums;
    const std::vector<double> rows[2] = {child(1), child(2)};
    const double gain = record().Gain;
    cut_after(2);
    EXPECT_EQ(state.Child1Sums, incremental);
    EXPECT_EQ(child(1), rows[0]);
    EXPECT_EQ(child(2), rows[1]);
    EXPECT_EQ(record().Gain, gain);
}

TEST_F(SearchCriteriaTest, RegressionDivisions) {
    prepare_z12();
    const double* row = search_state().group_row(1);
    // Slots 6 to 9 hold the slope, intercept, correlation and variation about the line. SSy is
    // 54.27, SSz 15 and the cross product -0.2, so the slope is -0.2 / 15 and the variation 54.27
    // - 0.04 / 15 = 54.26733.
    const std::vector<double> group1 = {12,        12,       7.35,           4.933636364, 2.5, 1.363636364,
                                        -0.01333333333, 7.383333333, -0.007009781088, 54.26733333, 0};
    for (std::size_t s = 0; s < group1.size(); ++s)
        EXPECT_NEAR(search_shown_value(row, static_cast<int>(s)), group1[s], kCriterionTolerance) << s;

    EXPECT_FALSE(cut_after(1).BelowThreshold);
    // The variation left about the children's own lines is 0.042 and 0.08, so the gain is 54.26733
    // - 0.122 = 54.14533.
    EXPECT_NEAR(record().Gain, 54.14533333, kCriterionTolerance);
    EXPECT_DOUBLE_EQ(record().Significance, 0.0001);  // p 2.55e-11
    EXPECT_NEAR(shown(1, 6), 0.96, 1e-9);
    EXPECT_NEAR(shown(1, 7), 2.15, 1e-9);
    EXPECT_NEAR(shown(2, 6), -0.5, 1e-9);
    EXPECT_NEAR(shown(2, 7), 10.0, 1e-9);
    cut_after(2);
    EXPECT_NEAR(record().Gain, 13.84033333, kCriterionTolerance);
    EXPECT_NEAR(record().Significance, 0.3079868213, 1e-9);
}

TEST_F(SearchCriteriaTest, RegressionChildWithoutCovariateVariationIsIneligible) {
    prepare_z12({2, 2, 2, 2});
    EXPECT_TRUE(cut_after(1).Ineligible);
    // The second cut adds code 2, whose Z runs from 1 to 4, to child 1, so a line can be fitted
    // there again.
    EXPECT_FALSE(cut_after(2).Ineligible);
}

TEST_F(SearchCriteriaTest, ConstantCovariateGivesNoLine) {
    prepare_z12({}, true);
    const double* row = search_state().group_row(1);
    // The variation about the mean, SSy; no slope or intercept.
    EXPECT_NEAR(row[9], 54.27, 1e-9);
    EXPECT_TRUE(std::isnan(row[6]));
    EXPECT_TRUE(std::isnan(row[7]));
    EXPECT_EQ(row[8], 0.0);
    // The slope is missing from the accumulated sums as well as from the group's row.
    EXPECT_TRUE(std::isnan(search_state().Accumulators[search_slots::kSlope]));
    EXPECT_TRUE(cut_after(1).Ineligible);
}

TEST_F(SearchCriteriaTest, CategoricalDivisions) {
    struct Cut {
        double gain;
        double significance;
    };
    struct Case {
        std::string analysis;
        double variation;
        Cut cuts[3];
    };
    const Case cases[] = {
        {"CHI", 51.7227037, {{7.722408824, 0.02104264025}, {18.45163903, 0.0001}, {11.00034062, 0.00408607547}}},
        {"TAU", 376.0, {{0.4772194219, 0.001086739357}, {0.7293249575, 0.0001}, {0.5754704794, 0.0001}}},
        {"RANK", 30.48425821, {{4.095970886, 0.1289945088}, {11.54726929, 0.00310843888}, {9.675359266, 0.007925422621}}},
    };
    for (const Case& c : cases) {
        prepare_c24(c.analysis);
        // Slot 5 follows N, Sw and three category weights. For TAU it is 24^2 - (10^2 + 6^2 + 8^2)
        // = 376.
        EXPECT_NEAR(search_state().group_row(1)[5], c.variation, kCriterionTolerance) << c.analysis;
        for (int cut = 1; cut <= 3; ++cut) {
            const SearchSplitJudgement judgement = cut_after(cut);
            EXPECT_FALSE(judgement.Ineligible || judgement.BelowThreshold) << c.analysis << cut;
            EXPECT_NEAR(record().Gain, c.cuts[cut - 1].gain, kCriterionTolerance) << c.analysis << cut;
            EXPECT_NEAR(record().Significance, c.cuts[cut - 1].significance, 1e-9) << c.analysis << cut;
        }
        next_case();
    }
}

TEST_F(SearchCriteriaTest, CategoricalChildRows) {
    prepare_c24("CHI");
    cut_after(1);
    // N, Sw, the category weights and the variation 2 (S ln S - sum w ln w).
    const std::vector<double> first = {6, 6, 5, 1, 0, 2 * (6 * std::log(6.0) - 5 * std::log(5.0))};
    for (std::size_t s = 0; s < first.size(); ++s) EXPECT_NEAR(child(1)[s], first[s], 1e-12) << s;
    // Child 2 is the parent less child 1: categories 10, 6, 8 less 5, 1, 0 give 5, 5, 8.
    EXPECT_EQ(std::vector<double>(child(2).begin(), child(2).begin() + 5), (std::vector<double>{18, 18, 5, 5, 8}));
}

TEST_F(SearchCriteriaTest, TauComparesTheMagnitudeWithTheThreshold) {
    prepare_c24("TAU", "4,3,2,1");
    const SearchSplitJudgement judgement = cut_after(1);
    // Code 4 against the rest is the third cut of the ascending order with its children swapped,
    // so the gain keeps its size and turns negative. Comparing the signed value would reject it.
    EXPECT_NEAR(record().Gain, -0.5754704794, kCriterionTolerance);
    EXPECT_FALSE(judgement.BelowThreshold);
}

TEST_F(SearchCriteriaTest, ParentOfOneCategoryHasProbabilityOne) {
    std::vector<std::vector<double>> rows;
    // All eight cases fall in category 1, so neither the parent nor a child has any variation to
    // explain.
    for (int i = 0; i < 8; ++i) rows.push_back({1.0, 1.0 + i % 2});
    write_fixture({{6}, {2}}, cells(rows));
    prepare({"One", "DEP=V6/1,2,3 ANAL=CHI MIN=2 EXPL=0", "V=V2 CO=1,2"});
    examine_group_1();
    cut_after(1);
    EXPECT_EQ(record().Gain, 0.0);
    EXPECT_EQ(record().Significance, 1.0);
}

}  // namespace
}  // namespace kalv::regression
