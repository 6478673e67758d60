// The temporaries a stop that ends the program at once still removes, and
// that end itself.
#include "platform/os/temporaries.h"

#include "platform/os/output_file.h"
#include "platform/os/terminal.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDirectory;

void make(const std::string& path) { std::ofstream(path) << "x"; }

// What is noted and not forgotten goes, files and the folder with all it
// holds; what was forgotten (put in place) stays.
TEST(Temporaries, TheNotedOnesGoAtOnce) {
    ScratchDirectory scratch("kalv-temporaries");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a child: the registry is the process's own.
        const std::string folder = scratch.file("session");
        fs::create_directory(folder);
        make(folder + "/listing.copy");
        fs::create_directory(folder + "/empty");
        note_temporary_folder(folder);
        for (const char* name : {"a.kalvnew-1", "b.kalvnew-2", "placed", "-ZRX02"}) {
            make(scratch.file(name));
            note_temporary(scratch.file(name));
        }
        forget_temporary(scratch.file("placed"));
        forget_temporary(scratch.file("never noted"));
        remove_temporaries_now();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* gone : {"a.kalvnew-1", "b.kalvnew-2", "-ZRX02", "session"})
        EXPECT_FALSE(fs::exists(scratch.file(gone))) << gone;
    EXPECT_TRUE(fs::exists(scratch.file("placed")));
}

// A batch run's second stop before the first was taken: the program ends at
// once with the code given, its staged output's temporary gone, the marker
// written and both stops named on standard error.
TEST(Temporaries, ASecondStopEndsTheRunAtOnceAndTidily) {
    ScratchDirectory scratch("kalv-temporaries");
    const std::string said = scratch.file("stderr.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(said.c_str(), "w", stderr);
        install_terminal_handling();
        const std::string marker = scratch.file("KALV_STOP90");
        stop_at_termination_signals({marker, staged_name(marker), 90});
        StagedFile output;
        if (!output.open(scratch.file("out.dat")) || !output.write("half")) _exit(1);
        raise(SIGTERM);
        if (pending_termination_signal() != SIGTERM) _exit(2);
        raise(SIGHUP);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 90);
    EXPECT_TRUE(fs::is_regular_file(scratch.file("KALV_STOP90")));
    EXPECT_EQ(fs::file_size(scratch.file("KALV_STOP90")), 0U);
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".kalvnew-"), std::string::npos) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 2U);  // the marker and standard error
    EXPECT_EQ(test_support::read_file(said),
              "***** Stopped by SIGTERM, then again by SIGHUP: the run ends at once\n");
}

}  // namespace
}  // namespace kalv::platform
