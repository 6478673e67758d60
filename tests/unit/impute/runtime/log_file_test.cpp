/*
 * Checks what reaches the log file, the attached run window and standard error when a guarded run
 * writes lines or fails. The log opens on its first write and starts each opening with an empty
 * line. Options decide the mirroring: an empty option list shows lines in the window, while batch
 * keeps them to the log. The fixture attaches a collecting window around each test.
 */
#include "impute/runtime/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::FixedClock;
using test_support::kFixedTime;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScratchDirectory;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view is copied into a string because its characters need not outlive the call.
        attach_run_window([this](std::string_view line) { window.emplace_back(line); });
    }
    // The callback holds a pointer to this fixture, so it must be detached before the fixture is
    // destroyed.
    void TearDown() override { detach_run_window(); }

    FixedClock clock;
    ScratchDirectory scratch{"impute"};
    std::vector<std::string> window;
};

// The time takes a line of its own before the text. The log cuts a line at 126 characters and the
// window at 80, and the log's opening empty line is not shown in the window.
TEST_F(LogFileTest, LinesTimesAndTheRunWindow) {
    const std::string long_text(200, 'x');
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [&] {
        write_log_line(true, "  Begin execution");
        write_log_line(false, long_text);
    }, {}), 0);
    EXPECT_EQ(read_file(scratch.file("job.log")),
              std::string("\n") + kFixedTime + "\n  Begin execution\n" + long_text.substr(0, 126) + "\n");
    const std::vector<std::string> shown = {kFixedTime, "  Begin execution", long_text.substr(0, 80)};
    EXPECT_EQ(window, shown);
}

TEST_F(LogFileTest, BatchMirrorsNothing) {
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [] { write_log_line(true, "  Step"); }, {"/BATCH"}), 0);
    EXPECT_EQ(read_file(scratch.file("job.log")), std::string("\n") + kFixedTime + "\n  Step\n");
    EXPECT_TRUE(window.empty());
}

// Closing in mid-run is allowed: the next write opens the log again by itself, and the second
// empty line marks that new opening.
TEST_F(LogFileTest, ReopenedAfterCloseAppendingWithAnEmptyLine) {
    run_guarded(scratch.file("job.set"), [] {
        write_log_line(false, "  One");
        close_log_file();
        EXPECT_FALSE(log_file_is_open());
        write_log_line(false, "  Two");
    });
    EXPECT_EQ(read_file(scratch.file("job.log")), "\n  One\n\n  Two\n");
}

TEST_F(LogFileTest, TheErrorLineReachesStandardErrorWhereTheLogCannotShowIt) {
    // Batch, the log cannot be opened: standard error alone.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_guarded(scratch.file("missing/job.set"), [] { write_log_line(false, "  One"); }), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Can't open logfile " + scratch.file("missing/job.log") + ": No such file or directory\n");
    // A missing folder is an error and must not be created on the way.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("missing")));

    // A pipe at the log's name, which nobody reads: refused at once.
    ASSERT_EQ(mkfifo(scratch.file("pipe.log").c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_guarded(scratch.file("pipe.set"), [] { write_log_line(false, "  One"); }), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Can't open logfile " + scratch.file("pipe.log") + ": Not a regular file\n");

    // Batch, logged: nothing on standard error.
    ::testing::internal::CaptureStderr();
    // Here the log is open and takes the error line, so the captured standard error stays empty.
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [] {
        write_log_line(false, "  One");
        abort_with_error("Stop");
    }), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // With a run window: the log and standard error, not the window.
    ::testing::internal::CaptureStderr();
    // The explicit empty option list turns batch off, which is what brings the window and standard
    // error into play.
    EXPECT_EQ(run_guarded(scratch.file("run.set"), [] {
        write_log_line(false, "  One");
        abort_with_error("Stop");
    }, {}), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Stop\n");
    // In the log the error line has an empty line on either side.
    EXPECT_EQ(read_file(scratch.file("run.log")), "\n  One\n\nError: Stop\n\n");
    EXPECT_EQ(window, std::vector<std::string>{"  One"});
}

}  // namespace
}  // namespace impute::runtime
