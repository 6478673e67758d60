// ITEM_ANALYSIS: the option statement and dialog 168 (the variable list,
// refusals, the logged statement), and the summaries on fixture I with the
// edge cases of constant items, one item and missing data.
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "descriptive/command_test_fixture.h"
#include "factor/item_analysis/item_analysis.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

// Fixture I: three 0/1 items of five respondents, V4 a constant 1 and V5 a
// first item of 1, 1, 1, 0, 1; 9 is missing.
const std::vector<std::string> kFixtureI = {"11011", "10011", "11111", "00010", "11111"};

// The option parser state and the module data are global objects, so every test has to begin from
// the SetUp below. The usual path is SetUp, perhaps write_items() or a dictionary of the test's
// own to replace the data, then run(), then checks on the printed lines.
class ItemAnalysisTest : public descriptive::BatchCommandTest {
protected:
    ItemAnalysisTest() : BatchCommandTest("ITEM_ANALYSIS") {}
    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        item_analysis_module_data() = ItemAnalysisModuleData{};
        write_items(kFixtureI, 5);
    }
    void restart() {
        TearDown();
        SetUp();
    }
    // Variable v is read from column v, one column wide and without decimals, and is labelled Q
    // and its number. The string 10011 is therefore one case with V1 = 1, V2 = 0, V3 = 0, V4 = 1
    // and V5 = 1. The digit 9 can't serve as a score here.
    void write_items(const std::vector<std::string>& cases, int count) {
        std::vector<core::TestVariable> variables;
        for (int v = 1; v <= count; ++v) variables.emplace_back(v, 'C', v, 1, 0, 9, 1600000000, "Q" + std::to_string(v));
        write_dictionary(variables);
        write_text_data(cases);
    }
    // The first line is the title and the second the option statement. The data must already be
    // written, as the command runs to its end here.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_item_analysis_command();
    }
};

TEST_F(ItemAnalysisTest, FixtureSummaries) {
    run({"Fixture I", "VARS=V1-V3 PRINT=(RSUM)"});
    ASSERT_FALSE(core::aborted());
    // Case 1 has items 1, 1, 0: sum 2, mean 0.667, variance 1/3. The five sums 2, 1, 3, 0, 3 have
    // mean 1.8 and variance 1.7, and the item variances 0.2, 0.3, 0.3 give alpha 3/2 * (1 -
    // 0.8/1.7) = 0.7941. The last figure of an item is its correlation with the sum of the other
    // items: for V1 0.25 / sqrt(0.2 * 1) = 0.559.
    EXPECT_TRUE(printed_in_order({
        "         1          2       0.667       0.333       0.577",
        "         4          0       0.000       0.000       0.000",
        "        1.800       1.700       1.304       0.7353       0.7941",
        " V1            4       0.800       0.200       0.447       0.559      Q1",
        " V3            2       0.400       0.300       0.548       0.612      Q3",
    }));
}

TEST_F(ItemAnalysisTest, UndefinedReliabilities) {
    struct Case {
        std::string vars;
        std::vector<std::string> lines;
    };
    // Adding the constant V4 moves the mean by 1 and leaves the variance of the sums at 1.7, but
    // alpha falls to 4/3 * (1 - 0.8/1.7) = 0.7059 because the item count enters it. With a single
    // item there is no variance within a case and k - 1 is 0, so those places are filled with
    // asterisks.
    const Case cases[] = {
        {"VARS=V1-V4",
         {"        2.800       1.700       1.304       0.7353       0.7059",
          " V4            5       1.000       0.000       0.000     Undefined    Q4"}},
        // The rest of each item is constant: nothing is defined, and K-R and alpha are 0.
        {"VARS=V5,V4",
         {"        1.800       0.200       0.447       0.0000       0.0000",
          " V5            4       0.800       0.200       0.447     Undefined    Q5",
          " V4            5       1.000       0.000       0.000     Undefined    Q4"}},
        {"VARS=V1 PRINT=RSUM",
         {"         1          1       1.000 *********** ***********",
          "        0.800       0.200       0.447       0.0000 ************",
          " V1            4       0.800       0.200       0.447     Undefined    Q1"}},
    };
    for (const Case& c : cases) {
        // The printed lines are checked per case, so each case gets a fresh start.
        restart();
        run({"Undefined", c.vars});
        ASSERT_FALSE(core::aborted()) << c.vars;
        EXPECT_TRUE(printed_in_order(c.lines)) << c.vars;
    }
}

TEST_F(ItemAnalysisTest, LargeScoresKeepTheirDigits) {
    // Fixture I plus 1E8: the variances and reliabilities of the fixture, the
    // means moved, and columns widened so that every number keeps a blank.
    std::vector<core::TestVariable> variables;
    // The fields are ten columns wide and start at columns 1, 11 and 21, matching the records
    // built below.
    for (int v = 1; v <= 3; ++v) variables.emplace_back(v, 'C', 10 * v - 9, 10, 0, 9, 1600000000, "Q" + std::to_string(v));
    write_dictionary(variables);
    std::vector<std::string> cases;
    for (const std::string& c : kFixtureI) {
        std::string record;
        // A blank, 10000000 and the fixture's digit fill exactly ten columns: digit 1 becomes
        // 100000001. Case 1 then sums to 300000002, which is its old sum 2 plus three times 1E8.
        for (int v = 0; v < 3; ++v) record += " 10000000" + c.substr(static_cast<std::size_t>(v), 1);
        cases.push_back(record);
    }
    write_text_data(cases);
    run({"Large", "VARS=V1-V3 PRINT=(RSUM)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({
        "         1  300000002 100000000.667       0.333       0.577",
        "         4  300000000 100000000.000       0.000       0.000",
        "  300000001.800       1.700       1.304       0.7353       0.7941",
        " V1     500000004 100000000.800       0.200       0.447       0.559      Q1",
        " V3     500000002 100000000.400       0.300       0.548       0.612      Q3",
    }));
}

