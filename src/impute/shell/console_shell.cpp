/*
 * Runs one setup from the command line, and supplies the path, argument and file helpers that the
 * window form shares. run_console answers a request for information first, then picks out the
 * setup's path, puts the documents folder in it, checks the file unless in batch, and hands
 * rebuilt arguments to the guarded run. Its early refusals go to standard error with the error
 * exit code. The file helpers report a problem as text, an empty string meaning success.
 */
#include "impute/shell/console_shell.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "impute/procedure/impute_procedure.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/staged_file.h"

namespace impute::shell {
namespace {

constexpr const char* kUsage =
    "Usage: impute SETUP [/BATCH] [/COMMAND] [/DEBUG] [/TEST] [/SAS]";
constexpr const char* kUsageHint = "impute --help tells more.";
// Stands in a run path for the user's documents folder; rebase_documents_path replaces it.
constexpr const char* kDocumentsMarker = "CSIDL_PERSONAL";

// Printed right below kUsage, so its first line is indented by the 7 characters of "Usage: " to
// line up with it.
constexpr const char* kHelpText =
    "       impute --help | --version\n"
    "\n"
    "impute is the imputation package's IMPUTE step: it fills in the missing\n"
    "values of a data set by sequential regressions (linear, logistic,\n"
    "polytomous, Poisson, two-part), over iterations and multiple imputations,\n"
    "and can synthesize values. The package's driver normally starts it with\n"
    "a setup's path and /BATCH.\n"
    "\n"
    "SETUP names the run: every file is named from it, its extension replaced\n"
    "(for job.set: job.ctl, job.cor, ...), in the setup's folder:\n"
    "  <base>.ctl   read: the control file the driver prepared; it names the\n"
    "               data set\n"
    "  <base>.cor   written: the imputed and synthesized values\n"
    "  <base>.lst   appended to: the listing, with the summary tables\n"
    "  <base>.log   appended to: the time-stamped log\n"
    "and the work files <base>.wk0 to <base>.wk4, removed at the end.\n"
    "\n"
    "Options, a '/' and the word in any case (every other argument is a path):\n"
    "  /BATCH          no run window; nothing is shown\n"
    "  /SAS            read the data set <base>.dat, whose first 8 bytes are\n"
    "                  the missing value, and remove the run's inputs after it\n"
    "  /DEBUG, /TEST   with /SAS, keep the inputs\n"
    "  /COMMAND        accepted; the program adds it itself\n"
    "  --window        open the window even where DISPLAY and WAYLAND_DISPLAY\n"
    "                  name no display, or QT_QPA_PLATFORM names a platform\n"
    "                  that shows it nowhere (offscreen, minimal): on that one\n"
    "Without /BATCH, on a desktop (DISPLAY or WAYLAND_DISPLAY set, and no such\n"
    "platform named), the program's window shows the setup and runs it at\n"
    "once, its run window \"<setup name> - runlog\" showing the log; closing\n"
    "the window stops the run (exit code 2). Without a setup it opens empty,\n"
    "to open one from. Where no window can open, a line on standard error\n"
    "says why, and the terminal is the run window: \"<setup name> - runlog\",\n"
    "then every log line as it is written; the setup must be a readable file.\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end\n"
    "  2  interrupted (Ctrl-C, SIGTERM or SIGHUP): \"User interrupt\" in the log\n"
    "  3  an error, on the log's \"Error:\" line; also a setup that cannot be\n"
    "     read (without /BATCH), a listing or log that cannot be written,\n"
    "     memory that runs out (\"Error: Not enough memory\"), and no setup\n"
    "     named where no window opens (on a desktop the window opens empty)\n"
    "\n"
    "The help page impute.txt among kalvenstat's help pages describes the\n"
    "control file and runs a complete example.\n";

constexpr const char* kVersionText =
    "Impute - Quorvex Iterative Imputation Procedure\n"
    "Version 2.0, the imputation engine of Kalvenstat 0.1\n";

// With --help or --version among the arguments, the text that says what the
// program is; empty for a run.
std::string information_asked(int argc, char** argv) {
    // The first of the two words decides: "--version --help" prints the version. They count at any
    // position, also behind a setup.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (std::strcmp(argv[i], "--help") == 0) return std::string(kUsage) + "\n" + kHelpText;
        if (std::strcmp(argv[i], "--version") == 0) return kVersionText;
    }
    return {};
}

// Blank when path names a regular file that can be opened for reading, else
// why not. A pipe or a device is refused before it is opened: the open of a
// pipe would wait for a writer that may never come.
std::string setup_file_problem(const std::string& path) {
    // Opened only to prove that it can be; the run opens the setup's files by itself later.
    const int fd = runtime::open_plain_file(path, O_RDONLY);
    // kNotAPlainFile lies outside the system's error numbers, so strerror has no words for it and
    // they are given here.
    if (fd < 0) return errno == runtime::kNotAPlainFile ? "Not a regular file" : std::strerror(errno);
    ::close(fd);
    return {};
}

// A stop (SIGINT, SIGTERM, SIGHUP) is caught from before the first file is
// opened to the program's end, so that it always ends the program with its
// code 2: by default a signal would end it before the run starts with the
// signal's own status, which a driver cannot tell from a crash.
struct InterruptsCaught {
    InterruptsCaught() { runtime::install_interrupt_handlers(); }
    ~InterruptsCaught() { runtime::restore_interrupt_handlers(); }
    // A copy would restore the handlers a second time when it went, possibly while the run still
    // needs them.
    InterruptsCaught(const InterruptsCaught&) = delete;
    InterruptsCaught& operator=(const InterruptsCaught&) = delete;
};

void show_line_on_terminal(std::string_view line) {
    // Written by length because a string_view need not end in a NUL.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed at each line, so that the log is seen as it grows even when standard output is a
    // pipe or a file and therefore fully buffered.
    std::fflush(stdout);
}

}  // namespace

