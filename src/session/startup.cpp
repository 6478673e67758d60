#include "session/startup.h"

#include "core/batch_stop.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "platform/os/terminal.h"
#include "platform/terminal/output_window.h"
#include "session/output_handling.h"
#include "session/runfiles.h"
#include "session/set_statement.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::session {
namespace {

constexpr const char* kWindowTitle = "KALVENSTAT STATISTICAL ANALYSIS AND DATA MANAGEMENT SYSTEM";
constexpr const char* kCitationLine =
    " Kalvenstat 0.1, statistical analysis and data management system for survey and research "
    "data.";
constexpr size_t kSettingsRecordLength = 5000;
constexpr int kNarrowestTerminal = 60;

constexpr std::string_view kWindowOption = "--window";
constexpr std::string_view kTerminalOption = "--terminal";
constexpr const char* kNoWindowBuilt =
    "kalvenstat: this build has no window (it was built without Qt 6); the Command Screen runs in "
    "the terminal.";
constexpr const char* kNoDisplay =
    "kalvenstat: no display for the window (DISPLAY and WAYLAND_DISPLAY are not set); the Command "
    "Screen runs in the terminal.";

constexpr int kUsageExitCode = 2;
constexpr const char* kUsage =
    "usage: kalvenstat [--window | --terminal]   a session with the Command Screen\n"
    "       kalvenstat RUNFILE [PRINTFILE]       a batch run\n"
    "A file whose name begins with '-' is given as ./-name.";

// The command line without the options that choose the form of an
// interactive session.
struct CommandLine {
    std::vector<std::string> arguments;   // run file, print file
    bool window = false;
    bool terminal = false;
};

// Any other word that begins with '-' names no file the user meant (taken
// for a run file, it would have had the print file written with why it
// could not be read): the usage is shown and nothing is written.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == kWindowOption) {
            line.window = true;
        } else if (argument == kTerminalOption) {
            line.terminal = true;
        } else if (argument.starts_with('-')) {
            platform::write_diagnostic("kalvenstat: unknown option " + std::string(argument));
            platform::write_diagnostic(kUsage);
            std::exit(kUsageExitCode);
        } else {
            line.arguments.emplace_back(argument);
        }
    }
    return line;
}

// An interactive session opens the desktop window when a display is there
// or --window asks for it; --terminal and a dialog script keep the terminal.
void choose_interactive_form(const CommandLine& line) {
    if (line.terminal || platform::input_source() == platform::InputSource::Script) return;
    if (!platform::window_built()) {
        platform::write_diagnostic(kNoWindowBuilt);
        return;
    }
    if (!line.window && !platform::display_present()) return;
    if (platform::open_window() == platform::WindowOpening::NoDisplay) platform::write_diagnostic(kNoDisplay);
}

// The settings file holds one SET statement in its first record; a missing
// or unreadable file is passed over.
void apply_settings_file(const std::string& program_directory) {
    const std::string path = platform::resolve_existing_path(program_directory + kSettingsFileName);
    std::ifstream in(path, std::ios::binary);
    std::string record;
    if (!in || !std::getline(in, record)) return;
    if (!record.empty() && record.back() == '\r') record.pop_back();
    if (record.size() > kSettingsRecordLength) record.resize(kSettingsRecordLength);
    // A leading word SET is absorbed by the SET keywords.
    core::shared_text().StatementText = record;
    apply_set_statement(record);
    // A settings file that cannot be applied is passed over like an unreadable one.
    core::run_status().AbortFlag = false;
    core::run_status().CancelFlag = false;
}

// The listing is laid out for at least 60 columns; a narrower terminal
// wraps its lines.
void say_when_too_narrow() {
    if (platform::window_backend() != nullptr) return;
    const int columns = platform::output_window().columns();
    if (columns >= kNarrowestTerminal) return;
    platform::output_window().write_line("This terminal is " + std::to_string(columns) +
                                         " columns wide; Kalvenstat needs at least " +
                                         std::to_string(kNarrowestTerminal) + ", so longer lines will wrap.");
}

}  // namespace

void start_session(int argc, char** argv) {
    platform::flush_denormals_to_zero();
    platform::ignore_file_size_signal();
    core::SessionSettings& settings = core::session_settings();
    core::SessionState& state = core::session_state();
    core::SharedTextBuffers& text = core::shared_text();
    settings.PageLength = -1;
    settings.PageWidth = -1;
    core::run_status().AbortFlag = false;
    core::set_batch_mode(false);
    text.AuxFileNameText.clear();
    state.PrintOutputFileName.clear();

    platform::install_terminal_handling();
    const CommandLine line = read_command_line(argc, argv);
    if (line.arguments.empty()) {
        choose_interactive_form(line);
        configure_output_window(kWindowTitle, settings.PageWidth, settings.PageLength,
                                settings.BackgroundColour, settings.ForegroundColour);
        say_when_too_narrow();
    } else {
        state.RunfileName = line.arguments[0];
        if (line.arguments.size() > 1) state.PrintOutputFileName = line.arguments[1];
        core::set_batch_mode(true);
        platform::stop_at_termination_signals();
    }

    state.CitationLine = kCitationLine;
    text.StatementText.clear();
    text.StatementLogLine.clear();
    platform::delete_matching_files(platform::current_directory() + "KALV_STOP*");
    state.RunfileList.clear();
    state.RecentOutputList.clear();
    text.FilterText.clear();
    core::group_definition_state().RepetitionStatementText.clear();
    state.CsvDelimiter = platform::locale_decimal_symbol() == ',' ? ';' : ',';
    core::clear_file_assignments();
    state.ProgramDirectory = platform::program_directory();
    apply_settings_file(state.ProgramDirectory);
    // Programs live apart from their users' data on Linux: the data directory
    // defaults to where the session was started.
    if (settings.DataDirectory.empty()) settings.DataDirectory = platform::current_directory();

    if (!state.BatchModeFlag) return;
    settings.PageWidth = 256;
    settings.PageLength = 32000;
    std::string problem;
    if (!open_runfile(state.RunfileName, core::kMainRunfileSource, problem)) {
        // The print file, when one is named, says why as well.
        if (!problem.empty() && !state.PrintOutputFileName.empty() &&
            assign_print_output(state.PrintOutputFileName, core::kPrintFileUnit))
            core::record_in_print_file(problem);
        core::stop_batch_run(core::kStopRunfileMissing);
    }
    state.StatementSourceUnit = core::kMainRunfileSource;
    if (!state.PrintOutputFileName.empty() &&
        !assign_print_output(state.PrintOutputFileName, core::kPrintFileUnit))
        core::stop_batch_run(core::kStopPrintFileFailed);
}

int check_data_directory() {
    std::string& directory = core::session_settings().DataDirectory;
    directory = std::string(core::trim_right(directory));
    if (!directory.empty()) {
        if (directory.back() != '/') directory += '/';
        if (platform::directory_exists(directory)) return 0;
    }
    platform::message_box("", "Datafile directory doesn't exist.", platform::BoxIcon::Warning,
                          platform::BoxButtons::Ok);
    return 1;
}

}  // namespace kalv::session
