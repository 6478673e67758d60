#include "platform/os/process.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
protected:
    // Waits up to five seconds for a file that a started program writes.
    static bool wait_for_file(const std::string& path, const std::string& expected) {
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(path) && kalv::test_support::read_file(path) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    kalv::test_support::ScratchDirectory scratch_{"kalv-process"};
    const std::string& dir_ = scratch_.path();
};

// The argument goes to the program as one word; the shell inside the test
// only copies "$1" to a file, so a MARKER appears only if the argument was
// itself run as a command line.
TEST_F(ProcessTest, ArgumentWithSemicolonAndBlankStaysOneArgument) {
    const std::string marker = dir_ + "MARKER";
    const std::string argument = "x; touch " + marker + " y";
    const std::string out = dir_ + "out.txt";
    const std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh",
                                           argument, out};

    EXPECT_EQ(run_program_and_wait(argv), 0);
    EXPECT_EQ(kalv::test_support::read_file(out), argument);
    EXPECT_FALSE(fs::exists(marker));

    fs::remove(out);
    ASSERT_TRUE(start_program(argv));
    EXPECT_TRUE(wait_for_file(out, argument));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, ExitStatusAndPathSearch) {
    EXPECT_EQ(run_program_and_wait({"true"}), 0);
    EXPECT_EQ(run_program_and_wait({"false"}), 1);
    EXPECT_EQ(run_program_and_wait({"sh", "-c", "exit 3"}), 3);
}

TEST_F(ProcessTest, MissingProgramFailsToStart) {
    const std::vector<std::vector<std::string>> missing = {
        {"kalv-no-such-program"},
        {dir_ + "no-such-program", "arg"},
        {},
        {""},
    };
    for (const auto& argv : missing) {
        EXPECT_EQ(run_program_and_wait(argv), -1) << (argv.empty() ? "(empty)" : argv[0]);
        EXPECT_FALSE(start_program(argv)) << (argv.empty() ? "(empty)" : argv[0]);
    }
    // A file that is there but cannot be executed.
    std::ofstream(dir_ + "plain.txt") << "not a program\n";
    EXPECT_EQ(run_program_and_wait({dir_ + "plain.txt"}), -1);
}

// Children of this process that have ended but were not reaped.
int zombie_children() {
    int count = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string state, ppid;
        fields >> state >> ppid;
        if (state == "Z" && ppid == self) ++count;
    }
    return count;
}

TEST_F(ProcessTest, StartedProgramsDoNotLeaveZombies) {
    // The children wait for GO, so none has ended before all five are started.
    const std::string go = dir_ + "GO";
    const std::vector<std::string> waiter = {"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done",
                                             "sh", go};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(start_program(waiter));
    std::ofstream(go) << "go";
    for (int i = 0; i < 500 && zombie_children() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(zombie_children(), 5);

    // The next start collects the ended ones; only the new child may linger.
    ASSERT_TRUE(start_program({"true"}));
    EXPECT_LE(zombie_children(), 1);
}

}  // namespace
}  // namespace kalv::platform