bool is_shell_option(const char* argument) {
    if (argument == nullptr || argument[0] != '/') return false;
    for (const char* name : {"BATCH", "COMMAND", "DEBUG", "TEST", "SAS"}) {
        // The whole word after the slash must match: "/Batch" is an option, "/data/job.set"
        // remains a path.
        if (strcasecmp(argument + 1, name) == 0) return true;
    }
    return false;
}

ShellCommandLine read_command_line(int argc, char** argv) {
    ShellCommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (is_shell_option(argv[i])) {
            // The other options are recognised only to keep them from being taken for the path;
            // they set nothing here.
            if (strcasecmp(argv[i] + 1, "BATCH") == 0) line.batch = true;
        } else if (line.run_path.empty() && argv[i] != nullptr && argv[i][0] != '\0') {
            line.run_path = argv[i];
        }
    }
    return line;
}

std::string documents_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and
    // $HOME/.config takes its place.
    const std::string folders = (config != nullptr && config[0] == '/' ? std::string(config)
                                                                        : std::string(home) + "/.config") +
                                "/user-dirs.dirs";
    // XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path, as
    // xdg-user-dirs writes it; a line of another form is passed over.
    std::ifstream file(folders);
    std::string line;
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    // A file that could not be opened yields no line, so the result falls through to the home
    // folder.
    while (std::getline(file, line)) {
        // The length test makes sure the closing quote is not the key's own opening one. A line
        // holding just the 19 characters of the key would pass the quote test, and the length
        // computed below would wrap round.
        if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"') continue;
        std::string folder = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        // 5 is the length of "$HOME": with HOME at /home/me, "$HOME/Documents" becomes
        // /home/me/Documents.
        if (folder.starts_with("$HOME")) folder = home + folder.substr(5);
        // A value that is still not absolute is skipped and the search goes on with the next line.
        if (folder.starts_with('/')) return folder;
    }
    return home;
}

bool rebase_documents_path(std::string& run_path) {
    const std::size_t marker = run_path.find(kDocumentsMarker);
    if (marker == std::string::npos) return true;
    const std::string documents = documents_folder();
    // Leaves run_path as it was, so that the caller can quote it in its message.
    if (documents.empty()) return false;
    // Whatever stood before the marker is dropped with it. With documents at /home/me/Documents,
    // "CSIDL_PERSONAL/job.set" becomes /home/me/Documents/job.set.
    run_path = documents + run_path.substr(marker + std::strlen(kDocumentsMarker));
    return true;
}

std::vector<std::string> build_run_arguments(int argc, char** argv, const std::string& run_path,
                                             bool from_command_line) {
    std::vector<std::string> arguments;
    arguments.emplace_back(argc > 0 && argv[0] != nullptr ? argv[0] : "impute");
    arguments.push_back(run_path);
    // Copied by position, a null one as an empty string so that the next keeps its place. "impute
    // job.set /BATCH" gives impute, job.set, /BATCH and then /COMMAND.
    for (int i = 2; i < argc && i <= 3; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    if (from_command_line) arguments.emplace_back("/COMMAND");
    return arguments;
}

std::string read_plain_file(const std::string& path, std::string& text) {
    text.clear();
    const int fd = runtime::open_plain_file(path, O_RDONLY);
    if (fd < 0) return errno == runtime::kNotAPlainFile ? "Not a regular file" : std::strerror(errno);
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that arrives before any byte was read is no failure; the read is simply made
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, because close may set errno itself.
            const int error = errno;
            ::close(fd);
            // Drops what was read so far, so that a failure never leaves half a file in text.
            text.clear();
            return std::strerror(error);
        }
        // A read of 0 bytes is the end of the file; a short read is not, so the loop goes on after
        // one.
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return {};
}

