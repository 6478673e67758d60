/*
 * Plays scripted answers into the assign-files dialogs and checks which file names end up assigned
 * to a command's units. A test writes the files it needs, hands script() the answers, shows the
 * dialog for a position in the command table and then looks up the assignments, the abort flag and
 * the prompt state. These live in state shared beyond the test object, so the fixture prepares it
 * anew for each test. The second half builds on the same fixture for controls that several dialogs
 * share, partly on a small dialog registered for the tests and partly on the command screen.
 */
#include "core/dialogs/assign_files.h"

#include <gtest/gtest.h>

#include <string>

#include "core/dialogs/common_controls.h"
#include "core/dialogs/prompt_state.h"
#include "core/options/group_definitions.h"
#include "file_test_fixture.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"
#include "resources/index_reliability_controls.h"
#include "resources/session_controls.h"

namespace kalv::core {
namespace {

using namespace resources::assign_files;
using namespace resources::command_screen;
using namespace resources::common;
using namespace resources::index_reliability;

// 1-based positions in the command table.
constexpr int kFactorAnalysis = 15;
constexpr int kMerge = 28;
constexpr int kProbability = 33;
constexpr int kUstats = 43;

// In the scripts, "expect" gives the number of the dialog that must be showing, "set" fills a
// control, "focus" enters it and "press" pushes a button, 1 for OK and 2 for Cancel.
class AssignFilesTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        prompt_state() = PromptState{};
        session_state().StatementSourceUnit = kCommandScreenSource;
        // Empty files are enough, because the tests check names and not contents. They must exist,
        // since OK on a missing input file leads to a prompt for another name.
        write_file("x.dic", "");
        write_file("x.dat", "");
    }

    // What a dialog left unanswered writes to standard error: its labels.
    std::string labels_of_unanswered(int command_index, const std::string& expected_dialog) {
        // The script ends right after "expect", so the dialog runs out of answers. It then closes
        // as cancelled, and its labels are on standard error for the caller to search.
        script({"expect " + expected_dialog});
        testing::internal::CaptureStderr();
        const int code = show_assign_files(command_index);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, platform::kCancel);
        return written;
    }
};

TEST_F(AssignFilesTest, UstatsShowsThreeRowsWithTheOptionalUnitMarked) {
    const std::string labels = labels_of_unanswered(kUstats, "202");
    EXPECT_NE(labels.find("USTATS"), std::string::npos) << labels;
    // One search string for the whole row list checks the order of the units and the "(optional)"
    // mark together.
    EXPECT_NE(labels.find("DICTIN DATAIN ZSCORES (optional)"), std::string::npos) << labels;
}

TEST_F(AssignFilesTest, OkAssignsTheFilledRows) {
    // Controls 1115 and 1061 are the name fields of the first and second rows, which stand for
    // DICTIN and DATAIN here.
    script({"expect 202", "set 1115 x.dic", "set 1061 x.dat", "press 1"});
    EXPECT_EQ(show_assign_files(kUstats), platform::kOk);
    EXPECT_FALSE(aborted());
    EXPECT_EQ(find_assigned_file("DICTIN"), path("x.dic"));
    EXPECT_EQ(find_assigned_file("DATAIN"), path("x.dat"));
    // The third row was left blank. An optional unit may stay so: OK still succeeds, and the unit
    // has no assignment, which the lookup reports as -1.
    EXPECT_EQ(find_assignment_index("ZSCORES"), -1);
}

TEST_F(AssignFilesTest, EnteringTheDataRowDerivesItsNameFromTheDictionary) {
    write_file("X.DIC", "");
    write_file("X.DAT", "");
    // No name is typed for 1061. Entering the field is what fills it, so without the "focus" step
    // DATAIN would stay blank.
    script({"expect 202", "set 1115 X.DIC", "focus 1061", "press 1"});
    EXPECT_EQ(show_assign_files(kUstats), platform::kOk);
    EXPECT_EQ(find_assigned_file("DATAIN"), path("X.DAT"));

    // The data file kept from that command stays beside a new dictionary:
    // only a blank field is filled.
    write_file("y.dic", "");
    script({"expect 202", "set 1115 y.dic", "focus 1061", "press 1"});
    EXPECT_EQ(show_assign_files(kUstats), platform::kOk);
    EXPECT_EQ(find_assigned_file("DICTIN"), path("y.dic"));
    // A derived name would have been y.dat, which this test never creates.
    EXPECT_EQ(find_assigned_file("DATAIN"), path("X.DAT"));
}

