/*
 * Tests how run-file text becomes statements: lines come in through numbered units, comments and
 * continuation dashes are removed, directives such as &INCLUDE and &ONERROR are acted on, and what
 * remains is returned as text ending in a blank. The reader, its log, the units and the session
 * and run status are global, so the fixture puts them back to a known state before a test and a
 * loop over cases often calls SetUp again. Fixture tests usually write a main run file, open it on
 * the main unit and then compare the statements, the log, stderr or the nesting unit. The later
 * plain tests go one layer down, to units, pipes and whole-file reading, and to the lookup of
 * command words.
 */
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "platform/os/files.h"
#include "support/scratch_directory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kalv::core {
namespace {

// The fixture object is new for each test, but the state it resets is global, so whatever SetUp
// leaves out carries over from the test before.
class StatementReaderTest : public ::testing::Test {
protected:
    // Also called by hand inside case loops, so it must work on a state already in use: the reader
    // and both units may still hold the previous case's input. It leaves the scratch files alone,
    // so a file written before a loop is there for every case.
    void SetUp() override {
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        run_status() = RunStatus{};
        session_state() = SessionState{};
        session_settings() = SessionSettings{};
        shared_text() = SharedTextBuffers{};
        set_batch_mode(false);
        reset_statement_reader();
        reset_statement_log();
        close_statement_unit(kMainRunfileUnit);
        close_statement_unit(kSourceFileUnit);
        // Relative &INCLUDE names are looked up here, which is why tests can write "&INCLUDE
        // inc.run" without a path.
        session_settings().DataDirectory = scratch_.path();
    }
    void TearDown() override {
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
        close_statement_unit(kSourceFileUnit);
    }

    // Binary mode keeps CR LF and byte order marks exactly as given. The stream is a temporary, so
    // the file is flushed and closed before the function returns.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
    }
    // Writes the main run file and reads statements from it.
    void run_file(const std::string& text) {
        // Overwrites main.run and opens the unit again from its first line, so one test may call
        // this several times. A failed ASSERT here leaves only this helper; the calling test runs
        // on.
        write("main.run", text);
        ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, scratch_.file("main.run")));
        session_state().StatementSourceUnit = kMainRunfileSource;
    }
    // The statements up to the end of input.
    std::vector<std::string> read_all() {
        // The text of the ending statement is not kept, so an END line does not show up in the
        // result. The end must come by the hundredth read, which limits a test to 99 statements;
        // the deepest list read here has 60.
        std::vector<std::string> texts;
        for (int guard = 0; guard < 100; ++guard) {
            Statement statement = read_statement();
            if (statement.end) return texts;
            texts.push_back(statement.text);
        }
        ADD_FAILURE() << "input never ended";
        return texts;
    }
    // Copies the log into a vector so it can be compared with Lines. The log holds source lines
    // without their line end, before joining: a continued statement gives one entry per line, with
    // its dash.
    std::vector<std::string> logged() {
        const auto lines = statement_log_lines();
        return {lines.begin(), lines.end()};
    }

    test_support::ScratchDirectory scratch_{"kalv-reader"};
};

using Lines = std::vector<std::string>;

TEST_F(StatementReaderTest, ContinuationJoinsLinesWithoutBlankAndLogsEach) {
    // The dash goes but the blank before it stays, so "A.DIC -" and "DATAIN=X" join as "A.DIC
    // DATAIN=X". With no blank before the dash, "V2,-" and "V3" join as "V2,V3".
    run_file("USTATS DICTIN=A.DIC -\r\nDATAIN=X\r\nVARS=V1,V2,-\nV3 -\n\n");
    Statement statement = read_statement();
    EXPECT_FALSE(statement.end);
    EXPECT_EQ(statement.text, "USTATS DICTIN=A.DIC DATAIN=X ");
    EXPECT_EQ(logged(), (Lines{"USTATS DICTIN=A.DIC -", "DATAIN=X"}));
    // A blank line ends a continuation; it holds nothing to log.
    EXPECT_EQ(read_statement().text, "VARS=V1,V2,V3 ");
    // Two lines from each of the two statements; the blank line that ended the second is not among
    // them.
    EXPECT_EQ(logged().size(), 4u);
    EXPECT_EQ(logged()[3], "V3 -");
    EXPECT_TRUE(read_statement().end);
}

