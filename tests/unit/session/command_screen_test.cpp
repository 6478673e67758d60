/*
 * Runs the Command Screen with scripted answers and checks the statement it hands back, which ends
 * in one blank, together with what it leaves behind in the session state, the assigned files and
 * the settings file. Most tests write a script, call show_command_screen once for each statement
 * wanted and then look at the results; a few go through run_statement_loop, which shows the screen
 * again after a statement has run. The session, the settings and the dialog script are global, so
 * the fixture sets them up before each test and releases them afterwards. Each new script replaces
 * the one before.
 */
#include "session/command_screen.h"

#include "core/batch_stop.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "platform/terminal/terminal_screen.h"
#include "session/set_statement.h"
#include "session/statement_loop.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace kalv::session {
namespace {

// An interactive session at the Command Screen over a scratch data directory,
// which is also the program directory; dialogs answer from a script.
class CommandScreenTest : public ::testing::Test {
protected:
    // The general reset comes first, and the directories and statement source set after it are the
    // ones the test sees. The scratch directory already exists here, as members are built before
    // SetUp runs.
    void SetUp() override {
        test_support::reset_session();
        core::shared_text() = core::SharedTextBuffers{};
        core::session_settings().DataDirectory = dir();
        core::session_state().ProgramDirectory = dir();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        core::clear_file_assignments();
        core::reset_statement_reader();
        core::reset_statement_log();
    }
    // The print file is closed while the scratch directory still exists, since members are
    // destroyed after TearDown. Emptying the script keeps leftover actions from answering the next
    // test's dialogs.
    void TearDown() override {
        core::finish_print_file();
        core::clear_file_assignments();
        platform::use_dialog_script("");
    }

    // The stream is a temporary, so the file is flushed and closed at the end of its statement,
    // before the script is put to use. The script stays in the data directory as script.txt and
    // counts when a test counts the entries there.
    void script(const std::string& actions) {
        std::ofstream(scratch_.file("script.txt")) << actions;
        platform::use_dialog_script(scratch_.file("script.txt"));
    }
    // Binary mode keeps line ends exactly as given, such as the CR LF of a settings file.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
    }
    // Tests append file names straight to this path, with no separator in between.
    std::string dir() const { return scratch_.path(); }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-screen"};
};

TEST_F(CommandScreenTest, QuitAndClosingTheScreenBothQuit) {
    script("expect 117\npress 1007\n");
    EXPECT_EQ(show_command_screen(), "QUIT ");
    script("");  // nobody answers: the screen is closed
    EXPECT_EQ(show_command_screen(), "QUIT ");
}