TEST_F(AssignFilesTest, DerivedDataFileNames) {
    struct Case {
        const char* dictionary;
        const char* row2_before;
        const char* row2_label;
        const char* expected;
    };
    const Case cases[] = {
        {"X.DIC", "", "DATAIN", "X.DAT"},
        {"x.dic", "", "DATAIN", "x.dat"},
        {"  Survey.Dic", "", "DATAIN", "Survey.Dat"},
        {"a.dic.b.di", "", "DATAIN", "a.dic.b.da"},   // the last ".DI"
        {"sub.dir/x.dix", "", "DATAIN", "sub.dir/x.dax"},
        {".dic", "", "DATAIN", ".dic"},               // ".DI" must not be first
        {"x.dic", "mine.dat", "DATAIN", "mine.dat"},  // a filled field stays
        {"x.dic", "", "DICTOUT", ""},                 // not for a dictionary row
    };
    for (const Case& c : cases) {
        platform::Dialog dialog(kThreeFilesDialog);
        // The label has to be in place before the call, because the second row is filled or left
        // alone according to it.
        dialog.set_text(kRow2Label, c.row2_label);
        dialog.set_text(kRow1Field, c.dictionary);
        dialog.set_text(kRow2Field, c.row2_before);
        // The callback is called directly, without showing the dialog, so no file has to exist for
        // these names.
        derive_data_file_name(dialog, kRow2Field, platform::DialogEvent::Focused);
        EXPECT_EQ(dialog.text(kRow2Field), c.expected) << c.dictionary << " " << c.row2_label;
    }
    // Row 4 from row 3, whatever its label; only when the field is entered.
    platform::Dialog dialog(kSixFilesDialog);
    dialog.set_text(kRow4Label, "DICTOUT");
    dialog.set_text(kRow3Field, "b.DIC");
    // The same call is made twice and differs just in the event: Changed must leave the field
    // blank, Focused must fill it.
    derive_data_file_name(dialog, kRow4Field, platform::DialogEvent::Changed);
    EXPECT_EQ(dialog.text(kRow4Field), "");
    derive_data_file_name(dialog, kRow4Field, platform::DialogEvent::Focused);
    // Row 4 is filled although its label is DICTOUT, the label that kept row 2 blank in the table
    // above.
    EXPECT_EQ(dialog.text(kRow4Field), "b.DAT");
}

TEST_F(AssignFilesTest, RowsShowAssignmentsAndABlankRowRemovesOne) {
    ASSERT_EQ(assign_file("DICTIN", path("x.dic")), AssignStatus::Done);
    ASSERT_EQ(assign_file("DATAIN", path("x.dat")), AssignStatus::Done);
    ASSERT_EQ(assign_file("ZSCORES", path("z.rec")), AssignStatus::Done);
    // The fields show the names without the data directory; OK keeps them.
    script({"expect 202", "set 1065", "press 1"});
    // The script's "set 1065" carries no text and so blanks the third row, the one for ZSCORES.
    // The other two rows are not touched, and OK must give them back their full paths.
    EXPECT_EQ(show_assign_files(kUstats), platform::kOk);
    EXPECT_EQ(find_assigned_file("DICTIN"), path("x.dic"));
    EXPECT_EQ(find_assigned_file("DATAIN"), path("x.dat"));
    // Blanking a row and pressing OK takes away the assignment made before the dialog, rather than
    // leaving the old one in force.
    EXPECT_EQ(find_assignment_index("ZSCORES"), -1);
}

TEST_F(AssignFilesTest, CancelAssignsNothing) {
    script({"expect 202", "set 1115 x.dic", "press 2"});
    EXPECT_EQ(show_assign_files(kUstats), platform::kCancel);
    // Cancel in the dialog itself is an ordinary way out: the typed name is discarded and the
    // abort flag stays clear.
    EXPECT_FALSE(aborted());
    EXPECT_EQ(find_assignment_index("DICTIN"), -1);
}

