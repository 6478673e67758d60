/*
 * Runs the statement loop over small run files in a scratch directory and checks what is left
 * behind: file assignments, log lines, messages, exit codes and files. run() stores the statements
 * as job.run, opens it on the main unit, makes that unit the source and starts the loop. The state
 * involved is global, so the base fixture resets it before a test and closes the unit and the
 * print file afterwards. Runs that must end the program are death tests, whose child process
 * reports through its exit code, standard error and files. Tests of print output and run file
 * names call those functions directly, without the loop.
 */
#include "session/statement_loop.h"

#include "core/batch_stop.h"
#include "core/files/logical_files.h"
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
#include "platform/terminal/session_mode.h"
#include "session/dispatch.h"
#include "session/output_handling.h"
#include "session/runfiles.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// A batch session over a scratch data directory, its run file on unit 1.
class StatementLoopTest : public ::testing::Test {
protected:
    // The whole structures are replaced first and single settings filled in after; the other way
    // round the reset would wipe the data directory and the page size. Batch mode is the starting
    // point, and tests of an interactive session switch it off themselves.
    void SetUp() override {
        core::run_status() = core::RunStatus{};
        core::listing_state() = core::ListingState{};
        core::session_settings() = core::SessionSettings{};
        core::session_settings().DataDirectory = scratch_.path();
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        core::session_state() = core::SessionState{};
        core::shared_text() = core::SharedTextBuffers{};
        core::set_batch_mode(true);
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        core::clear_file_assignments();
        core::reset_statement_reader();
        core::reset_statement_log();
    }
    // Also runs when an assertion ended the test early, so an open unit, a print file or batch
    // mode does not reach the next test.
    void TearDown() override {
        core::close_statement_unit(core::kMainRunfileSource);
        core::clear_file_assignments();
        core::finish_print_file();
        core::set_batch_mode(false);
    }

    void touch(const std::string& name) {
        // An output stream does not create directories, so for a name such as DATA/X.DIC the
        // folder has to be made first. The content is a mere placeholder.
        std::filesystem::create_directories(std::filesystem::path(scratch_.file(name)).parent_path());
        std::ofstream(scratch_.file(name)) << "x";
    }
    // Runs these statements as the main run file.
    int run(const std::string& statements) {
        // Binary mode keeps the \r\n endings exactly as the test wrote them. The stream is a
        // temporary that closes at the end of this statement, so the text is on disk before the
        // file is opened for reading.
        std::ofstream(scratch_.file("job.run"), std::ios::binary) << statements;
        // The name goes in without its extension, so each run also relies on open_runfile
        // completing "job". EXPECT is used because the ASSERT macros return without a value and
        // cannot stand in a function that returns int.
        EXPECT_TRUE(open_runfile("job", core::kMainRunfileSource));
        // The loop takes its statements from the unit named here; opening the file is not enough.
        // The Command Screen test names another source and calls the loop itself.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        return run_statement_loop();
    }
    // Tests append names straight to this, as in dir() + "SURVEY.DIC", so they count on the path
    // ending in a slash.
    std::string dir() const { return scratch_.path(); }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-loop"};
};

TEST_F(StatementLoopTest, RelativeNamesGoUnderTheDataDirectoryAndKeepTheirCase) {
    // The file on disk is DATA/X.DIC, but the assignment must read data/x.dic, as it was typed.
    // The absolute name after MATOUT must come through without the data directory in front.
    touch("DATA/X.DIC");
    EXPECT_EQ(run("TEST DICTIN=data/x.dic MATOUT=/abs/Y.MAT\r\n"), 0);
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "data/x.dic");
    EXPECT_EQ(core::find_assigned_file("MATOUT"), "/abs/Y.MAT");
}

TEST_F(StatementLoopTest, InAndOutAssignDictionaryAndDataPairs) {
    touch("SURVEY.DIC");
    touch("SURVEY.DAT");
    // One keyword stands for two assignments: IN=SURVEY gives DICTIN with SURVEY.DIC and DATAIN
    // with SURVEY.DAT. OUT=NEW does the same for the output pair, whose files do not exist
    // beforehand.
    EXPECT_EQ(run("TEST IN=SURVEY OUT=NEW\r\n"), 0);
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "SURVEY.DIC");
    EXPECT_EQ(core::find_assigned_file("DATAIN"), dir() + "SURVEY.DAT");
    EXPECT_EQ(core::find_assigned_file("DICTOUT"), dir() + "NEW.DIC");
    EXPECT_EQ(core::find_assigned_file("DATAOUT"), dir() + "NEW.DAT");
}

