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
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/session_end.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/os/system_info.h"
#include "platform/os/terminal.h"
#include "platform/terminal/output_window.h"
#include "platform/terminal/terminal_screen.h"
#include "session/output_handling.h"
#include "session/run_file_scan.h"
#include "session/runfiles.h"
#include "session/set_statement.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::session {
namespace {

constexpr const char* kWindowTitle = "KALVENSTAT STATISTICAL ANALYSIS AND DATA MANAGEMENT SYSTEM";
constexpr const char* kTerminationMessage = "Kalvenstat Terminated with status ";
constexpr const char* kCitationLine =
    " Kalvenstat 0.1, statistical analysis and data management system for survey and research "
    "data.";
constexpr size_t kSettingsRecordLength = 5000;
constexpr int kNarrowestTerminal = 60;

constexpr std::string_view kWindowOption = "--window";
constexpr std::string_view kTerminalOption = "--terminal";
constexpr const char* kInTheTerminal = "; the Command Screen runs in the terminal.";
// A session with neither a window nor a terminal has nowhere to show the
// Command Screen: it ends at once, as one whose display can't be opened.
constexpr int kNowhereToShowExitCode = 3;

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
    // A third word is no file of a batch run; run as one, the second run
    // file of `kalvenstat a.run b.run out.lst` would take the listing.
    if (line.arguments.size() > 2) {
        platform::write_diagnostic("kalvenstat: too many arguments from " + line.arguments[2] +
                                   " on (a run file and a print file at most)");
        platform::write_diagnostic(kUsage);
        std::exit(kUsageExitCode);
    }
    return line;
}

// Opens the desktop window when a display is there, or when `asked` where
// Qt's platform is named; blank when it opened or was not to open (no
// display, nothing asked), else why it can't.
std::string open_window_or_say_why(bool asked) {
    if (!platform::window_built()) return platform::kNoWindowBuilt;
    if (std::string why; !platform::window_to_be_tried(asked, why))
        return asked || platform::display_present() ? why : std::string();
    std::string problem;
    switch (platform::open_window(problem)) {
        case platform::WindowOpening::Opened: return {};
        case platform::WindowOpening::NotBuilt: return platform::kNoWindowBuilt;
        case platform::WindowOpening::ModuleMissing: return platform::module_missing_reason(problem);
        case platform::WindowOpening::NoDisplay: return platform::kNoDisplay;
        case platform::WindowOpening::NotLoaded: return platform::module_not_loaded_reason(problem);
        case platform::WindowOpening::Unreachable: return problem;
    }
    return {};
}

std::string& terminal_reason() {
    static std::string reason;
    return reason;
}

// An interactive session opens the desktop window when a display is there
// or --window asks for it; --terminal and a dialog script keep the terminal.
// A window that was wanted and can't open is said in one line, and the
// terminal form runs; without a terminal either, nothing could answer the
// Command Screen, and the program ends with code 3 instead of running a
// session that can do nothing.
void choose_interactive_form(const CommandLine& line) {
    if (platform::input_source() == platform::InputSource::Script) return;
    std::string why = line.terminal ? std::string() : open_window_or_say_why(line.window);
    if (platform::window_backend() != nullptr) return;
    if (platform::input_source() == platform::InputSource::Terminal) {
        if (!why.empty()) platform::write_diagnostic("kalvenstat: " + why + kInTheTerminal);
        terminal_reason() = why;
        return;
    }
    if (line.terminal) {
        platform::write_diagnostic("kalvenstat: there is no terminal for the Command Screen (standard input is "
                                   "not one).");
    } else {
        if (why.empty()) why = platform::kNoDisplay;
        platform::write_diagnostic("kalvenstat: " + why + ", and there is no terminal for the Command Screen either.");
    }
    std::exit(kNowhereToShowExitCode);
}

// The settings file holds one SET statement in its first record; a missing
// or unreadable file is passed over. A pipe or a device at its name is
// never opened for reading (nobody may ever write it): passed over with a word.
void apply_settings_file(const std::string& program_directory) {
    const std::string path = platform::resolve_existing_path(program_directory + kSettingsFileName);
    std::string record;
    const int error = platform::read_start_of_plain_file(path, kSettingsRecordLength + 2, record);
    if (error == platform::kNotAPlainFile)
        platform::write_diagnostic("kalvenstat: the settings file " + path + " is not a regular file; it is passed over.");
    if (error != 0 || record.empty()) return;
    record.resize(std::min(record.find('\n'), record.size()));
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
// folds its lines.
void say_when_too_narrow() {
    if (platform::window_backend() != nullptr) return;
    const int columns = platform::output_window().columns();
    if (columns >= kNarrowestTerminal) return;
    platform::output_window().write_line("This terminal is " + std::to_string(columns) +
                                         " columns wide; Kalvenstat needs at least " +
                                         std::to_string(kNarrowestTerminal) + ", so longer lines are folded.");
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
        platform::set_termination_message(kTerminationMessage);
        if (platform::input_source() == platform::InputSource::Terminal)
            platform::pause_pages_at_terminal(platform::ask_after_full_page);
        configure_output_window(kWindowTitle, settings.PageWidth, settings.PageLength,
                                settings.BackgroundColour, settings.ForegroundColour);
        say_when_too_narrow();
    } else {
        state.RunfileName = line.arguments[0];
        if (line.arguments.size() > 1) state.PrintOutputFileName = line.arguments[1];
        core::set_batch_mode(true);
        const std::string marker = core::stop_marker_path(core::kStopAbnormalEnd);
        platform::stop_at_termination_signals({marker, platform::staged_name(marker), core::kStopAbnormalEnd});
    }

    state.CitationLine = kCitationLine;
    text.StatementText.clear();
    text.StatementLogLine.clear();
    core::delete_stale_stop_markers();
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
        // An open a stop cut short (a pipe nobody writes) ends as the stop does.
        core::stop_batch_run_when_signalled();
        // The print file, when one is named, says why as well.
        if (!problem.empty() && !state.PrintOutputFileName.empty() &&
            assign_print_output(state.PrintOutputFileName, core::kPrintFileUnit))
            core::record_in_print_file(problem);
        core::stop_batch_run(core::kStopRunfileMissing);
    }
    state.StatementSourceUnit = core::kMainRunfileSource;
    // The files the run's statements name are known before the listing
    // opens: it is never written in place over one of them.
    note_files_named_by_run();
    // Without a print file the listing goes to standard output, which is
    // then held to what a print file is: `>> job.run` is refused alike.
    if (std::string why; state.PrintOutputFileName.empty() && !core::hold_standard_output_to_listing(why)) {
        platform::message_box("Error", why, platform::BoxIcon::Information, platform::BoxButtons::Ok);
        core::stop_batch_run(core::kStopPrintFileFailed);
    }
    if (!state.PrintOutputFileName.empty() &&
        !assign_print_output(state.PrintOutputFileName, core::kPrintFileUnit)) {
        core::stop_batch_run_when_signalled();
        core::stop_batch_run(core::kStopPrintFileFailed);
    }
}

std::string take_terminal_reason() { return std::exchange(terminal_reason(), {}); }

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
