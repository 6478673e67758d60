// ITEM_ANALYSIS's options: dialog 168 or the filter, title and option
// statement of a run file; then the variable list (items, ID, repetition
// variable), the heading and the data set.
#include "factor/item_analysis/item_analysis.h"

#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/item_analysis_controls.h"
#include "resources/item_analysis_keywords.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kalv::factor {
namespace {

using namespace resources;
using platform::Dialog;
using namespace resources::common;
using namespace resources::item_analysis;

// Gathers the command's options from a dialog or from run-file statements into a temporary record
// and the session-long module block, then opens the data set they name. Both readers put the
// items, ID and repetition variable in ItemOptions but write the recode number and print switches
// straight into the block. read_item_analysis_options then joins the variables into one list,
// prints the heading, and calls getdic before setdic. A reader that returns false ends the command
// with AbortFlag set, before the list is rebuilt.
constexpr std::string_view kHelpTopic = "ITEM_ANALYSIS";
constexpr int kNoWeight = 32767;

// Holds one attempt's variable choices until a reader accepts them; 0 in id or repetition means
// none was given.
struct ItemOptions {
    std::vector<int> items;
    int count = 0;  // -1 ALL
    int id = 0;
    int repetition = 0;
};

using core::field_text;

// Parses the fields in turn and stops at the first bad one, while building the statement's log
// text alongside. An empty item list is not caught here but by the caller's check on count.
bool take_dialog_fields(Dialog& dialog, ItemOptions& options) {
    ItemAnalysisModuleData& data = item_analysis_module_data();
    const std::string items = field_text(dialog, kVariablesField);
    bool error = false;
    options.count = core::parse_variable_list(options.items, items, core::session_settings().MaxVariables, error);
    if (error) return core::refuse_field(dialog, kVariablesField);
    std::string& line = core::shared_text().StatementLogLine;
    // Assigned, not appended, so a retry after a refused field starts the log line afresh.
    line = "VARS=" + items;
    const std::string id = field_text(dialog, kIdField);
    options.id = core::parse_variable_number(id, error);
    if (error) return core::refuse_field(dialog, kIdField);
    if (!id.empty()) core::append_log_item(line, "ID=" + id);
    const std::string repetition = field_text(dialog, kRepvarField);
    options.repetition = core::parse_variable_number(repetition, error);
    if (error) return core::refuse_field(dialog, kRepvarField);
    if (!repetition.empty()) core::append_log_item(line, "REPVAR=" + repetition);
    data.recode_number = core::parse_variable_number(field_text(dialog, kRecodeField), error);
    // Unlike the other fields, a recode number that fails to parse is not refused: it becomes 0
    // and the dialog goes on.
    if (error) data.recode_number = 0;
    data.list_dictionary = dialog.checked(kDictionaryRadio);
    data.list_labels = dialog.checked(kDictionaryLabelsRadio);
    data.respondent_summary = dialog.checked(kRespondentBox);
    // Words and switches pair by index, so both arrays must keep the same order.
    const std::array<std::string, 3> words = {"DI", "CO", "RSUM"};
    const std::array<int, 3> set = {data.list_dictionary ? 1 : 0, data.list_labels ? 1 : 0,
                                    data.respondent_summary ? 1 : 0};
    core::log_common_options(0, data.recode_number, 0, words, set, 3);
    return true;
}

// False when cancelled (both flags set).
bool read_dialog(ItemOptions& options) {
    Dialog dialog(kItemDialog);
    dialog.set_checked(kNoDictionaryRadio, true);
    dialog.set_checked(kRespondentBox, false);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kIdField, kRepvarField, kVariablesField}) dialog.on(control, core::browse_dictionary_variables);
    const bool accepted = core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel, [&](Dialog& box) {
        if (!take_dialog_fields(box, options)) return false;
        // ALL arrives as -1 and fails this test just as an empty list does, so items must be named
        // one way or another.
        if (options.count > 0) return true;
        core::report_error("No scale variables!");
        return false;
    });
    if (!accepted) return false;
    core::log_statement();
    return true;
}

// False when the statement was cancelled or missing (AbortFlag set).
bool read_run_file(ItemOptions& options) {
    ItemAnalysisModuleData& data = item_analysis_module_data();
    core::read_filter_and_title(1);
    if (core::aborted()) return false;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(ItemAnalysisKeywordTable, values);
        // These are the ways out of the loop without a usable item list; a statement with no items
        // only goes round again.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        const auto integer = [&values](int keyword) { return values.integer_at(values.slot(values.first_slot(keyword))); };
        data.recode_number = integer(kItemRecode);
        options.id = integer(kItemId);
        options.repetition = integer(kItemRepetition);
        // Three consecutive slots hold the print switches, in the order dictionary, labels,
        // respondent summary.
        const int print = values.first_slot(kItemPrint);
        data.list_dictionary = values.slot(print) != 0;
        data.list_labels = values.slot(print + 1) != 0;
        data.respondent_summary = values.slot(print + 2) != 0;
        // The first slot gives where the items start among the parsed variables, the next how many
        // there are: start 5 and count 3 take variables 5, 6 and 7.
        const int start = values.slot(values.first_slot(kItemVariables));
        options.count = values.slot(values.first_slot(kItemVariables) + 1);
        // Cleared because a repeated statement reuses the same options.
        options.items.clear();
        for (int j = 0; j < options.count; ++j) options.items.push_back(values.variable_at(start + j));
        if (options.count > 0) return true;
        // The statement again, offered for correction; the filter and title stand.
        core::report_option_error("No scale variables!");
    }
}

}  // namespace

void read_item_analysis_options() {
    ItemAnalysisModuleData& data = item_analysis_module_data();
    core::begin_option_parse(core::session_settings().MaxVariables);
    ItemOptions options;
    if (core::is_dialog_mode() ? !read_dialog(options) : !read_run_file(options)) {
        core::set_abort_flag();
        return;
    }
    data.item_count = options.count;
    // Both readers return true only with a count above 0, which keeps this range valid.
    data.variable_list.assign(options.items.begin(), options.items.begin() + options.count);
    // The block outlives the command, so positions from an earlier run must be reset.
    data.id_position = 0;
    data.repetition_position = 0;
    if (options.id != 0) {
        data.variable_list.push_back(options.id);
        // Taken after the push, the size is a 1-based position, leaving 0 free for none. With
        // three items the ID is at 4 and the repetition variable at 5, or at 4 when there is no
        // ID.
        data.id_position = static_cast<int>(data.variable_list.size());
    }
    if (options.repetition != 0) {
        data.variable_list.push_back(options.repetition);
        data.repetition_position = static_cast<int>(data.variable_list.size());
    }
    data.selected_variable_count = static_cast<int>(data.variable_list.size());
    core::print_command_header("");
    core::print_run_conditions(kNoWeight, data.recode_number);
    int count = data.selected_variable_count;
    // The items as reals, so that scores with decimals keep them.
    core::getdic(data.input_set, "IN  ", core::kGetdicRealsWithLabels,
                 core::listing_level(data.list_dictionary, data.list_labels), count, data.variable_list,
                 core::kReplaceMissingData, data.recode_number);
    if (core::aborted()) return;
    data.item_decimals = 0;
    // Only the items count, not the ID or repetition variable: decimals of 0, 2 and 1 give 2, and
    // the score sums print with two decimals. If all are 0, the sums print as whole numbers.
    for (int j = 0; j < data.item_count; ++j)
        data.item_decimals =
            std::max(data.item_decimals, core::unit_set(data.input_set).variables.entries[j].input_ndec);
    core::setdic(data.input_set);
}

}  // namespace kalv::factor