TEST_F(StatementLoopTest, AliasesQuotedNamesAndMatinLastingOneCommand) {
    touch("My Data.dic");
    touch("b.dat");
    touch("m.mat");
    // di and da are short for DICTIN and DATAIN. MATIN is empty once the command is over, while
    // the other two stay assigned, so only the log can still show that it was accepted.
    EXPECT_EQ(run("test di='My Data.dic' da=b.dat matin=m.mat\r\n"), 0);
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "My Data.dic");
    EXPECT_EQ(core::find_assigned_file("DATAIN"), dir() + "b.dat");
    EXPECT_EQ(core::find_assigned_file("MATIN"), "");
    const auto lines = core::statement_log_lines();
    ASSERT_EQ(lines.size(), 2u);  // the command line with its files, then a blank line
    // The log holds the line in its full form: command and keywords in capitals, aliases spelled
    // out, paths complete. Quotes surround the one path given with a blank in its name and take in
    // the directory as well.
    EXPECT_EQ(lines[0], "TEST DICTIN='" + dir() + "My Data.dic' DATAIN=" + dir() + "b.dat MATIN=" +
                            dir() + "m.mat");
    EXPECT_EQ(lines[1], "");
}

TEST_F(StatementLoopTest, FullAssignmentTableStopsTheBatchRun) {
    // The stop file is looked for in the scratch directory, and the child of the death test
    // inherits the working directory set here.
    std::filesystem::current_path(scratch_.path());
    // SetUp emptied the table, so exactly kMaxFileAssignments names fit. Each must report Done,
    // which proves that the failure below comes from MATOUT being one too many and not from a
    // table that was full earlier.
    for (int i = 0; i < core::kMaxFileAssignments; ++i)
        ASSERT_EQ(core::assign_file("U" + std::to_string(i), "f"), core::AssignStatus::Done);
    // The run ends the process with code 40, so it happens in a child. The table filled above is
    // copied into that child, and the stop file it writes is still there for the check that
    // follows.
    EXPECT_EXIT(run("TEST MATOUT=OUT.MAT\r\n"), ::testing::ExitedWithCode(40),
                "File Assignment error: MATOUT=");
    EXPECT_TRUE(std::filesystem::exists(scratch_.file("KALV_STOP40")));
}

TEST_F(StatementLoopTest, ContinuedCommandLineIsOneStatement) {
    touch("A.DIC");
    touch("B.DAT");
    // The hyphen at the end of the first line carries the statement on to the next. DATAIN stands
    // on the second line alone, so its assignment shows that both lines were read as one command.
    EXPECT_EQ(run("TEST DICTIN=A.DIC -\r\n  DATAIN=B.DAT\r\n"), 0);
    EXPECT_EQ(core::find_assigned_file("DATAIN"), dir() + "B.DAT");
}

TEST_F(StatementLoopTest, SourceFileServesOneCommand) {
    std::ofstream(scratch_.file("opts.run")) << "TEST\r\n";
    // The second TEST names no source file. If the unit stayed open after the first command, later
    // commands would find the old options still waiting there.
    EXPECT_EQ(run("TEST SOURCE=opts.run\r\nTEST\r\n"), 0);
    EXPECT_FALSE(core::statement_unit_open(core::kSourceFileSource));
}

TEST_F(StatementLoopTest, InteractiveFailureSkipsToTheNextCommandLine) {
    // A failing command ends a batch run, so going on after TABLES can be seen in an interactive
    // session only.
    core::set_batch_mode(false);
    touch("A.DIC");
    // TABLES is not built yet and fails; its option lines are skipped, and
    // the long command name that follows runs.
    EXPECT_EQ(run("TABLES\r\nVARS=1-3\r\nMORE OPTIONS\r\nTEST DICTIN=A.DIC\r\n"), 0);
    // The failure must not outlast the good command that came after it. The assignment below shows
    // that this command did run.
    EXPECT_TRUE(core::session_state().CommandFailedFlag == false);
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "A.DIC");
}

TEST_F(StatementLoopTest, DeleteWithoutPatternDeletesNothing) {
    touch("keep.tmp");
    // The order matters. Had the bare DELETE removed keep.tmp, the second command would have found
    // nothing and could not report one file. The pattern in capitals must also match the name in
    // small letters.
    EXPECT_EQ(run("DELETE\r\nDEL *.TMP\r\n"), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("keep.tmp")));
    EXPECT_EQ(window_->lines.back(), " Files deleted: 1");
}

