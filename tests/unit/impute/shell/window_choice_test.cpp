// The impute program's choice of form, run as a user runs it: its window on
// a desktop, the console form where no window can open (said once on
// standard error), and /batch, --help and --version without any GUI library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "impute/impute_test_support.h"
#include "support/child_program.h"

namespace impute::shell {
namespace {

namespace fs = std::filesystem;
using kalv::test_support::ChildEnd;
using kalv::test_support::loaded_libraries;
using kalv::test_support::run_child;
using test_support::read_file;
using test_support::ScratchDirectory;

constexpr const char* kModuleName = "impute-window.so";

struct Ended {
    int code = -1;
    std::string out, err;
};

// A display number no X server listens on.
std::string display_without_server() {
    for (int number = 99;; ++number)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
}

// Runs `program` in `folder` with standard input from /dev/null, the desktop
// variables cleared and then `environment` (NAME=value) set. A program that
// has not ended after a minute waits for good: it is killed (code -1).
Ended run_program(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> changes = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_SESSION_TYPE="};
    changes.insert(changes.end(), environment.begin(), environment.end());
    changes.push_back("XDG_CONFIG_HOME=" + folder + "config");
    const ChildEnd end = run_child({.words = words,
                                    .folder = folder,
                                    .out = folder + "stdout.txt",
                                    .err = folder + "stderr.txt",
                                    .environment = changes,
                                    .end_within_seconds = 60});
    return {end.code, end.out, end.err};
}

bool any_of_named(const std::vector<std::string>& names, const std::string& part) {
    for (const std::string& name : names)
        if (name.find(part) != std::string::npos) return true;
    return false;
}

class ImputeWindowChoice : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder_);
        std::ofstream(folder_ + "job.set") << "setup\n";
        std::ofstream(folder_ + "job.ctl") << "setup\n";
    }

    // A copy of the program in a folder of its own, with `module` beside it
    // as its window's module (none when empty), and the module's digest when
    // `digest` is set.
    std::string program_copy(const std::string& name, const std::string& module, const std::string& digest = "") {
        const std::string folder = scratch_.file(name + "/");
        fs::create_directories(folder);
        fs::copy_file(IMPUTE_BINARY, folder + "impute");
        if (!module.empty()) std::ofstream(folder + kModuleName, std::ios::binary) << module;
        if (!digest.empty()) std::ofstream(folder + kModuleName + ".digest", std::ios::binary) << digest;
        return folder + "impute";
    }

    ScratchDirectory scratch_{"impute-window-choice"};
    std::string folder_ = scratch_.file("run/");
};

// With a display named, so that nothing but the form keeps the window out:
// /batch, --help and --version load neither Qt nor the window's module. The
// window itself (offscreen, asked for with --window) does, runs the setup at
// once and ends with the run's exit code.
TEST_F(ImputeWindowChoice, BatchHelpAndVersionLoadNoGuiLibrary) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    const Case cases[] = {{{"job.set", "/batch"}, 3}, {{"--help"}, 0}, {{"--version"}, 0}, {{"/BATCH"}, 3}};
    for (const Case& c : cases) {
        const std::string traces = scratch_.file("traces-" + std::to_string(&c - cases) + "/");
        fs::create_directories(traces);
        const Ended ended = run_program(IMPUTE_BINARY, folder_, c.arguments,
                                        {"DISPLAY=:0", "QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files",
                                         "LD_DEBUG_OUTPUT=" + traces + "trace"});
        EXPECT_EQ(ended.code, c.code) << c.arguments[0] << ended.err;
        const std::vector<std::string> loaded = loaded_libraries(traces);
        EXPECT_FALSE(loaded.empty()) << c.arguments[0];
        EXPECT_FALSE(any_of_named(loaded, "libQt")) << c.arguments[0];
        // The module is loaded through the descriptor it was checked on.
        EXPECT_FALSE(any_of_named(loaded, kModuleName) || any_of_named(loaded, "/proc/self/fd/")) << c.arguments[0];
    }
#if IMPUTE_WINDOW_MODULE
    const std::string traces = scratch_.file("traces-window/");
    fs::create_directories(traces);
    const Ended ended = run_program(IMPUTE_BINARY, folder_, {"--window", "job.set"},
                                    {"QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files",
                                     "LD_DEBUG_OUTPUT=" + traces + "trace"});
    EXPECT_EQ(ended.code, 3) << ended.err;
    EXPECT_EQ(ended.out, "");
    const std::vector<std::string> loaded = loaded_libraries(traces);
    EXPECT_TRUE(any_of_named(loaded, "/proc/self/fd/"));
    EXPECT_TRUE(any_of_named(loaded, "libQt6Widgets"));
    EXPECT_NE(read_file(folder_ + "job.log").find("\nError: Can't read job.ctl\n"), std::string::npos);
#endif
}

