// Dialog 185 of CONCHECK: one showing per condition. The first showing also
// takes the general options (recode set, IDs, maximum, display variables,
// listing), which later showings show disabled; DONE, or a blank test
// variable, ends the conditions. Each kept answer is logged as a run file
// would hold it.
#include "datamgmt/concheck/concheck.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <array>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;
using namespace resources;

constexpr int kConcheckDialog = 185;
constexpr std::string_view kHelpTopic = "CONCHECK";

constexpr int kIdField = 1133;
constexpr int kMaximumField = 1820;
constexpr int kDisplayField = 1821;
constexpr int kConditionCaption = 1822;
constexpr int kTestField = 1823;
constexpr int kNameField = 1824;
constexpr int kNoDictionaryRadio = 1689;
constexpr int kDoneButton = 1563;
constexpr std::size_t kTestFieldLength = 10;

// Controls that belong to the general options. read_concheck_dialog enables them for the first
// showing and disables them for later ones.
constexpr std::array kGeneralControls = {kRecodeField,     kIdField,               kMaximumField, kDisplayField,
                                         kNoDictionaryRadio, kDictionaryRadio, kDictionaryLabelsRadio, kFilterButton};

using core::field_text;

// One object serves all showings of a command, so that it can remember whether the general
// statement has been logged. take() is the callback that checks and stores the answers of a
// showing.
class ConcheckDialog {
public:
    explicit ConcheckDialog(ConcheckState& state) : state_(state) {}
    // false keeps the showing open; `end` tells that the conditions ended.
    bool take(Dialog& dialog, bool first, bool& end);

private:
    bool take_general(Dialog& dialog);
    ConcheckState& state_;
    bool general_logged_ = false;
};