// As Windows editors save a run file: the byte order mark is no part of the command.
TEST_F(StatementReaderTest, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
    // A hex escape runs on for as long as hex digits follow, so the text after \xBF must not begin
    // with 0-9 or A-F; U here and L below are fine.
    run_file("\xEF\xBB\xBFUSTATS DICTIN=A.DIC\r\nVARS=V1\r\n");
    EXPECT_EQ(read_all(), (Lines{"USTATS DICTIN=A.DIC ", "VARS=V1 "}));
    write("inc.run", "\xEF\xBB\xBFLISTDICT\n");
    run_file("&INCLUDE inc.run\n");
    EXPECT_EQ(read_all(), (Lines{"LISTDICT "}));
}

// The comment mark and what follows it are dropped, while the blank before the mark stays and the
// closing blank is added, so a commented line ends in two blanks. "VARS=V1-V5 " is 11 characters
// and becomes 12.
TEST_F(StatementReaderTest, CommentsAndTabs) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // An '&' is looked for before a '!', and the last '&' outside closed quotes is the one that
    // cuts: "A=1 & x & y" keeps "A=1 & x ". A quote that is never closed protects nothing, so
    // "X='R&D" is cut at its '&', and the lone apostrophe in "it's" does no harm. Tabs turn into
    // blanks.
    const Case cases[] = {
        {"VARS=V1-V5 & this is a comment", "VARS=V1-V5  "},
        {"VARS=V1-V5 ! this is a comment", "VARS=V1-V5  "},
        // The last '&' wins over any '!', even one after it.
        {"A & B ! C", "A  "},
        {"TITLE=X ! note & more", "TITLE=X ! note  "},
        {"A=1 & x & y", "A=1 & x  "},
        // Marks inside a closed pair of quotes are text.
        {"L='R&D staff'", "L='R&D staff' "},
        {"L=\"Hi!\" & note", "L=\"Hi!\"  "},
        {"L='R&D' & it's fine", "L='R&D'  "},
        {"X='R&D", "X='R "},
        {"A\tB", "A B "},
        {"X=1 &\tcomment", "X=1  "},
    };
    for (const Case& c : cases) {
        SetUp();
        run_file(c.line + "\n");
        const Statement statement = read_statement();
        EXPECT_FALSE(statement.end) << c.line;
        EXPECT_EQ(statement.text, c.expected) << c.line;
    }
    EXPECT_EQ(std::string("VARS=V1-V5  ").size(), 12u);
}

// END counts in upper or lower case, but it must start in the first column and be a whole word: "
// END" and "ENDX" are ordinary statements. Blanks, a CR or a comment may follow it.
TEST_F(StatementReaderTest, EndLineEndsTheInput) {
    struct Case {
        std::string line;
        bool ends;
    };
    const Case cases[] = {
        {"end", true},     {"END", true},     {"End   ", true}, {"END\r", true},
        {"END ! done", true}, {"Endline survey", false}, {"ENDX", false}, {" END", false},
    };
    for (const Case& c : cases) {
        SetUp();
        run_file(c.line + "\nUSTATS\n");
        const Statement statement = read_statement();
        if (c.ends) {
            EXPECT_TRUE(statement.end) << c.line;
            // The text is "END" however the line was written, and has no closing blank. It tells
            // an END line from the end of the file, which gives an empty text.
            EXPECT_EQ(statement.text, "END") << c.line;
        } else {
            EXPECT_FALSE(statement.end) << c.line;
            EXPECT_EQ(statement.text, c.line + " ") << c.line;
        }
    }
}

TEST_F(StatementReaderTest, BlankLineIsOneBlankStatementAndIsNotLogged) {
    // The empty line and the line of three blanks give the same two-character statement, so the
    // number of blanks on the line is lost.
    run_file("\n   \nUSTATS\n");
    for (int i = 0; i < 2; ++i) {
        const Statement statement = read_statement();
        EXPECT_FALSE(statement.end);
        EXPECT_EQ(statement.text, "  ");  // the blank and the blank after it: length 2
    }
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(read_statement().text, "USTATS ");
    EXPECT_EQ(logged(), Lines{"USTATS"});
}

TEST_F(StatementReaderTest, EndOfInputReturnsEmptyWithEndSet) {
    run_file("USTATS -\n");
    const Statement statement = read_statement();  // the begun statement is dropped
    EXPECT_TRUE(statement.end);
    EXPECT_TRUE(statement.text.empty());
}