// The Command Screen's statement gets the same hint as a run file's, without
// a line number.
TEST_F(StatementLoopTest, TheCommandScreenNamesTheCommandThatWasMeant) {
    core::set_batch_mode(false);
    // No run file is opened here. The loop is started directly and takes its statement from the
    // scripted dialog.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // The second "expect 117" checks that the same dialog returns after the refused command. The
    // closing press is the last action, and the loop must then come back with 0.
    std::ofstream(scratch_.file("script.txt")) << "expect 117\nset 1072 USTAT\npress 1\nanswer 1\n"
                                                   "expect 117\npress 1007\n";
    platform::use_dialog_script(scratch_.file("script.txt"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_statement_loop(), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    platform::use_dialog_script("");
    // The two lines are searched for as one piece, so nothing, not even a line number, may stand
    // between the error and its hint.
    EXPECT_NE(said.find("ERROR: Not a recognizable command. USTAT\nUSTAT is not a command; did you mean USTATS?\n"),
              std::string::npos)
        << said;
}

// Commands that fail the way no routine of ours should: by throwing.
void throw_runtime_error() { throw std::runtime_error("bad record count"); }
// Has no text of its own to pass on, unlike the runtime error, so the loop must recognise it by
// its type.
void throw_bad_alloc() { throw std::bad_alloc(); }

// The statement loop is the one place an exception ends: the command ends
// abnormally, as any failing command does.
class InternalErrorTest : public StatementLoopTest {
protected:
    void TearDown() override {
        // The replaced command is process-wide and would be run by later tests. It is withdrawn
        // here and not in the test body, so that an assertion that ends a test early cannot leave
        // it behind.
        set_command_entry_for_testing("", nullptr);
        StatementLoopTest::TearDown();
    }
};

TEST_F(InternalErrorTest, BatchRunStopsWithCodeNinetyAndTheReasonInTheListing) {
    struct Case {
        CommandEntry entry;
        std::string listed;
    };
    // A runtime error is listed with the command's name and its what() text. An allocation failure
    // gets the advice on storage instead, without the command's name.
    const Case cases[] = {
        {throw_runtime_error, " ***** Internal error in TEST: bad record count"},
        {throw_bad_alloc,
         " ***** Insufficient virtual memory; reduce max variables, max matrix dimension or "
         "problem parameters."},
    };
    std::filesystem::current_path(scratch_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        // Both cases use the same file names. Without the removal the second would find the stop
        // file and the listing of the first and could pass on them.
        std::filesystem::remove(scratch_.file("job.lst"));
        std::filesystem::remove(scratch_.file("KALV_STOP90"));
        set_command_entry_for_testing("TEST", c.entry);
        // Appended to, so written in place: the run in the death test's child
        // finishes the file this process opened.
        ASSERT_TRUE(assign_print_output("job.lst(append)", core::kPrintFileUnit));
        EXPECT_EXIT(run("TEST\r\nTEST\r\n"), ::testing::ExitedWithCode(90), "Abnormal termination of TEST");
        EXPECT_TRUE(std::filesystem::exists(scratch_.file("KALV_STOP90")));
        // The child wrote the listing, so it is read back from disk; nothing in this process's
        // memory shows it. The line ending in the search makes sure that the message is not
        // followed by more text.
        const std::string listing = test_support::read_file(scratch_.file("job.lst"));
        EXPECT_NE(listing.find(c.listed + "\r\n"), std::string::npos) << listing;
        // The child finished its own copy of the print file. This process still has the file open
        // and must close it before the next case assigns it again.
        core::finish_print_file();
    }
}

TEST_F(InternalErrorTest, InteractiveSessionGoesOnWithTheNextCommand) {
    core::set_batch_mode(false);
    touch("A.DIC");
    set_command_entry_for_testing("USTATS", throw_runtime_error);
    ::testing::internal::CaptureStderr();
    // USTATS throws, its option line VARS=V1 is passed over, and TEST is taken as the next
    // command. A result of 0 means that the exception did not get out of the loop.
    EXPECT_EQ(run("USTATS\r\nVARS=V1\r\nTEST DICTIN=A.DIC\r\n"), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Internal error in USTATS: bad record count"), std::string::npos) << said;
    // The run file went on at the next command line, which ran.
    EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "A.DIC");
    EXPECT_FALSE(core::session_state().CommandFailedFlag);
}

// A run file that is there but cannot be read is no missing file: what it
// holds belongs to the run. INCLUDE, SET MS=, x.SET and SOURCE= fail the
// statement that names it, as &INCLUDE does; a folder and a loop of links
// fail for root too, an unsearchable folder on the way for others alone.
class UnreadableRunFileTest : public StatementLoopTest {
protected:
    void SetUp() override {
        StatementLoopTest::SetUp();
        // A directory can be found under its name but not read as a file, and a link to itself
        // cannot be resolved. Both exist, which is what tells them from a missing file.
        std::filesystem::create_directory(scratch_.file("DIR.INC"));
        std::filesystem::create_directory(scratch_.file("DIR.SET"));
        std::filesystem::create_symlink("LOOP.INC", scratch_.file("LOOP.INC"));
        std::filesystem::create_directories(scratch_.file("SHUT/IN"));
        std::ofstream(scratch_.file("SHUT/IN.INC")) << "TEST\r\n";
        // Comes last, because the file below SHUT could no longer be created by an ordinary user
        // once the folder is closed.
        std::filesystem::permissions(scratch_.file("SHUT"), std::filesystem::perms::none);
    }
    void TearDown() override {
        // Has to come before the scratch directory is removed: without permission on SHUT an
        // ordinary user could not delete what is in it.
        std::filesystem::permissions(scratch_.file("SHUT"), std::filesystem::perms::owner_all);
        StatementLoopTest::TearDown();
    }
    // A session whose run file has not begun.
    void start_session() {
        // SetUp runs once per test, not once per case, so the loop over the cases calls this to
        // begin again. Clearing the assignments matters most: a DICTIN left by the case before
        // would look like success.
        core::close_statement_unit(core::kMainRunfileSource);
        core::reset_statement_reader();
        core::clear_file_assignments();
        core::session_state() = core::SessionState{};
        core::set_batch_mode(false);
    }
    struct Case {
        std::string statement;
        std::string fails;  // the statement named in its abnormal end
        std::string why;
    };
    std::vector<Case> cases() const {
        // The statement that fails is not always spelled like the name reported: the bare DIR.SET
        // is reported as INCLUDE.
        std::vector<Case> all = {
            {"INCLUDE DIR.INC", "INCLUDE", "Is a directory"},
            {"DIR.SET", "INCLUDE", "Is a directory"},
            {"SET MS=LOOP.INC", "SET", "Too many levels of symbolic links"},
            {"TEST SOURCE=LOOP.INC", "TEST", "Too many levels of symbolic links"},
        };
        // Root may search a folder whatever its permissions are, so for root this statement would
        // find its file and not fail.
        if (geteuid() != 0) all.push_back({"TEST SOURCE=SHUT/IN.INC", "TEST", "Permission denied"});
        return all;
    }
};

TEST_F(UnreadableRunFileTest, EndsABatchRunAsAFailedCommand) {
    std::filesystem::current_path(scratch_.path());
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.statement);
        std::filesystem::remove(scratch_.file("KALV_STOP90"));
        EXPECT_EXIT(run("TEST\r\n" + c.statement + "\r\nTEST DICTIN=A.DIC\r\n"), ::testing::ExitedWithCode(90),
                    "cannot be read: " + c.why + ".*Abnormal termination of " + c.fails + " \\(line 2 of job");
        EXPECT_TRUE(std::filesystem::exists(scratch_.file("KALV_STOP90")));
    }
}