// On an 80 x 24 terminal the whole screen and the prompt fit without paging,
// the commands in columns.
TEST_F(CommandScreenTest, FitsATerminalOfTwentyFourRows) {
    // No script is used here: the dialog goes to a pretended terminal, with the keyboard replaced
    // by a string and the screen read back from standard error.
    platform::set_terminal_input_for_testing(true);
    platform::set_terminal_size_for_testing(80, 24);
    std::istringstream typed("1007\n");
    std::streambuf* keyboard = std::cin.rdbuf(typed.rdbuf());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show_command_screen(), "QUIT ");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The keyboard buffer must be put back before typed goes out of scope, or std::cin would point
    // at a destroyed buffer. The checks up to here are EXPECTs, so a failure doesn't skip this or
    // the two terminal resets.
    std::cin.rdbuf(keyboard);
    platform::set_terminal_size_for_testing(0, 0);
    platform::set_terminal_input_for_testing(false);

    // Keeps the text before the prompt, with its last line end. Without a prompt, find gives npos,
    // npos + 1 wraps to 0 and the listing is empty; the searches for the command names below then
    // fail.
    const std::string listing = shown.substr(0, shown.find("\n> ") + 1);
    // 23 lines and the prompt make up the 24 rows.
    EXPECT_LE(std::count(listing.begin(), listing.end(), '\n'), 23) << listing;
    EXPECT_EQ(listing.find("-- more"), std::string::npos) << listing;
    // Walks the listing line by line; 79 characters leave the last of the 80 columns free, so no
    // line wraps and takes up a second row.
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << listing.substr(start, end - start);
    EXPECT_NE(listing.find("   0 Guide to Commands  12 DICTIONARY"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1006 <HELP>"), std::string::npos) << listing;
}

// LISTDATA is chosen first and its dialog left with button 2, so the statement shows that the
// abandoned command leaves no trace. The blank in the file name passes into the statement without
// quotes.
TEST_F(CommandScreenTest, ARunFileBecomesAnIncludeStatement) {
    script("expect 117\nselect 1072 LISTDATA\nexpect 201\npress 2\nset 1646 my job.run\npress 1\n");
    EXPECT_EQ(show_command_screen(), "INCLUDE my job.run ");
}

TEST_F(CommandScreenTest, ButtonsThatLeaveTheScreenGiveTheirStatements) {
    struct Case {
        const char* button;
        const char* statement;
    };
    // Nothing follows the button in the script, so one press has to be enough to leave the screen.
    const Case cases[] = {{"1172", "IMPORT "}, {"1147", "KALVDATA "}};
    for (const Case& c : cases) {
        script(std::string("expect 117\npress ") + c.button + "\n");
        EXPECT_EQ(show_command_screen(), c.statement) << c.button;
    }
}

TEST_F(CommandScreenTest, ACsvOutputFileIsRefused) {
    write("a.run", "");
    // The answer comes directly after the CSV name, before the run file is entered: the refusal is
    // a box of its own, and the screen carries on with the run file afterwards.
    script("expect 117\nset 1057 REPORT.csv\nanswer 1\nset 1646 a.run\npress 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_command_screen(), "INCLUDE a.run ");
    const std::string messages = testing::internal::GetCapturedStderr();
    // The refusal must leave no half-made change: no print file open, output still going to the
    // window and nothing created on disk.
    EXPECT_FALSE(core::print_file_is_open());
    EXPECT_EQ(core::listing_state().OutputUnit, core::kWindowUnit);
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("REPORT.csv")));
    EXPECT_NE(messages.find("Error: Can't use CSV file here. If you want a CSV file, let output go to the "
                            "screen and save it at end of the run."),
              std::string::npos)
        << messages;
}

TEST_F(CommandScreenTest, AnOutputFileKeepsAnAbsoluteNameAndPutsARelativeOneInTheDataDirectory) {
    // A second directory outside the data directory, so that an absolute name wrongly joined to
    // the data directory would not be found here. It is removed when the test body ends, before
    // TearDown, which is why the test closes the print file itself.
    test_support::ScratchDirectory elsewhere("kalv-screen-out");
    const std::string absolute = elsewhere.file("Results.lst");
    script("expect 117\nset 1646 a.run\nset 1057 " + absolute + "\npress 1\n");
    EXPECT_EQ(show_command_screen(), "INCLUDE a.run ");
    EXPECT_EQ(core::session_state().PrintOutputFileName, absolute);
    EXPECT_TRUE(core::print_file_is_open());
    core::finish_print_file();  // a print file takes its place when closed
    EXPECT_TRUE(std::filesystem::exists(absolute));

    script("expect 117\nset 1646 a.run\nset 1057 Out.lst\npress 1058\npress 1\n");
    EXPECT_EQ(show_command_screen(), "INCLUDE a.run ");
    // The session keeps the name as typed; the data directory shows up just in where the file is
    // written.
    EXPECT_EQ(core::session_state().PrintOutputFileName, "Out.lst");
    core::finish_print_file();
    EXPECT_TRUE(std::filesystem::exists(scratch_.file("Out.lst")));
}

TEST_F(CommandScreenTest, ChoosingACommandAssignsItsFilesAndReturnsItsName) {
    write("survey.dic", "x");
    write("survey.dat", "x");
    // Two presses of button 1 are needed: the first accepts the file dialog 202, the second the
    // Command Screen itself.
    script("expect 117\nselect 1072 USTATS\nexpect 202\nset 1115 survey.dic\nset 1061 survey.dat\n"
           "press 1\npress 1\n");
    const std::string statement = show_command_screen();
    EXPECT_EQ(statement, "USTATS ");
    EXPECT_EQ(statement.size(), 7u);
    EXPECT_EQ(core::session_state().CurrentCommandName, "USTATS");
    // Relative names are assigned with the data directory in front.
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "survey.dic");
    EXPECT_EQ(core::find_assigned_file("DATAIN"), dir() + "survey.dat");
}

