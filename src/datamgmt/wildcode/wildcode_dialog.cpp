// Dialog 186 of WILDCODE: one showing per code rule. The first
// showing also takes the general options (recode set, ID variables, maximum
// errors, listing), which later showings show disabled; DONE ends the
// rules. Each kept answer is logged as a run file would hold it.
#include "datamgmt/wildcode/wildcode.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/run_status.h"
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

// Collects WILDCODE's general options and code rules by showing one dialog repeatedly.
// read_wildcode_dialog resets the rule fields before each showing and passes WildcodeDialog::take
// to show_options_dialog; take reads the general options on the first showing, then one rule,
// which it logs and hands to append_code_specification. The answers go straight into the module
// block, and the outcome tells the loop whether another rule may follow.
constexpr int kWildcodeDialog = 186;
constexpr std::string_view kHelpTopic = "WILDCODE";

constexpr int kIdField = 1133;
constexpr int kMaxErrorsField = 1809;
constexpr int kMinimumField = 1810;
constexpr int kMaximumField = 1811;
constexpr int kCodesField = 1812;
constexpr int kValidRadio = 1813;
constexpr int kSpecificationCaption = 1815;
constexpr int kNoDictionaryRadio = 1689;
constexpr int kDoneButton = 1563;

constexpr std::array kGeneralControls = {kRecodeField,     kIdField,          kMaxErrorsField,       kNoDictionaryRadio,
                                         kDictionaryRadio, kDictionaryLabelsRadio, kFilterButton};

using core::field_text;

// How a showing ended the statements.
enum class Outcome { Next, End };

// One object serves all showings, because general_logged_ must survive a first showing that is
// refused and answered again. It keeps a reference to the module block and owns none of it.
class WildcodeDialog {
public:
    explicit WildcodeDialog(WildcodeModuleData& data) : data_(data) {}
    bool take(Dialog& dialog, bool first, Outcome& outcome);

private:
    bool take_general(Dialog& dialog);
    WildcodeModuleData& data_;
    // The general statement is logged before the rule's fields are checked. If one of those is
    // then refused, take runs again, and this flag keeps the statement from being logged a second
    // time.
    bool general_logged_ = false;
};

bool WildcodeDialog::take_general(Dialog& dialog) {
    bool ignored = false;
    const std::string recode = field_text(dialog, kRecodeField);
    const std::string max_errors = field_text(dialog, kMaxErrorsField);
    const std::string ids = field_text(dialog, kIdField);
    std::vector<int> id_list;
    bool error = false;
    // The limit passed is one above the permitted number, so that a list with one ID too many
    // shows up as a count over kWildcodeMaxIds and is refused below.
    const int count = core::parse_variable_list(id_list, ids, kWildcodeMaxIds + 1, error);
    // A negative count, meaning ALL, is refused as well: the ID variables have to be named.
    if (error || count < 0 || count > kWildcodeMaxIds) return core::refuse_field(dialog, kIdField);
    id_list.resize(static_cast<std::size_t>(count));
    data_.IdVariables = id_list;
    data_.RecodeSetNumber = core::parse_variable_number(recode, ignored);
    data_.MaxErrors = core::parse_variable_number(max_errors, ignored);
    const bool dictionary = dialog.checked(kDictionaryRadio);
    const bool labels = dialog.checked(kDictionaryLabelsRadio);
    data_.ListingLevel = core::listing_level(dictionary, labels);
    if (general_logged_) return true;
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    core::log_common_options(0, data_.RecodeSetNumber, 0, words, flags, static_cast<int>(words.size()));
    if (!id_list.empty()) core::append_log_item(line, "IDVARS=" + ids);
    core::append_log_item(line, "MAXERR=" + max_errors);
    core::log_statement();
    general_logged_ = true;
    return true;
}