namespace {

// Why the file beside `target` could not be made. The folder is named where
// it refuses: the file itself may well be writable, and a user would look
// there first.
std::string staging_problem(const std::string& target, int error) {
    // Only a refusal of permission or a read-only file system is blamed on the folder. Others,
    // such as a full disk, are given in the system's words.
    if (error != EACCES && error != EPERM && error != EROFS) return std::strerror(error);
    return "its folder " + runtime::folder_of(target) + " cannot be written (" + std::strerror(error) +
           "): a new file is written there first, then put in the file's place";
}

}  // namespace

// The file at path stays untouched until the commit renames the finished one over it, so a failure
// while writing costs nothing but the staged file.
std::string save_file_whole(const std::string& path, const std::string& text) {
    std::string staged;
    const int fd = runtime::create_staged_file(path, staged);
    if (fd < 0) return staging_problem(path, errno);
    // write_all neither closes nor removes anything, so a failed write is cleaned up here.
    // commit_staged_file does both itself, which is why nothing follows it but the report.
    if (const int error = runtime::write_all(fd, text.data(), static_cast<std::int64_t>(text.size()))) {
        ::close(fd);
        ::unlink(staged.c_str());
        return std::strerror(error);
    }
    const int error = runtime::commit_staged_file(fd, staged, path);
    return error == 0 ? std::string() : std::strerror(error);
}

std::string save_output_whole(const std::string& path, const std::string& text) {
    // The links are resolved before staging, since the rename would otherwise replace the link
    // itself; the new file is thus made in the folder of the file behind it.
    return save_file_whole(runtime::file_behind_links(path), text);
}

int run_console(int argc, char** argv) {
    runtime::ignore_file_size_signal();
    // Comes before the path is looked for, so that --help works without a setup.
    if (const std::string text = information_asked(argc, argv); !text.empty()) {
        std::fputs(text.c_str(), stdout);
        // Output is buffered, so a full disk may show only at the flush. Checking it here keeps a
        // lost text from ending with 0.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : static_cast<int>(runtime::RunExitCode::Error);
    }
    ShellCommandLine line = read_command_line(argc, argv);
    if (line.run_path.empty()) {
        std::fprintf(stderr, "%s\n%s\n", kUsage, kUsageHint);
        return static_cast<int>(runtime::RunExitCode::Error);
    }
    // Must precede the check and the caption below, which use the path as a real file name.
    if (!rebase_documents_path(line.run_path)) {
        std::fprintf(stderr, "impute: HOME is not set; it stands for %s in %s\n", kDocumentsMarker,
                     line.run_path.c_str());
        return static_cast<int>(runtime::RunExitCode::Error);
    }
    // A named object, so that it lives to the end of the function and covers the setup check, the
    // run and the detaching; its destructor runs on each return from here on.
    const InterruptsCaught interrupts;
    // Shown as the window's document, the setup must be a readable file.
    if (!line.batch) {
        if (const std::string problem = setup_file_problem(line.run_path); !problem.empty()) {
            std::fprintf(stderr, "impute: cannot open %s: %s\n", line.run_path.c_str(), problem.c_str());
            return static_cast<int>(runtime::RunExitCode::Error);
        }
    }

    std::vector<std::string> arguments = build_run_arguments(argc, argv, line.run_path);
    std::vector<char*> run_argv;
    // The pointers lead into the strings of arguments, so that vector must not change or go away
    // before the run has ended.
    for (std::string& argument : arguments) run_argv.push_back(argument.data());
    // Ends the list as main's argv ends; it is not counted in the number passed to the run, which
    // comes from arguments.
    run_argv.push_back(nullptr);

    if (!line.batch) {
        // Shown before the window is attached, so that the caption stands above the first log
        // line.
        show_line_on_terminal(run_window_caption(line.run_path));
        runtime::attach_run_window(show_line_on_terminal);
    }
    const int code = runtime::run_procedure_guarded(static_cast<int>(arguments.size()), run_argv.data(),
                                                     procedure::run_impute_procedure);
    // Done in batch too, where nothing was attached, so that no path leaves a line receiver behind
    // after the run.
    runtime::detach_run_window();
    return code;
}

}  // namespace impute::shell