// In a session the statement fails as a command does: &ONERROR DO runs the
// command after it. A missing file is passed over, as documented.
TEST_F(UnreadableRunFileTest, SetsTheFailureForOnErrorInASession) {
    touch("A.DIC");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.statement);
        start_session();
        ::testing::internal::CaptureStderr();
        // TEST follows &ONERROR DO and so runs only after a failure. DICTIN being assigned is
        // therefore the proof that the unreadable file set the failure.
        EXPECT_EQ(run(c.statement + "\r\n&ONERROR DO\r\nTEST DICTIN=A.DIC\r\n"), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot be read: " + c.why), std::string::npos) << said;
        EXPECT_EQ(core::find_assigned_file("DICTIN"), dir() + "A.DIC");
    }
    // The counterpart: a missing file gives a message but no failure, so &ONERROR DO passes over
    // TEST and DICTIN stays empty. That is conclusive only because this call has cleared the
    // assignment of the last case.
    start_session();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run("INCLUDE NOTHING.INC\r\n&ONERROR DO\r\nTEST DICTIN=A.DIC\r\n"), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"NOTHING.INC\" invalid or does not exist."),
              std::string::npos);
    EXPECT_EQ(core::find_assigned_file("DICTIN"), "");
}

// Adds nothing to the base fixture. Its tests call assign_print_output and open_runfile themselves
// and do not start the loop.
class PrintOutputTest : public StatementLoopTest {};