TEST_F(StatementReaderTest, SkipAndCommentDirectivesAreReadOver) {
    // These lines yield no statement, yet each is logged. "! include all cases" is a comment and
    // must not be taken for an &INCLUDE, and the unknown word after &ONERROR has no effect.
    run_file("&SKIP\n&ENDSKIP\n! any text\n! include all cases\n&ONERROR FOO\nUSTATS\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_all(), Lines{"USTATS "});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no include was tried
    EXPECT_EQ(logged(), (Lines{"&SKIP", "&ENDSKIP", "! any text", "! include all cases",
                               "&ONERROR FOO", "USTATS"}));
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit);
}

TEST_F(StatementReaderTest, IncludeFilesNestAndReturn) {
    // The names differ in case from those that ask for them: "my file.run" finds My File.RUN and
    // deeper.run finds Deeper.Run. The quotes in the directive let the name contain a blank.
    write("My File.RUN", "TITLE=inner\n&include " + scratch_.file("deeper.run") + "\nTITLE=after\n");
    write("Deeper.Run", "VARS=V1\n");
    run_file("USTATS\n&INCLUDE \"my file.run\"\nPRINT=MEAN\n");

    EXPECT_EQ(read_statement().text, "USTATS ");
    EXPECT_EQ(read_statement().text, "TITLE=inner ");
    EXPECT_EQ(include_nesting_unit(), 101);
    EXPECT_TRUE(statement_unit_open(101));
    EXPECT_EQ(read_statement().text, "VARS=V1 ");
    // Still 102 although the last line of the inner file has been returned. A file's end is
    // noticed by the read that finds no more lines in it, so the step back to 101 comes with the
    // next statement.
    EXPECT_EQ(include_nesting_unit(), 102);
    EXPECT_EQ(read_statement().text, "TITLE=after ");
    EXPECT_EQ(include_nesting_unit(), 101);
    EXPECT_FALSE(statement_unit_open(102));
    EXPECT_EQ(read_statement().text, "PRINT=MEAN ");
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit);
    EXPECT_FALSE(statement_unit_open(101));
    EXPECT_TRUE(read_statement().end);
    EXPECT_EQ(logged()[1], "&INCLUDE \"my file.run\"");
}

TEST_F(StatementReaderTest, EachStatementKnowsTheFileAndLineItBeganOn) {
    write("sub.run", "\nTABLES\n");
    session_state().CommandFailedFlag = true;
    // Continuations, directives and skipped lines (taken back after skipping) count.
    run_file("USTATS -\nDICTIN=A\n&INCLUDE sub.run\n&ONERROR SKIP\nFOO\nBAR\nTEST\n");
    struct Expected {
        std::string text;
        std::string file;
        int line;
    };
    const Expected expected[] = {
        {"USTATS DICTIN=A ", "main.run", 1},
        {"  ", "sub.run", 1},  // a blank line
        {"TABLES ", "sub.run", 2},
        {"TEST ", "main.run", 7},
    };
    // SetUp is not relied on to clear this count, so the test compares against its value at the
    // start.
    const long long ends = end_of_input_count();
    for (const Expected& e : expected) {
        EXPECT_EQ(read_statement().text, e.text);
        EXPECT_EQ(last_statement_position().file, e.file) << e.text;
        EXPECT_EQ(last_statement_position().line, e.line) << e.text;
    }
    // The end of sub.run was passed by now, so the end of an included file does not raise the
    // count; only the end of the whole input does.
    EXPECT_EQ(end_of_input_count(), ends);
    EXPECT_TRUE(read_statement().end);
    EXPECT_EQ(end_of_input_count(), ends + 1);
}

// A file that ends inside a statement: a failure names the line it began
// on and quotes that statement, not the one before.
TEST_F(StatementReaderTest, AStatementTheFileEndsInsideIsTheOneShown) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The dash that ended the reading is still shown, while a dash already used to join two lines
    // is gone: "VARS=V1,-" and "V2 -" show as "VARS=V1,V2 -". For the include, the position stays
    // in part.run although reading has gone back to main.run and ended there.
    const Case cases[] = {
        {"USTATS\nAges\nVARS=V1 -\n", " (line 3 of main.run: VARS=V1 -)"},
        {"USTATS\nAges\nVARS=V1-", " (line 3 of main.run: VARS=V1-)"},
        {"USTATS\nAges\nVARS=V1,-\nV2 -\n", " (line 3 of main.run: VARS=V1,V2 -)"},
        {"USTATS\nAges\n&INCLUDE part.run\n", " (line 1 of part.run: VARS=V1 -)"},
        {"USTATS\nAges\nVARS=V1\n", " (line 3 of main.run: VARS=V1)"},
    };
    write("part.run", "VARS=V1 -\n");
    for (const Case& c : cases) {
        run_file(c.text);
        read_all();
        EXPECT_EQ(last_statement_shown(), c.shown) << c.text;
    }
}

