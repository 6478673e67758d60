// Every command dialog marks a field that does not parse with "?" in front of
// its text, so that the mark can't be taken for the browser's trailing "?".

#include "command_test_fixture.h"
#include "core/dialogs/options_dialog.h"
#include "core/sort/sort_data.h"
#include "descriptive/anova/anova.h"
#include "descriptive/anovar/anovar.h"
#include "descriptive/correlations/correlations.h"
#include "descriptive/lifetable/lifetable.h"
#include "descriptive/scatterplot/scatterplot.h"
#include "descriptive/tables/tables.h"
#include "descriptive/ttest/ttest.h"
#include "descriptive/ustats/ustats.h"
#include "platform/dialogs/script_backend.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kalv::descriptive {
namespace {

class RefusedFieldTest : public BatchCommandTest {
protected:
    RefusedFieldTest() : BatchCommandTest("USTATS") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }

    // Answers the command's dialog from a terminal holding `input` (its end
    // cancels the dialog shown again); returns what the terminal showed.
    std::string answer(const std::string& command, const std::function<void()>& run,
                       const std::string& input) {
        core::run_status() = core::RunStatus{};
        core::session_state().CurrentCommandName = command;
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run();
        return testing::internal::GetCapturedStderr();
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(RefusedFieldTest, MarkStandsInFrontOfTheText) {
    struct Case {
        const char* command;
        std::function<void()> run;
        std::string input;   // the terminal lines; an empty line is OK
        std::string marked;  // the refused field as shown again
    };
    const Case cases[] = {
        {"USTATS", run_ustats_command, "1187 BADW\n\n", "?BADW"},
        {"ANOVAR", run_anovar_command, "1187 BADW\n\n", "?BADW"},
        {"LIFETABLE", run_lifetable_command, "1188 BADD\n\n", "?BADD"},
        // A duplicated duration code keeps the codes as typed.
        {"LIFETABLE", run_lifetable_command, "1188 V1\n1272 1,2,2\n\n", "?1,2,2"},
        {"CORRELATIONS", run_correlations_command, "1129 V1\n1187 BADW\n\n", "?BADW"},
        {"SORTDATA", [] { core::sort_data_file({}, 0); }, "1129 BADK\n\n", "?BADK"},
        {"SCATTERPLOT", run_scatterplot_command, "1407 BADX\n\n", "?BADX"},
        {"TABLES", run_tables_command, "1129 BADV\n\n", "?BADV"},
        {"TABLES", run_tables_command, "1129 V1/V2\n\n", "?V1/V2"},
        // Expected percentages that do not sum to 100 (the box: another Enter).
        {"TABLES", run_tables_command, "1129 V1\n1322\n1293 30,30,39\n\n\n", "?30,30,39"},
        {"T-TEST", run_ttest_command, "1129 V1\n1442 1X\n\n", "?1X"},
        {"T-TEST", run_ttest_command, "1129 V1\n1443 V2\n1444 100\n\n", "?100"},
        {"ANOVA", run_anova_command, "1129 V2\n1446 V1\n1447 BADC\n\n", "?BADC"},
        {"ANOVA", run_anova_command, "1129 V2\n1446 V1/V3\n\n", "?V1/V3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.input);
        const std::string shown = answer(c.command, c.run, c.input);
        EXPECT_NE(shown.find(c.marked), std::string::npos) << shown;
        const std::string text = c.marked.substr(1);
        EXPECT_EQ(shown.find(text + "?"), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

TEST_F(RefusedFieldTest, FieldRefusedAgainKeepsOneMark) {
    platform::use_dialog_script("");
    platform::Dialog dialog(161);
    const int weight = 1187;
    for (const char* typed : {"  X ", "?X", ""}) {
        dialog.set_text(weight, typed);
        EXPECT_FALSE(core::refuse_field(dialog, weight));
        EXPECT_EQ(dialog.text(weight), std::string(typed).empty() ? "?" : "?X") << typed;
    }
}

}  // namespace
}  // namespace kalv::descriptive
