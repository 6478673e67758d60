// Dialog 184 of MERGE: its first state, the logged statement a run file
// replays, a refused ID list and the browser of file 2's variables.
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "data_command_fixture.h"
#include "datamgmt/merge/merge.h"
#include "platform/dialogs/dialog.h"

#include <span>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

class MergeDialogTest : public DataCommandTest {
protected:
    MergeDialogTest() : DataCommandTest("MERGE", run_merge_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        merge_module_data() = MergeModuleData{};
        write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}, {2, 'C', 4, 2, 0, kBlank1, kBlank2, "AGE"}}, 0,
                         "DICTIN1");
        write_text_data({"  130", "  241", "  452"}, "DATAIN1");
        write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}, {3, 'C', 4, 5, 0, kBlank1, kBlank2, "INCOME"}}, 0,
                         "DICTIN2");
        write_text_data({"  2 1000", "  3 2000", "  4 3000"}, "DATAIN2");
        assign_outputs();
        start_interactive_session();
    }
};

TEST_F(MergeDialogTest, FirstStateAndTheLoggedStatementReplayed) {
    // OK on the fields alone: a file-1 match padded with MD1, no listings.
    script({"expect 184", "set 1133 V1", "set 1129 V1,V2", "set 1130 V3", "press 1"});
    run_entry();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"IDVARS=V1 PAD=MD1 MATCH=F1 VARS=V1,V2 ADDVARS=V3"}));
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"  13099999", "  241 1000", "  452 3000"}));

    // Every choice, and the statement again from a run file.
    core::reset_statement_log();
    core::begin_command_statement_log();
    assign_outputs("dialog.dic", "dialog.dat");
    script({"expect 184", "set 1133 V1", "set 1129 V1,V2", "set 1130 V3", "set 1138 11", "press 1152",
            "press 1154", "press 1157", "press 1162", "press 1160", "press 1158", "press 1"});
    run_entry();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"IDVARS=V1 RENUMBER=(11) PAD=NINE MATCH=UNION DUP "
                                                    "PRINT=(DI,OUTC,NOMA) VARS=V1,V2 ADDVARS=V3"}));
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    assign_outputs("replay.dic", "replay.dat");
    run({"Replay", statements[0]});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("replay.dat"), contents("dialog.dat"));
    EXPECT_EQ(contents("replay.dic"), contents("dialog.dic"));
    EXPECT_EQ(variables("replay.dic").front().number, 11);
}

TEST_F(MergeDialogTest, ElevenIdVariablesAreMarked) {
    const std::string shown = run_from_terminal("1133 V1-V11\n1129 V1,V2\n1130 V3\n\n");
    EXPECT_NE(shown.find("[?V1-V11]"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(logged().empty());
}

TEST_F(MergeDialogTest, FileTwoBrowserListsTheSecondDictionary) {
    // The second item of DICTIN2 is V3 (of DICTIN1 it would be V2).
    script({"expect 184", "set 1133 V1", "set 1129 V1,V2", "set 1130 ?", "expect 178", "select 1544 1", "press 1",
            "press 1"});
    run_entry();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"IDVARS=V1 PAD=MD1 MATCH=F1 VARS=V1,V2 ADDVARS=V3"}));
}

}  // namespace
}  // namespace kalv::datamgmt