// An exact match in case comes before a match that ignores case. The test needs a file system that
// can hold a.run and A.RUN side by side.
TEST_F(StatementReaderTest, IncludeNameKeepsItsCase) {
    write("a.run", "LOWER\n");
    write("A.RUN", "UPPER\n");
    run_file("&INCLUDE a.run\n&INCLUDE A.RUN\n");
    EXPECT_EQ(read_all(), (Lines{"LOWER ", "UPPER "}));
}

TEST_F(StatementReaderTest, MissingIncludeIsReportedAndReadingGoesOn) {
    // The message gives the name with the data directory in front. Unlike an include that exists
    // but cannot be read, a missing one is not handed back as a statement.
    run_file("&INCLUDE nothere.run\nUSTATS\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_all(), Lines{"USTATS "});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: INCLUDE file \"" + scratch_.file("nothere.run") +
                  "\" invalid or does not exist.\n");
}

// Includes nest as deep as the files go: none is refused for its depth.
TEST_F(StatementReaderTest, DeeplyNestedIncludesAreAllRead) {
    constexpr int kDepth = 60;
    // Each file includes the next before its own line, so the innermost line, LINE60, comes out
    // first and the others follow as the files end, from LINE59 down to LINE1 and then MAIN.
    for (int level = 1; level <= kDepth; ++level)
        write("inc" + std::to_string(level) + ".run",
              (level < kDepth ? "&INCLUDE inc" + std::to_string(level + 1) + ".run\n" : std::string()) + "LINE" +
                  std::to_string(level) + "\n");
    run_file("&INCLUDE inc1.run\nMAIN\n");
    testing::internal::CaptureStderr();
    Statement first = read_statement();
    EXPECT_EQ(first.text, "LINE" + std::to_string(kDepth) + " ");
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit + kDepth);
    Lines expected;
    for (int level = kDepth - 1; level >= 1; --level) expected.push_back("LINE" + std::to_string(level) + " ");
    expected.push_back("MAIN ");
    EXPECT_EQ(read_all(), expected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// However deep the chain, no file stays open for the one it includes: a
// chain deeper than the files a process may hold open is read all the same.
TEST_F(StatementReaderTest, NestedIncludesHoldNoFileOpen) {
    constexpr int kDepth = 300;
    for (int level = 1; level < kDepth; ++level)
        write("inc" + std::to_string(level) + ".run", "&INCLUDE inc" + std::to_string(level + 1) + ".run\n");
    write("inc" + std::to_string(kDepth) + ".run", "BOTTOM\n");
    // Counts the entries in /proc/self/fd, so it depends on Linux. The iterator's own descriptor
    // is in both counts and cancels out.
    const auto files_open = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    // Taken before run_file opens main.run, so the comparison below also shows that the main file
    // is not held open while its includes are read.
    const auto before = files_open();
    run_file("&INCLUDE inc1.run\nMAIN\n");
    EXPECT_EQ(read_statement().text, "BOTTOM ");
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit + kDepth);
    EXPECT_LE(files_open(), before);
    EXPECT_EQ(read_all(), Lines{"MAIN "});
}

// An &INCLUDE file that is there but cannot be read is no missing file:
// the failure names it with the reason, the &INCLUDE line is handed back
// with AbortFlag set, and the line after it is read next.
TEST_F(StatementReaderTest, AnIncludeThatCannotBeReadFailsWithTheReason) {
    struct Case {
        std::string name;
        std::string reason;
    };
    // Created once before the loop, since SetUp does not empty the scratch directory.
    std::filesystem::create_directory(scratch_.file("folder.run"));
    const Case cases[] = {
        {scratch_.file("folder.run"), "Is a directory"},
        {"/dev/null", "it is neither a regular file nor a pipe"},
    };
    for (const Case& c : cases) {
        SetUp();
        run_file("&INCLUDE " + c.name + "\nNEXT\n");
        testing::internal::CaptureStderr();
        const Statement statement = read_statement();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(statement.end);
        EXPECT_EQ(statement.text, "&INCLUDE " + c.name + " ");
        EXPECT_TRUE(run_status().AbortFlag) << c.name;
        EXPECT_EQ(said, "ERROR: INCLUDE file \"" + c.name + "\" cannot be read: " + c.reason + "\n");
        EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit);
        run_status().AbortFlag = false;
        EXPECT_EQ(read_statement().text, "NEXT ");
    }
}

