// MCA's data pass: which cases count where, the categories of one and of
// several predictors, the totals and the bivariate tables.
#include "mca_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kalv::regression {
namespace {

// Runs MCA's data pass over fixture C with added rows and checks which cases are dropped, under
// which count, and what the rest add up to. A row is the score, the codes of V2 and V3, and the
// weight or third predictor V4. Results are read from the parallel category arrays in work(),
// which hold one predictor's categories after another's, and from the totals in state(). Tests
// that use tables for several statements must end the data pass and close the run file between
// them.
class McaDataTest : public McaTest {};

// Fixture C plus a code of 32, a missing score, a weight of 0 and a code of -1.
const std::vector<McaRow> kDataPassRows = {
    {"15.0", "32", "1", "1"}, {"99", "2", "0", "1"}, {"16.0", "1", "1", "0"}, {"14.0", "-1", "0", "2"}};

// The 20 rows split into 18 with a counted weight, one deleted for its score of 99 and the one of
// weight 0. The 18 are the 16 cases used plus the two with codes 32 and -1, so a case missing on
// the dependent is not among the valid weights.
TEST_F(McaDataTest, CaseCountsWeighted) {
    write_fixture(fixture_c_with(kDataPassRows));
    tables("DEPV=1 VARS=V2,V3 WT=4");
    ASSERT_FALSE(core::aborted());
    // The weight of 0 is in no count.
    EXPECT_TRUE(printed_in_order({" The number of cases with a valid weight is 18",
                                  " 1 cases deleted for missing data on the dependent variable.",
                                  " 0 cases deleted for missing data on the independent variables.",
                                  " 2 cases deleted for invalid predictor codes.", " 16 cases used in the analysis."}));
    // What is left is fixture C's weighted run.
    EXPECT_DOUBLE_EQ(state().TotalWeight, 23.0);
    EXPECT_DOUBLE_EQ(state().CaseTotal, 16.0);
    EXPECT_DOUBLE_EQ(state().Total.raw_sum(), 428.5);
    EXPECT_DOUBLE_EQ(state().Total.raw_sum_of_squares(), 8508.25);
    // V2's codes 1, 2, 3 come first, then V3's codes 0, 1; Counts and Weights follow the same
    // positions. Each predictor covers every used case, so its weights add up to the total: 7 + 8
    // + 8 = 11 + 12 = 23.
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{1, 2, 3, 0, 1}));
    EXPECT_EQ(work().Counts, (std::vector<std::int32_t>{5, 5, 6, 7, 9}));
    EXPECT_EQ(work().Weights, (std::vector<double>{7, 8, 8, 11, 12}));
}

// Without WT= the fourth field is not looked at, so the row with weight 0 is used as well: 16 + 1
// = 17.
TEST_F(McaDataTest, CaseCountsUnweighted) {
    write_fixture(fixture_c_with(kDataPassRows));
    tables("DEPV=1 VARS=V2,V3");
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(printed_containing("valid weight"));
    EXPECT_TRUE(printed_in_order({" 1 cases deleted for missing data on the dependent variable.",
                                  " 2 cases deleted for invalid predictor codes.", " 17 cases used in the analysis."}));
}

