/*
 * Plays scripted dialogs through interactive sessions up to the box that ends a command, then
 * checks the messages, the statement log and the run file saved from there. A script is written
 * and handed to the dialogs before the loop starts, and the loop works through it from the Command
 * Screen. To prove that a saved file is complete, batch_listing() runs it again and returns its
 * print file for comparison. That helper turns the global session into a batch one, so a test that
 * goes on with dialogs has to reset the session first.
 */
#include "session/termination_box.h"

#include "core/batch_stop.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "session/runfiles.h"
#include "session/statement_loop.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/small_survey.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>

namespace kalv::session {
namespace {

// An interactive session over a scratch data directory holding a small survey.
class TerminationBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Goes first, because the directories set below are part of the state it resets. Program
        // and data directory are the same scratch folder, where the two survey files are also
        // written for the dialogs to name.
        test_support::reset_session();
        core::shared_text() = core::SharedTextBuffers{};
        core::session_settings().DataDirectory = dir();
        core::session_state().ProgramDirectory = dir();
        core::clear_file_assignments();
        core::reset_statement_reader();
        core::reset_statement_log();
        write("survey.dic", test_support::kSurveyDictionary);
        write("survey.dat", test_support::kSurveyData);
    }
    void TearDown() override {
        core::close_statement_unit(core::kMainRunfileSource);
        core::finish_print_file();
        core::clear_file_assignments();
        core::set_batch_mode(false);
        platform::use_dialog_script("");
    }

    void script(const std::string& actions) {
        // The stream closes at the end of this statement, so the actions are complete on disk
        // before the script is named. A further call overwrites the file, so a test has one script
        // at a time.
        std::ofstream(scratch_.file("script.txt")) << actions;
        platform::use_dialog_script(scratch_.file("script.txt"));
    }
    void write(const std::string& name, const std::string& text) {
        // Binary mode leaves line endings as given; the run file written by hand has to carry \r\n
        // just as its text says.
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
    }
    // Runs a run file in the session as it stands.
    void run_file(const std::string& name) {
        // A failed ASSERT leaves this helper only, not the test that called it, so a caller still
        // goes on to its own checks.
        ASSERT_TRUE(open_runfile(name, core::kMainRunfileSource));
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        EXPECT_EQ(run_statement_loop(), 0);
        // Frees the main unit, since a test may run a second file on it straight away.
        core::close_statement_unit(core::kMainRunfileSource);
    }
    // The print file of a batch run of the run file, without its clock lines.
    std::vector<std::string> batch_listing(const std::string& runfile, const std::string& print_file) {
        // Starts from a fresh session, so that nothing from the dialogs can help the replay:
        // assignments, log and script are dropped, and the run file has to supply everything.
        test_support::reset_session(256, 32000);
        core::session_settings().DataDirectory = dir();
        core::set_batch_mode(true);
        core::clear_file_assignments();
        core::reset_statement_log();
        platform::use_dialog_script("");
        EXPECT_TRUE(core::open_print_file(scratch_.file(print_file), false));
        // The print file was opened directly and not through a print assignment, so the output has
        // to be pointed to it by hand.
        core::listing_state().OutputUnit = core::kPrintFileUnit;
        run_file(runfile);
        // The file must be finished before it is read back, or its last lines could be missing.
        core::finish_print_file();
        std::vector<std::string> lines;
        // The page headings hold the time of day (hh:mm:ss): leave them out.
        const auto holds_clock = [](const std::string& line) {
            // Looks at each stretch of eight characters. In "12:34:56" positions 2 and 5 have to
            // be colons (k % 3 == 2) and the other six digits. A line shorter than eight
            // characters does not enter the loop, so the index stays inside the line.
            for (std::size_t at = 0; at + 8 <= line.size(); ++at) {
                bool clock = true;
                for (std::size_t k = 0; k < 8 && clock; ++k) {
                    const char c = line[at + k];
                    // The cast is needed because isdigit is undefined for negative values, which a
                    // plain char above 127 can have.
                    clock = k % 3 == 2 ? c == ':' : std::isdigit(static_cast<unsigned char>(c)) != 0;
                }
                if (clock) return true;
            }
            return false;
        };
        // Two runs may fall in different seconds, which would make equal listings differ. A line
        // with a clock is left out whole, not just its time.
        for (std::string& line : test_support::read_records(scratch_.file(print_file)))
            if (!holds_clock(line)) lines.push_back(std::move(line));
        return lines;
    }
    std::string dir() const { return scratch_.path(); }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-termination"};
};