// The look over a run reads its &INCLUDE files as the run will: one not
// there, or one it cannot look into (a pipe), is read past; one that is
// there but cannot be read ends a batch run, and so the look, while a
// session's run goes on after it.
TEST_F(StatementReaderTest, ADryReadingEndsWhereABatchRunFailsAtAnInclude) {
    struct Case {
        int error;
        bool batch;
        Lines read;
    };
    const Case cases[] = {
        {ENOENT, true, {"BEFORE ", "AFTER "}},
        {platform::kNotAPlainFile, true, {"BEFORE ", "AFTER "}},
        {EISDIR, true, {"BEFORE "}},
        {EMFILE, true, {"BEFORE "}},
        {EISDIR, false, {"BEFORE ", "AFTER "}},
    };
    for (const Case& c : cases) {
        SetUp();
        set_batch_mode(c.batch);
        // Stands in for opening the include: it refuses every file and passes back the case's
        // error number, so that number and the batch setting alone decide how the reading goes on.
        const DryRunFileOpener open = [&](int, const std::string&, const StatementLinePosition&, int& error) {
            error = c.error;
            return false;
        };
        DryReading reading(scratch_.path(), open);
        // The text goes to the main unit's number shifted by kDryUnitOffset. While the DryReading
        // object lives, read_statement takes its lines from there, so the object must be created
        // before the reading and outlive it.
        open_statement_text(kDryUnitOffset + kMainRunfileUnit, "BEFORE\n&INCLUDE x.run\nAFTER\n", "main.run");
        EXPECT_EQ(read_all(), c.read) << c.error << (c.batch ? " in batch" : " in a session");
        EXPECT_TRUE(read_statement().end);
        // Unlike a real read of an unreadable include, a dry reading that stops there leaves
        // AbortFlag unset.
        EXPECT_FALSE(run_status().AbortFlag);
    }
    // Batch mode is global and TearDown does not reset it.
    set_batch_mode(false);
}

// A SOURCE file closes after its command, but an &INCLUDE file it opened
// is read on: the SOURCE file is still being read through it, and naming
// it again is a cycle.
TEST_F(StatementReaderTest, AnIncludeOpenedFromASourceFileKeepsItBeingRead) {
    write("src.run", "&INCLUDE inc.run\n");
    write("inc.run", "TITLE\nUSTATS SOURCE=src.run\n");
    run_file("USTATS SOURCE=src.run\n");
    EXPECT_EQ(read_statement().text, "USTATS SOURCE=src.run ");
    // The test does here what the USTATS command would: it opens the SOURCE file on its own unit
    // and switches the reader to it. The next read follows the &INCLUDE in src.run and returns
    // TITLE from inc.run.
    ASSERT_TRUE(open_statement_unit(kSourceFileUnit, scratch_.file("src.run")));
    session_state().StatementSourceUnit = kSourceFileSource;
    session_state().RunfileName = "main.run";
    EXPECT_EQ(read_statement().text, "TITLE ");
    // The command is over and the source is the main file again, but inc.run still has a line
    // left, so the next statement comes from there and not from main.run.
    close_statement_unit(kSourceFileUnit);
    session_state().StatementSourceUnit = kMainRunfileSource;
    EXPECT_EQ(read_statement().text, "USTATS SOURCE=src.run ");
    // The chain starts with RunfileName and lists the files still being read, with the asked-for
    // file at the end. A file not among them gives an empty string.
    EXPECT_EQ(run_file_cycle(scratch_.file("src.run")), "main.run > src.run > inc.run > src.run");
    EXPECT_EQ(run_file_cycle(scratch_.file("other.run")), "");
    EXPECT_TRUE(read_statement().end);
    // Once the &INCLUDE file is done, so is the SOURCE file.
    EXPECT_EQ(run_file_cycle(scratch_.file("src.run")), "");
}

