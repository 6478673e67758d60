/*
 * Shows the command screen and turns what the user picked into one statement ending in a blank.
 * Each pass builds a new dialog from the session state, shows it and reads the controls back; a
 * pass that yields no statement makes show_command_screen show the screen again. Within a pass
 * later choices replace earlier ones: the command first, then a run file, then the button that
 * closed the window. Preferences and the data directory are settled before the statement is handed
 * on.
 */
#include "session/command_screen.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/help.h"
#include "core/dialogs/prompt_state.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/process.h"
#include "resources/commands.h"
#include "resources/common_controls.h"
#include "resources/session_controls.h"
#include "session/output_handling.h"
#include "session/preferences.h"
#include "session/startup.h"

#include <optional>
#include <vector>

namespace kalv::session {
namespace {

using namespace resources::command_screen;
using resources::common::kHelpButton;
constexpr int kAboutSupportButton = 2;

constexpr std::string_view kGuideItem = "Guide to Commands";
// The command list offers the table up to WILDCODE, then the game.
constexpr size_t kListedCommands = 44;

const std::string& data_directory() { return core::session_settings().DataDirectory; }

// A file name shown without the data directory it begins with.
std::string without_data_directory(const std::string& name) {
    // A name equal to the directory is kept whole, as cutting it would leave nothing to show.
    const std::string& directory = data_directory();
    if (!directory.empty() && name.size() > directory.size() && name.starts_with(directory))
        return name.substr(directory.size());
    return name;
}

std::vector<std::string> command_items() {
    std::vector<std::string> items{std::string(kGuideItem)};
    // The table is indexed without a bounds check, so it must hold at least kListedCommands
    // entries.
    for (size_t i = 0; i < kListedCommands; ++i) items.emplace_back(resources::CommandTable[i].name);
    items.emplace_back("XYZZY");
    return items;
}

void show_about_box() {
    platform::Dialog about(kAboutDialog);
    about.on(kAboutSupportButton, [](platform::Dialog&, int, platform::DialogEvent) {
        core::show_help_topic("README");
    });
    about.show();
}

// Every control goes to the shared callback; About is the screen's own.
void handle_command_screen_control(platform::Dialog& dialog, int control, platform::DialogEvent event) {
    // Other events of the About button end here too and never reach the shared callback.
    if (control == kAboutButton) {
        if (event == platform::DialogEvent::Pressed) show_about_box();
        return;
    }
    core::handle_common_dialog_controls(dialog, control, event);
}

void fill(platform::Dialog& dialog) {
    dialog.set_items(kCommandList, command_items());
    // At the terminal a command's number or name typed alone picks it.
    dialog.set_default_list(kCommandList);
    // Esc would end the session (as QUIT): the window asks first. Neither
    // takes a command name half typed: it would open Assign Files.
    dialog.set_cancel_question("End the session?");
    dialog.set_quit_button(kQuitButton);
    dialog.set_terminal_note(take_terminal_reason());
    dialog.set_items(kRunfileList, core::session_state().RunfileList);
    // The blank entry goes onto a copy, so the session's own list does not grow with each pass.
    std::vector<std::string> outputs = core::session_state().RecentOutputList;
    outputs.emplace_back();
    dialog.set_items(kOutputFileList, outputs);
    const std::string print_file(core::trim(core::session_state().PrintOutputFileName));
    dialog.set_text(kOutputFileList, without_data_directory(print_file));
    dialog.set_checked(kScreenRadio, true);
    dialog.set_checked(kFileRadio, false);
    dialog.set_checked(kAppendBox, false);
    if (core::session_state().CurrentCommandName == "INCLUDE") core::session_state().CurrentCommandName.clear();
    dialog.set_text(kDataDirectoryField, data_directory());
    for (const int control : {kCommandList, kRunfileList, kBrowseButton, kOutputFileList, kViewButton,
                              kAboutButton, kHelpButton, kSaveButton, kPreferencesButton, kImportButton,
                              kManualButton, kDataEntryButton, kDecisionTreeButton})
        dialog.on(control, handle_command_screen_control);
}

// One pass of the screen: the statement, or nothing to show it again.
std::optional<std::string> command_screen_pass() {
    platform::Dialog dialog(kCommandScreenDialog);
    fill(dialog);
    const int exit_code = dialog.show();

    std::string statement(core::trim(dialog.text(kCommandList)));
    // Only the remembered command name is put in upper case; the statement keeps the case in which
    // it was typed.
    if (!statement.empty()) core::session_state().CurrentCommandName = core::to_upper(statement);
    const std::string runfile(core::trim(dialog.text(kRunfileList)));
    // A chosen run file wins over a command picked in the list.
    if (!runfile.empty()) statement = "INCLUDE " + runfile;

    bool assigned = true;
    if (dialog.checked(kFileRadio) && !statement.empty()) {
        std::string name(core::trim(dialog.text(kOutputFileList)));
        // The name is remembered before (APPEND) is added, because fill shows it again on the next
        // pass and the suffix is no part of the file name.
        core::session_state().PrintOutputFileName = name;
        core::shared_text().AuxFileNameText = name;
        if (dialog.checked(kAppendBox)) name += "(APPEND)";
        assigned = assign_print_output(name, core::kPrintFileUnit);
    }
    // When the print file could not be assigned, the data directory setting stays as it was.
    if (assigned) {
        if (exit_code == platform::kCancel || exit_code == kQuitButton) statement = "QUIT";
        if (exit_code == kViewButton) statement = "VIEW";
        core::session_settings().DataDirectory = std::string(core::trim(dialog.text(kDataDirectoryField)));
    }
    // These buttons override whatever the lists gave. The manual and the decision tree only open
    // help, so they return nothing and the screen comes back.
    switch (exit_code) {
        case kSaveExit: statement = "SAVE"; break;
        case kImportExit: statement = "IMPORT"; break;
        case kManualExit: open_manual(); return std::nullopt;
        case kDataEntryExit: statement = "KALVDATA"; break;
        case kDecisionTreeExit: open_decision_tree(); return std::nullopt;
        case kPreferencesExit: statement = "SET"; break;
        case kHelpExit: core::show_help_topic(core::prompt_state().HelpTopic); break;
        default: break;
    }
    // The blank marks the end of the first word for the comparisons below: "SET " matches SET
    // alone or with operands, but not a longer word that begins with SET.
    statement += ' ';

    // Leaving comes before the directory check, so an unusable data directory can't keep the user
    // in the session.
    if (core::aborted() || statement == "QUIT ") return statement;
    if (check_data_directory() != 0) return std::nullopt;
    if (statement == "SAVE ") {
        save_data_directory_setting();
        return std::nullopt;
    }
    if (!statement.starts_with("SET ")) return statement;
    // The preferences supply the full statement in place of the bare SET; an empty answer brings
    // the command screen back.
    std::string set_statement = show_preferences();
    if (set_statement.empty()) return std::nullopt;
    return set_statement + ' ';
}

}  // namespace

std::string show_command_screen() {
    for (;;) {
        if (std::optional<std::string> statement = command_screen_pass()) return *statement;
    }
}

void open_decision_tree() { core::show_help_topic("TREE"); }

void open_manual() { core::show_help_topic("MANUAL"); }

// The program name is joined straight onto ProgramDirectory, which therefore has to end with a
// path separator.
void run_xyzzy_command() {
    // A missing game is not reported: the session simply goes on.
    platform::start_program({core::session_state().ProgramDirectory + "adventure"});
}

}  // namespace kalv::session