TEST_F(AssignFilesTest, CancelledAssignmentAbortsTheCommandScreen) {
    // A missing input file asks for another name; Cancel there.
    script({"expect 202", "set 1115 missing.dic", "press 1", "press 2"});
    // The first press accepts the dialog, the second cancels the prompt for another name. The
    // result is kCancel as for a plain Cancel, so a caller needs the abort flag to tell the two
    // apart.
    EXPECT_EQ(show_assign_files(kUstats), platform::kCancel);
    EXPECT_TRUE(aborted());
}

TEST_F(AssignFilesTest, MergeAndFactorAnalysisShowSixRows) {
    const std::string merge = labels_of_unanswered(kMerge, "205");
    EXPECT_NE(merge.find("DICTIN1 DATAIN1 DICTIN2 DATAIN2 DICTOUT DATAOUT"), std::string::npos)
        << merge;
    // Called by hand so that the second command starts from the fixture's prepared state and not
    // from what the cancelled first dialog left.
    SetUp();
    const std::string factor = labels_of_unanswered(kFactorAnalysis, "205");
    EXPECT_NE(factor.find("DICTIN DATAIN MATIN FMATRIX (optional) OBLIMIN (optional) "
                          "VARIMAX (optional)"),
              std::string::npos)
        << factor;
    // The search is for a substring, so a label that merely contains SCORES would fail it too.
    EXPECT_EQ(factor.find("SCORES"), std::string::npos) << factor;
}

TEST_F(AssignFilesTest, CommandWithoutUnitsOpensNothing) {
    // No script is given: a command with no units to assign succeeds without asking anything.
    EXPECT_EQ(show_assign_files(kProbability), platform::kOk);
    // Positions count from 1, so 0 stands for no command and is answered as a cancel.
    EXPECT_EQ(show_assign_files(0), platform::kCancel);
}

TEST_F(AssignFilesTest, BrowseFillsTheRowWithTheUnitsFilter) {
    // Button 1547 opens dialog 900 on top of 202, and 1550 takes the file name there. The first
    // "press 1" closes dialog 900, the last one dialog 202. DATAIN is filled while the dictionary
    // row is still blank, so its name can't have been derived.
    script({"expect 202", "press 1547", "expect 900", "set 1550 x.dat", "press 1", "set 1115 x.dic",
            "press 1"});
    EXPECT_EQ(show_assign_files(kUstats), platform::kOk);
    EXPECT_EQ(prompt_state().ChosenFileFilter, 2);
    EXPECT_EQ(find_assigned_file("DATAIN"), path("x.dat"));
}

TEST_F(AssignFilesTest, ViewFileBox) {
    struct Case {
        std::string aux;
        std::string print_file;
        std::string answers;
        std::string shown_and_kept;  // OK without typing keeps what the field showed
    };
    // Read at run time, because the expected names are full paths below the directory set for this
    // test.
    const std::string directory = session_settings().DataDirectory;
    const Case cases[] = {
        {directory + "old.lst", directory + "out.lst", "press 1", directory + "old.lst"},
        {"", directory + "out.lst", "press 1", directory + "out.lst"},
        {"", "", "press 1", directory + "CURRENT"},
        {"", "", "set 1115 /abs/report.lst\npress 1", "/abs/report.lst"},
        {directory + "old.lst", "", "press 2", ""},
    };
    // The cases show where the field gets its first value: the auxiliary name if there is one,
    // else the print file, else CURRENT in the data directory. An absolute name that is typed is
    // kept as it is, and Cancel empties the auxiliary name even if it held one before.
    for (const Case& c : cases) {
        shared_text().AuxFileNameText = c.aux;
        session_state().PrintOutputFileName = c.print_file;
        script({"expect 200", c.answers});
        show_view_file_box();
        EXPECT_EQ(shared_text().AuxFileNameText, c.shown_and_kept) << c.answers;
        EXPECT_EQ(prompt_state().HelpTopic, "VIEW");
    }
}

