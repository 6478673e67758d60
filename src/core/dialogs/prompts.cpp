/*
 * Opens the boxes through which shared services ask the user for something, and leads help
 * requests to the right page. Where nobody can answer, prompt_replacement and ask_file_name report
 * the reason and return Cancel without opening a box. The label and message given to ask_file_name
 * also settle a file-type filter, kept in prompt_state(), which browse_for_file later preselects.
 * show_command_help settles the topic there too before the help viewer is called.
 */
#include "core/dialogs/prompts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/dialogs/common_controls.h"
#include "core/dialogs/help.h"
#include "core/dialogs/prompt_state.h"
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"
#include "resources/commands.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"

namespace kalv::core {
namespace {

using namespace resources::prompts;
using namespace resources::file_box;
using resources::common::kDataDirectoryLine;
using resources::common::kFileBrowseButton;
using resources::common::kFileNameField;

constexpr std::string_view kEndSuffix = " or END";

// File-type filters of the open-file dialog, in index order.
constexpr platform::FileFilter kFileFilters[] = {
    {"DICTIONARY FILES", "*.DI?"},
    {"DATA FILES", "*.DA?;*.POR"},
    {"CSV FILES", "*.CSV"},
    {"EXCEL FILES", "*.XL??;*.XL?"},
    {"RUN FILES", "*.RUN"},
    {"MATRIX FILES", "*.MTX;*.MAT"},
    {"SPSS PC PORTABLE FILES", "*.POR"},
    {"ALL FILES", "*.*"},
};

// The substrings that choose each filter. Tested in this order, a later match
// overriding an earlier one, which gives MAT/.MTX precedence over RUN over
// .XL over CSV.
struct FilterRule {
    // Counts from 1 in the order of kFileFilters, so a change to either table must be matched in
    // the other.
    int index;
    std::array<std::string_view, 4> substrings;
};

constexpr FilterRule kFilterRules[] = {
    {1, {".DI", "DICT"}},
    {2, {".DA", "DATA"}},
    {3, {"CSV"}},
    {4, {".XL"}},
    {5, {"RUN"}},
    {6, {"MAT", ".MTX"}},
    {7, {".POR", "SPSS"}},
    {8, {"ALL", "TEXT", ".TXT", "BATCH"}},
};

bool is_blank(std::string_view text) { return trim_right(text).empty(); }

// True while browse_for_file has its dialog up, so that a second one is not opened on top of it.
bool open_file_dialog_open = false;

}  // namespace

bool nobody_can_answer() { return platform::input_source() == platform::InputSource::None; }

bool prompt_gets_no_answer() { return nobody_can_answer() || platform::dialog_script_ended(); }

PromptState& prompt_state() {
    static PromptState state;
    return state;
}

// Three sources are tried in turn. Batch mode answers "more" without asking; the output window may
// take the pause itself, and a false from it is a real answer meaning cancel; only when it returns
// no value does the box appear.
int show_more_dialog() {
    if (session_state().BatchModeFlag) return kMoreButton;
    if (const std::optional<bool> more = platform::output_window().pause_for_more())
        return *more ? kMoreButton : kCancelButton;
    platform::Dialog box(resources::more::kMoreDialog);
    return box.show();
}

int prompt_replacement(std::string_view message, std::string_view prompt, std::string& text,
                       std::string_view help_topic) {
    // Taken now because text is trimmed or overwritten further down.
    const std::size_t length_at_call = text.size();
    const bool with_message = !is_blank(message);
    if (nobody_can_answer()) {
        // What is wrong and the text it is about, not the request to correct it.
        text.resize(trim_right(text).size());
        std::string reason(trim_right(with_message ? message : prompt));
        if (!is_blank(text)) reason += "\n" + std::string(trim(text));
        report_batch_reason(reason);
        return platform::kCancel;
    }
    platform::Dialog box(with_message ? kErrorPromptDialog : kOptionsPromptDialog);
    if (with_message) {
        // The box's one message line takes a message of several lines joined.
        std::string shown(trim_right(message));
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        box.set_text(kMessageLine, shown);
    }
    std::string shown_prompt(prompt);
    // The wording is made to fit the button: "New filter or END" becomes "New filter or press
    // END", and Cancel is relabelled END. The suffix must close the prompt exactly; a trailing
    // blank would leave both as they were.
    if (shown_prompt.ends_with(kEndSuffix)) {
        shown_prompt.resize(shown_prompt.size() - kEndSuffix.size());
        shown_prompt += " or press END";
        box.set_text(platform::kCancel, "END");
    }
    box.set_text(kPromptLine, shown_prompt);
    if (!text.empty()) box.set_text(kReplacementField, text);

    beep();
    int button = box.show();
    text = box.text(kReplacementField);
    // Help is not an answer, so the same box returns until another button ends it. The text is
    // read after each showing, which is why the last edit reaches the caller even on Cancel.
    while (button == resources::common::kHelpButton) {
        show_command_help(help_topic);
        // The field is refilled only up to the length the text had at the call.
        box.set_text(kReplacementField, text.substr(0, length_at_call));
        button = box.show();
        text = box.text(kReplacementField);
    }
    text.resize(trim_right(text).size());
    return button;
}

int ask_file_name(std::string_view label, std::string_view message, std::string& file_name) {
    // Both calls are made for the filter they leave in prompt_state(). The message goes second, so
    // a file type named there overrides one from the label, while a message that matches no rule
    // keeps the label's choice.
    choose_file_filter(to_upper(label));
    choose_file_filter(to_upper(message));
    const bool labelled = !is_blank(label);
    if (nobody_can_answer()) {
        // A blank label follows a failure already reported.
        if (labelled) report_batch_reason(trim_right(label));
        return platform::kCancel;
    }
    platform::Dialog box(labelled ? kLabelledFileNameDialog : kFileNameDialog);
    if (labelled) box.set_text(kFileLabel, std::string(label));
    box.set_text(kDataDirectoryLine, session_settings().DataDirectory);
    box.set_text(kFileMessage, std::string(message));
    if (!is_blank(file_name)) box.set_text(kFileNameField, file_name);
    box.on(kFileBrowseButton, handle_common_dialog_controls);
    const int button = box.show();
    // On Cancel the caller's name stays as it was, unlike prompt_replacement, which hands back the
    // edited text whatever the button.
    if (button != platform::kCancel) file_name = box.text(kFileNameField);
    return button;
}

std::string browse_for_file() {
    // A nested call gets the same blank name as a cancelled dialog.
    if (open_file_dialog_open) return {};
    open_file_dialog_open = true;
    // Clears the flag on each way out, exceptions included; left set, it would make later calls
    // return blank at once.
    struct CloseOnReturn {
        ~CloseOnReturn() { open_file_dialog_open = false; }
    } close_on_return;

    platform::OpenFileRequest request;
    request.title = "ASSIGN FILES";
    request.directory = session_settings().DataDirectory;
    request.filters = kFileFilters;
    // The kept filter counts from 1 and the request from 0, so 3 (CSV FILES) is passed as 2.
    request.chosen_filter = prompt_state().ChosenFileFilter - 1;
    request.default_suffix = "TXT";
    // The folder must exist; a missing file is offered to be made.
    request.folder_must_exist = true;
    request.file_must_exist = false;
    request.offer_to_create = true;
    return platform::open_file_dialog(request);
}

int choose_file_filter(std::string_view unit_or_file_name) {
    const std::string name = to_upper(unit_or_file_name);
    // A reference to the kept state: a match is remembered at once, and a name that matches no
    // rule returns the earlier choice.
    int& chosen = prompt_state().ChosenFileFilter;
    for (const FilterRule& rule : kFilterRules) {
        for (const std::string_view substring : rule.substrings) {
            // Rules with fewer than four substrings leave empty ones in the array; an empty string
            // is found in any name, so these must be skipped. There is no early exit: "DATA.CSV"
            // first chooses 2, then CSV changes it to 3, which stays.
            if (!substring.empty() && name.find(substring) != std::string::npos) chosen = rule.index;
        }
    }
    return chosen;
}

void show_command_help(std::string_view topic) {
    std::string& help_topic = prompt_state().HelpTopic;
    help_topic = std::string(trim(topic));
    // The current command's page, which need not bear its name (LOGIT_LINEAR's is LOGLINEAR).
    const auto command_topic = [] {
        const std::string& command = session_state().CurrentCommandName;
        const std::string_view topic = resources::help_topic_of(command);
        return topic.empty() ? command : std::string(topic);
    };
    // This topic asks for an explanation of a keyword error first and the command's page after it.
    // The marker is then replaced in the kept state, so that HelpTopic names the page really
    // requested.
    if (help_topic == "%SETKEY") {
        platform::Dialog explanation(kKeywordErrorDialog);
        explanation.show();
        help_topic = command_topic();
    } else if (help_topic.empty()) {
        help_topic = command_topic();
    }
    show_help_topic(help_topic);
}

}  // namespace kalv::core
