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

// What a batch run's files say before it runs: the files its statements
// read, by the data directory of their place in the run.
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
          "All\r\n"
          "VARS=V1 & a comment\r\n"
          "&INCLUDE inc.run\r\n"
          "END\r\n"
          "USTATS DICTIN=never.dic\r\n");
    write(sub + "inc.run", "\r\nLISTDICT DICTIN=inc.dic SOURCE=src.run ! DATAIN=cut.dat\r\n");
    write(sub + "src.run", "USTATS DATAIN='src.dat'\r\n");
    for (const char* name : {"survey.DIC", "survey.DAT", "result.DIC", "inc.dic", "src.dat", "never.dic", "cut.dat"})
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
        {"src.dat", "the DATAIN file " + sub + "src.dat"},
        {"result.DIC", ""},  // written, not read
        {"never.dic", ""},   // after the END line
        {"cut.dat", ""},     // in a comment
    };
    for (const Case& c : cases) EXPECT_EQ(core::file_read_later_by_run(sub + c.file), c.read_as) << c.file;
}

}  // namespace
}  // namespace kalv::session
