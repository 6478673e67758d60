// The impute program on a console: reads its command line, runs the setup
// once and ends with the run's exit code. Without /batch the terminal is the
// run window: a caption, then every log line as it is written.
#pragma once

#include <string>
#include <vector>

#include "impute/shell/window_shell.h"

namespace impute::shell {

// An argument is an option when it is '/' and BATCH, COMMAND, DEBUG, TEST or
// SAS in any case; every other argument is a path.
bool is_shell_option(const char* argument);

struct ShellCommandLine {
    std::string run_path;  // the first path; empty when none was named
    bool batch = false;    // /BATCH
};
ShellCommandLine read_command_line(int argc, char** argv);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// user's configuration folder, else $HOME; empty when HOME is not set.
std::string documents_folder();

// A run path holding "CSIDL_PERSONAL" becomes the documents folder followed
// by the text after the marker. False when HOME is not set.
bool rebase_documents_path(std::string& run_path);

// The run's arguments: the program name, the run path, the program's own
// arguments 2 and 3 when present, then "/COMMAND" when the setup came from
// the command line.
std::vector<std::string> build_run_arguments(int argc, char** argv, const std::string& run_path,
                                             bool from_command_line = true);

// The file at `path` (a setup, the window's settings) read whole into `text`
// when it is a regular file; else why not, and nothing is opened that is no
// regular file.
std::string read_plain_file(const std::string& path, std::string& text);

// `text` as the whole file at `path`, written through the staged writer:
// beside it, then in its place in one rename, so that a link or anything
// else at the name is replaced, never written through. Blank, or why not.
std::string save_file_whole(const std::string& path, const std::string& text);

// The same for a name the user gave (a print): a link standing there is
// followed, and the file behind it is replaced the same way, the link kept.
std::string save_output_whole(const std::string& path, const std::string& text);

// What the program hands its window: the engine's runs, for the program's
// arguments (argc, argv) and the setup named on the command line (empty:
// none).
ShellServices window_services(int argc, char** argv, const std::string& setup);

// The console form of the program; returns its exit code (0, 2 or 3).
// --help and --version print what the program is on standard output and
// end with 0.
int run_console(int argc, char** argv);

// The whole program: its window on a desktop unless /batch, --help or
// --version; the console form otherwise, and where no window can open, with
// a line on standard error that says why.
int run_impute(int argc, char** argv);

}  // namespace impute::shell