TEST_F(StatementReaderTest, EndOfIncludeDropsItsUnfinishedStatement) {
    write("part.run", "VARS=V1 -\n");
    // Without the drop, the dash at the end of part.run would join the next line of main.run and
    // give "VARS=V1 TABLES ".
    run_file("&INCLUDE part.run\nTABLES\n");
    EXPECT_EQ(read_all(), Lines{"TABLES "});
}

TEST_F(StatementReaderTest, OnErrorDirectives) {
    const std::string commands = "USTATS DICTIN=A\nVARS=V1\n! note\ncorrelations DICTIN=B\nVARS=V2\n";
    struct Case {
        std::string directive;
        bool failed;
        Lines expected;
    };
    const Lines all = {"USTATS DICTIN=A ", "VARS=V1 ", "correlations DICTIN=B ", "VARS=V2 "};
    // What is left after one skip: USTATS, its VARS line and the comment are passed over, and
    // reading resumes at the next command, which may be in lower case.
    const Lines skipped = {"correlations DICTIN=B ", "VARS=V2 "};
    // SKIP passes over the next command when the last one failed, DO when it did not, and SKIPALL
    // ends the input after a failure. "&ON ERROR" is accepted, but with a blank after the '&' or
    // an unknown word the line changes nothing.
    const Case cases[] = {
        {"&ONERROR SKIP", false, all},     {"&ONERROR SKIP", true, skipped},
        {"&onerror do", false, skipped},   {"&ONERROR DO", true, all},
        {"&ONERROR SKIPALL", false, all},  {"&ON ERROR SKIPALL", true, {}},
        {"&ONERROR NEVER", true, all},     {"& ONERROR SKIP", true, all},
    };
    for (const Case& c : cases) {
        SetUp();
        session_state().CommandFailedFlag = c.failed;
        run_file(c.directive + "\n" + commands);
        EXPECT_EQ(read_all(), c.expected) << c.directive << " failed=" << c.failed;
    }
}

TEST_F(StatementReaderTest, SkippingStopsAtTheNextOnErrorLine) {
    session_state().CommandFailedFlag = true;
    // The line that stops the skipping is itself carried out. The failed flag is still set, so DO
    // skips nothing and TABLES is read.
    run_file("&ONERROR SKIP\nUSTATS\nVARS=V1\n&ONERROR DO\nTABLES\nVARS=V2\n");
    EXPECT_EQ(read_all(), (Lines{"TABLES ", "VARS=V2 "}));
}

TEST_F(StatementReaderTest, SkipAllClosesEveryInclude) {
    // The directive sits two files deep, in b.run, so neither B, A nor MAIN may be returned and
    // units 101 and 102 must both be closed.
    write("a.run", "&INCLUDE b.run\nA\n");
    write("b.run", "&ONERROR SKIPALL\nB\n");
    session_state().CommandFailedFlag = true;
    run_file("&INCLUDE a.run\nMAIN\n");
    const Statement statement = read_statement();
    EXPECT_TRUE(statement.end);
    EXPECT_TRUE(statement.text.empty());
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit);
    EXPECT_FALSE(statement_unit_open(101));
    EXPECT_FALSE(statement_unit_open(102));
}

TEST_F(StatementReaderTest, EndOfIncludeWhileSkippingReadsTheEnclosingInput) {
    write("a.run", "&ONERROR SKIP\nUSTATS\nVARS=V1\n");
    session_state().CommandFailedFlag = true;
    run_file("&INCLUDE a.run\nTABLES\n");
    EXPECT_EQ(read_all(), Lines{"TABLES "});
}

