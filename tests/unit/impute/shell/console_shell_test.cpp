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

// What `save` says, called in a child process as a user other than root
// (root may write in any folder): "" when it saved.
std::string saved_as_a_user(const std::function<std::string()>& save) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(2);
        const std::string said = save();
        const bool sent = ::write(pipe_ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(sent ? 0 : 3);
    }
    ::close(pipe_ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return said;
}

// A file the user may write in a folder the user may not: the save names the
// folder and why it must be written, and leaves the file as it was.
TEST(ConsoleShell, ASaveInAFolderThatCannotBeWrittenNamesTheFolder) {
    ScratchDirectory scratch("impute");
    const std::string shut = scratch.file("shut");
    std::filesystem::create_directories(shut);
    std::ofstream(shut + "/exist.pdf") << "earlier print";
    // Another user finds the folder, may write the file and not the folder.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(shut, std::filesystem::perms(geteuid() == 0 ? 0755 : 0555));
    std::filesystem::permissions(shut + "/exist.pdf", std::filesystem::perms(0666));
    const std::string why = "its folder " + shut +
                            " cannot be written (Permission denied): a new file is written there first, then put "
                            "in the file's place";
    EXPECT_EQ(saved_as_a_user([&] { return save_file_whole(shut + "/exist.pdf", "new print"); }), why);
    EXPECT_EQ(read_file(shut + "/exist.pdf"), "earlier print");
    // A missing folder is no folder to name.
    EXPECT_EQ(saved_as_a_user([&] { return save_file_whole(shut + "/none/new.pdf", "new print"); }),
              "No such file or directory");
    std::filesystem::permissions(shut, std::filesystem::perms::owner_all);
}

// A name the user gives follows a link standing there, to a file there or
// not yet, relative or absolute, through a chain: the file behind it is
// replaced whole, keeps its permissions, and the link stays. A program's own
// file (save_file_whole) replaces the link instead.
TEST(ConsoleShell, AnOutputIsSavedBehindALinkAtItsName) {
    ScratchDirectory scratch("impute");
    const std::string archive = scratch.file("archive/");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name in the scratch folder, what it leads to
        std::string behind;                                        // the file that gets the text
    };
    const Case cases[] = {
        {"relative, to a file there", {{"report.pdf", "archive/real.pdf"}}, "archive/real.pdf"},
        {"relative, to a file not there yet", {{"report.pdf", "archive/new.pdf"}}, "archive/new.pdf"},
        {"absolute", {{"report.pdf", archive + "real.pdf"}}, "archive/real.pdf"},
        {"a chain", {{"report.pdf", "archive/step.pdf"}, {"archive/step.pdf", "real.pdf"}}, "archive/real.pdf"},
        {"no link", {}, "report.pdf"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(archive);
        std::filesystem::remove(scratch.file("report.pdf"));
        std::filesystem::create_directories(archive);
        std::ofstream(archive + "real.pdf") << "old";
        std::filesystem::permissions(archive + "real.pdf", std::filesystem::perms(0640));
        for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, scratch.file(name));
        EXPECT_EQ(save_output_whole(scratch.file("report.pdf"), "new"), "") << c.what;
        EXPECT_EQ(read_file(scratch.file(c.behind)), "new") << c.what;
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(scratch.file(name))) << c.what << ": " << name;
        }
        EXPECT_EQ(std::filesystem::status(archive + "real.pdf").permissions(), std::filesystem::perms(0640)) << c.what;
        std::set<std::string> plain;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path()))
            if (entry.is_regular_file() && !entry.is_symlink())
                plain.insert(std::filesystem::relative(entry.path(), scratch.path()).string());
        EXPECT_EQ(plain, (std::set<std::string>{"archive/real.pdf", c.behind})) << c.what << ": something was left";
    }
    // A loop of links: the name is written as a program's own file would be.
    std::filesystem::remove_all(archive);
    std::filesystem::create_symlink("loop.pdf", scratch.file("loop.pdf"));
    EXPECT_EQ(save_output_whole(scratch.file("loop.pdf"), "new"), "");
    EXPECT_EQ(read_file(scratch.file("loop.pdf")), "new");

    std::ofstream(scratch.file("own.ini")) << "own";
    std::filesystem::create_symlink(scratch.file("own.ini"), scratch.file("settings.ini"));
    EXPECT_EQ(save_file_whole(scratch.file("settings.ini"), "new"), "");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch.file("settings.ini")));
    EXPECT_EQ(read_file(scratch.file("own.ini")), "own");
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

// Memory that runs out at the program's start, before its run (here the
// documents folder of a huge user-dirs.dirs under a bounded address space),
// ends the program as a failed run does: the error line, exit code 3, and
// never std::terminate's abort.
TEST(ImputeProgram, MemoryThatRunsOutAtTheStartEndsAsAFailedRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ASan's shadow memory needs more address space than the limit leaves";
#else
    ScratchDirectory scratch("impute");
    const std::string folder = scratch.file("run/");
    std::filesystem::create_directories(folder + "h/.config");
    std::filesystem::create_directories(folder + "h/j");
    std::ofstream(folder + "h/j/a.set") << "setup\n";
    {
        std::ofstream dirs(folder + "h/.config/user-dirs.dirs");
        dirs << "XDG_DOCUMENTS_DIR=\"$HOME/" << std::string(std::size_t{48} << 20, 'd') << "\"\n";
    }
    // Limits at which the rebased path outgrows what is left, after the line was read whole.
    for (const long megabytes : {160, 200, 240}) {
        const Outcome outcome = kalv::test_support::run_child(
            {.words = {"/usr/bin/prlimit", "--as=" + std::to_string(megabytes << 20), IMPUTE_BINARY,
                       "x/CSIDL_PERSONAL/j/a.set", "/batch"},
             .folder = folder,
             .out = folder + "../stdout.txt",
             .err = folder + "../stderr.txt",
             .environment = {"HOME=" + folder + "h", "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="}});
        EXPECT_EQ(outcome.code, 3) << megabytes << " MB";
        EXPECT_EQ(outcome.err, "Error: Not enough memory\n") << megabytes << " MB";
    }
#endif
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
