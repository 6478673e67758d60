// impute's window, seen from the program: a Qt module beside the program
// (impute-window.so), loaded only when a window opens, so that /batch,
// --help and --version map no GUI library. The engine stays in the program;
// the window reaches it only through these services. Free of Qt.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace impute::shell {

inline constexpr const char* kWindowModuleName = "impute-window.so";
inline constexpr const char* kWindowEntryName = "impute_window_shell";

// The setup's file name without folder and extension, and " - runlog".
inline std::string run_window_caption(const std::string& run_path) {
    const std::size_t slash = run_path.rfind('/');
    std::string name = slash == std::string::npos ? run_path : run_path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + " - runlog";
}

// Shows one line of the running log.
using LineShown = std::function<void(std::string_view line)>;
// Processes the window's pending events; true when the run must stop.
using EventsDispatched = std::function<bool()>;

// How a run ended: its exit code (0, 2: the user stopped it, 3), the error
// line it ended with ("Error: ..."; empty after a normal end), the log it
// was to be written to, and whether all of the run reached it.
struct RunEnd {
    int code = 0;
    std::string error_line;
    std::string log_file;
    bool logged = true;
};

struct ShellServices {
    // The setup named on the command line, its documents marker resolved;
    // empty when none was named.
    std::string command_line_setup;
    // Reads the regular file at `path` whole into `text`: blank, or why not
    // ("No such file or directory"). A pipe or a device is refused unopened.
    std::function<std::string(const std::string& path, std::string& text)> read_file;
    // Writes `text` as the whole file at `path`: beside it first, then in
    // its place in one rename, so that a link there is replaced, never
    // written through. Blank, or why not ("Permission denied").
    std::function<std::string(const std::string& path, const std::string& text)> save_file;
    // The same for a file the user named (a print): a link at `path` is
    // followed, the file behind it replaced the same way and the link kept.
    std::function<std::string(const std::string& path, const std::string& text)> save_output;
    // One run of the setup at `run_path` under the guard. Every log line
    // goes to `show_line`; every interrupt poll calls `dispatch`.
    std::function<RunEnd(const std::string& run_path, bool from_command_line, LineShown show_line,
                         EventsDispatched dispatch)>
        run_setup;
};

// Shows the window until the program ends and returns its exit code; -1,
// with `problem` saying why in a few words, when no window can open.
using WindowShell = int (*)(const ShellServices& services, std::string& problem);

}  // namespace impute::shell

// The module's entry, looked up by this name.
extern "C" impute::shell::WindowShell impute_window_shell();