// Checks every general field before it stores one, so a refused field leaves the state as it was.
// It can run again when a condition field of the first showing is refused, which is why it assigns
// the lists instead of appending to them.
bool ConcheckDialog::take_general(Dialog& dialog) {
    bool error = false;
    const std::string recode = field_text(dialog, kRecodeField);
    const int recode_set = core::parse_variable_number(recode, error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    const std::string maximum = field_text(dialog, kMaximumField);
    // A blank maximum takes the default and is also left out of the logged statement.
    const int maximum_value = maximum.empty() ? kConcheckDefaultMaxInconsistencies
                                              : core::parse_variable_number(maximum, error);
    if (error) return core::refuse_field(dialog, kMaximumField);
    const std::string ids = field_text(dialog, kIdField);
    std::vector<int> id_list;
    // Leaves room for one ID beyond the limit, so that a list that is too long can show up as a
    // count above kConcheckMaxIds.
    int id_count = core::parse_variable_list(id_list, ids, kConcheckMaxIds + 1, error);
    // IDs are optional: a blank field passes whatever the parser reported for it, and the resize
    // below turns a negative count into an empty list.
    if (!ids.empty() && (error || id_count < 0 || id_count > kConcheckMaxIds))
        return core::refuse_field(dialog, kIdField);
    id_list.resize(static_cast<std::size_t>(std::max(id_count, 0)));
    const std::string display = field_text(dialog, kDisplayField);
    std::vector<int> display_list;
    // IDs and display variables share the session's limit: with a limit of 500 and 3 IDs, 497
    // display variables may follow.
    const int capacity = core::session_settings().MaxVariables - static_cast<int>(id_list.size());
    const int display_count = core::parse_variable_list(display_list, display, capacity, error);
    if (error || display_count < 0) return core::refuse_field(dialog, kDisplayField);
    display_list.resize(static_cast<std::size_t>(display_count));

    const bool dictionary = dialog.checked(kDictionaryRadio);
    const bool labels = dialog.checked(kDictionaryLabelsRadio);
    state_.RecodeSetNumber = recode_set;
    state_.MaxInconsistencies = maximum_value;
    state_.ListingLevel = core::listing_level(dictionary, labels);
    state_.IdCount = static_cast<int>(id_list.size());
    state_.DisplayCount = static_cast<int>(display_list.size());
    state_.VariableList = id_list;
    state_.VariableList.insert(state_.VariableList.end(), display_list.begin(), display_list.end());
    // The general statement goes to the log once, even when a refused condition field brings the
    // first showing back here.
    if (general_logged_) return true;
    std::string& line = core::shared_text().StatementLogLine;
    // The log line is shared with other writers, so leftover text has to go before items are
    // added.
    line.clear();
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    core::log_common_options(0, recode_set, 0, words, flags, static_cast<int>(words.size()));
    if (!maximum.empty()) core::append_log_item(line, "MAXI=" + maximum);
    if (!id_list.empty()) core::append_log_item(line, "IDVARS=" + ids);
    if (!display_list.empty()) core::append_log_item(line, "VARS=" + display);
    core::log_statement();
    general_logged_ = true;
    return true;
}

bool ConcheckDialog::take(Dialog& dialog, bool first, bool& end) {
    // The general options are stored and logged before the test variable is looked at. A first
    // showing with a blank test variable therefore still records them, and open_data then reports
    // that there are no conditions.
    if (first && !take_general(dialog)) return false;
    bool error = false;
    const std::string test = field_text(dialog, kTestField);
    const int test_variable = core::parse_variable_number(test.substr(0, kTestFieldLength), error);
    // An error on a blank field is let through, because a blank is a valid way to end the
    // conditions. An entry that parses to 0 ends them too.
    if (error && !test.empty()) return core::refuse_field(dialog, kTestField);
    if (test_variable == 0) {
        end = true;  // a blank test variable ends the conditions, as DONE does
        return true;
    }
    const std::string variables = field_text(dialog, kVariablesField);
    std::vector<int> list;
    const int count = core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    // Unlike IDs, the condition's variables are required: at least one has to be given.
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    list.resize(static_cast<std::size_t>(count));
    std::string name(dialog.text(kNameField));
    // Padded or cut before it is logged, so the log holds the same name the condition keeps. The
    // padding is trimmed off again for the log, and a name of blanks alone is not logged.
    name.resize(kConcheckNameWidth, ' ');
    const std::string shown_name(core::trim_right(name));

    std::string& line = core::shared_text().StatementLogLine;
    line = "TEST=" + test;
    core::append_log_item(line, "VARS=" + variables);
    if (!core::trim(shown_name).empty()) core::append_log_item(line, "NAME='" + shown_name + "'");
    core::log_statement();
    // Reached only when all fields of the showing were accepted, so a refused showing never leaves
    // half a condition behind.
    append_condition(state_, ConditionRecord{test_variable, name, list});
    return true;
}

}  // namespace

// Shows one Dialog object repeatedly, once per condition, until an answer ends the loop. Between
// showings only the test and name fields are blanked; the variables field is not reset here.
void read_concheck_dialog() {
    ConcheckState& state = concheck_state();
    ConcheckDialog answers(state);
    Dialog dialog(kConcheckDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kIdField, kDisplayField, kVariablesField}) dialog.on(control, core::browse_dictionary_variables);

    for (int number = 1;; ++number) {
        const bool first = number == 1;
        if (!first) {
            dialog.set_text(kConditionCaption, "Condition " + core::format_int(number, 0));
            // Affects only what is shown: the listing level was stored in the first showing, and
            // take_general is not called again.
            dialog.set_checked(kNoDictionaryRadio, true);
        }
        for (int control : kGeneralControls) dialog.enable(control, first);
        // DONE is available from the second showing on, so the first has to be answered or
        // cancelled.
        dialog.enable(kDoneButton, !first);
        dialog.set_text(kTestField, "");
        dialog.set_text(kNameField, "");

        bool end = false;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) { return answers.take(box, first, end); }, kDoneButton);
        // Conditions accepted in earlier showings are already in the state, so nothing has to be
        // collected here.
        if (result != core::OptionsDialogResult::Ok || end) return;
    }
}

}  // namespace kalv::datamgmt
