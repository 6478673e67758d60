// Dialogs 165 (LISTDATA) and 142 (LISTDICT); the answers are logged as the
// option statement a run file would hold.
#include "datamgmt/listdata/listdata.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/cases/getdic.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;

constexpr int kListdataDialog = 165;
constexpr int kListdictDialog = 142;
constexpr int kCheckBox = 1801;
constexpr int kFirstCaseField = 1802;
constexpr int kLastCaseField = 1803;
constexpr int kIncrementField = 1804;
constexpr int kDoubleSpaceBox = 1805;
constexpr int kLeadingZerosBox = 1806;
constexpr int kRecodeDecimalsField = 1807;
constexpr int kJobTitleField = 1808;
constexpr std::size_t kMaxTitleLength = 100;
// Cutting the increment's text to four characters bounds it at 9999.
constexpr std::size_t kIncrementCharacters = 4;

using core::field_text;

// A number field; false (after refusing it) when it does not read.
bool read_number(Dialog& dialog, int control, int& value, int blank_value, std::size_t characters = 9) {
    // With the default of nine characters, a typed number is at most 999999999, which a 32-bit int
    // holds.
    const std::string text = field_text(dialog, control).substr(0, characters);
    // A blank field is not an error. It takes the caller's value, which lets RDEC tell "not given"
    // (-1) from a typed 0.
    if (text.empty()) {
        value = blank_value;
        return true;
    }
    bool error = false;
    value = core::parse_variable_number(text, error);
    return !error || core::refuse_field(dialog, control);
}

// The variables field; false (after refusing it) when it does not read.
bool read_variables(Dialog& dialog, ListdataModuleData& data, std::string& text) {
    text = field_text(dialog, kVariablesField);
    bool error = false;
    // The parse fills a local list, so a refused field leaves the count and list of the module
    // data as they were.
    std::vector<int> list;
    const int count = core::parse_variable_list(list, text, core::session_settings().MaxVariables, error);
    if (error) return core::refuse_field(dialog, kVariablesField);
    data.VariableCount = count;
    data.VariableList = list;
    return true;
}

// Reads each field that can be refused before it stores the rest. The numbers go into locals and
// read_variables, which writes to the module data itself, comes last, so a refusal leaves the
// earlier settings untouched. The option statement is then built from the adjusted values.
bool take_listdata_answers(Dialog& dialog, ListdataModuleData& data) {
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    int recode = 0;
    if (!read_number(dialog, kRecodeField, recode, 0)) return false;
    // The text is kept beside the number because the log repeats RDEC as typed.
    const std::string decimals = field_text(dialog, kRecodeDecimalsField);
    int rdec = -1;
    if (!read_number(dialog, kRecodeDecimalsField, rdec, -1)) return false;
    int first = 1;
    int last = kListdataDefaultLastCase;
    int increment = 1;
    if (!read_number(dialog, kFirstCaseField, first, 1) ||
        !read_number(dialog, kLastCaseField, last, kListdataDefaultLastCase) ||
        !read_number(dialog, kIncrementField, increment, 1, kIncrementCharacters))
        return false;
    std::string variables;
    if (!read_variables(dialog, data, variables)) return false;

    data.RecodeSetNumber = recode;
    // A typed 20 is stored as 15, while the -1 of a blank field passes through min unchanged.
    data.RecodeDecimals = std::min(rdec, kListdataMaxRecodeDecimals);
    // Zero must survive here, since a first case of 0 means no data listing; only negative numbers
    // are raised.
    data.FirstCase = std::max(first, 0);
    // Uses the adjusted first case, so the range is never reversed: 50 to 10 becomes 50 to 50, a
    // single case.
    data.LastCase = std::max(last, data.FirstCase);
    // An increment of 0 becomes 1, so each round of the listing loop reads at least one case.
    data.Increment = std::max(increment, 1);
    data.ListDictionary = dialog.checked(kDictionaryRadio);
    data.ListLabels = dialog.checked(kDictionaryLabelsRadio);
    data.DoubleSpaced = dialog.checked(kDoubleSpaceBox);
    data.LeadingZeros = dialog.checked(kLeadingZerosBox);
    data.CheckAlphas = dialog.checked(kCheckBox);

    // This assigns rather than appends, so it has to come before the other items are added to the
    // line.
    if (!decimals.empty()) line = "RDEC=" + decimals;
    // Words and flags are paired by position; a new option needs an entry at the same index in
    // both arrays.
    const std::array<std::string, 4> words = {"DI", "CODE", "DO", "ZER"};
    const std::array<int, 4> flags = {data.ListDictionary ? 1 : 0, data.ListLabels ? 1 : 0, data.DoubleSpaced ? 1 : 0,
                                      data.LeadingZeros ? 1 : 0};
    core::log_common_options(0, data.RecodeSetNumber, 0, words, flags, static_cast<int>(words.size()));
    // The case range and the check go into the log too, so that a saved run
    // file lists what the dialog listed.
    if (data.FirstCase != 1 || data.LastCase != kListdataDefaultLastCase || data.Increment != 1)
        core::append_log_item(line, "CASES=" + std::to_string(data.FirstCase) + "," + std::to_string(data.LastCase) +
                                        "," + std::to_string(data.Increment));
    if (data.CheckAlphas) core::append_log_item(line, "CHECK");
    if (!variables.empty()) core::append_log_item(line, "VARS=" + variables);
    core::log_statement();
    return true;
}