TEST_F(StatementReaderTest, StatementTooLong) {
    struct Case {
        std::string text;
        bool too_long;
        std::string returned;  // of a statement too long: its first word, at most 5000 characters
    };
    // The limit is 5000 characters after joining, without the closing blank, the dash or a comment
    // and the blanks before it. 3000 and 2000 characters just fit; 3000 and 2001 do not, and the
    // text is cut back to 5000.
    const std::string full(5000, 'A');
    const Case cases[] = {
        {full, false, ""},
        {full + "   & a comment that does not count", false, ""},
        {full + "B", true, full + " "},
        {std::string(3000, 'A') + "-\n" + std::string(2001, 'B'), true,
         std::string(3000, 'A') + std::string(2000, 'B') + " "},
        {std::string(3000, 'A') + "-\n" + std::string(2000, 'B'), false, ""},
        {"USTATS DATAIN=" + full, true, "USTATS "},
    };
    for (const Case& c : cases) {
        SetUp();
        run_file(c.text + "\nNEXT\n");
        testing::internal::CaptureStderr();
        const Statement statement = read_statement();
        const std::string box = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(statement.end);
        EXPECT_EQ(run_status().AbortFlag, c.too_long);
        if (c.too_long) {
            EXPECT_EQ(statement.text, c.returned);
            EXPECT_EQ(box, "ERROR: Statement too long\n");
        } else {
            // 5000 characters and the closing blank, also for the case with three blanks before
            // its comment.
            EXPECT_EQ(statement.text.size(), 5001u);
            EXPECT_EQ(box, "");
        }
        EXPECT_EQ(read_statement().text, "NEXT ");  // the long statement was read whole
    }
}

TEST_F(StatementReaderTest, LineBeyondTheLongestRecordIsCutAndTheNextLineFollows) {
    // Far longer than any statement: refused as too long, never held whole.
    run_file(std::string(200000, 'A') + "\r\nNEXT\r\n");
    testing::internal::CaptureStderr();
    read_statement();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Statement too long\n");
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_EQ(read_statement().text, "NEXT ");

    close_statement_unit(kMainRunfileUnit);
    // The line has 64001 characters: the first 64000 are returned and the C is dropped without
    // becoming a line of its own. Reading by line has no 5000 limit; that one applies to
    // statements.
    write("wide.run", std::string(64000, 'B') + "C\nlast");
    ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, scratch_.file("wide.run")));
    EXPECT_EQ(read_statement_line(kMainRunfileUnit), std::string(64000, 'B'));
    EXPECT_EQ(read_statement_line(kMainRunfileUnit), "last");
}

TEST_F(StatementReaderTest, KeyboardReadsStandardInput) {
    std::istringstream typed("VARS=V1 -\r\nV2\nend\n");
    std::streambuf* saved = std::cin.rdbuf(typed.rdbuf());
    session_state().StatementSourceUnit = kKeyboardSource;
    EXPECT_EQ(read_statement().text, "VARS=V1 V2 ");
    EXPECT_EQ(read_statement().text, "END");
    EXPECT_TRUE(read_statement().end);
    // Must happen before typed goes out of scope, or std::cin would keep pointing to a destroyed
    // buffer.
    std::cin.rdbuf(saved);
    std::cin.clear();
}

TEST(StatementInput, UnitsOpenCloseAndTakeLinesBack) {
    test_support::ScratchDirectory scratch("kalv-input");
    std::ofstream(scratch.file("Job.Run"), std::ios::binary) << "one\r\ntwo\nthree";
    EXPECT_FALSE(open_statement_unit(2, scratch.file("missing.run")));
    EXPECT_FALSE(open_statement_unit(2, scratch.path()));  // a directory is no run file
    EXPECT_FALSE(statement_unit_open(2));
    ASSERT_TRUE(open_statement_unit(2, scratch.file("JOB.RUN")));
    EXPECT_EQ(read_statement_line(2), "one");
    // A line taken back is returned once by the next read, ahead of the rest of the file: "again"
    // comes before "two".
    push_back_statement_line(2, "again");
    EXPECT_EQ(read_statement_line(2), "again");
    EXPECT_EQ(read_statement_line(2), "two");
    EXPECT_EQ(read_statement_line(2), "three");
    // The end is nullopt and not an empty string, so it cannot be mistaken for an empty line.
    EXPECT_EQ(read_statement_line(2), std::nullopt);
    close_statement_unit(2);
    EXPECT_FALSE(statement_unit_open(2));
    EXPECT_EQ(read_statement_line(2), std::nullopt);
    push_back_statement_line(2, "lost");  // a closed unit takes nothing back
    EXPECT_EQ(read_statement_line(2), std::nullopt);
}

