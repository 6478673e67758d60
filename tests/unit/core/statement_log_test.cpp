/*
 * Tests the log that records the statements of the current command. Callers place text in the
 * shared StatementLogLine buffer and then call a function that appends it or adds the common
 * options to it. Buffer, log and run status are global, so the fixture resets all three before
 * each test.
 */
#include "core/options/statement_log.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::core {
namespace {

class StatementLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_status() = RunStatus{};
        shared_text() = SharedTextBuffers{};
        reset_statement_log();
    }
    // log_statement takes no argument: the line must be in the shared buffer before the call,
    // which leaves the buffer empty.
    void log(const std::string& line) {
        shared_text().StatementLogLine = line;
        log_statement();
    }
    std::vector<std::string> lines() {
        // Copies the lines out of the span, so that a result can be compared as a whole and does
        // not depend on later changes to the log.
        const auto span = statement_log_lines();
        return {span.begin(), span.end()};
    }
};

TEST_F(StatementLogTest, LogStatementAppendsAndBlanksTheLine) {
    for (int i = 1; i <= 40; ++i) log("LINE" + std::to_string(i));
    EXPECT_TRUE(shared_text().StatementLogLine.empty());
    // Stops the test if lines are missing, since index 29 below would then be out of range.
    ASSERT_EQ(statement_log().Count, 40);
    EXPECT_EQ(lines().front(), "LINE1");
    EXPECT_EQ(lines()[29], "LINE30");
    EXPECT_EQ(lines().back(), "LINE40");
}

TEST_F(StatementLogTest, EachCommandStartsAgainAtLineOne) {
    log("OLD1");
    log("OLD2");
    log("OLD3");
    // What the statement loop does before a command.
    set_statement_log_command_line("USTATS DICTIN=A.DIC");
    shared_text().StatementLogLine = "left over";
    begin_command_statement_log();
    log("VARS=V1");
    EXPECT_EQ(lines(), (std::vector<std::string>{"USTATS DICTIN=A.DIC", "", "VARS=V1"}));
    set_statement_log_count(0);  // after a save
    EXPECT_TRUE(lines().empty());
    set_statement_log_command_line("TABLES");
    set_statement_log_count(1);
    EXPECT_EQ(lines(), std::vector<std::string>{"TABLES"});
}

TEST_F(StatementLogTest, LogCommonOptions) {
    struct Case {
        std::string line;
        int weight, recode, matrix;
        std::vector<std::string> words;
        std::vector<int> flags;
        int count;
        std::string expected;
        int position;
    };
    // Zero numbers and words with a zero flag are left out, while any nonzero flag, such as 2,
    // selects its word. Trailing blanks are trimmed from the line and the words. The position
    // returned is the column after one separating blank: the first result has 40 characters, so it
    // is 42, but an empty line gives 1.
    const Case cases[] = {
        {"VARS=V1", 12, 0, 3, {"MEAN", "SD  ", "CORR"}, {1, 0, 1}, 3,
         "VARS=V1 WT=12 MATRIX=3 PRINT=(MEAN,CORR)", 42},
        {"", 12, 0, 3, {"MEAN", "SD", "CORR"}, {1, 0, 1}, 3, "WT=12 MATRIX=3 PRINT=(MEAN,CORR)", 34},
        {"", 0, 0, 0, {"MEAN"}, {0}, 1, "", 1},
        {"X   ", 1, 7, 0, {}, {}, 0, "X WT=1 RECODE=7", 17},
        {"", 0, 0, 0, {"MEAN", "SD  "}, {0, 2}, 2, "PRINT=(SD)", 12},
        // Only the first `count` words take part.
        {"", 0, 0, 0, {"MEAN", "SD"}, {0, 1}, 1, "", 1},
    };
    for (const Case& c : cases) {
        shared_text().StatementLogLine = c.line;
        const int position = log_common_options(c.weight, c.recode, c.matrix, c.words, c.flags,
                                                c.count);
        EXPECT_EQ(shared_text().StatementLogLine, c.expected) << c.expected;
        EXPECT_EQ(position, c.position) << c.expected;
    }
}

}  // namespace
}  // namespace kalv::core