// The real MD codes decide (mends: MD2 0 leaves positive scores, a weight
// below a negative MD2 stays).
TEST_F(McaDataTest, MissingDataOfTheDependentPredictorsAndWeight) {
    struct Case {
        std::string what;
        // One pair of MD1 and MD2 for each of the score, V2, V3 and V4, in that order.
        std::array<std::pair<int, int>, 4> md;
        std::vector<McaRow> rows;
        std::string statement;
        int dependent_deleted, predictor_deleted, invalid, used;
    };
    const auto blank = kBlank;
    // MD2 cuts off in the direction of its sign. A positive one deletes values at or above it (MD2
    // 5 drops 5 and keeps 4), while zero or a negative one deletes values at or below it (MD2 -5
    // drops -5 and keeps -4). MD1 deletes an equal value, and with DEL=MD1 an unreadable code as
    // well. A code of 9 that meets both MD1 9 and MD2 7 is still counted once. In the weight case
    // one added row is left out without entering any of the deletion counts.
    const Case cases[] = {
        {"dependent MD2 0", {std::pair{kBlank.first, 0}, blank, blank, blank},
         {{"0", "1", "0", "1"}, {"-1", "1", "1", "1"}, {"5", "2", "0", "1"}}, "DEPV=1 VARS=V2,V3", 2, 0, 0, 17},
        {"dependent MD2 -5", {std::pair{kBlank.first, -5}, blank, blank, blank},
         {{"-5", "1", "0", "1"}, {"-4", "1", "1", "1"}}, "DEPV=1 VARS=V2,V3", 1, 0, 0, 17},
        {"dependent MD1 99", {kScoreCodes, blank, blank, blank}, {{"99", "1", "0", "1"}}, "DEPV=1 VARS=V2,V3", 1, 0,
         0, 16},
        {"dependent unreadable", {kScoreCodes, blank, blank, blank}, {{"1x", "1", "0", "1"}}, "DEPV=1 VARS=V2,V3",
         1, 0, 0, 16},
        {"predictor MD2 5", {kScoreCodes, std::pair{kBlank.first, 5}, blank, blank},
         {{"30", "5", "0", "1"}, {"30", "4", "1", "1"}}, "DEPV=1 VARS=V2,V3 DEL=MD2", 0, 1, 0, 17},
        {"predictor MD2 0", {kScoreCodes, std::pair{kBlank.first, 0}, blank, blank}, {{"30", "0", "0", "1"}},
         "DEPV=1 VARS=V2,V3 DEL=MD2", 0, 1, 0, 16},
        {"predictor MD1 9", {kScoreCodes, std::pair{9, kBlank.second}, blank, blank},
         {{"30", "x", "0", "1"}, {"30", "9", "1", "1"}, {"30", "8", "1", "1"}}, "DEPV=1 VARS=V2,V3 DEL=MD1", 0, 2,
         0, 17},
        {"predictor both", {kScoreCodes, std::pair{9, 7}, blank, blank},
         {{"30", "9", "0", "1"}, {"30", "8", "1", "1"}, {"30", "6", "1", "1"}}, "DEPV=1 VARS=V2,V3 DEL=(MD1,MD2)", 0,
         2, 0, 17},
        // Without DEL= an unreadable code is out of range.
        {"predictor unreadable", {kScoreCodes, blank, blank, blank}, {{"30", "x", "0", "1"}}, "DEPV=1 VARS=V2,V3",
         0, 0, 1, 16},
        // Deleted on a predictor before the dependent is looked at.
        {"both missing", {kScoreCodes, std::pair{9, kBlank.second}, blank, blank}, {{"99", "9", "0", "1"}},
         "DEPV=1 VARS=V2,V3 DEL=MD1", 0, 1, 0, 16},
        {"weight MD2 -5", {kScoreCodes, blank, blank, std::pair{kBlank.first, -5}},
         {{"30", "1", "0", "2"}, {"30", "1", "0", "-6"}}, "DEPV=1 VARS=V2,V3 WT=4", 0, 0, 0, 17},
    };
    for (const Case& c : cases) {
        write_fixture(fixture_c_with(c.rows), c.md);
        tables(c.statement);
        ASSERT_FALSE(core::aborted()) << c.what;
        EXPECT_EQ(work().DependentDeleted, c.dependent_deleted) << c.what;
        EXPECT_EQ(work().PredictorDeleted, c.predictor_deleted) << c.what;
        EXPECT_EQ(work().InvalidCodes, c.invalid) << c.what;
        // Fixture C gives 16 cases, so anything above that is the number of added rows that
        // stayed.
        EXPECT_EQ(work().CasesUsed, c.used) << c.what;
        // The unit set of the data pass is still recorded after tables returns. It is ended and
        // cleared here so that the next statement starts its own pass on the newly written data.
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(McaDataTest, TooLittleDataEndsTheCommand) {
    struct Case {
        std::vector<McaRow> rows;
        std::string statement;
        std::string message;
    };
    // In the first entry the score of 99 is missing, which leaves one case. In the second all
    // three cases are usable, but each is alone in its category, so nothing at all reaches the
    // totals.
    const Case cases[] = {
        {{{"12.5", "1", "0", "1"}, {"99", "1", "1", "1"}}, "DEPV=1 VARS=V2,V3", "Need more than one case for analysis."},
        // One predictor: single-case categories stay out of the totals.
        {{{"12.5", "1", "0", "1"}, {"13.5", "2", "1", "1"}, {"14.5", "3", "1", "1"}}, "DEPV=1 VARS=V2",
         "Insufficient data for further analysis."},
    };
    for (const Case& c : cases) {
        write_fixture(c.rows);
        // The listing grows over the loop. The mark limits the search to this statement's lines,
        // so an earlier message cannot satisfy it.
        const std::size_t from = mark();
        run({"Too little", c.statement});
        EXPECT_TRUE(core::aborted()) << c.statement;
        EXPECT_TRUE(printed_since_has(from, " ***** " + c.message)) << c.statement;
        EXPECT_FALSE(printed_containing("DEPENDENT VARIABLE (Y)")) << c.statement;
        // The abort status is global and would otherwise carry over to the next entry.
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(McaDataTest, BivariateTablesWithTotals) {
    // The same cells hold case counts without WT= and sums of weights with it. Code 1 of V2 has 5
    // cases, 3 and 2 by V3, with weights 4 and 3. The margins end in 16 cases or in a weight of
    // 23.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"DEPV=1 VARS=V2,V3 PRINT=TABL",
         {"                0        1    Total", "       1        3        2        5", "       2        2        3        5",
          "       3        2        4        6", "   Total        7        9       16"}},
        {"DEPV=1 VARS=V2,V3 WT=4 PRINT=TABL",
         {"                0        1    Total", "       1        4        3        7", "       2        5        3        8",
          "       3        2        6        8", "   Total       11       12       23"}},
    };
    write_fixture();
    for (const auto& [statement, rows] : cases) {
        const std::size_t from = mark();
        tables(statement);
        ASSERT_FALSE(core::aborted()) << statement;
        std::vector<std::string> wanted = {"     BIVARIATE TABLES", "     V2          V3"};
        wanted.insert(wanted.end(), rows.begin(), rows.end());
        EXPECT_TRUE(printed_in_order(wanted, from)) << statement;
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
    // Three predictors: every pair in pair order.
    tables("DEPV=1 VARS=V2,V3,V4 PRINT=TABL");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"     V2          V3", "     V2          V4", "     V3          V4"}));
    // The V3 x V4 block: sex 0 by weights 1, 2, 3.
    const McaWork& w = work();
    ASSERT_EQ(w.PairOffset.size(), 3u);
    // PairOffset gives the start of each pair's block in Cross, and the last block runs to the
    // end. Within a block the first variable moves fastest: 4, 6 are sexes 0 and 1 at weight 1,
    // then 2, 3 at weight 2 and 1, 0 at weight 3. Sex 0 thus has 4 + 2 + 1 = 7 cases, its count in
    // the other tables.
    EXPECT_EQ(std::vector<double>(w.Cross.begin() + static_cast<std::ptrdiff_t>(w.PairOffset[2]), w.Cross.end()),
              (std::vector<double>{4, 6, 2, 3, 1, 0}));
}