TEST_F(ItemAnalysisTest, ItemsWithDecimalsKeepThem) {
    // Scores of one decimal, as text with the point and as implied decimals:
    // sums and summaries of the values themselves (alpha 0.9548, computed
    // exactly), never of their whole parts.
    std::vector<core::TestVariable> variables;
    // Fields of four columns with one implied decimal. The missing code is 9999, so a score
    // containing a 9, such as 4.9, stays valid.
    for (int v = 1; v <= 3; ++v) variables.emplace_back(v, 'C', 4 * v - 3, 4, 1, 9999, 1600000000, "Q" + std::to_string(v));
    write_dictionary(variables);
    // The third case has no points and is read as 2.4, 3.6, 4.9, which gives the sum 10.9. The
    // sums 7.4, 7.8, 10.9 and 4.2 have the mean 7.575.
    write_text_data({" 1.2 2.5 3.7", " 1.8 2.9 3.1", "  24  36  49", " 0.6 1.4 2.2"});
    run({"Decimals", "VARS=V1-V3 PRINT=(RSUM)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({
        "         1        7.4       2.467       1.563       1.250",
        "         3       10.9       3.633       1.563       1.250",
        "        7.575       7.509       2.740       0.9459       0.9548",
        " V1          6.0       1.500       0.600       0.775       0.935      Q1",
        " V3         13.9       3.475       1.283       1.132       0.884      Q3",
    }));
}

TEST_F(ItemAnalysisTest, MissingItemDeletesTheCase) {
    // The sixth case has V1 = 9 and is dropped as a whole, although V2 and V3 are valid. The
    // summary must then equal that of fixture I.
    write_items({"11011", "10011", "11111", "00010", "11111", "91011"}, 5);
    run({"Missing", "VARS=V1-V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" One case deleted for missing data"));
    EXPECT_TRUE(was_printed("        1.800       1.700       1.304       0.7353       0.7941"));
}

TEST_F(ItemAnalysisTest, RunsOfRepetitionValuesAreGroups) {
    // 1, 1, 2, 2, 1: three groups; the case missing its value is not counted.
    write_items({"11011", "10011", "11121", "00021", "11191", "11111"}, 5);
    // V4 reads 1, 1, 2, 2, 9, 1. A new group starts when the value changes, so the second run of 1
    // is not joined to the first.
    run({"Groups", "VARS=V1-V3 REPV=V4"});
    ASSERT_FALSE(core::aborted());
    int groups = 0;
    for (const std::string& line : printed())
        if (line.starts_with(" Repetition variable Q4:")) ++groups;
    EXPECT_EQ(groups, 3);
    EXPECT_TRUE(printed_in_order({" Repetition variable Q4: 1                  2 cases",
                                  " Repetition variable Q4: 2                  2 cases",
                                  " Repetition variable Q4: 1                  one case"}));
    // A case without a repetition value is left out silently; it doesn't count among those deleted
    // for a missing item.
    EXPECT_FALSE(printed_in_order({"deleted for missing data"}));
}

TEST_F(ItemAnalysisTest, OptionsAndVariableList) {
    // Ten items and ID=11: the ID is position 11 and not an item.
    write_items({"12345678901", "23456789012"}, 11);
    open_run_file({"Ten", "VARS=V1-V10 ID=11"});
    // Only the options are read, so the module data can be inspected before any computing. The ID
    // counts among the selected variables, hence 11 of them against 10 items.
    read_item_analysis_options();
    ASSERT_FALSE(core::aborted());
    const ItemAnalysisModuleData& data = item_analysis_module_data();
    EXPECT_EQ(data.item_count, 10);
    EXPECT_EQ(data.id_position, 11);
    EXPECT_EQ(data.selected_variable_count, 11);

    restart();
    testing::internal::CaptureStderr();
    // ALL takes none of the fixture's variables, which are of type C, whereas the other tests
    // select the same variables by number. The empty list aborts the command.
    run({"All", "VARS=ALL"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No scale variables!"));
}

TEST_F(ItemAnalysisTest, DialogLogsTheStatement) {
    // With this source the command shows its dialog instead of reading a run file. The script must
    // be in place before the command starts.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    script({"expect 168", "set 1129 V1-V3", "set 1265 V4", "set 1188 V5", "press 1162", "press 1"});
    run_item_analysis_command();
    ASSERT_FALSE(core::aborted());
    // The three fields set in the dialog come out as VARS, ID and REPVAR in one statement, the
    // last one logged.
    const auto lines = core::statement_log_lines();
    EXPECT_EQ(lines.back(), "VARS=V1-V3 ID=V4 REPVAR=V5 PRINT=(DI)");

    restart();
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // Button 2 cancels, which is reported through the cancel flag.
    script({"expect 168", "press 2"});
    run_item_analysis_command();
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::factor
