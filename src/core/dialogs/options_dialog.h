// The loop every command runs around its options dialog.
#pragma once

#include "platform/dialogs/dialog.h"

#include <functional>
#include <string>
#include <string_view>

namespace kalv::core {

// What the loop does with an exit code other than OK, Cancel and Help.
enum class OtherExitCodes { ShowAgain, Cancel };

// How an options dialog ended.
enum class OptionsDialogResult { Ok, Done, Cancelled };

// Shows the dialog until `take_answers` accepts them (a refusal beeps and
// shows it again); Help shows the help topic and then the dialog again.
// Cancel sets CancelFlag and AbortFlag and returns false.
bool show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                         OtherExitCodes other_codes,
                         const std::function<bool(platform::Dialog&)>& take_answers);

// The same for dialogs shown once per request: pressing `done_button`
// ends the list with Done, without reading the showing.
OptionsDialogResult show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                                        OtherExitCodes other_codes,
                                        const std::function<bool(platform::Dialog&)>& take_answers,
                                        int done_button);

// The general fields an analysis dialog reads with its first request.
struct GeneralDialogFields {
    std::string repetition;       // the REPETITION= text, squeezed; empty: none
    int repetition_variable = 0;  // and its group definition's variable and groups
    int repetition_groups = 0;
    int recode = 0;
    int weight = 0;
    std::string repvar;           // REPVAR= as typed
    int repvar_number = 0;
};

// Reads the repetition statement, recode, weight and REPVAR fields (the
// shared control numbers) in that order; false after refusing the first
// that does not parse.
bool read_general_dialog_fields(platform::Dialog& dialog, GeneralDialogFields& fields);

// Logs the general statement: REPETITION=(...) and REPVAR= when given, the
// `extra` items, then WT=, RECODE= and PRINT=(DI/CO) as log_common_options
// writes them.
void log_general_dialog_fields(const GeneralDialogFields& fields, std::string_view extra, bool dictionary,
                               bool labels);

// A field's text without its surrounding blanks; with `length`, only the
// first `length` characters count (what the statement's field can hold).
std::string field_text(const platform::Dialog& dialog, int control, std::size_t length = std::string::npos);

// Marks a field that does not parse with "?" in front of its text (a "?" at
// its end asks for the variable browser) and returns false, so that
// take_answers can end with `return refuse_field(dialog, control);`.
bool refuse_field(platform::Dialog& dialog, int control);

}  // namespace kalv::core