TEST_F(TerminationBoxTest, SavedRunFileRepeatsTheDialogCommandInBatch) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // The script fills in the files and the options, saves from the box that follows the command,
    // and ends back at dialog 117, which shows that the session went on after saving.
    script("expect 117\nselect 1072 USTATS\nexpect 202\nset 1115 survey.dic\nset 1061 survey.dat\n"
           "press 1\npress 1\nexpect 161\nset 1129 V1,V2\nset 1220 4\npress 1\n"
           "expect 211\npress 1578\npress 1\nexpect 208\nset 1550 saved.run\npress 1\n"
           "expect 117\npress 1007\n");
    EXPECT_EQ(run_statement_loop(), 0);

    const std::vector<std::string> saved = test_support::read_records(scratch_.file("saved.run"));
    // Three records are expected: the command with full paths, an empty title, and the options.
    // VARS=V1,V2 and NDEC=4 come from the two fields set in dialog 161.
    const std::vector<std::string> expected = {
        "USTATS DICTIN=" + dir() + "survey.dic DATAIN=" + dir() + "survey.dat", "", "VARS=V1,V2 NDEC=4"};
    EXPECT_EQ(saved, expected);

    // The same statements typed by hand give the listing to compare with. Since neither run sees
    // the dialogs, a difference would come from the saved file.
    write("job.run", expected[0] + "\r\n\r\nVARS=V1,V2 NDEC=4\r\n");
    const std::vector<std::string> typed = batch_listing("job.run", "job.lst");
    const std::vector<std::string> repeated = batch_listing("saved.run", "saved.lst");
    EXPECT_EQ(repeated, typed);
    // Two empty listings would be equal as well, so this makes sure that the command really
    // printed something.
    EXPECT_GT(typed.size(), 10u);
}

TEST_F(TerminationBoxTest, CancellingTheCommandDialogIsReportedAsCancelled) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // The termination box is left unanswered, so that its message shows.
    script("expect 117\nselect 1072 USTATS\nexpect 202\nset 1115 survey.dic\nset 1061 survey.dat\n"
           "press 1\npress 1\nexpect 161\npress 2\n");
    testing::internal::CaptureStderr();
    // The script stops after the cancel, yet the loop must still return 0: running out of answers
    // ends the session normally.
    EXPECT_EQ(run_statement_loop(), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("USTATS cancelled by user"), std::string::npos) << messages;
    // Cancelling a dialog is not an abort, so the session's abort state must stay unset.
    EXPECT_FALSE(core::aborted());
}

TEST_F(TerminationBoxTest, ACancelledRunFileNameSavesNothingAndEmptiesTheLog) {
    // Builds a log by hand, so no command has to run. The command line comes first, then the
    // statement part is begun, and log_statement takes its text from the shared line filled just
    // before.
    core::set_statement_log_command_line("USTATS");
    core::begin_command_statement_log();
    core::shared_text().StatementLogLine = "VARS=V1";
    core::log_statement();
    // The user asks to save in the box but then backs out of the dialog for the file name.
    script("expect 211\npress 1578\npress 1\nexpect 208\npress 2\n");
    testing::internal::CaptureStderr();
    show_termination_box("Normal termination of USTATS");
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("RUNFILE not saved"), std::string::npos) << messages;
    // The log is emptied although nothing was saved, so these statements cannot turn up in the
    // file of a later command.
    EXPECT_TRUE(core::statement_log_lines().empty());
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("USTATS.RUN")));
}