// The same button gives two different messages. With no page the help reports that; once
// help/Introduction.txt exists under the program directory, the lookup succeeds and the viewer
// objects to the lack of a terminal. Either way the screen stays open, as the next press still
// reaches it.
TEST_F(CommandScreenTest, AMissingHelpPageIsSaidAndAPresentOneNeedsATerminal) {
    script("expect 117\npress 1006\npress 1007\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_command_screen(), "QUIT ");
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Help: No help page for Introduction"), std::string::npos) << messages;

    std::filesystem::create_directory(scratch_.file("help"));
    write("help/Introduction.txt", "The introduction.\n");
    script("expect 117\npress 1006\npress 1007\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_command_screen(), "QUIT ");
    messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("No help page"), std::string::npos) << messages;
    EXPECT_NE(messages.find("A viewer needs a terminal"), std::string::npos) << messages;
}

TEST_F(CommandScreenTest, ASixthDistinctRunFileDropsTheOldest) {
    std::string actions;
    for (int i = 1; i <= 6; ++i) {
        write("r" + std::to_string(i) + ".run", "");
        actions += "expect 117\nset 1646 r" + std::to_string(i) + ".run\npress 1\n";
    }
    actions += "expect 117\nset 1646 r6.run\npress 1\nexpect 117\npress 1007\n";
    script(actions);
    EXPECT_EQ(run_statement_loop(), 0);
    const std::vector<std::string> expected = {"r2.run", "r3.run", "r4.run", "r5.run", "r6.run"};
    EXPECT_EQ(core::session_state().RunfileList, expected);
}

// The scratch directory serves as the program directory and holds no game here. The loop must come
// back to the screen, quit normally and return 0 without marking the run as aborted.
TEST_F(CommandScreenTest, TheGameWithoutItsProgramEndsWithoutATerminationBox) {
    script("expect 117\nselect 1072 XYZZY\npress 1\nexpect 117\npress 1007\n");
    EXPECT_EQ(run_statement_loop(), 0);
    EXPECT_FALSE(core::aborted());
}

// XYZZY, last in the Command Screen's list, starts the game program
// `adventure` from the program's folder (none is shipped).
TEST_F(CommandScreenTest, TheGameStartsAdventureFromTheProgramsFolder) {
    // In the shell $0 is the path the script was started by, so its mark appears beside the
    // program as adventure.played. The script also needs the execute permission set on the next
    // line.
    write("adventure", "#!/bin/sh\necho played > \"$0.played\"\n");
    std::filesystem::permissions(scratch_.file("adventure"), std::filesystem::perms::owner_all);
    script("expect 117\nselect 1072 XYZZY\npress 1\nexpect 117\npress 1007\n");
    EXPECT_EQ(run_statement_loop(), 0);
    EXPECT_FALSE(core::aborted());
    // Started, not waited for: its mark comes when it has run.
    const std::string mark = scratch_.file("adventure.played");
    // Looks every 10 ms for up to 3000 rounds, about 30 seconds, and stops as soon as the mark
    // appears. The check after the loop decides the test.
    for (int look = 0; look < 3000 && !std::filesystem::exists(mark); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST_F(CommandScreenTest, PreferencesBuildASetStatementThatParses) {
    core::session_settings().PageLength = 50;
    // The value 12x is refused with a box, answered by 1, and the dialog stays open with its other
    // entries, so 1000 is still there when 2000 replaces the bad value. The emptied field 1029
    // comes out as MAXC=-1. The last answer accepts the caution, which lets WI= into the
    // statement.
    script("expect 117\npress 1045\nexpect 115\nset 1031 1000\nset 1029 \nset 1025 12x\npress 1\n"
           "answer 1\nset 1025 2000\npress 1135\npress 1\nanswer 1\n");
    const std::string statement = show_command_screen();
    ASSERT_TRUE(statement.starts_with("SET ")) << statement;
    EXPECT_NE(statement.find(" MAXD=1000 "), std::string::npos) << statement;
    EXPECT_NE(statement.find(" MAXV=2000 "), std::string::npos) << statement;
    EXPECT_NE(statement.find(" MAXC=-1 "), std::string::npos) << statement;
    EXPECT_NE(statement.find(" WI=80 "), std::string::npos) << statement;
    EXPECT_EQ(statement.find(" L="), std::string::npos) << statement;

    // Three blanks take the place of the word SET, so the rest of the statement keeps its columns.
    apply_set_statement("   " + statement.substr(3));
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(core::session_settings().MaxMatrixDimension, 1000);
    EXPECT_EQ(core::session_settings().MaxVariables, 2000);
    // The page length was 50 before the dialog and the statement has no L=, so applying it must
    // leave that value alone.
    EXPECT_EQ(core::session_settings().PageLength, 50);

    // The settings file holds the same statement and the data directory.
    const std::vector<std::string> records = test_support::read_records(scratch_.file("KALV.INI"));
    ASSERT_EQ(records.size(), 1u);
    // The record is the statement without its final blank, followed by the data directory in
    // quotes.
    EXPECT_EQ(records[0], statement.substr(0, statement.size() - 1) + " DP='" + dir() + "'");
    // The limit is moved away from 1000 first; otherwise the check below would pass on the value
    // left by the earlier call. This time the word SET is kept in front.
    core::session_settings().MaxMatrixDimension = 200;
    apply_set_statement(records[0]);
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(core::session_settings().MaxMatrixDimension, 1000);
    // Adds the owner's write permission and leaves the other bits alone, before the scratch
    // directory is cleared away.
    std::filesystem::permissions(scratch_.file("KALV.INI"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

TEST_F(CommandScreenTest, CancellingTheCautionKeepsTheWidthAndCancelShowsTheScreenAgain) {
    // Button 2 first cancels the preferences and brings back the screen. On the second visit the
    // width 100 is entered but the caution is answered with 2, which drops just the width: a SET
    // statement is still returned.
    script("expect 117\npress 1045\nexpect 115\npress 2\nexpect 117\npress 1045\nexpect 115\n"
           "set 1033 100\npress 1\nanswer 2\n");
    const std::string statement = show_command_screen();
    ASSERT_TRUE(statement.starts_with("SET ")) << statement;
    EXPECT_EQ(statement.find("WI="), std::string::npos) << statement;
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("KALV.INI")));
}

TEST_F(CommandScreenTest, SaveStoresTheDataDirectoryInTheSettingsFile) {
    // The old directory stands in the middle of the record, so the test can tell replacing from
    // appending: the old DP= has to go, the settings on both sides of it stay and the new DP=
    // comes last.
    write("KALV.INI", "SET MAXD=300 DP='/old/place/' WI=100\r\n");
    script("expect 117\npress 1135\nexpect 117\npress 1007\n");
    EXPECT_EQ(show_command_screen(), "QUIT ");
    const std::vector<std::string> records = test_support::read_records(scratch_.file("KALV.INI"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("SET MAXD=300 "), std::string::npos);
    EXPECT_NE(records[0].find(" WI=100"), std::string::npos);
    EXPECT_EQ(records[0].find("/old/place/"), std::string::npos);
    EXPECT_TRUE(records[0].ends_with(" DP='" + dir() + "'")) << records[0];
    std::filesystem::permissions(scratch_.file("KALV.INI"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A settings file that cannot be written is said in a box; the earlier one
// stays as it was and the session goes on.
TEST_F(CommandScreenTest, ASettingsFileThatCannotBeWrittenIsSaid) {
    // The temporary cannot take the place of a directory.
    std::filesystem::create_directory(scratch_.file("KALV.INI"));
    // Expecting 117 again after the save shows that the failure returns to the screen instead of
    // ending the session.
    script("expect 117\npress 1135\nexpect 117\npress 1007\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show_command_screen(), "QUIT ");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: Settings not saved: Is a directory " +
                                                            scratch_.file("KALV.INI")),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(scratch_.file("KALV.INI")));
    // The two entries are script.txt and the KALV.INI directory; a third would be a temporary file
    // left behind by the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace kalv::session
