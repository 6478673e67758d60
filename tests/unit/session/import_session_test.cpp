// IMPORT run by the statement loop: its held outputs take their files' places
// only when it ends normally, and its cancel is reported as a cancel.
#include "session/statement_loop.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/shared_text.h"
#include "platform/dialogs/script_backend.h"
#include "session/runfiles.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kalv::session {
namespace {

// Each test starts from a scratch data directory holding a CSV to import and a survey.dat that
// reads "old data". Reading survey.dat back therefore tells whether a run replaced it or left it
// alone.
class ImportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session(256, 32000);
        core::shared_text() = core::SharedTextBuffers{};
        core::session_settings().DataDirectory = scratch_.path();
        // survey.dat exists before each run, and the dialog scripts have no step that would answer
        // a question about replacing it.
        core::session_settings().OverwriteFiles = true;
        core::clear_file_assignments();
        core::reset_statement_reader();
        core::reset_statement_log();
        write("survey.csv", "a,b\r\n1,2\r\n3,4\r\n");
        write("survey.dat", "old data");
    }
    // These settings belong to the process, not to the fixture object, so they would carry over
    // into the next test. The dialog script in particular points into this test's own scratch
    // directory.
    void TearDown() override {
        core::close_statement_unit(core::kMainRunfileSource);
        core::clear_file_assignments();
        core::set_batch_mode(false);
        platform::use_dialog_script("");
    }

    // Binary mode keeps the \r\n pairs as given. The temporary stream closes at the end of the
    // statement, so the file is complete before the next step opens it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
    }
    // Runs IMPORT from a run file, its dialog answered by `script`.
    std::string run_import(const std::string& script) {
        write("script.txt", script);
        platform::use_dialog_script(scratch_.file("script.txt"));
        write("job.run", "IMPORT\r\n");
        EXPECT_TRUE(open_runfile(scratch_.file("job.run"), core::kMainRunfileSource));
        // The loop takes its statements from this unit, so the run file has to be open on it
        // first. All three tests pass through the check for 0 below: a failed or cancelled IMPORT
        // does not change the loop's return value.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_statement_loop(), 0);
        return testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no fixed order, and the tests compare the whole
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-import"};
};

TEST_F(ImportSessionTest, AFailureAfterTheDataLeavesTheOldFiles) {
    // The dictionary cannot be written where a directory stands; the data
    // file, written and held by then, must not replace the old one.
    std::filesystem::create_directory(scratch_.file("survey.dic"));
    const std::string messages = run_import("expect 153\nset 1550 survey.csv\npress 1544\npress 1\n");
    EXPECT_NE(messages.find("Abnormal termination of IMPORT"), std::string::npos) << messages;
    EXPECT_EQ(test_support::read_file(scratch_.file("survey.dat")), "old data");
    // The survey.dic listed here is the directory made above. Comparing the complete list, script
    // and run file included, also shows that no held file was left behind under another name.
    EXPECT_EQ(files(), (std::vector<std::string>{"job.run", "script.txt", "survey.csv", "survey.dat", "survey.dic"}));
    // An empty path means DATAOUT is no longer held once the failed command has ended.
    EXPECT_EQ(core::held_output_path("DATAOUT"), "");
}

TEST_F(ImportSessionTest, ANormalEndPutsTheFilesInPlace) {
    run_import("expect 153\nset 1550 survey.csv\npress 1544\npress 1\n");
    // Three bytes are enough to tell the new data file from the "old data" it replaced.
    EXPECT_EQ(test_support::read_file(scratch_.file("survey.dat")).substr(0, 3), "HDR");
    EXPECT_EQ(files(), (std::vector<std::string>{"job.run", "script.txt", "survey.csv", "survey.dat", "survey.dic"}));
    // After a normal end the imported file is also the assigned DATAIN, by its full path and not
    // the bare name.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), scratch_.file("survey.dat"));
}

TEST_F(ImportSessionTest, CancelIsReportedAsCancelled) {
    // The box is cancelled before any file name is set.
    const std::string messages = run_import("expect 153\npress 2\n");
    EXPECT_NE(messages.find("IMPORT cancelled by user"), std::string::npos) << messages;
    EXPECT_EQ(test_support::read_file(scratch_.file("survey.dat")), "old data");
}

}  // namespace
}  // namespace kalv::session