// A run file from a pipe (a process substitution, a FIFO) cannot go back to
// its start: it is read whole first, and then line by line as the same bytes
// in a file are, damaged ones too; a device is refused.
TEST(StatementInput, APipeIsReadWholeAndADeviceRefused) {
    test_support::ScratchDirectory scratch("kalv-input");
    const std::string fifo = scratch.file("job.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs
    // its own thread. It is joined after the open, which by then has read the pipe to its end.
    const auto lines_of = [](const std::string& path, bool piped, const std::string& sent) {
        std::thread writer;
        if (piped) writer = std::thread([&] { std::ofstream(path, std::ios::binary) << sent; });
        // Starts at a value that is neither 0 nor an error number used here, so the check below
        // shows that a successful open sets it to 0.
        int error = -2;
        const bool opened = open_statement_unit(2, path, error);
        if (writer.joinable()) writer.join();
        std::vector<std::string> lines;
        EXPECT_TRUE(opened);
        EXPECT_EQ(error, 0);
        while (std::optional<std::string> line = read_statement_line(2)) lines.push_back(*line);
        close_statement_unit(2);
        return lines;
    };
    const std::vector<std::string> plain = {"SET DP=.", "USTATS", "last"};
    EXPECT_EQ(lines_of(fifo, true, "\xEF\xBB\xBFSET DP=.\r\nUSTATS\nlast"), plain);
    EXPECT_EQ(lines_of(fifo, true, ""), std::vector<std::string>{});
    // The length is given because the bytes begin with a zero, where a plain C string would
    // already end.
    const std::string damaged = std::string(70000, 'A') + "\n" + std::string("\0\xff\xfe\x1a\r\r\n\x80\xEF\xBB", 11);
    std::ofstream(scratch.file("damaged.run"), std::ios::binary) << damaged;
    const std::vector<std::string> from_file = lines_of(scratch.file("damaged.run"), false, "");
    ASSERT_FALSE(from_file.empty());
    EXPECT_EQ(from_file.front(), std::string(64000, 'A'));
    // Comparing with what the file gave avoids spelling out how the damaged bytes split into
    // lines.
    EXPECT_EQ(lines_of(fifo, true, damaged), from_file);

    int error = 0;
    // This device never reaches an end, so it has to be refused by its kind and not read whole
    // first.
    EXPECT_FALSE(open_statement_unit(2, "/dev/zero", error));
    EXPECT_EQ(error, platform::kNotAPlainFile);
    EXPECT_FALSE(statement_unit_open(2));
}

// How a run file is taken whole, told apart from what it cannot be: a
// pipe is left unread when it is not to be read (the look never waits on
// one), a plain file bigger than the run keeps in memory is taken in part.
TEST(StatementInput, RunFileTextsAndWhyTheyCannotBeRead) {
    test_support::ScratchDirectory scratch("kalv-input");
    std::ofstream(scratch.file("plain.run"), std::ios::binary) << "USTATS\r\n";
    ASSERT_EQ(mkfifo(scratch.file("job.fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
        std::string text;
    };
    const Case cases[] = {
        {scratch.file("plain.run"), 0, "USTATS\r\n"},
        {scratch.file("PLAIN.RUN"), 0, "USTATS\r\n"},
        {scratch.file("missing.run"), ENOENT, ""},
        {scratch.path(), EISDIR, ""},
        {"/dev/zero", platform::kNotAPlainFile, ""},
        {scratch.file("job.fifo"), platform::kNotAPlainFile, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that a failure clears the text and leaves nothing from an
        // earlier call.
        std::string text = "old";
        bool whole = false;
        // With false, a pipe is reported as kNotAPlainFile at once. Nobody writes to job.fifo
        // here, so waiting for its content would hang the test.
        EXPECT_EQ(read_run_file_text(c.path, false, text, whole), c.error) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
        EXPECT_EQ(whole, c.error == 0) << c.path;
    }
    EXPECT_EQ(run_file_error_text(EISDIR), "Is a directory");
    EXPECT_EQ(run_file_error_text(platform::kNotAPlainFile), "it is neither a regular file nor a pipe");
}

// 0 means no such command. The word must match in full and in upper case, though blanks after it
// are ignored. The expected numbers are positions in the table, so moving an entry changes them.
TEST(CommandTable, FindCommandIndex) {
    struct Case {
        std::string word;
        int expected;
    };
    const Case cases[] = {
        {"USTATS", 43},   {"QUIT", 0},       {"AGGREGATION", 1}, {"TEST", 46},
        {"USTATS      ", 43}, {"INDEX_RELIABILITY", 18}, {"T-TEST", 41},
        {"USTAT", 0},     {"ustats", 0},     {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(find_command_index(c.word), c.expected) << c.word;
}

}  // namespace
}  // namespace kalv::core
