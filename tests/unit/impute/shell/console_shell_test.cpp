#include "impute/shell/console_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "impute/impute_test_support.h"
#include "support/child_program.h"

namespace impute::shell {
namespace {

using test_support::kFixedTime;
using test_support::read_file;
using test_support::ScratchDirectory;

std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

TEST(ConsoleShell, OptionsAndTheRunPath) {
    struct Case {
        std::vector<std::string> words;
        std::string run_path;
        bool batch;
    };
    const Case cases[] = {
        {{"impute", "job.set", "/batch"}, "job.set", true},
        {{"impute", "/BaTcH", "/home/u/job.set"}, "/home/u/job.set", true},
        {{"impute", "/sas", "a.set", "b.set"}, "a.set", false},
        {{"impute", "/BATCH"}, "", true},
        {{"impute", "/verbose"}, "/verbose", false},
        {{"impute"}, "", false},
    };
    for (Case c : cases) {
        std::vector<char*> argv = argv_of(c.words);
        const ShellCommandLine line = read_command_line(static_cast<int>(c.words.size()), argv.data());
        EXPECT_EQ(line.run_path, c.run_path) << c.words.back();
        EXPECT_EQ(line.batch, c.batch) << c.words.back();
    }
}

TEST(ConsoleShell, ArgumentsOfTheRun) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> run;
    };
    const Case cases[] = {
        {{"impute", "job.set", "/batch"}, {"impute", "job.set", "/batch", "/COMMAND"}},
        {{"impute", "job.set", "/batch", "/sas", "/test"}, {"impute", "job.set", "/batch", "/sas", "/COMMAND"}},
        {{"impute", "job.set"}, {"impute", "job.set", "/COMMAND"}},
    };
    for (Case c : cases) {
        std::vector<char*> argv = argv_of(c.words);
        EXPECT_EQ(build_run_arguments(static_cast<int>(c.words.size()), argv.data(), c.words[1]), c.run);
    }
}

TEST(ConsoleShell, CaptionAndDocumentsFolder) {
    EXPECT_EQ(run_window_caption("/jobs/survey.set"), "survey - runlog");
    EXPECT_EQ(run_window_caption("/jobs.d/survey"), "survey - runlog");

    ScratchDirectory config("impute");
    test_support::ScopedEnvironment config_home("XDG_CONFIG_HOME", config.path().c_str());
    test_support::ScopedEnvironment home("HOME", "/home/u");
    std::string path = "x/CSIDL_PERSONAL/j/a.set";
    EXPECT_TRUE(rebase_documents_path(path));
    EXPECT_EQ(path, "/home/u/j/a.set");
    // The XDG documents folder, where user-dirs.dirs names one.
    const std::pair<std::string, std::string> folders[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente/j/a.set"},
        {"# written by hand\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs/j/a.set"},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", "/home/u/j/a.set"},
    };
    for (const auto& [text, rebased] : folders) {
        std::ofstream(config.file("user-dirs.dirs")) << text;
        path = "CSIDL_PERSONAL/j/a.set";
        EXPECT_TRUE(rebase_documents_path(path));
        EXPECT_EQ(path, rebased) << text;
    }
    test_support::ScopedEnvironment no_home("HOME", nullptr);
    path = "CSIDL_PERSONAL/a.set";
    EXPECT_FALSE(rebase_documents_path(path));
}

// Where no window opens (the tests clear the desktop's variables), the
// program says so first.
#if IMPUTE_WINDOW_MODULE
const std::string kNoWindow =
    "impute: no display for the window (DISPLAY and WAYLAND_DISPLAY are not set); the terminal is the run window.\n";
#else
const std::string kNoWindow =
    "impute: this build has no window (it was built without Qt 6); the terminal is the run window.\n";
#endif

using Outcome = kalv::test_support::ChildEnd;