// Returns false only when a field was refused. When it returns true, outcome tells whether the
// statements go on.
bool WildcodeDialog::take(Dialog& dialog, bool first, Outcome& outcome) {
    if (first && !take_general(dialog)) return false;
    const std::string variables = field_text(dialog, kVariablesField);
    const std::string codes_text = field_text(dialog, kCodesField);
    std::vector<int> list;
    bool error = false;
    int count = core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    // ALL is accepted on the first showing only, since a rule for every variable cannot follow
    // rules that name theirs.
    if (error || (count < 0 && !first)) return core::refuse_field(dialog, kVariablesField);
    std::vector<int> codes;
    const int code_count = core::parse_integer_list(codes, codes_text, kWildcodeMaxCodes, error);
    if (error) return core::refuse_field(dialog, kCodesField);
    codes.resize(static_cast<std::size_t>(std::max(code_count, 0)));

    // On a later showing, an empty variable field ends the rules even when codes or limits were
    // typed; those are dropped.
    if (variables.empty() && !first) {
        outcome = Outcome::End;  // not kept, not logged
        return true;
    }
    // The text is tested besides the count because ALL also gives a count below 1, yet it asks for
    // a check of every variable, even without codes.
    const bool nothing = count < 1 && codes.empty() && variables.empty();
    if (nothing && first) {
        outcome = Outcome::End;  // neither variables nor codes: nothing is checked
        return true;
    }

    CodeSpecification specification;
    bool ignored = false;
    const std::string minimum = field_text(dialog, kMinimumField);
    const std::string maximum = field_text(dialog, kMaximumField);
    // An empty limit leaves the default from CodeSpecification in place and is not logged either.
    if (!minimum.empty()) specification.Minimum = core::parse_variable_number(minimum, ignored);
    if (!maximum.empty()) specification.Maximum = core::parse_variable_number(maximum, ignored);
    const bool valid = dialog.checked(kValidRadio);
    specification.Codes = codes;
    // The sign carries the choice of radio: three codes give 3 when valid and -3 when invalid.
    // Without codes the count is 0 either way, and only the limits and the number check remain.
    specification.CodeCount = static_cast<int>(codes.size()) * (valid ? 1 : -1);

    std::string& line = core::shared_text().StatementLogLine;
    // Assigned, not appended, so nothing left in the shared line gets into this statement.
    line = valid ? "VALID," : "INVALID,";
    if (!minimum.empty()) core::append_log_item(line, "MIN=" + minimum);
    if (!maximum.empty()) core::append_log_item(line, "MAX=" + maximum);
    if (!variables.empty()) core::append_log_item(line, "VARS=" + variables);
    if (!codes_text.empty()) core::append_log_item(line, "CODES=" + codes_text);
    core::log_statement();

    // A named list goes on to the append below, where the count is at least 1.
    if (count < 1) {
        // ALL, or codes without variables: every variable, and the last rule.
        if (first) append_code_specification(data_, specification, {});
        outcome = Outcome::End;
        return true;
    }
    // A rule takes 4 entries plus one per code, so one with three codes uses 7 of the 25000. When
    // it does not fit, append_code_specification reports it and no further showing follows.
    outcome = append_code_specification(data_, specification, list) ? Outcome::Next : Outcome::End;
    return true;
}

}  // namespace

// Expects a freshly reset module block, as read_wildcode_options leaves it, because rules are
// appended to whatever Specifications already holds.
void read_wildcode_dialog() {
    WildcodeModuleData& data = wildcode_module_data();
    data.MaxErrors = 99;
    WildcodeDialog answers(data);
    Dialog dialog(kWildcodeDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kIdField, kVariablesField}) dialog.on(control, core::browse_dictionary_variables);

    for (int number = 1;; ++number) {
        const bool first = number == 1;
        if (!first) dialog.set_text(kSpecificationCaption, "Code Specification " + core::format_int(number, 0));
        // The general fields are disabled after the first showing but not cleared, so they keep
        // displaying the answers in force.
        for (int control : kGeneralControls) dialog.enable(control, first);
        dialog.enable(kDoneButton, !first);
        // The first showing proposes every variable; later ones start blank, so confirming an
        // untouched one ends the rules.
        dialog.set_text(kVariablesField, first ? "ALL" : "");
        dialog.set_text(kMinimumField, "");
        dialog.set_text(kMaximumField, "");
        dialog.set_text(kCodesField, "");
        dialog.set_checked(kValidRadio, true);

        // Starts as Next for each showing, because a take that refuses a field leaves it unset.
        Outcome outcome = Outcome::Next;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) { return answers.take(box, first, outcome); }, kDoneButton);
        // DONE and cancel both leave here, as does an accepted answer that ended the rules; only
        // OK with Next brings up another showing.
        if (result != core::OptionsDialogResult::Ok || outcome == Outcome::End) return;
    }
}

}  // namespace kalv::datamgmt