// ---- the shared controls ----

constexpr resources::ControlDefinition kTestControls[] = {
    {kFilterField, resources::ControlKind::Edit, "", ""},
    {kRepetitionField, resources::ControlKind::Edit, "", ""},
    {resources::common::kWeightField, resources::ControlKind::Edit, "", ""},
    {kRecodeField, resources::ControlKind::Edit, "", ""},
    {kMatrixNumberField, resources::ControlKind::Edit, "", ""},
    {kCasewiseRadio, resources::ControlKind::RadioButton, "Casewise", "", 1},
    {kPairwiseRadio, resources::ControlKind::RadioButton, "Pairwise", "1", 1},
    {kUsePreviousFilterButton, resources::ControlKind::Button, "Use previous", ""},
    {kUsePreviousRepetitionButton, resources::ControlKind::Button, "Use previous", ""},
    {kRepetitionExamplesButton, resources::ControlKind::Button, "Repetition", ""},
    {kFilterButton, resources::ControlKind::Button, "Filter/Job Title", ""},
    {1, resources::ControlKind::Button, "OK", ""},
};
// The tests open this dialog by its number, 9101. It puts the shared controls side by side without
// the rest of a command's dialog.
constexpr resources::DialogDefinition kTestDialog = {9101, "Common controls", kTestControls};

class CommonControlsTest : public AssignFilesTest {
protected:
    void SetUp() override {
        AssignFilesTest::SetUp();
        // A dialog can be opened by number once it is registered, so this must come before a test
        // constructs Dialog(9101).
        platform::register_dialog_for_testing(kTestDialog);
    }
};

TEST_F(CommonControlsTest, UsePreviousRecallsFilterAndRepetition) {
    shared_text().FilterText = "INCLUDE V3=1";
    group_definition_state().RepetitionStatementText = "V2=1/2";
    platform::Dialog dialog(9101);
    // One handler serves the three buttons and must tell from the control which of them was
    // pressed.
    for (int control : {kUsePreviousFilterButton, kUsePreviousRepetitionButton, kRepetitionExamplesButton})
        dialog.on(control, handle_common_dialog_controls);
    // "answer 1" closes the message that button 1561 brings up. The last "press 1" is OK in the
    // test dialog itself.
    script({"press 1712", "press 1640", "press 1561", "answer 1", "press 1"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.show(), platform::kOk);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialog.text(kFilterField), "INCLUDE V3=1");
    EXPECT_EQ(dialog.text(kRepetitionField), "V2=1/2");
}

TEST_F(CommonControlsTest, CancelledFilterEndsTheCommandDialogWithThree) {
    platform::Dialog dialog(9101);
    dialog.on(kFilterButton, handle_common_dialog_controls);
    script({"press 1263", "expect 121", "press 2"});
    // The script has nothing left once dialog 121 is cancelled, so the handler must end the outer
    // dialog itself. The 3 lets a caller tell this from OK.
    EXPECT_EQ(dialog.show(), 3);
}

TEST_F(CommonControlsTest, JobTitleButtonServesTheModeItIsRegisteredWith) {
    // Job Title is the title only (dialog 122) unless registered for the filter too.
    for (const auto& [callback, shown] : {std::pair{&handle_common_dialog_controls, "expect 122"},
                                          std::pair{&handle_filter_and_title_control, "expect 121"}}) {
        platform::Dialog dialog(kReliabilityDialog);  // INDEX_RELIABILITY has Job Title
        dialog.on(kJobTitleButton, callback);
        // "press 1" closes the title or filter dialog with OK. "press 2" then cancels the outer
        // dialog, which shows that it was still open.
        script({"press 1283", shown, "press 1", "press 2"});
        EXPECT_EQ(dialog.show(), platform::kCancel) << shown;
    }
}