// Runs the impute binary in folder with standard input from /dev/null and the clock fixed.
Outcome run_impute(const std::string& folder, const std::vector<std::string>& arguments,
                   const char* home = nullptr) {
    std::vector<std::string> words = {IMPUTE_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> changes = {"KALV_FIXED_CLOCK=2026-01-02 03:04:05", "DISPLAY=", "WAYLAND_DISPLAY=",
                                        "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME="};
    if (home != nullptr) changes.push_back(std::string("HOME=") + home);
    return kalv::test_support::run_child({.words = words,
                                          .folder = folder,
                                          .out = folder + "../stdout.txt",
                                          .err = folder + "../stderr.txt",
                                          .environment = changes});
}

std::set<std::string> files_below(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return files;
}

TEST(ImputeProgram, CommandLineCases) {
    // job.ctl holds "setup\n", shorter than any control file.
    const auto log = [](const std::string& error) {
        return std::string("\n") + kFixedTime + "\n  Begin execution\n  Read setup\n\nError: " + error + "\n\n";
    };
    const std::string shown = std::string(kFixedTime) + "\n  Begin execution\n  Read setup\n";
    const std::string usage =
        "Usage: impute SETUP [/BATCH] [/COMMAND] [/DEBUG] [/TEST] [/SAS]\nimpute --help tells more.\n";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // "@" stands for the run folder, with a '/' after it
        bool home;                           // HOME is the run folder's h/
        std::string out, err;
        std::set<std::string> new_files;     // besides job.set, job.ctl and h/j/a.set
        std::string log_file, log;           // "@" in log stands for the run folder, as above
    };
    const Case cases[] = {
        {"batch", {"job.set", "/batch"}, false, "", "", {"job.log"}, "job.log", log("Can't read job.ctl")},
        {"run window", {"job.set"}, false, "job - runlog\n" + shown, kNoWindow + "Error: Can't read job.ctl\n",
         {"job.log"}, "job.log", log("Can't read job.ctl")},
        {"no setup", {"/BATCH"}, false, "", usage, {}, "", ""},
        {"no arguments", {}, false, "", kNoWindow + usage, {}, "", ""},
        {"absolute setup", {"@job.set", "/batch"}, false, "", "", {"job.log"}, "job.log", log("Can't read @job.ctl")},
        {"missing setup", {"missing.set"}, false, "",
         kNoWindow + "impute: cannot open missing.set: No such file or directory\n",
         {}, "", ""},
        {"documents folder", {"x/CSIDL_PERSONAL/j/a.set", "/batch"}, true, "", "", {"h/j/a.log"}, "h/j/a.log",
         log("Can't open @h/j/a.ctl: No such file or directory")},
        {"no log folder", {"/nonexistent/dir/job.set", "/batch"}, false, "",
         "Error: Can't open logfile /nonexistent/dir/job.log: No such file or directory\n", {}, "", ""},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        const std::string folder = scratch.file("run/");
        std::filesystem::create_directories(folder + "h/j");
        for (const char* input : {"job.set", "job.ctl", "h/j/a.set"}) std::ofstream(folder + input) << "setup\n";
        const std::set<std::string> before = files_below(folder);

        std::vector<std::string> arguments = c.arguments;
        for (std::string& argument : arguments) {
            if (argument[0] == '@') argument = folder + argument.substr(1);
        }
        const std::string home = folder + "h";
        const Outcome outcome = run_impute(folder, arguments, c.home ? home.c_str() : nullptr);

        EXPECT_EQ(outcome.code, 3) << c.what;
        EXPECT_EQ(outcome.out, c.out) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        std::set<std::string> added;
        for (const std::string& file : files_below(folder)) {
            if (before.count(file) == 0) added.insert(file);
        }
        EXPECT_EQ(added, c.new_files) << c.what;
        if (!c.log_file.empty()) {
            std::string want = c.log;
            if (const std::size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, folder);
            EXPECT_EQ(read_file(folder + c.log_file), want) << c.what;
        }
    }
}

// Without /batch the setup is opened to be shown; what is no regular file is
// refused before it is opened: a pipe's open would wait for a writer, and
// the program with it, until killed.
TEST(ImputeProgram, ASetupThatIsNoRegularFileIsRefusedUnopened) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        std::string reason;
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "Not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "Not a regular file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        const std::string folder = scratch.file("run/");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "job.ctl") << "setup\n";
        c.plant(folder + "job.set");
        const Outcome outcome = run_impute(folder, {"job.set"});
        EXPECT_EQ(outcome.code, 3) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_EQ(outcome.err, kNoWindow + "impute: cannot open job.set: " + c.reason + "\n") << c.what;
        EXPECT_EQ(files_below(folder), std::set<std::string>{"job.ctl"}) << c.what;
    }
}

// --help and --version say what the program is, on standard output, and
// run nothing, wherever they stand among the arguments.
TEST(ImputeProgram, HelpAndVersion) {
    struct Case {
        std::vector<std::string> arguments;
        std::string first_line;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: impute SETUP [/BATCH] [/COMMAND] [/DEBUG] [/TEST] [/SAS]"},
        {{"job.set", "/batch", "--help"}, "Usage: impute SETUP [/BATCH] [/COMMAND] [/DEBUG] [/TEST] [/SAS]"},
        {{"--version"}, "Impute - Quorvex Iterative Imputation Procedure"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        const std::string folder = scratch.file("run/");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "job.set") << "setup\n";
        const Outcome outcome = run_impute(folder, c.arguments);
        EXPECT_EQ(outcome.code, 0) << c.arguments.back();
        EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), c.first_line) << c.arguments.back();
        EXPECT_EQ(outcome.err, "") << c.arguments.back();
        EXPECT_EQ(files_below(folder), std::set<std::string>{"job.set"}) << c.arguments.back();
    }
    // The help names what a user must know: the argument, the files, the exit codes.
    ScratchDirectory scratch("impute");
    const std::string folder = scratch.file("run/");
    std::filesystem::create_directories(folder);
    const std::string help = run_impute(folder, {"--help"}).out;
    for (const char* topic : {"SETUP names the run", "<base>.lst", "<base>.log", "/BATCH", "Exit codes:",
                              "  2  interrupted", "  3  an error"}) {
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
    }
}

}  // namespace
}  // namespace impute::shell
