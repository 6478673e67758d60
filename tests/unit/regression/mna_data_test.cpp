// MNA's pass over the data: the case counts, the deletions, the dependent
// tallies, the growth of the category list and the predictors' codes.
#include "mna_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kalv::regression {
namespace {

// Drives the data pass over small written data sets and checks what it leaves in mna_work() and
// mna_state() together with the lines it prints. Both are shared by successive runs in one test,
// so a test that runs again first ends the open data pass, sets UnitSet to 0 and closes the run
// file unit. Most expected tallies can be counted by hand from the rows given. One test calls the
// tally function directly, on a work area of its own.
class MnaDataTest : public MnaTest {
protected:
    // Asserts nothing about the outcome, because some callers expect the pass to abort; each
    // caller checks core::aborted() itself.
    void pass(const std::vector<std::string>& lines) { steps(lines, Step::Data); }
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
    // One entry longer than DependentCodes: the last is the total weight, here 6 + 7 + 7 = 20,
    // since an unweighted case counts as 1.
    EXPECT_EQ(work().DependentWeights, (std::vector<double>{6, 7, 7, 20}));
    EXPECT_DOUBLE_EQ(work().DependentProportions[0], 0.3);
    // A sum of squares about the mean, not divided by the 20 cases: 20 * 0.3 * 0.7 = 4.2, the same
    // as 6 * 0.7.
    EXPECT_DOUBLE_EQ(work().DependentVariances[0], 6 * 0.7);
    // The categories of all predictors lie in one list, in VARS order; CategoriesPerPredictor says
    // where to split it, here 3 for V2 and then 2 for V3.
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(work().CategoryCounts, (std::vector<int>{6, 7, 7, 10, 10}));
    EXPECT_EQ(work().CategoriesPerPredictor, (std::vector<int>{3, 2}));
    EXPECT_EQ(state().CategoryCount, 5);
    EXPECT_EQ(state().ParameterCount, 4);
    EXPECT_EQ(state().LargestCategoryCount, 3);
    ASSERT_EQ(work().Records.size(), 20u);
    // A record holds the predictors in VARS order, then the dependent variable.
    EXPECT_EQ(work().Records[1][0], 1);  // case 2: V2 1, V3 2, V1 1
    EXPECT_EQ(work().Records[1][1], 2);
    EXPECT_EQ(work().Records[1][2], 1);
}

TEST_F(MnaDataTest, InvalidWeightsAreDeletedAndCounted) {
    // Weights 0, -1 and the weight's MD1 9 (mend: they would count as weights).
    std::vector<MnaCase> cases = kFixtureM;
    // The three added cases carry ordinary codes in V1 to V3, so nothing but the weight in the
    // last field can delete them.
    cases.push_back({1, 1, 1, 0});
    cases.push_back({2, 2, 2, -1});
    cases.push_back({3, 3, 1, 9});
    // The fourth pair belongs to V4. The statement has no DELETE=, so this also shows that a
    // weight's MD1 applies without a keyword; 9 is positive and would otherwise be added to the
    // sum.
    write_fixture_m(cases, {kBlank, kBlank, kBlank, {9, 1600000000}});
    pass({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Number of cases = 20      Sum of weights =29."));
    EXPECT_TRUE(was_printed(" 3 cases deleted for invalid weights."));
    EXPECT_EQ(work().DependentWeights, (std::vector<double>{10, 10, 9, 29}));
    // A deleted case leaves no record and no weight behind, so the weights stay in step with the
    // 20 cases used.
    EXPECT_EQ(work().Records.Weights.size(), 20u);
}

TEST_F(MnaDataTest, DeletionsFollowTheMissingDataCodes) {
    // The fields are texts, so that a row can hold one that is no number. The four expected counts
    // add up to the number of rows, as a case is either used or deleted under one heading: in the
    // second entry 2 + 0 + 1 + 2 = 5.
    struct Case {
        std::array<std::pair<int, int>, 4> md;
        std::vector<std::array<std::string, 4>> rows;
        std::string statement;
        int used, dependent, predictors, range;
    };
    const std::pair<int, int> v2_md1_minus1 = {-1, 1600000000};
    // V2 holds 1, 2, 1000, -1 and -2, with -1 as its MD1. Under DELETE=MD1 the -1 is missing data
    // and 1000 and -2 are out of range; under DELETE=MD2 the -1 is no longer missing data and
    // becomes the third out of range.
    const std::vector<std::array<std::string, 4>> out_of_range = {
        {"1", "1", "1", "1"}, {"2", "2", "2", "1"}, {"1", "1000", "1", "1"}, {"2", "-1", "2", "1"},
        {"2", "-2", "2", "1"}};
    // V1 holds 0, -3, 1 and 2. With an MD2 of 0 the first two go; under DDELETE=MD1 the MD2 is not
    // consulted and all four stay.
    const std::vector<std::array<std::string, 4>> low_dependents = {
        {"0", "1", "1", "1"}, {"-3", "2", "2", "1"}, {"1", "1", "2", "1"}, {"2", "2", "1", "1"}};
    const std::vector<std::array<std::string, 4>> unreadable_dependent = {
        {"9", "1", "1", "1"}, {"x", "2", "2", "1"}, {"1", "1", "2", "1"}, {"2", "2", "1", "1"}};
    const Case cases[] = {
        // Codes outside 0..999 stand without DELETE=.
        {{kBlank, v2_md1_minus1, kBlank, kBlank}, out_of_range, "DEPV=1 VARS=V2,V3", 5, 0, 0, 0},
        // With it they count as outside the range, unless they are MD codes.
        {{kBlank, v2_md1_minus1, kBlank, kBlank}, out_of_range, "DEPV=1 VARS=V2,V3 DELETE=MD1", 2, 0, 1, 2},
        {{kBlank, v2_md1_minus1, kBlank, kBlank}, out_of_range, "DEPV=1 VARS=V2,V3 DELETE=MD2", 2, 0, 0, 3},
        // An MD2 of 0 deletes the codes at or below it.
        {{std::pair{1500000000, 0}, kBlank, kBlank, kBlank}, low_dependents, "DEPV=1 VARS=V2,V3 DDELETE=MD2", 2, 2,
         0, 0},
        {{std::pair{1500000000, 0}, kBlank, kBlank, kBlank}, low_dependents, "DEPV=1 VARS=V2,V3 DDELETE=MD1", 4, 0,
         0, 0},
        // An unreadable field is missing under MD1 alone too.
        {{std::pair{9, 1600000000}, kBlank, kBlank, kBlank}, unreadable_dependent, "DEPV=1 VARS=V2,V3 DDELETE=MD1",
         2, 2, 0, 0},
        {{std::pair{9, 1600000000}, kBlank, kBlank, kBlank}, unreadable_dependent,
         "DEPV=1 VARS=V2,V3 DDELETE=(MD1,MD2)", 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        // Written without cases, for the dictionary and its MD codes; write_rows then supplies the
        // data as raw text.
        write_fixture_m({}, c.md);
        write_rows(c.rows);
        read({"Deletions", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        read_mna_cases();
        EXPECT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(state().CasesUsed, c.used) << c.statement;
        EXPECT_EQ(work().DependentDeleted, c.dependent) << c.statement;
        EXPECT_EQ(work().PredictorDeleted, c.predictors) << c.statement;
        EXPECT_EQ(work().RangeDeleted, c.range) << c.statement;
        // Puts the shared state back before the next entry: the pass is ended while UnitSet still
        // names it, then UnitSet is cleared, and a new MnaWork gives the deletion counts a zero
        // start.
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        mna_work() = MnaWork{};
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(MnaDataTest, CodesOutsideTheUsualRangeTakeTheirPlaceAmongTheCategories) {
    // Without DELETE= they are categories like any other, in code order,
    // each with its own count and weight; a code wider than its field keeps
    // a blank before it.
    write_fixture_m();
    // V2's 1000 comes twice, with weights 2 and 3, and so does -2, with 4 and 1: both reach count
    // 2 and weight 5. V3's code 1 comes three times, with weights 2 + 4 + 1 = 7.
    write_rows({{"1", "1000", "1", "2"},
                {"2", "5", "2", "1"},
                {"1", "-2", "1", "4"},
                {"2", "1000", "-7", "3"},
                {"3", "0", "2", "5"},
                {"3", "-2", "1", "1"},
                {"1", "999", "1000", "2"}});
    pass({"Wide codes", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    // The first five belong to V2 and the last four to V3. Code 1000 stands in both parts, as a
    // category is known by its predictor as well as its code.
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{-2, 0, 5, 999, 1000, -7, 1, 2, 1000}));
    EXPECT_EQ(work().CategoryCounts, (std::vector<int>{2, 1, 1, 1, 2, 1, 3, 2, 1}));
    EXPECT_EQ(work().CategoryWeights, (std::vector<double>{5, 5, 1, 2, 5, 3, 7, 6, 2}));
    EXPECT_EQ(work().CategoriesPerPredictor, (std::vector<int>{5, 4}));
    EXPECT_TRUE(was_printed("         V2 CLASS                     -2   0   5 999 1000"));
    EXPECT_TRUE(was_printed("         V3 AREA                      -7   1   2 1000"));
}

TEST_F(MnaDataTest, AllCasesDeletedIsNoData) {
    write_fixture_m({}, {std::pair{9, 1600000000}, kBlank, kBlank, kBlank});
    write_rows({{"9", "1", "1", "1"}, {"9", "2", "2", "1"}});
    testing::internal::CaptureStderr();
    run({"None left", "DEPV=1 VARS=V2,V3 DDELETE=MD1"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    // The deletion counts are printed before the run stops, so the listing shows where the cases
    // went; the category list is not reached.
    EXPECT_TRUE(was_printed(" 2 cases deleted for missing data on the dependent variable."));
    EXPECT_TRUE(printed_containing("No data cases"));
    EXPECT_FALSE(printed_containing("NON-EMPTY CODES"));
}

TEST_F(MnaDataTest, DependentCodesAreTalliedInAscendingOrder) {
    MnaWork tallies;
    EXPECT_TRUE(tally_mna_dependent_code(tallies, 5, 1.5, 3));
    EXPECT_TRUE(tally_mna_dependent_code(tallies, 2, 2.0, 3));
    // A known code adds to its entry: 1.5 + 0.5 = 2.0 for code 5. Code 2 has meanwhile been put in
    // front of it, so the counts and weights must have moved along with the codes.
    EXPECT_TRUE(tally_mna_dependent_code(tallies, 5, 0.5, 3));
    EXPECT_TRUE(tally_mna_dependent_code(tallies, 9, 3.0, 3));
    EXPECT_EQ(tallies.DependentCodes, (std::vector<std::int32_t>{2, 5, 9}));
    EXPECT_EQ(tallies.DependentCounts, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(tallies.DependentWeights, (std::vector<double>{2.0, 2.0, 3.0}));
    // A fourth code is beyond the capacity and changes nothing; a known one still counts.
    EXPECT_FALSE(tally_mna_dependent_code(tallies, 1, 1.0, 3));
    EXPECT_TRUE(tally_mna_dependent_code(tallies, 9, 1.0, 3));
    EXPECT_EQ(tallies.DependentCodes, (std::vector<std::int32_t>{2, 5, 9}));
    EXPECT_EQ(tallies.DependentCounts, (std::vector<int>{1, 2, 2}));
}

TEST_F(MnaDataTest, CapacitiesStopOrGrow) {
    write_fixture_m();
    testing::internal::CaptureStderr();
    // V1 has three codes, one more than MAXD allows. The pass stops at the third, before the case
    // count is printed.
    run({"MAXD", "DEPV=1 VARS=V2,V3 MAXD=2"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** The number of dependent codes greater than MAXD"));
    EXPECT_FALSE(printed_containing("Number of cases"));

    // The category list grows from 1 by about 10 % at a time.
    core::run_status() = core::RunStatus{};
    core::close_statement_unit(core::kMainRunfileUnit);
    std::size_t from = mark();
    // This run takes the default MAXC. Its title is the same as the next run's, because the two
    // listings are compared line by line.
    pass({"MAXC=99", "DEPV=1 VARS=V2,V3"});
    const std::vector<std::string> wide = printed_since(from);
    core::end_data_pass(state().UnitSet, 3);
    state().UnitSet = 0;
    core::close_statement_unit(core::kMainRunfileUnit);
    from = mark();
    pass({"MAXC=99", "DEPV=1 VARS=V2,V3 MAXC=1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(printed_since(from), wide);
    // Both predictors share the capacity, so 3 + 2 categories need 5. Ten percent of such small
    // sizes is less than one entry, so each step has to add at least one.
    EXPECT_EQ(state().PredictorCodeCapacity, 5);  // 1, 2, 3, 4, 5
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{1, 2, 3, 1, 2}));
}

TEST_F(MnaDataTest, OnePredictorCodeEndsTheRunAfterTheList) {
    std::vector<MnaCase> cases = kFixtureM;
    // V3 becomes a constant, which cannot tell one case from another.
    for (MnaCase& c : cases) c.area = 1;
    write_fixture_m(cases);
    testing::internal::CaptureStderr();
    // The steps go no further than the data pass, so the refusal comes from there and not from the
    // later fit.
    pass({"One code", "DEPV=1 VARS=V2,V3"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed("         V3 AREA                       1"));
    EXPECT_TRUE(printed_containing("ERROR: V3 has only one code"));
}

TEST_F(MnaDataTest, LongCodeListsWrapAtThePageWidth) {
    core::session_settings().PageWidth = 80;
    std::vector<MnaCase> cases;
    // Each case brings a new code of V2, while V1 and V3 alternate between 1 and 2, so that
    // neither is refused for having a single code.
    for (int code = 1; code <= 12; ++code) cases.push_back({1 + code % 2, code, 1 + code % 2, 1});
    write_fixture_m(cases);
    pass({"Twelve codes", "DEPV=1 VARS=V2,V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_after("     PREDICTOR                          NON-EMPTY CODES", 3),
              (std::vector<std::string>{"         V2 CLASS                      1   2   3   4   5   6   7   8   9  10",
                                        std::string(35, ' ') + "  11  12",
                                        "         V3 AREA                       1   2"}));
}

}  // namespace
}  // namespace kalv::regression