TEST_F(CommonControlsTest, MatrixNumberAndRawDataSettingsExcludeEachOther) {
    platform::Dialog dialog(9101);
    // The handler is attached to both sides of the conflict, so whichever setting is entered last
    // wins and clears the other side.
    for (int control : {resources::common::kWeightField, kRecodeField, kCasewiseRadio, kMatrixNumberField})
        dialog.on(control, clear_conflicting_input_fields);
    // The matrix number 2 is entered first and the weight V4 second, so the weight stays and the
    // number goes.
    script({"set 1559 2", "set 1187 V4", "press 1"});
    dialog.show();
    EXPECT_EQ(dialog.text(kMatrixNumberField), "");
    EXPECT_EQ(dialog.text(resources::common::kWeightField), "V4");
    // The dialog object keeps its texts between calls of show(), so V4 from the first run is still
    // there. Entering 5 must clear that weight as well as the recode value 3 typed just before it.
    script({"set 1217 3", "set 1559 5", "press 1"});
    dialog.show();
    EXPECT_EQ(dialog.text(kMatrixNumberField), "5");
    EXPECT_EQ(dialog.text(resources::common::kWeightField), "");
    EXPECT_EQ(dialog.text(kRecodeField), "");
    // Choosing the casewise button counts as a raw data setting too, although no text is typed.
    script({"press 1241", "press 1"});
    dialog.show();
    EXPECT_EQ(dialog.text(kMatrixNumberField), "");
}

TEST_F(CommonControlsTest, CsvOutputFileIsRefused) {
    session_state().PrintOutputFileName.clear();
    platform::Dialog screen(kCommandScreenDialog);
    screen.on(kOutputFileList, handle_common_dialog_controls);
    // "answer 1" closes the message about the refused name. The command screen stays open and
    // needs its own "press 1".
    script({"set 1057 REPORT.csv", "answer 1", "press 1"});
    testing::internal::CaptureStderr();
    screen.show();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(session_state().PrintOutputFileName, "");
    EXPECT_EQ(screen.text(kOutputFileList), "");
    // After a refusal the output goes back to the screen, with both the stored name and the list
    // blank, so that no part still points to the refused file.
    EXPECT_TRUE(screen.checked(kScreenRadio));

    script({"set 1057 report.lst", "press 1"});
    screen.show();
    // A bare name is placed in the data directory before it is stored.
    EXPECT_EQ(session_state().PrintOutputFileName, session_settings().DataDirectory + "report.lst");
    EXPECT_TRUE(screen.checked(kFileRadio));
    EXPECT_FALSE(screen.checked(kScreenRadio));

    // An absolute name is kept as typed.
    script({"set 1057 /abs/report.lst", "press 1"});
    screen.show();
    EXPECT_EQ(session_state().PrintOutputFileName, "/abs/report.lst");
}

TEST_F(CommonControlsTest, ChoosingACommandOpensItsAssignFiles) {
    platform::Dialog screen(kCommandScreenDialog);
    for (int control : {kCommandList, kRunfileList}) screen.on(control, handle_common_dialog_controls);
    screen.set_text(kRunfileList, "old.run");
    // Setting the command opens dialog 202 at once, so the first "press 1" closes that dialog and
    // the second the command screen. The command is accepted in lower case.
    script({"set 1072 ustats", "expect 202", "set 1115 x.dic", "focus 1061", "press 1", "press 1"});
    EXPECT_EQ(screen.show(), platform::kOk);
    // A command and a run file exclude each other: choosing the command blanked the "old.run" set
    // above.
    EXPECT_EQ(screen.text(kRunfileList), "");
    EXPECT_EQ(find_assigned_file("DICTIN"), path("x.dic"));
    EXPECT_EQ(find_assigned_file("DATAIN"), path("x.dat"));

    // A run file blanks the command; an unknown command opens nothing.
    script({"set 1646 job.run", "set 1072 NOSUCH", "press 1"});
    EXPECT_EQ(screen.show(), platform::kOk);
    EXPECT_EQ(screen.text(kCommandList), "NOSUCH");

    // A cancelled assignment ends the screen with the list's own number.
    script({"set 1072 USTATS", "expect 202", "set 1115 missing.dic", "press 1", "press 2"});
    // The number returned is that of the control whose handler gave up, neither OK nor Cancel. The
    // abort flag is set as well.
    EXPECT_EQ(screen.show(), kCommandList);
    EXPECT_TRUE(aborted());
}

}  // namespace
}  // namespace kalv::core