TEST_F(PrintOutputTest, AppendAndScreen) {
    std::ofstream(scratch_.file("results.txt"), std::ios::binary) << "old\r\n";
    ASSERT_TRUE(assign_print_output("results.txt(append)", core::kPrintFileUnit));
    EXPECT_EQ(core::listing_state().OutputUnit, core::kPrintFileUnit);
    core::print_line(" new");
    // Going back to the screen must also finish the print file, as the content is read straight
    // afterwards with no call to close it.
    ASSERT_TRUE(assign_print_output("screen", core::kPrintFileUnit));
    EXPECT_EQ(core::listing_state().OutputUnit, core::kWindowUnit);
    // The old line is kept, the new one follows, and closing adds a blank line and the citation
    // line.
    EXPECT_EQ(test_support::read_file(scratch_.file("results.txt")),
              "old\r\n new\r\n\r\n" + core::session_state().CitationLine + "\r\n");
}

TEST_F(PrintOutputTest, ScreenIsTheWholeNameOnly) {
    // The name begins with "screen" in capitals. A comparison of the first letters alone would
    // send the output to the window and create no file.
    ASSERT_TRUE(assign_print_output("SCREENSHOT.TXT", core::kPrintFileUnit));
    EXPECT_EQ(core::listing_state().OutputUnit, core::kPrintFileUnit);
    core::finish_print_file();  // the file takes its place when closed
    EXPECT_TRUE(std::filesystem::exists(scratch_.file("SCREENSHOT.TXT")));
}

TEST_F(PrintOutputTest, FileThatCannotBeOpenedFailsWithTheSystemsReason) {
    std::filesystem::create_directory(scratch_.file("adir"));
    struct Case {
        const char* name;
        const char* shown;
    };
    // One name has a parent folder that does not exist, the other is itself a folder, so the
    // system gives two different reasons. The name is shown as it was typed, without the data
    // directory.
    const Case cases[] = {
        {"nodir/out.lst", "Error: SPRINT assignment nodir/out.lst failed: No such file or directory\n"},
        {"adir", "Error: SPRINT assignment adir failed: Is a directory\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(assign_print_output(c.name, core::kPrintFileUnit));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.shown);
        // A failed assignment must leave the output where it was, on the window.
        EXPECT_EQ(core::listing_state().OutputUnit, core::kWindowUnit);
    }
}

TEST_F(PrintOutputTest, RunfileNameGainsRunWhenMissing) {
    std::ofstream(scratch_.file("JOB.RUN")) << "TEST\r\n";
    // Opened on the main unit, which TearDown closes. The failing names below use the source unit
    // and so do not disturb it.
    EXPECT_TRUE(open_runfile("JOB", core::kMainRunfileSource));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(open_runfile("CON", core::kSourceFileSource));
    EXPECT_FALSE(open_runfile("MISSING", core::kSourceFileSource));
    // Both messages show the name as given, without the .RUN that was tried, and each file is
    // reported once.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: RUN file \"CON\" invalid or does not exist.\n"
              "Error: RUN file \"MISSING\" invalid or does not exist.\n");
}

// A run file that is there but cannot be read says why, never that it does
// not exist. A directory fails for root too, where mode 000 would not.
TEST_F(PrintOutputTest, RunfileThatCannotBeReadSaysWhy) {
    std::filesystem::create_directory(scratch_.file("DIR.RUN"));
    // Reached by the name NEXT, so the added extension leads to a folder. The message must still
    // say NEXT.
    std::filesystem::create_directory(scratch_.file("NEXT.RUN"));
    struct Case {
        const char* name;
        const char* said;
    };
    const Case cases[] = {
        {"DIR.RUN", "RUN file \"DIR.RUN\" cannot be read: Is a directory"},
        {"NEXT", "RUN file \"NEXT\" cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        std::string problem;
        // This form hands the reason to the caller as well as printing it. The text in problem has
        // neither the "Error: " in front nor the line end that the printed message has.
        EXPECT_FALSE(open_runfile(c.name, core::kSourceFileSource, problem));
        EXPECT_EQ(problem, c.said);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: " + std::string(c.said) + "\n");
    }
    if (geteuid() != 0) {
        std::ofstream(scratch_.file("LOCKED.RUN")) << "TEST\r\n";
        // The permissions need not be put back: removing a file takes rights on its folder, not on
        // the file itself.
        std::filesystem::permissions(scratch_.file("LOCKED.RUN"), std::filesystem::perms::none);
        std::string problem;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(open_runfile("LOCKED.RUN", core::kSourceFileSource, problem));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(problem, "RUN file \"LOCKED.RUN\" cannot be read: Permission denied");
    }
}

}  // namespace
}  // namespace kalv::session
