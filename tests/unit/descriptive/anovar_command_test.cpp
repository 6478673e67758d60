/*
 * Runs the whole ANOVAR command against small fixed-column data sets and compares the listing line
 * by line, with figures that can be checked by hand. A test writes the dictionary and data first,
 * then the run file, since the command reads all three. The print file, the abort flag and the
 * statement log outlive a single command within a test, so tests that run it twice close the run
 * file, clear the flag or raise the expected counts. The last tests feed the command from a
 * scripted dialog instead of a run file.
 */
#include "descriptive/anovar/anovar.h"

#include "core/cases/unit_sets.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "command_test_fixture.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/system_info.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// ANOVAR run as the statement loop runs it in batch: the command line has
// been read and logged, the filter, title and option lines follow in the run file.
class AnovarCommandTest : public BatchCommandTest {
protected:
    AnovarCommandTest() : BatchCommandTest("ANOVAR") {}

    // Three conditions (columns 1-2, 3-4, 5-6; 99 missing), a weight (7-8) and a run code (9).
    void write_panel(const std::vector<std::string>& lines) {
        write_dictionary({TestVariable(1, 'C', 1, 2, 0, 99, 1600000000, "First"),
                          TestVariable(2, 'C', 3, 2, 0, 99, 1600000000, "Second"),
                          TestVariable(3, 'C', 5, 2, 0, 99, 1600000000, "Third"),
                          TestVariable(4, 'C', 7, 2, 0),
                          TestVariable(5, 'C', 9, 1, 0)});
        write_text_data(lines);
    }

    // Leaves the run file open on return. A test that loops closes the unit before its next pass,
    // and TearDown closes the last one.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_anovar_command();
    }

    // Compares whole lines, leading blanks included, over everything printed since the test began.
    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

// The fixture: 3 5 7 / 2 4 9 / 4 4 8 / 5 7 10, weight 1, run 1.
const std::vector<std::string> kFixture = {" 3 5 7 11", " 2 4 9 11", " 4 4 8 11", " 5 710 11"};