// Where no window can open, the console form runs after one line that says
// why: the terminal shows the run. --window asks for the window where no
// display is named, so that Qt's platforms are tried too.
TEST_F(ImputeWindowChoice, WithoutAWindowTheConsoleFormRunsAndSaysWhy) {
    const std::string console = "job - runlog\n";
    const std::string tail = "; the terminal is the run window.\n";
    struct Case {
        std::string program;
        std::vector<std::string> environment;
        std::string says;
    };
    std::vector<Case> cases;
#if IMPUTE_WINDOW_MODULE
    cases.push_back({IMPUTE_BINARY, {}, "no display for the window (DISPLAY and WAYLAND_DISPLAY are not set)"});
    const std::string display = display_without_server();
    cases.push_back({IMPUTE_BINARY, {"DISPLAY=" + display}, "DISPLAY=" + display + ": the display cannot be opened"});
    cases.push_back({IMPUTE_BINARY, {"QT_QPA_PLATFORM=nonexistent"},
                     "Qt cannot start the window's platform \"nonexistent\" (QT_QPA_PLATFORM)"});
    const std::string module = read_file(fs::path(IMPUTE_BINARY).parent_path() / kModuleName);
    cases.push_back({program_copy("alone", ""), {"QT_QPA_PLATFORM=offscreen"},
                     "the window's module was not found beside the program (looked for " +
                         scratch_.file("alone/") + kModuleName + ")"});
    cases.push_back({program_copy("undigested", module), {"QT_QPA_PLATFORM=offscreen"},
                     "the window could not be loaded (" + scratch_.file("undigested/") + kModuleName +
                         " cannot be checked: its digest " + scratch_.file("undigested/") + kModuleName +
                         ".digest is missing)"});
    const std::string digest =
        read_file(fs::path(IMPUTE_BINARY).parent_path() / (std::string(kModuleName) + ".digest"));
    std::string damaged = module;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    cases.push_back({program_copy("damaged", damaged, digest), {"QT_QPA_PLATFORM=offscreen"},
                     "the window could not be loaded (" + scratch_.file("damaged/") + kModuleName +
                         " is damaged: it does not match its digest in " + kModuleName + ".digest)"});
#else
    cases.push_back(
        {IMPUTE_BINARY, {"QT_QPA_PLATFORM=offscreen"}, "this build has no window (it was built without Qt 6)"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        fs::remove(folder_ + "job.log");
        const Ended ended = run_program(c.program, folder_, {"--window", "job.set"}, c.environment);
        EXPECT_EQ(ended.code, 3);
        EXPECT_EQ(ended.err, "impute: " + c.says + tail + "Error: Can't read job.ctl\n");
        EXPECT_EQ(ended.out.substr(0, console.size()), console);
    }
}

// QT_QPA_PLATFORM names a platform (headless environments often set
// offscreen) but no display is named, or, beside a display, a platform that
// shows the window nowhere (containers and CI set one): impute chooses as
// kalvenstat does, no window nobody could see. Every form ends, says why on
// standard error, and loads no GUI library; only --window opens the window
// there.
TEST_F(ImputeWindowChoice, AWindowNobodyCouldSeeIsNotOpened) {
    struct Place {
        std::vector<std::string> environment;
        std::string why;
    };
    const std::string tail = "; the terminal is the run window.\n";
    const std::string nowhere = " names a platform that shows the window nowhere (--window opens it there)";
    std::vector<Place> places = {
        {{"QT_QPA_PLATFORM=offscreen"}, "no display for the window (DISPLAY and WAYLAND_DISPLAY are not set)"},
        {{"DISPLAY=" + display_without_server(), "QT_QPA_PLATFORM=offscreen"}, "QT_QPA_PLATFORM=offscreen" + nowhere},
        {{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=minimal"}, "QT_QPA_PLATFORM=minimal" + nowhere},
    };
#if !IMPUTE_WINDOW_MODULE
    for (Place& place : places) place.why = "this build has no window (it was built without Qt 6)";
#endif
    struct Case {
        std::vector<std::string> arguments;
        std::string err;   // after the line that says why
        std::string out;
    };
    const Case cases[] = {
        {{"missing.set"}, "impute: cannot open missing.set: No such file or directory\n", ""},
        {{}, "Usage: impute SETUP [/BATCH] [/COMMAND] [/DEBUG] [/TEST] [/SAS]\nimpute --help tells more.\n", ""},
        {{"job.set"}, "Error: Can't read job.ctl\n", "job - runlog\n"},
    };
    for (const Place& place : places) {
        for (const Case& c : cases) {
            SCOPED_TRACE(place.environment.back() + " " +
                         (c.arguments.empty() ? std::string("impute alone") : c.arguments[0]));
            const std::string traces = scratch_.file("traces-" + std::to_string(&place - places.data()) + "-" +
                                                     std::to_string(&c - cases) + "/");
            fs::create_directories(traces);
            std::vector<std::string> environment = place.environment;
            environment.insert(environment.end(), {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + traces + "trace"});
            const Ended ended = run_program(IMPUTE_BINARY, folder_, c.arguments, environment);
            EXPECT_EQ(ended.code, 3) << "killed after waiting for a minute: " << (ended.code == -1);
            EXPECT_EQ(ended.err, "impute: " + place.why + tail + c.err);
            EXPECT_EQ(ended.out.substr(0, c.out.size()), c.out);
            EXPECT_FALSE(any_of_named(loaded_libraries(traces), "libQt"));
        }
    }
}

}  // namespace
}  // namespace impute::shell