// The variables are the one answer that can be refused, so they are read first; a refusal then
// leaves the job title and the dictionary settings unchanged.
bool take_listdict_answers(Dialog& dialog, ListdataModuleData& data) {
    std::string variables;
    if (!read_variables(dialog, data, variables)) return false;
    std::string title(dialog.text(kJobTitleField));
    if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
    core::session_state().JobTitle = title;
    data.RecodeSetNumber = 0;
    // LISTDICT always lists the dictionary, so its dialog only decides whether the value labels
    // come with it.
    data.ListDictionary = true;
    data.ListLabels = dialog.checked(kDictionaryLabelsRadio);

    std::string& line = core::shared_text().StatementLogLine;
    // The title is logged as a statement of its own, ahead of the options.
    core::set_statement_log_count(1);
    line = title;
    core::log_statement();
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {1, data.ListLabels ? 1 : 0};
    core::log_common_options(0, 0, 0, words, flags, static_cast<int>(words.size()));
    if (!variables.empty()) core::append_log_item(line, "VARS=" + variables);
    core::log_statement();
    return true;
}

}  // namespace

void read_listdata_dialog(bool listdict) {
    ListdataModuleData& data = listdata_module_data();
    // The block is kept for the session, so values from an earlier command would otherwise remain.
    // LISTDICT's answers do not set these fields at all, which makes this reset the only thing
    // that clears them for that command.
    data.CheckAlphas = false;
    data.DoubleSpaced = false;
    data.LeadingZeros = false;
    data.FirstCase = 1;
    data.LastCase = kListdataDefaultLastCase;
    data.Increment = 1;
    data.RecodeDecimals = -1;
    Dialog dialog(listdict ? kListdictDialog : kListdataDialog);
    dialog.on(kVariablesField, core::browse_dictionary_variables);
    // Help shows the topic of the command that was given.
    const std::string topic(core::trim(core::session_state().CurrentCommandName));
    if (listdict) {
        core::show_options_dialog(dialog, topic, core::OtherExitCodes::ShowAgain,
                                  [&data](Dialog& box) { return take_listdict_answers(box, data); });
        return;
    }
    // Reached for LISTDATA only, since the LISTDICT branch has already returned.
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    core::show_options_dialog(dialog, topic, core::OtherExitCodes::ShowAgain,
                              [&data](Dialog& box) { return take_listdata_answers(box, data); });
}

}  // namespace kalv::datamgmt
