#include "platform/os/process.h"

#include "platform/os/terminal.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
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

// A batch run stopped while a program runs in its own group: the stop goes
// to the whole group; a group that ignores it is killed after the grace.
// Each case runs in a child process of the test, which takes SIGTERM as a
// batch run does and sends it to itself once the program is ready.
TEST_F(ProcessTest, AStopIsPassedToTheProgramsGroupAndEndsIt) {
    struct Case {
        const char* what;
        const char* script;  // writes its process id to $1 when ready
        int result;          // as run_program_group_and_wait gives it
    };
    const Case cases[] = {
        {"ends at the signal", "sleep 1000 & echo $$ > \"$1\"; wait", 128 + SIGTERM},
        {"ignores it", "trap '' TERM; echo $$ > \"$1\"; while :; do sleep 0.05; done", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        const std::string ready = dir_ + "ready";
        fs::remove(ready);
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            install_terminal_handling();
            stop_at_termination_signals({dir_ + "KALV_STOP90", dir_ + "KALV_STOP90.kalvnew-x", 90});
            std::thread stopper([&] {
                while (!fs::exists(ready) || kalv::test_support::read_file(ready).empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                kill(getpid(), SIGTERM);
            });
            const int result =
                run_program_group_and_wait({"sh", "-c", c.script, "sh", ready}, std::chrono::milliseconds(200));
            stopper.join();
            _exit(result == c.result && pending_termination_signal() == SIGTERM ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        // The program itself was reaped; its group took the signal with it.
        const pid_t group = std::stoi(kalv::test_support::read_file(ready));
        EXPECT_NE(kill(group, 0), 0) << c.what;
    }
}

}  // namespace
}  // namespace kalv::platform
