/*
 * Runs a command's options dialog until its answers are accepted or it is left, and reads and logs
 * the general fields that analysis dialogs share. When a field does not parse, refuse_field marks
 * it and returns false; passed on by take_answers, that false makes the loop beep and show the
 * same dialog again. Values read by read_general_dialog_fields go on to log_general_dialog_fields,
 * which builds the statement in the shared log line.
 */
#include "core/dialogs/options_dialog.h"

#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"

#include <array>
#include <string>
#include <utility>

namespace kalv::core {
namespace {

// With this value the Done test is skipped altogether, so an exit code of 0 is treated like any
// other code.
constexpr int kNoDoneButton = 0;

}  // namespace

OptionsDialogResult show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                                        OtherExitCodes other_codes,
                                        const std::function<bool(platform::Dialog&)>& take_answers,
                                        int done_button) {
    bool refused = false;
    for (;;) {
        // The beep waits for the next round, so it sounds just before the refused dialog
        // reappears. Help and ignored exit codes leave the flag false and bring the dialog back
        // silently.
        if (refused) beep();
        refused = false;
        const int code = dialog.show();
        if (code == resources::common::kHelpButton) {
            show_command_help(help_topic);
            continue;
        }
        // Tested before the other codes, so that OtherExitCodes::Cancel does not turn the done
        // button into a cancellation.
        if (done_button != kNoDoneButton && code == done_button) return OptionsDialogResult::Done;
        if (code == platform::kCancel ||
            (code != platform::kOk && other_codes == OtherExitCodes::Cancel)) {
            set_cancelled();
            return OptionsDialogResult::Cancelled;
        }
        if (code != platform::kOk) continue;
        if (take_answers(dialog)) return OptionsDialogResult::Ok;
        refused = true;
    }
}

bool show_options_dialog(platform::Dialog& dialog, std::string_view help_topic,
                         OtherExitCodes other_codes,
                         const std::function<bool(platform::Dialog&)>& take_answers) {
    // Done cannot come back without a done button, so false here means cancelled.
    return show_options_dialog(dialog, help_topic, other_codes, take_answers, kNoDoneButton) ==
           OptionsDialogResult::Ok;
}

std::string field_text(const platform::Dialog& dialog, int control, std::size_t length) {
    const std::string text = dialog.text(control);
    // The cut comes before the trim, so leading blanks count towards the length: "  V12" with
    // length 4 gives "V1".
    return std::string(trim(std::string_view(text).substr(0, length)));
}

// On false the fields before the refused one are already filled in, so the caller must not use the
// structure as a whole.
bool read_general_dialog_fields(platform::Dialog& dialog, GeneralDialogFields& fields) {
    const auto field = [&dialog](int control) { return field_text(dialog, control); };
    bool error = false;
    fields.repetition = field(resources::common::kRepetitionField);
    if (!fields.repetition.empty()) {
        parse_group_definition(group_definition_state().Definition, fields.repetition,
                               fields.repetition_variable, fields.repetition_groups, error);
        if (error) return refuse_field(dialog, resources::common::kRepetitionField);
        fields.repetition = std::string(trim(fields.repetition));
    }
    fields.recode = parse_variable_number(field(resources::common::kRecodeField), error);
    if (error) return refuse_field(dialog, resources::common::kRecodeField);
    fields.weight = parse_variable_number(field(resources::common::kWeightField), error);
    if (error) return refuse_field(dialog, resources::common::kWeightField);
    fields.repvar = field(resources::common::kRepvarField);
    fields.repvar_number = parse_variable_number(fields.repvar, error);
    if (error) return refuse_field(dialog, resources::common::kRepvarField);
    return true;
}

void log_general_dialog_fields(const GeneralDialogFields& fields, std::string_view extra, bool dictionary,
                               bool labels) {
    std::string& line = shared_text().StatementLogLine;
    // The items gather in a shared line, which must start empty or those of an earlier statement
    // would be logged again.
    line.clear();
    if (!fields.repetition.empty()) append_log_item(line, "REPETITION=(" + fields.repetition + ")");
    // The parsed number decides whether the item appears, but the typed text is what gets written.
    if (fields.repvar_number != 0) append_log_item(line, "REPVAR=" + fields.repvar);
    if (!extra.empty()) append_log_item(line, extra);
    const std::array<std::string, 2> words = {"DI", "CO"};
    // Each flag belongs to the word at the same position, so both arrays must keep the same order.
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    log_common_options(fields.weight, fields.recode, 0, words, flags, 2);
    log_statement();
}

bool refuse_field(platform::Dialog& dialog, int control) {
    std::string text = field_text(dialog, control);
    // Refused again unchanged: one mark is enough.
    if (!text.starts_with('?')) text.insert(0, 1, '?');
    dialog.set_text(control, std::move(text));
    return false;
}

}  // namespace kalv::core
