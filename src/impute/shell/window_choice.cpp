// Which form the program takes: its window on a desktop, the console form
// otherwise. The window's module is loaded only here, and only when a window
// is to open, through the same checks kalvenstat's window passes.
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "impute/procedure/impute_procedure.h"
#include "impute/runtime/fp_traps.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/staged_file.h"
#include "impute/shell/console_shell.h"
#include "platform/modules/module_loader.h"

namespace impute::shell {
namespace {

constexpr std::string_view kWindowOption = "--window";

bool window_module_built() {
#if IMPUTE_WINDOW_MODULE_BUILT
    return true;
#else
    return false;
#endif
}

bool asks_for_information(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) return true;
    }
    return false;
}

// One run for the window: the log lines go to its run window and the
// interrupt poll dispatches its events. The window's code runs with the
// floating-point traps held, so that no fault of its own ends the run.
RunEnd run_for_window(int argc, char** argv, const std::string& run_path, bool from_command_line,
                      LineShown show_line, EventsDispatched dispatch) {
    std::vector<std::string> arguments = build_run_arguments(argc, argv, run_path, from_command_line);
    std::vector<char*> run_argv;
    for (std::string& argument : arguments) run_argv.push_back(argument.data());
    run_argv.push_back(nullptr);
    runtime::attach_run_window([&show_line](std::string_view line) {
        const runtime::FpTrapsHeld held;
        show_line(line);
    });
    runtime::set_event_dispatcher([&dispatch] {
        const runtime::FpTrapsHeld held;
        return dispatch();
    });
    const int code = runtime::run_procedure_guarded(static_cast<int>(arguments.size()), run_argv.data(),
                                                    procedure::run_impute_procedure);
    runtime::set_event_dispatcher(nullptr);
    runtime::detach_run_window();
    return {code, runtime::last_run_error(), runtime::run_file_name("log"), !runtime::log_file_state().write_failed};
}

// Shows the window and returns the program's exit code; -1, with `why`,
// when it can't open. `asked`: the command line holds --window.
int show_window(int argc, char** argv, const std::string& setup, bool asked, std::string& why) {
    const std::string path = kalv::platform::path_beside_program(kWindowModuleName);
    const bool present = kalv::platform::module_present(path);
    if (!present && !window_module_built()) {
        why = kalv::platform::kNoWindowBuilt;
        return -1;
    }
    // The window opens where kalvenstat's would; without a display Qt would
    // end the program.
    if (!kalv::platform::window_to_be_tried(asked, why)) return -1;
    if (!present) {
        why = kalv::platform::module_missing_reason(path);
        return -1;
    }
    std::string problem;
    void* entry = kalv::platform::load_checked_module(path, kWindowEntryName, problem);
    if (entry == nullptr) {
        why = kalv::platform::module_not_loaded_reason(problem);
        return -1;
    }
    const WindowShell shell = reinterpret_cast<decltype(&impute_window_shell)>(entry)();
    const int code = shell(window_services(argc, argv, setup), problem);
    if (code < 0) why = problem;
    return code;
}

}  // namespace

ShellServices window_services(int argc, char** argv, const std::string& setup) {
    ShellServices services;
    services.command_line_setup = setup;
    services.read_file = read_plain_file;
    services.save_file = save_file_whole;
    services.save_output = save_output_whole;
    services.run_setup = [argc, argv](const std::string& run_path, bool from_command_line, LineShown show_line,
                                      EventsDispatched dispatch) {
        return run_for_window(argc, argv, run_path, from_command_line, std::move(show_line), std::move(dispatch));
    };
    return services;
}

namespace {

int start_impute(int argc, char** argv) {
    // --window is the shell's alone: the run and its arguments never see it.
    bool asked = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && argv[i] != nullptr && argv[i] == kWindowOption) {
            asked = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    const int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    char** words = arguments.data();
    if (asks_for_information(count, words)) return run_console(count, words);
    ShellCommandLine line = read_command_line(count, words);
    if (line.batch || !rebase_documents_path(line.run_path)) return run_console(count, words);
    runtime::ignore_file_size_signal();
    std::string why;
    const int code = show_window(count, words, line.run_path, asked, why);
    if (code >= 0) return code;
    std::fprintf(stderr, "impute: %s; the terminal is the run window.\n", why.c_str());
    std::fflush(stderr);
    return run_console(count, words);
}

}  // namespace

int run_impute(int argc, char** argv) {
    // A run's own shortage ends the run in its guard; one outside it (the
    // start, the end, the window) ends the program as a failed run does,
    // never in std::terminate.
    try {
        return start_impute(argc, argv);
    } catch (const std::bad_alloc&) {
        return runtime::end_program_without_memory();
    }
}

}  // namespace impute::shell
