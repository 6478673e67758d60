// Dialog 176 of AGGREGATION: one showing per statement, the options only on
// the first, DONE, refused fields, the statements logged for a run file and
// the texts a second run of the command shows again.
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "data_command_fixture.h"
#include "datamgmt/aggregation/aggregation.h"
#include "platform/dialogs/dialog.h"

#include <span>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

class AggregationDialogTest : public DataCommandTest {
protected:
    AggregationDialogTest() : DataCommandTest("AGGREGATION", run_aggregation_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        aggregation_module_data() = AggregationModuleData{};
        write_dictionary({{1, 'C', 1, 3, 0, 1500000000, 1600000000, "HOUSEHOLD"},
                          {2, 'C', 4, 1, 0, 1500000000, 1600000000, "REGION"},
                          {3, 'C', 5, 4, 0, 99, 1600000000, "HOUSEHOLD INCOME"},
                          {4, 'C', 9, 1, 0, 1500000000, 1600000000, "WEIGHT"}});
        write_text_data({"  11  101", "  12  202", "  11  991", "  23   53", "  23   71", "  31  991", "  42   80",
                         "  42  121"});
        assign_files();
        start_interactive_session();
    }
    // Runs the command with its dialog answered by these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        testing::internal::CaptureStderr();
        run_script(lines);
        return testing::internal::GetCapturedStderr();
    }
    // The same for a death test, which has standard error to itself.
    void run_script(const std::vector<std::string>& lines) {
        script(lines);
        run_entry();
    }
};

const std::vector<std::string> kWeightedStatements = {
    "expect 176", "set 1133 V1", "set 1187 V4", "press 1135", "press 1141", "press 1142", "press 1143",
    "press 1144", "press 1145", "press 1146", "press 1147", "press 1148", "set 1129 V3", "press 1",
    "expect 176", "press 1136", "set 1129 V2", "press 1",
    "expect 176", "press 1563"};

TEST_F(AggregationDialogTest, StatementsReplayAsARunFile) {
    run_dialog(kWeightedStatements);
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"WT=4 PRINT=(N) IDVARS=V1",
                                                    "STATS=(N,WTN,MIN,MAX,SUM,MEAN,VAR,STD) VARS=V3",
                                                    "TRANS VARS=V2", "END"}));
    const std::string from_dialog = contents("out.dat");
    const std::string dictionary = contents("out.dic");
    EXPECT_EQ(records("out.dat").size(), 4u);
    EXPECT_TRUE(was_printed(" TOTAL       7        1"));

    // The logged statements in a run file write the same files.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    std::vector<std::string> run_file = {"Replay"};
    run_file.insert(run_file.end(), statements.begin(), statements.end());
    assign_files("replay.dic", "replay.dat");
    run(run_file);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("replay.dat"), from_dialog);
    EXPECT_EQ(contents("replay.dic"), dictionary);
}

TEST_F(AggregationDialogTest, OptionsOnTheFirstShowingOnly) {
    // The second showing numbers the statement and waits.
    std::vector<std::string> lines(kWeightedStatements.begin(), kWeightedStatements.begin() + 14);
    lines.push_back("expect 176");
    const std::string shown = run_dialog(lines);
    EXPECT_NE(shown.find("Aggregation 2"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_FALSE(exists("out.dat"));

    // DONE is disabled on the first showing, the options on later ones.
    EXPECT_EXIT(run_script({"expect 176", "press 1563"}), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                "control 1563 is disabled");
    for (const char* control : {"1133", "1217", "1187", "1134", "1162", "1159", "1135", "1263"}) {
        std::vector<std::string> second = {"expect 176", "set 1133 V1", "press 1141", "set 1129 V3", "press 1",
                                           "expect 176", std::string("press ") + control};
        EXPECT_EXIT(run_script(second), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
}

TEST_F(AggregationDialogTest, RefusedFieldsAndStatements) {
    struct Case {
        std::string input;  // terminal lines; an empty line is OK
        std::string shown;  // on the showing after OK
    };
    const std::vector<Case> cases = {
        {"1133 V1\n1187 V4X\n1141\n1129 V3\n\n", "[?V4X]"},
        {"1133 V1-V11\n1141\n1129 V3\n\n", "[?V1-V11]"},
        {"1133 V1\n1141\n1129 ALL\n\n", "[?ALL]"},
        {"1133 V1\n1129 V3\n\n", "Nothing requested..."},
    };
    for (const Case& c : cases) {
        const std::string shown = run_from_terminal(c.input);
        const std::size_t ok = shown.find("Enter is OK", shown.find("Enter is OK") + 1);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_NE(ok, std::string::npos) << "shown again: " << c.input;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
        EXPECT_TRUE(logged().empty());
    }
}

TEST_F(AggregationDialogTest, SecondRunShowsTheIdAndWeightTexts) {
    run_dialog({"expect 176", "set 1133 V1", "set 1187 V4", "set 1217 0", "set 1134 7", "press 1141",
                "set 1129 V3", "press 1", "expect 176", "press 1563"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged().front(), "WT=4 VSTART=7 IDVARS=V1");

    assign_files();
    core::reset_statement_log();
    core::begin_command_statement_log();
    // OK at once: the ID and weight fields hold the previous texts, the others are blank.
    run_dialog({"expect 176", "press 1142", "set 1129 V3", "press 1", "expect 176", "press 1563"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"WT=4 IDVARS=V1", "STATS=(WTN) VARS=V3", "END"}));
}

}  // namespace
}  // namespace kalv::datamgmt
