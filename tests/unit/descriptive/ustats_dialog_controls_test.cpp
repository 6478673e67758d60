// The USTATS dialog with the shared controls: the variable browser and the
// Filter/Job Title button.
#include "descriptive/ustats/ustats.h"

#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/unit_set_test_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// Runs the command from a scripted dialog over a small dictionary whose first variable is V4. List
// positions and variable numbers therefore differ, and a mix-up of the two shows in the logged
// statement.
class UstatsDialogControlsTest : public core::UnitSetTest {
protected:
    void SetUp() override {
        UnitSetTest::SetUp();
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        core::session_state().CurrentCommandName = "USTATS";
        core::reset_statement_reader();
        core::reset_statement_log();
        core::set_statement_log_command_line("USTATS DICTIN=A.DIC DATAIN=A.DAT");
        core::begin_command_statement_log();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        std::vector<TestVariable> variables;
        // V4 to V9 take columns 1 to 6, one digit each, so the first record gives V4 = 1 and V9 =
        // 6.
        for (int v = 4; v <= 9; ++v) variables.emplace_back(v, 'C', v - 3, 1);
        write_dictionary(variables);
        write_text_data({"123456", "234567", "345678"});
    }
    std::vector<std::string> logged() const {
        const auto lines = core::statement_log_lines();
        return {lines.begin(), lines.end()};
    }
};

TEST_F(UstatsDialogControlsTest, UngroupedAnswersAreLogged) {
    script({"expect 161", "set 1129 V5-V9", "set 1220 2", "set 1187 4", "press 1"});
    run_ustats_command();
    EXPECT_FALSE(core::aborted());
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().back(), "VARS=V5-V9 NDEC=2 WT=4");
}

TEST_F(UstatsDialogControlsTest, BrowsedVariablesAndWeight) {
    // Positions in the browser's list count from 0, so 2 and 3 are V6 and V7. For the weight, 0
    // and 5 are V4 and V9, but the field takes one variable and the first is kept.
    script({"expect 161", "set 1129 ?", "expect 178", "select 1544 2 3", "press 1", "set 1220 2",
            "set 1187 ?", "expect 178", "select 1544 0 5", "press 1", "press 1"});
    run_ustats_command();
    EXPECT_FALSE(core::aborted());
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().back(), "VARS=V6,V7 NDEC=2 WT=4");
}

TEST_F(UstatsDialogControlsTest, FilterAndJobTitleButton) {
    // Control 1263 opens dialog 121 on top. Its OK returns to the USTATS dialog, where the script
    // goes on with the variables. The filter matches the first two records, whose V4 is 1 and 2.
    script({"expect 161", "press 1263", "expect 121", "set 1076 INCLUDE V4=1,2", "set 1075 My title",
            "press 1", "set 1129 V5", "set 1220 2", "press 1"});
    run_ustats_command();
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(core::session_state().JobTitle, "My title");
    EXPECT_EQ(core::shared_text().FilterText, "INCLUDE V4=1,2");
}

}  // namespace
}  // namespace kalv::descriptive
