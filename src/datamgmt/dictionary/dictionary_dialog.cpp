// Dialogs 193 (DICTIONARY's options) and 194 (one showing per variable
// statement until DONE). Each answer is logged as a run file would hold it.
#include "datamgmt/dictionary/dictionary_command.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/listing.h"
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
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;

// Control numbers below fall in three groups: the two dialogs, the option controls of the first
// dialog, and the statement controls of the second.
constexpr int kOptionsDialog = 193;
constexpr int kStatementDialog = 194;
constexpr std::string_view kHelpTopic = "DICTIONARY";

constexpr int kRenumberField = 1138;
constexpr int kReferencesBox = 1171;
constexpr int kNoInputRadio = 1689;
constexpr int kNoOutputRadio = 1690;
constexpr int kOutputRadio = 1159;
constexpr int kOutputLabelsRadio = 1160;

constexpr int kNameField = 1173;
constexpr int kLocationField = 1174;
constexpr int kWidthField = 1033;
constexpr int kDecimalsField = 1220;
constexpr int kMd1Field = 1175;
constexpr int kMd2Field = 1176;
constexpr int kIdField = 1177;
constexpr int kReferenceField = 1178;
constexpr int kLabelsField = 1179;
constexpr int kOriginalTypeRadio = 1440;
constexpr int kDoneButton = 1563;

// Pairs a radio button with the type letter it stands for. The original-type button is left out on
// purpose: when it is the one checked, take_statement finds no match here and the statement keeps
// the type it started with.
constexpr std::array<std::pair<int, char>, 4> kTypeRadios = {{{1428, 'C'}, {1242, 'I'}, {1438, 'F'}, {1275, 'A'}}};

using core::field_text;

// Checks the answers of the options dialog and logs them. The members of `data` are assigned only
// after the last check has passed, so a refused answer leaves the earlier options untouched. The
// log line is shared text that grows as answers are accepted, which is why it is cleared first: a
// second attempt after a refusal must not repeat the words of the first.
bool take_options(Dialog& dialog, DictionaryModuleData& data) {
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    const int input = core::listing_level(dialog.checked(kDictionaryRadio), dialog.checked(kDictionaryLabelsRadio));
    const int output = core::listing_level(dialog.checked(kOutputRadio), dialog.checked(kOutputLabelsRadio));
    const std::array<std::string, 4> words = {"DI", "CODE", "OUTD", "OUTC"};
    // At most one flag is set for input and one for output, in the order of `words`. Input level 1
    // with output level 2 gives {1, 0, 0, 1}, which marks DI and OUTC; level 0 marks neither word
    // of its pair.
    const std::array<int, 4> flags = {input == 1 ? 1 : 0, input == 2 ? 1 : 0, output == 1 ? 1 : 0, output == 2 ? 1 : 0};
    core::log_common_options(0, 0, 0, words, flags, static_cast<int>(words.size()));
    const bool references = dialog.checked(kReferencesBox);
    if (references) core::append_log_item(line, "REF");

    const int maximum = core::session_settings().MaxVariables;
    bool error = false;
    const std::string renumber = field_text(dialog, kRenumberField);
    std::vector<int> renumber_list;
    // A blank field never reaches the parser and counts as 0 numbers. A result of -1 is refused; a
    // lower one announces pairs.
    int renumber_count = renumber.empty() ? 0 : core::parse_variable_list(renumber_list, renumber, maximum, error);
    if (error || renumber_count == -1) return core::refuse_field(dialog, kRenumberField);
    int pairs = 0;
    // A negative count holds its size with the sign turned: -6 becomes 6 numbers forming 3 pairs.
    // The sign has to go before the resize below, which needs a real length.
    if (renumber_count < 0) {
        renumber_count = -renumber_count;
        pairs = renumber_count / 2;
    }
    renumber_list.resize(static_cast<std::size_t>(renumber_count));
    if (!renumber.empty()) core::append_log_item(line, "RENUMBER=" + renumber);

    const std::string transfer = field_text(dialog, kVariablesField);
    std::vector<int> transfer_list;
    // A count of -1 is accepted here, unlike in the renumber field. `error` can be reused because
    // a failure of the first parse has already returned.
    const int transfer_count = core::parse_variable_list(transfer_list, transfer, maximum, error);
    if (error || transfer_count < -1) return core::refuse_field(dialog, kVariablesField);
    // Needs the counts of both fields, so it can only run once the two lists have been parsed.
    if (const std::string refusal = renumbering_refusal(renumber_count, pairs, transfer_count); !refusal.empty()) {
        core::report_error(refusal);
        return false;
    }
    if (!transfer.empty()) core::append_log_item(line, "VARS=" + transfer);

    data.Renumber = renumber_list;
    data.RenumberPairs = pairs;
    // With a count of -1 the list becomes empty while TransferCount keeps the -1, so code reading
    // the options must look at the count and not at the list's length.
    transfer_list.resize(static_cast<std::size_t>(std::max(transfer_count, 0)));
    data.Transfer = transfer_list;
    data.TransferCount = transfer_count;
    data.UpdateReferences = references;
    data.InputListing = input;
    data.OutputListing = output;
    core::log_statement();
    return true;
}