// A code is its integer part, as the residual statements' TRUNC tests take it.
TEST_F(McaDataTest, CodesAreTakenByTheirIntegerPart) {
    // The fraction is cut off before the range check: 1.7 joins code 1, 31.9 becomes 31 and is
    // still in range, and -0.5 becomes 0, not a negative code. With several predictors 0 and 31
    // are accepted, while -1 and 32 are refused.
    write_fixture(fixture_c_with({{"30.0", "1.7", "0", "1"}, {"30.0", "31.9", "1", "1"}, {"30.0", "-0.5", "1", "1"}}));
    tables("DEPV=1 VARS=V2,V3");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(work().InvalidCodes, 0);
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{0, 1, 2, 3, 31, 0, 1}));
    EXPECT_EQ(work().Counts, (std::vector<std::int32_t>{1, 6, 5, 6, 1, 8, 11}));
}

// With one predictor every code is a category, and MAXC only sets the
// list's starting room.
TEST_F(McaDataTest, OnePredictorTakesEveryCode) {
    write_fixture(fixture_c_with({{"29.0", "40", "0", "1"}, {"31.0", "40", "1", "1"}, {"14.0", "-1", "0", "1"}}));
    for (const std::string statement : {"DEPV=1 VARS=V2", "DEPV=1 VARS=V2 MAXC=0"}) {
        tables(statement);
        ASSERT_FALSE(core::aborted()) << statement;
        // The codes come out in ascending order although 40 is read before -1, and the counts and
        // moments must follow that order.
        EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{-1, 1, 2, 3, 40})) << statement;
        EXPECT_EQ(work().Counts, (std::vector<std::int32_t>{1, 5, 5, 6, 2})) << statement;
        const std::vector<double> sums{14, 66, 91, 142.5, 60};
        const std::vector<double> squares{196, 882.5, 1666.5, 3405.75, 1802};
        ASSERT_EQ(work().Moments.size(), sums.size()) << statement;
        for (std::size_t g = 0; g < sums.size(); ++g) {
            EXPECT_DOUBLE_EQ(work().Moments[g].raw_sum(), sums[g]) << statement << " " << g;
            EXPECT_DOUBLE_EQ(work().Moments[g].raw_sum_of_squares(), squares[g]) << statement << " " << g;
        }
        // The single case of code -1 stays out of the totals.
        EXPECT_DOUBLE_EQ(state().CaseTotal, 18.0) << statement;
        EXPECT_DOUBLE_EQ(state().Total.raw_sum(), 359.5) << statement;
        EXPECT_TRUE(printed_containing(" 0 cases deleted for invalid predictor codes.")) << statement;
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

}  // namespace
}  // namespace kalv::regression
