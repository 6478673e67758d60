// Dialogs 193 and 194 of DICTIONARY: their first state, the renumbering
// check, the carried values shown, refused fields, DONE and Cancel, and the
// logged statements replayed from a run file.
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "core/text/field_format.h"
#include "data_command_fixture.h"
#include "datamgmt/dictionary/dictionary_command.h"
#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Runs the DICTIONARY command as an interactive session and checks its dialogs, its logged
// statements and the dictionary it writes. SetUp writes an input dictionary of ten variables,
// assigns the files and then leaves batch mode. Answers come either from a script, through
// run_script(), or as typed text, through run_from_terminal(); both return what was shown on
// standard error. A run may change the assignments, so reassign() comes before a second run that
// writes a dictionary.
class DictionaryDialogTest : public DataCommandTest {
protected:
    DictionaryDialogTest() : DataCommandTest("DICTIONARY", run_dictionary_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        std::vector<std::string> records;
        for (int n = 1; n <= 10; ++n) {
            // Two characters per variable without gaps: V1 at 1, V5 at 9, V10 at 19. The label
            // record for V5 directly follows that variable's own record.
            records.push_back(variable_record({n, 'C', 2 * n - 1, 2, 0}));
            if (n == 5)
                records.push_back(core::format_dictionary_label_record(
                    5, 5, std::vector<core::DictionaryLabel>{{1, "yes"}, {2, "no"}}, 10));
        }
        write_dictionary_records(records);
        reassign("out.dic");
        start_interactive_session();
    }
    void reassign(const std::string& output) {
        ASSERT_EQ(core::assign_file("DICTIN", path("DICTIN.dic")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DICTOUT", path(output)), core::AssignStatus::Done);
    }
    // The script must be in place before the command starts, since its dialogs take their answers
    // from it during run_entry().
    std::string run_script(const std::vector<std::string>& lines) {
        script(lines);
        testing::internal::CaptureStderr();
        run_entry();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(DictionaryDialogTest, StatementsFromTheDialogsReplay) {
    run_script({"expect 193", "set 1129 ALL", "press 1160", "press 1", "expect 194", "set 1129 V5", "set 1033 3",
                "set 1179 REPLACE:1=Y", "press 1",
                // The labels field shows the previous statement's text.
                "expect 194", "set 1129 V12", "press 1428", "set 1033 16",
                "press 1", "expect 194", "press 1563"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"PRINT=(OUTC) VARS=ALL", "VARS=V5 WIDTH=3 LABELS='REPLACE:1=Y'",
                                                    "VARS=V12 TYPE=C WIDTH=16 LABELS='REPLACE:1=Y'", "END"}));
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    // Ten variables plus the new V12 make eleven. There is no V11, so V12 stands at index 10.
    ASSERT_EQ(v.size(), 11u);
    EXPECT_EQ(v[4].width, 3);
    EXPECT_EQ(v[5].width, 2);  // V6 keeps its own width
    EXPECT_EQ(v[10].width, 16);

    // The session still names the Command Screen as its statement source; the replay must read
    // from the run file instead. The output gets another name so that both dictionaries can be
    // compared.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    reassign("replay.dic");
    std::vector<std::string> lines = {"Replay"};
    lines.insert(lines.end(), statements.begin(), statements.end());
    run(lines);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("replay.dic"), contents("out.dic"));
}

TEST_F(DictionaryDialogTest, FirstStatesAndCarriedValues) {
    // V3 at location 7 with width 4 ends at 10, so the next dialog offers location 11 and carries
    // the width 4 on. The typed text ends there, and the run counts as cancelled.
    const std::string shown = run_from_terminal("1129 V1-V10\n\n1129 V3\n1033 4\n1174 7\n\n");
    for (const char* text : {"(*) No dictionary", "(*) No output dictionary", "(*) Original/Default",
                             "Location  1174 [1]", "Width  1033 [1]", "Location  1174 [11]", "Width  1033 [4]"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
}

TEST_F(DictionaryDialogTest, RefusalsShowTheDialogAgain) {
    // Three numbers cannot form pairs. The prompt is searched from the message onwards, because
    // the first showing of the dialog may contain it too.
    const std::string odd = run_from_terminal("1138 1,2,3\n1129 V1-V3\n\n");
    EXPECT_NE(odd.find("Unmatched renumbering pairs or lists"), std::string::npos) << odd;
    EXPECT_NE(odd.find("Enter is OK", odd.find("Unmatched")), std::string::npos) << odd;

    const std::string location = run_from_terminal("\n1129 V1\n1174 0\n\n");
    EXPECT_NE(location.find("[?0]"), std::string::npos) << location;
    EXPECT_FALSE(exists("out.dic"));
}

TEST_F(DictionaryDialogTest, CancelEndsTheCommand) {
    // The first dialog is accepted and the second cancelled, so choices already made must not
    // leave an output dictionary behind.
    const std::string shown = run_script({"expect 193", "press 1", "expect 194", "press 2"});
    EXPECT_TRUE(core::aborted());
    EXPECT_NE(shown.find("DICTIONARY cancelled by user"), std::string::npos) << shown;
    EXPECT_FALSE(exists("out.dic"));
}

}  // namespace
}  // namespace kalv::datamgmt