// A field left as it was shown gives nothing: the statement then takes the
// carried value for a new variable and keeps a transferred variable's own.
bool changed(const Dialog& dialog, int control, const std::string& shown) { return field_text(dialog, control) != shown; }

// The texts put in the fields before a showing, kept so that take_statement can tell an answer
// from a value the user left alone. They are copies, so they still match the screen whatever
// happens to the carried values.
struct Shown {
    std::string loc, width, ndec, md1, md2, id;
};

// An empty code is displayed as NONE. Because the same converted text is stored in Shown, an
// untouched NONE compares as unchanged and is not taken as an answer.
std::string shown_code(const std::string& code) { return code.empty() ? "NONE" : code; }

// Turns the fields into one VariableStatement and its log line. Both are emptied at the start, so
// nothing from a refused attempt survives into the next. Optional members stay without a value
// when their field is blank or unchanged, and true is returned only after the builder has raised
// no objection.
bool take_statement(Dialog& dialog, DictionaryBuilder& builder, const Shown& shown, VariableStatement& statement) {
    statement = VariableStatement{};
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    bool error = false;
    const std::string variables = field_text(dialog, kVariablesField);
    std::vector<int> list;
    const int count =
        core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    // A statement must name at least one variable, so the zero and negative counts that the
    // options dialog can accept are refused here.
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    list.resize(static_cast<std::size_t>(count));
    statement.variables = list;
    core::append_log_item(line, "VARS=" + variables);

    for (const auto& [radio, letter] : kTypeRadios)
        if (dialog.checked(radio)) statement.type = letter;
    // Type 'X' counts as no type chosen and is not logged.
    if (statement.type != 'X') core::append_log_item(line, std::string("TYPE=") + statement.type);

    // Returns false only when the text is no valid number; a blank or unchanged field is a success
    // that leaves `value` empty. The caller does the refusing, since it knows which field to point
    // at.
    const auto number_field = [&](int control, const std::string& was, std::string_view keyword,
                                  std::optional<int>& value) {
        const std::string text = field_text(dialog, control);
        if (text.empty() || !changed(dialog, control, was)) return true;
        value = core::parse_variable_number(text, error);
        if (error) return false;
        core::append_log_item(line, std::string(keyword) + text);
        return true;
    };
    // The range test looks only at a location that was entered, and must be at least 1.
    if (!number_field(kLocationField, shown.loc, "LOC=", statement.loc) || (statement.loc && *statement.loc < 1))
        return core::refuse_field(dialog, kLocationField);
    if (!number_field(kWidthField, shown.width, "WIDTH=", statement.width))
        return core::refuse_field(dialog, kWidthField);
    if (statement.width && statement.type != 'X') {
        const int w = *statement.width;
        const char t = statement.type;
        const bool fits = w > 0 && (t == 'I' ? w == 4 : t == 'F' ? (w == 4 || w == 8) : t == 'C' ? w <= 16 : w <= 999);
        if (!fits) return core::refuse_field(dialog, kWidthField);
    }
    if (!number_field(kDecimalsField, shown.ndec, "NDEC=", statement.ndec))
        return core::refuse_field(dialog, kDecimalsField);
    // Compared with an empty text, as this field is blanked before a showing; whatever is typed
    // counts as an answer.
    if (!number_field(kReferenceField, "", "REFNO=", statement.ref)) return core::refuse_field(dialog, kReferenceField);

    // Cannot fail, so it returns nothing. The quotes go into the log line only; the statement
    // receives the bare text.
    const auto text_field = [&](int control, const std::string& was, std::string_view keyword, bool quoted,
                                std::optional<std::string>& value) {
        const std::string text = field_text(dialog, control);
        if (text.empty() || !changed(dialog, control, was)) return;
        value = text;
        core::append_log_item(line, std::string(keyword) + (quoted ? "'" + text + "'" : text));
    };
    text_field(kMd1Field, shown.md1, "MD1=", false, statement.md1);
    text_field(kMd2Field, shown.md2, "MD2=", false, statement.md2);
    text_field(kIdField, shown.id, "ID=", false, statement.id);
    text_field(kNameField, "", "NAME=", true, statement.name);
    // Compared with an empty text although the field may show the previous labels. Labels left
    // standing therefore apply to this statement too, and clearing the field is how the user drops
    // them.
    text_field(kLabelsField, "", "LABELS=", true, statement.labels);

    // Runs last because the builder judges the statement as a whole. The statement is logged only
    // after this, so a refused one leaves no trace in the log.
    if (const std::string refusal = builder.refusal(statement); !refusal.empty()) {
        core::report_error(refusal);
        return false;
    }
    core::log_statement();
    return true;
}

}  // namespace

