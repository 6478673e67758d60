#include "session/runfiles.h"

#include "core/dialogs/prompts.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/terminal.h"
#include "resources/commands.h"
#include "session/run_file_scan.h"

#include <cerrno>
#include <vector>

namespace kalv::session {
namespace {

using core::ends_with_ignoring_case;
using core::starts_with_ignoring_case;

constexpr int kRunfileRecordLength = 1024;

// Names of the screen and the console never count as run files.
bool is_device_name(std::string_view name) {
    return starts_with_ignoring_case(name, "SCREEN") || starts_with_ignoring_case(name, "CON ") ||
           starts_with_ignoring_case(name, "CON:");
}

}  // namespace

bool open_runfile(const std::string& name, int unit) {
    std::string ignored;
    return open_runfile(name, unit, ignored);
}

bool open_runfile(const std::string& name, int unit, std::string& problem) {
    core::SessionState& state = core::session_state();
    if (name == "KEYBOARD") {
        // The failure status keeps the callers on the keyboard.
        core::close_statement_unit(state.StatementSourceUnit);
        state.RunfileName.clear();
        state.StatementSourceUnit = core::kKeyboardSource;
        return false;
    }
    const std::string& given = name;
    const std::string& directory = core::session_settings().DataDirectory;
    std::string path = given;
    if (!given.empty() && !directory.empty() && !platform::is_absolute_path(given))
        path = directory + given;
    problem = "RUN file \"" + given + "\" invalid or does not exist.";
    int error = 0;
    bool there = false;  // a file is at the name, though it cannot be read
    if (!given.empty() && !is_device_name(given)) {
        std::vector<std::string> candidates{path};
        if (!ends_with_ignoring_case(path, ".RUN")) candidates.push_back(path + ".RUN");
        for (const std::string& candidate : candidates) {
            // A run file already being read would run without end.
            if (const std::string cycle = core::run_file_cycle(candidate); !cycle.empty()) {
                problem = "RUN file \"" + given + "\" is already being read (" + cycle + "): it is not read again.";
                break;
            }
            if (core::open_statement_unit(unit, candidate, error)) return true;
            // A file that is there but cannot be read says so, never "does not exist".
            if (core::run_file_missing(error)) continue;
            there = true;
            problem = error == platform::kNotAPlainFile
                          ? "RUN file \"" + given + "\" is neither a regular file nor a pipe."
                          : "RUN file \"" + given + "\" cannot be read: " + platform::error_text(error);
            break;
        }
    }
    // An open a stop cut short (a pipe nobody writes) ends as the stop does,
    // which the caller's next stop check reports.
    if (error == EINTR && platform::pending_termination_signal() != 0) {
        problem.clear();
        return false;
    }
    // In batch the box only goes to standard error, so a missing INCLUDE is not silent.
    platform::message_box("Error", problem, platform::BoxIcon::Information, platform::BoxButtons::Ok);
    // What a file that is there holds is part of the run, which cannot go
    // on without it: it fails as a command does. A missing one is passed over.
    if (there) core::set_abort_flag();
    return false;
}

void run_main_runfile(const std::string& name) {
    core::SessionState& state = core::session_state();
    state.RunfileName = name;
    if (!open_runfile(name, core::kMainRunfileSource)) return;
    // A run file the session starts is looked over as a batch run's is; one
    // that runs in another's place was looked over with it.
    const bool started = state.StatementSourceUnit != core::kMainRunfileSource &&
                         state.StatementSourceUnit != core::kSourceFileSource;
    state.StatementSourceUnit = core::kMainRunfileSource;
    if (started && !state.BatchModeFlag) note_files_named_by_run();
}

void log_command_line() {
    const std::string& command = core::session_state().CurrentCommandName;
    const int index = core::find_command_index(command);
    if (index <= 0) return;
    std::string line = command;
    const auto& units = resources::command_row(index).units;
    for (size_t slot = 0; slot < 6 && slot < units.size(); ++slot) {
        std::string_view unit = units[slot];
        if (unit.empty()) continue;
        if (unit.front() == '-') unit.remove_prefix(1);
        const std::string file = core::find_assigned_file(unit);
        if (file.empty()) continue;
        line += " " + std::string(unit) + "=";
        line += file.find(' ') == std::string::npos ? file : "'" + file + "'";
    }
    core::set_statement_log_command_line(line);
}

void save_runfile() {
    std::string name = std::string(core::trim(core::session_state().CurrentCommandName)) + ".RUN";
    const int answer = core::ask_file_name("", "Enter the name for the runfile:", name);
    std::string message = "RUNFILE not saved";
    std::string& shown = core::shared_text().AuxFileNameText;
    name = std::string(core::trim(name));
    if (answer != platform::kCancel && !name.empty() &&
        core::assign_file("SAVERUN", name) == core::AssignStatus::Done) {
        core::LogicalFile file;
        int record_length = kRunfileRecordLength;
        int recfm = core::kTextRecords;
        // An earlier run file is replaced only by a complete one.
        core::open_logical_file("SAVERUN", file, record_length, recfm,
                                core::kWriteMode | core::kReplaceOnKeepMode);
        if (!core::aborted()) {
            for (const std::string& line : core::statement_log_lines()) {
                const std::string_view record = core::trim_right(line);
                core::write_record(file, record, static_cast<int>(record.size()));
                if (core::aborted()) break;
            }
            const bool written = !core::aborted();
            close_logical_file(file, "KEEP");
            if (written) {
                message = "RUNFILE saved";
                const size_t slash = name.rfind('/');
                shown = slash == std::string::npos ? name : name.substr(slash + 1);
            }
        }
        core::assign_file("SAVERUN", "");
    }
    platform::message_box(shown, message, platform::BoxIcon::Information, platform::BoxButtons::Ok);
    core::set_statement_log_count(0);
    // The failure has been reported; the command before it still ended as it did.
    core::run_status().AbortFlag = false;
}

}  // namespace kalv::session
