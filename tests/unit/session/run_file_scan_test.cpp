#include "session/run_file_scan.h"

#include "core/listing/listing.h"
#include "core/options/statement_input.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::session {
namespace {

// What a batch run's files say before it runs: the files its command lines
// read, by the data directory of their place in the run, read as the run
// reads them: a title is text, a filter line comes before it, a command's
// own statements run up to its END, a SOURCE file gives one command its
// lines, and a run file that includes itself is read once.
TEST(RunFileScan, FilesTheStatementsReadAreKnownBeforeTheRun) {
    test_support::ScratchDirectory scratch("kalv-scan");
    const std::string sub = scratch.file("sub/");
    std::filesystem::create_directories(sub);
    const auto write = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    write(scratch.file("main.run"),
          "\xEF\xBB\xBFSET DP=" + sub + " OVER=YES\r\n"
          "USTATS IN=survey -\r\n"
          " OUT=result\r\n"
          "TEST DATAIN=title.dat\r\n"
          "VARS=V1 & a comment\r\n"
          "&INCLUDE inc.run\r\n"
          "REGRESSION DICTIN=reg.dic DATAIN=reg.dat\r\n"
          "INCLUDE V2=1\r\n"
          "SET DP=elsewhere\r\n"
          "USTATS DICTIN=own.dic\r\n"
          "END\r\n"
          "LISTDICT DICTIN=after.dic\r\n"
          "All\r\n"
          "VARS=V1\r\n"
          "END\r\n"
          "USTATS DICTIN=never.dic\r\n");
    write(sub + "inc.run", "\r\nLISTDICT DICTIN=inc.dic SOURCE=src.run ! DATAIN=cut.dat\r\n&INCLUDE inc.run\r\n");
    write(sub + "src.run", "TEST DATAIN=source_title.dat\r\nVARS=V1\r\nUSTATS DATAIN=unread.dat\r\n");
    for (const char* name : {"survey.DIC", "survey.DAT", "result.DIC", "title.dat", "inc.dic", "reg.dic", "reg.dat",
                             "own.dic", "after.dic", "never.dic", "cut.dat", "source_title.dat", "unread.dat"})
        write(sub + name, "x\r\n");

    core::session_state() = core::SessionState{};
    core::set_batch_mode(true);
    core::session_settings().DataDirectory = scratch.path();
    ASSERT_TRUE(core::open_statement_unit(core::kMainRunfileUnit, scratch.file("main.run")));
    note_files_named_by_run();
    core::close_statement_unit(core::kMainRunfileUnit);
    core::set_batch_mode(false);

    struct Case {
        std::string file;
        std::string read_as;  // "" when the run does not read it
    };
    const Case cases[] = {
        {"survey.DIC", "the DICTIN file " + sub + "survey.DIC"},
        {"survey.DAT", "the DATAIN file " + sub + "survey.DAT"},
        {"inc.run", "the run file " + sub + "inc.run"},
        {"inc.dic", "the DICTIN file " + sub + "inc.dic"},
        {"src.run", "the run file " + sub + "src.run"},
        {"reg.dic", "the DICTIN file " + sub + "reg.dic"},
        {"reg.dat", "the DATAIN file " + sub + "reg.dat"},
        {"after.dic", "the DICTIN file " + sub + "after.dic"},  // after REGRESSION's END
        {"result.DIC", ""},        // written, not read
        {"title.dat", ""},         // a title line
        {"own.dic", ""},           // one of REGRESSION's own statements
        {"never.dic", ""},         // after the END line that ends the run
        {"cut.dat", ""},           // in a comment
        {"source_title.dat", ""},  // the title in the SOURCE file
        {"unread.dat", ""},        // the SOURCE file's lines beyond the command's
    };
    for (const Case& c : cases) EXPECT_EQ(core::file_read_later_by_run(sub + c.file), c.read_as) << c.file;
}

// A batch run ends at a run file that is there but cannot be read, and says
// why when it gets there: the look ends there too, without a word, and the
// files named after it are not taken for files the run reads. A missing
// file is passed over by both, and so are the lines after it.
TEST(RunFileScan, EndsWhereTheRunEndsAtARunFileThatCannotBeRead) {
    test_support::ScratchDirectory scratch("kalv-scan");
    std::filesystem::create_directory(scratch.file("dir.inc"));
    std::filesystem::create_directory(scratch.file("dir.SET"));
    std::filesystem::create_symlink("loop.inc", scratch.file("loop.inc"));
    for (const char* name : {"before.dic", "after.dic"}) std::ofstream(scratch.file(name)) << "x\r\n";
    struct Case {
        std::string statement;
        bool read_on;  // the look goes on after it
    };
    const Case cases[] = {
        {"INCLUDE dir.inc", false},
        {"dir.SET", false},
        {"SET MS=loop.inc", false},
        {"USTATS DICTIN=before.dic SOURCE=loop.inc", false},
        {"INCLUDE nothing.inc", true},
        {"USTATS DICTIN=before.dic SOURCE=nothing.inc", true},
    };
    core::session_state() = core::SessionState{};
    core::set_batch_mode(true);
    core::session_settings().DataDirectory = scratch.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::ofstream(scratch.file("main.run"), std::ios::binary)
            << "USTATS DICTIN=before.dic\r\nTitle\r\nVARS=V1\r\n"
            << c.statement << "\r\nUSTATS DICTIN=after.dic\r\nTitle\r\nVARS=V1\r\n";
        ASSERT_TRUE(core::open_statement_unit(core::kMainRunfileUnit, scratch.file("main.run")));
        ::testing::internal::CaptureStderr();
        note_files_named_by_run();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        core::close_statement_unit(core::kMainRunfileUnit);
        EXPECT_EQ(core::file_read_later_by_run(scratch.file("before.dic")),
                  "the DICTIN file " + scratch.file("before.dic"));
        EXPECT_EQ(core::file_read_later_by_run(scratch.file("after.dic")).empty(), !c.read_on);
    }
    core::set_batch_mode(false);
}

}  // namespace
}  // namespace kalv::session