// Starts with no listing chosen for input or output; the accepted answers reach the module data
// through take_options.
void read_dictionary_dialog() {
    Dialog dialog(kOptionsDialog);
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    dialog.on(kVariablesField, core::browse_dictionary_variables);
    dialog.set_checked(kNoInputRadio, true);
    dialog.set_checked(kNoOutputRadio, true);
    core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                              [](Dialog& box) { return take_options(box, dictionary_module_data()); });
}

// Shows the same dialog again and again, applying one statement per round, until the user is done,
// cancels, or a statement aborts the command. The options dialog must have been answered before,
// as TransferCount is read here.
void read_dictionary_statement_dialogs(DictionaryBuilder& builder) {
    Dialog dialog(kStatementDialog);
    if (dictionary_module_data().TransferCount != 0) dialog.on(kVariablesField, core::browse_dictionary_variables);
    for (int control : {kMd1Field, kMd2Field}) dialog.set_items(control, {"NONE", "NINES"});
    std::string previous_labels;
    bool first = true;
    for (;;) {
        // Fetched anew in each round so that the fields show the values as they stand after the
        // last applied statement.
        const CarriedValues& carried = builder.carried();
        const Shown shown{core::format_int(carried.loc, 0), core::format_int(carried.width, 0),
                          core::format_int(carried.ndec, 0), shown_code(carried.md1), shown_code(carried.md2),
                          carried.id};
        for (const auto& [control, text] :
             {std::pair{kVariablesField, std::string()}, std::pair{kNameField, std::string()},
              std::pair{kReferenceField, std::string()}, std::pair{kLocationField, shown.loc},
              std::pair{kWidthField, shown.width}, std::pair{kDecimalsField, shown.ndec},
              std::pair{kMd1Field, shown.md1}, std::pair{kMd2Field, shown.md2}, std::pair{kIdField, shown.id},
              std::pair{kLabelsField, previous_labels}})
            dialog.set_text(control, text);
        // In the first round no type letter is offered and the original-type button is checked;
        // later rounds check the button of the carried type.
        for (const auto& [radio, letter] : kTypeRadios) dialog.set_checked(radio, !first && letter == carried.type);
        dialog.set_checked(kOriginalTypeRadio, first);

        VariableStatement statement;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) { return take_statement(box, builder, shown, statement); }, kDoneButton);
        // Cancelling returns without the closing END in the log, as does an abort after apply
        // below.
        if (result == core::OptionsDialogResult::Cancelled) {
            core::report_error("DICTIONARY cancelled by user");
            return;
        }
        // Leaves before apply, so the showing in which DONE was pressed adds no statement.
        if (result == core::OptionsDialogResult::Done) break;
        builder.apply(statement);
        if (core::aborted()) return;
        // Offered again in the next round; a statement without labels empties the field.
        previous_labels = statement.labels.value_or("");
        first = false;
    }
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

}  // namespace kalv::datamgmt