// The figures hang together: the error mean square is 4.6667 / 6 = 0.77778, and F is 26.333 /
// 0.77778 = 33.857.
TEST_F(AnovarCommandTest, PrintsTheFixtureTables) {
    write_panel(kFixture);
    run({"Fixture", "VARS=V1-V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 4 cases accepted"));
    EXPECT_TRUE(was_printed("  V1 First"));
    EXPECT_TRUE(was_printed(" Subjects                     11.333             3     3.7778"));
    EXPECT_TRUE(was_printed(
        " Experimental conditions      52.667             2     26.333         33.857     0.001"));
    EXPECT_TRUE(was_printed(" Error                        4.6667             6    0.77778"));
    EXPECT_TRUE(was_printed(" Total                        68.667            11"));
    // The subjects' sum of squares stays out of the ratio: 52.667 / (52.667 + 4.6667) = 0.9186.
    EXPECT_TRUE(was_printed(" Eta Squared                 0.91860"));
    // "First and Second" is the longest pair text (16): headings from column 47.
    EXPECT_TRUE(was_printed(" Post Hoc tests        Comparison" + std::string(13, ' ') +
                            "Mean Difference        T        P(T)   P(Bonferroni)"));
    // The pair text in a field of 16 + 6, then G15.5, F12.4, F10.3 and F12.3.
    const std::string indent(23, ' ');
    // T uses the pooled error: 1.5 / sqrt(0.77778 * 2 / 4) = 2.4054. Bonferroni is P times the 3
    // pairs, 0.053 * 3 = 0.159.
    EXPECT_TRUE(was_printed(indent + "First and Second" + std::string(11, ' ') + "1.5000" +
                            std::string(10, ' ') + "2.4054     0.053       0.159"));
    // Bonferroni is formed before rounding: P is about 0.0002 and prints as 0.000, while three
    // times it, 0.0006, prints as 0.001.
    EXPECT_TRUE(was_printed(indent + "First and Third" + std::string(12, ' ') + "5.0000" +
                            std::string(10, ' ') + "8.0178     0.000       0.001"));
    EXPECT_TRUE(was_printed(indent + "Second and Third" + std::string(11, ' ') + "3.5000" +
                            std::string(10, ' ') + "5.6125     0.001       0.004"));
    // The data hold a weight column, but without WT= the command does not count as weighted.
    EXPECT_FALSE(was_printed(" Significance tests are not appropriate for F with weighted data."));
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(AnovarCommandTest, WeightsOfZeroOrLessAndMissingValuesDeleteTheCase) {
    std::vector<std::string> lines = kFixture;
    // Weight 0, weight -1 and a missing V1, in that order. All three end up in the one count of
    // deleted cases.
    lines.insert(lines.end(), {" 1 1 1 01", " 1 1 1-11", "99 1 1 11"});
    write_panel(lines);
    run({"Weighted", "VARS=V1-V3 WT=V4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 4 cases accepted"));
    EXPECT_TRUE(was_printed(" 3 cases deleted for missing data"));
    EXPECT_TRUE(was_printed(" Error                        4.6667             6    0.77778"));
    // The notice follows from WT= being given: the four accepted cases all weigh 1, so the error
    // line is the same as without weights.
    EXPECT_TRUE(was_printed(" Significance tests are not appropriate for F with weighted data."));
}

TEST_F(AnovarCommandTest, TooLittleDataPrintsNoTable) {
    struct Case {
        std::vector<std::string> data;
        std::string filter;
    };
    // One subject leaves (1 - 1) * (3 - 1) = 0 degrees of freedom for the error. The filter
    // matches nothing because the fixture's run codes are all 1.
    const Case cases[] = {{{" 3 5 7 11"}, ""},     // one subject
                          {kFixture, "INCLUDE V5=7"}};  // no case at all
    int expected = 0;
    for (const Case& c : cases) {
        write_panel(c.data);
        std::vector<std::string> lines;
        // The filter has to stand before the title line.
        if (!c.filter.empty()) lines.push_back(c.filter);
        lines.insert(lines.end(), {"Little", "VARS=V1-V3"});
        run(lines);
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(core::aborted()) << c.filter;
        // The print file keeps the earlier runs' lines.
        EXPECT_EQ(count_lines(" Not enough data."), ++expected) << c.filter;
        EXPECT_FALSE(was_printed(" Means and Standard Deviations")) << c.filter;
    }
}

TEST_F(AnovarCommandTest, GroupWithOneSubjectPrintsNotEnoughData) {
    std::vector<std::string> lines = kFixture;
    lines.push_back(" 1 2 3 12");
    write_panel(lines);
    // Case 5 (run code 2) forms group 2; the fixture, group 1, still gets its tables.
    run({"Groups", "VARS=V1-V3 REPETITION=(V5=1$Many/2$One)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" REPETITION 1: Many (V5) 4 cases"));
    EXPECT_TRUE(was_printed(" REPETITION 2: One (V5) 1 case"));
    // Exact counts show that one group gets tables and the other only the message, neither of them
    // both.
    EXPECT_EQ(count_lines(" Means and Standard Deviations"), 1);
    EXPECT_EQ(count_lines(" Not enough data."), 1);
}

// Run 2 has three subjects, so its error has (3 - 1) * (3 - 1) = 4 degrees of freedom and a mean
// square of 1.7778 / 4 = 0.44444.
TEST_F(AnovarCommandTest, RepvarRunsEachGetTheirTables) {
    std::vector<std::string> lines = kFixture;
    lines.insert(lines.end(), {" 5 6 5 12", " 6 5 6 12", " 5 5 6 12"});
    write_panel(lines);
    run({"Runs", "VARS=V1-V3 REPVAR=V5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" Means and Standard Deviations"), 2);
    EXPECT_TRUE(was_printed(" Error                        4.6667             6    0.77778"));
    EXPECT_TRUE(was_printed(" Error                        1.7778             4    0.44444"));
}

TEST_F(AnovarCommandTest, FewerThanTwoVariablesAreRefused) {
    int expected = 0;
    for (const std::string vars : {"VARS=V1", "VARS=ALL"}) {
        write_panel(kFixture);
        run({"One", vars});
        core::close_statement_unit(core::kMainRunfileUnit);
        EXPECT_TRUE(core::aborted()) << vars;
        EXPECT_EQ(count_lines(" ***** You need at least two variables."), ++expected) << vars;
        // Left set, the flag would let the next pass meet its abort check without a refusal of its
        // own.
        core::run_status().AbortFlag = false;
    }
}

// ---- dialog 1189 ----

TEST_F(AnovarCommandTest, DialogStatementReplaysTheSameTables) {
    std::vector<std::string> lines = kFixture;
    lines.push_back(" 1 2 3 12");
    write_panel(lines);
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    core::reset_statement_log();
    core::begin_command_statement_log();
    // V1-V3 is entered only in the first round, yet the logged statement has it: a refused dialog
    // comes back with its entries kept.
    script({"expect 1189", "set 1129 V1-V3", "set 1187 W", "press 1",  // refused: the weight
            "expect 1189", "set 1187 ", "set 1131 V5=1$Many/2$One", "press 1626", "press 1"});
    run_anovar_command();
    ASSERT_FALSE(core::aborted());
    const auto log = core::statement_log_lines();
    ASSERT_FALSE(log.empty());
    const std::string statement = log.back();
    EXPECT_EQ(statement, "REPETITION=(V5=1$Many/2$One) VARS=V1-V3 PRINT=(CO)");

    // Back to the run file as the source, so that the logged statement is read as an option line.
    core::session_state().StatementSourceUnit = core::kMainRunfileUnit;
    run({"Replay", statement});
    ASSERT_FALSE(core::aborted());
    // One from the dialog run and one from the replay, as both print to the same file.
    EXPECT_EQ(count_lines(" REPETITION 1: Many (V5) 4 cases"), 2);
    EXPECT_EQ(count_lines(" Error                        4.6667             6    0.77778"), 2);
    EXPECT_EQ(count_lines(" Not enough data."), 2);
}

// Cancelling raises the abort flag as well as the cancel flag, which tells it apart from a
// refusal.
TEST_F(AnovarCommandTest, DialogCancelEndsTheCommand) {
    write_panel(kFixture);
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    script({"expect 1189", "press 2"});
    run_anovar_command();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::descriptive