// The commands shown once per analysis save their statements with END, so
// that the saved run file replays them in batch.
TEST_F(TerminationBoxTest, AnalysisDialogsSaveRunFilesThatReplay) {
    struct Case {
        std::string command;
        std::string answers;                 // the command's dialog, up to DONE
        std::vector<std::string> statements;  // saved after the command line and the title
        std::string printed;                 // a line of the replay's listing
    };
    // The answers can be followed into the statements: for T-TEST, V1 in field 1129 becomes
    // VARS=V1 and V2 in field 1443 becomes GROUP=V2. For ANOVA, V3 becomes VARS=V3 and V1 in field
    // 1446 becomes DEPV=V1. The options dialog is expected twice, as it returns after an analysis.
    const Case cases[] = {
        {"T-TEST", "expect 170\nset 1129 V1\nset 1443 V2\npress 1\nexpect 170\npress 1563\n",
         {"", "MEAN=0.0 GROUP=V2 G1=1 G2=2 VARS=V1", "END"}, "                    N =          3              2"},
        {"ANOVA", "expect 171\nset 1129 V3\nset 1446 V1\npress 1319\npress 1\nexpect 171\npress 1563\n",
         {"MAXC=10", "DELETE=MD1, VARS=V3 DEPV=V1", "END"}, " TABLE    1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The pass before ended in batch_listing(), which left a batch session with its own
        // assignments and log. The old saved.run is removed as well, so that the file compared
        // below is the one this command saved.
        test_support::reset_session();
        core::session_settings().DataDirectory = dir();
        core::clear_file_assignments();
        core::reset_statement_log();
        std::filesystem::remove(scratch_.file("saved.run"));
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        script("expect 117\nselect 1072 " + c.command + "\nexpect 201\nset 1115 survey.dic\nset 1061 survey.dat\n"
               "press 1\npress 1\n" + c.answers +
               "expect 211\npress 1578\npress 1\nexpect 208\nset 1550 saved.run\npress 1\nexpect 117\npress 1007\n");
        EXPECT_EQ(run_statement_loop(), 0);

        // The command line and the empty title are the same for both commands, so the table holds
        // just what follows them.
        std::vector<std::string> expected = {c.command + " DICTIN=" + dir() + "survey.dic DATAIN=" + dir() + "survey.dat", ""};
        expected.insert(expected.end(), c.statements.begin(), c.statements.end());
        EXPECT_EQ(test_support::read_records(scratch_.file("saved.run")), expected);
        const std::vector<std::string> replayed = batch_listing("saved.run", "saved.lst");
        // find() compares whole lines, so the blanks in the expected line count. A listing line
        // that merely contains the text does not match.
        EXPECT_NE(std::find(replayed.begin(), replayed.end(), c.printed), replayed.end());
    }
}

TEST_F(TerminationBoxTest, CancellingAnAnalysisDialogIsReportedAsCancelled) {
    // The command, its file dialog and its options dialog.
    const std::tuple<std::string, std::string, std::string> commands[] = {
        {"T-TEST", "201", "170"}, {"ANOVA", "201", "171"}, {"MNA", "202", "166"}};
    for (const auto& [command, files, dialog] : commands) {
        test_support::reset_session();
        core::session_settings().DataDirectory = dir();
        core::clear_file_assignments();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // Ends with the cancel and leaves the box that follows unanswered, so that its message
        // goes to standard error, where the check looks for it.
        script("expect 117\nselect 1072 " + command + "\nexpect " + files +
               "\nset 1115 survey.dic\nset 1061 survey.dat\npress 1\npress 1\nexpect " + dialog +
               "\npress 2\n");
        // Capture starts anew in each pass, so a message from the command before cannot satisfy
        // the check for this one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_statement_loop(), 0);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(command + " cancelled by user"), std::string::npos) << messages;
    }
}

}  // namespace
}  // namespace kalv::session
