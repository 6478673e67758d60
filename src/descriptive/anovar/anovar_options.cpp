/*
 * Gathers the options of a one-way analysis of variance with repeated measures, from a run-file
 * statement or from a dialog, and opens the input with them. Both routes fill the same module
 * data, at first with the variable numbers the user gave. read_anovar_options then checks the
 * number of conditions, prints the heading, appends the group, repetition and weight variables
 * behind the conditions and reads the dictionary. The abort flag, tested between the stages, ends
 * the work early. After the append step the weight is held as a position in the variable list and
 * no longer as a variable number.
 */
#include "descriptive/anovar/anovar.h"

#include "core/dialogs/options_dialog.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/prompts.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/anovar_keywords.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kalv::descriptive {
namespace {

using platform::Dialog;
using platform::DialogEvent;

using namespace core::controls;

// The group, repetition and weight variables follow the conditions.
constexpr int kSpecialVariables = 3;

constexpr int kAnovarDialog = 1189;
constexpr int kLabelsRadio = 1626;  // "Dictionary with value labels" of this dialog
constexpr std::string_view kHelpTopic = "ANOVAR";

// ---- the option statement of a run file ----

void read_options_from_run_file(AnovarModuleData& data) {
    using namespace resources;
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    // Three places are held back from the limit so that the special variables can still be
    // appended: a capacity of 50 leaves room for 47 conditions.
    core::begin_option_parse(data.VariableCapacity - kSpecialVariables);
    core::OptionValues values;
    core::parse_option_statement(AnovarKeywordTable, values);
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    // For the options read through this helper the slot holds the index of the value, not the
    // value itself, hence the double lookup. The group variable and group count below stand in
    // their slots directly and must not go through it.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    // The variable list takes two slots: where its first variable stands among the parsed values,
    // and how many variables there are from that place on.
    const int start = values.slot(kAnovarVariablesSlot);
    data.ConditionCount = values.slot(kAnovarVariablesSlot + 1);
    data.VariableList.clear();
    for (int i = 0; i < data.ConditionCount; ++i)
        data.VariableList.push_back(values.variable_at(start + i));
    data.RecodeNumber = integer(kAnovarRecodeSlot);
    data.WeightVariable = integer(kAnovarWeightSlot);
    data.ListingLevel = core::listing_level(values.slot(kAnovarPrintSlot) != 0,
                                      values.slot(kAnovarPrintSlot + 1) != 0);
    data.RepetitionVariable = integer(kAnovarRepvarSlot);
    data.GroupVariable = values.slot(kAnovarRepetitionSlot);
    data.GroupCount = values.slot(kAnovarRepetitionSlot + 1);
}

// ---- dialog 1189 ----

// Takes the dialog's answers after OK into the module data and the statement
// log line; false when a field was refused.
bool take_dialog_answers(Dialog& dialog, AnovarModuleData& data) {
    const auto field = [&dialog](int control) { return std::string(core::trim(dialog.text(control))); };
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    bool error = false;

    // An empty field leaves both at 0. read_anovar_options later turns the count into 1, so that
    // the whole input is treated as one group.
    data.GroupVariable = 0;
    data.GroupCount = 0;
    if (std::string repetition = field(kRepetitionField); !repetition.empty()) {
        core::parse_group_definition(core::group_definition_state().Definition, repetition,
                                     data.GroupVariable, data.GroupCount, error);
        if (error) return core::refuse_field(dialog, kRepetitionField);
        core::append_log_item(line, "REPETITION=(" + std::string(core::trim(repetition)) + ")");
    }

    // A recode field that does not parse is not refused but taken as 0. It has a flag of its own
    // so that the failure cannot reach `error`, which decides on the fields after it.
    bool ignored = false;
    data.RecodeNumber = core::parse_variable_number(field(kRecodeField), ignored);
    if (ignored) data.RecodeNumber = 0;
    data.WeightVariable = core::parse_variable_number(field(kWeightField), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    const std::string repvar = field(kRepvarField);
    data.RepetitionVariable = core::parse_variable_number(repvar, error);
    if (error) return core::refuse_field(dialog, kRepvarField);
    if (data.RepetitionVariable != 0) core::append_log_item(line, "REPVAR=" + repvar);

    const std::string variables = field(kVariablesField);
    data.ConditionCount = core::parse_variable_list(
        data.VariableList, variables, data.VariableCapacity - kSpecialVariables, error);
    // A single variable passes here. The minimum of two is tested in read_anovar_options, for the
    // dialog and the run file alike.
    if (error || data.ConditionCount == 0) return core::refuse_field(dialog, kVariablesField);
    core::append_log_item(line, "VARS=" + variables);
    return true;
}

void read_options_from_dialog(AnovarModuleData& data) {
    // Declared outside the block because the radio buttons must be read while the dialog exists,
    // but are needed after it is gone.
    bool dictionary = false;
    bool labels = false;
    {
        Dialog dialog(kAnovarDialog);
        for (int control : {kFilterButton, kRepetitionExamplesButton, kUsePreviousRepetitionButton})
            dialog.on(control, core::handle_common_dialog_controls);
        for (int control : {kVariablesField, kWeightField, kRepvarField, kRepetitionField})
            dialog.on(control, core::browse_dictionary_variables);
        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                       [&data](Dialog& box) { return take_dialog_answers(box, data); }))
            return;
        dictionary = dialog.checked(kDictionaryRadio);
        labels = dialog.checked(kLabelsRadio);
    }
    const std::array<std::string, 2> words = {"DI", "CO"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    // The weight and recode numbers are handed over here, which is why take_dialog_answers adds no
    // items for them to the log line. This has to come before the statement is logged.
    core::log_common_options(data.WeightVariable, data.RecodeNumber, 0, words, flags, 2);
    core::log_statement();
    data.ListingLevel = core::listing_level(dictionary, labels);
}

void print_condition_variables(const AnovarModuleData& data) {
    const core::VariableTable& table = core::unit_set(data.InputSet).variables;
    core::print_line("0Condition variables");
    for (int i = 1; i <= data.ConditionCount; ++i) {
        // Entries are addressed from 1 but names from 0. A negative number marks an R variable:
        // -12 prints as R12, while 12 prints as V12.
        const int number = table.entry(i).number;
        // The table may hold fewer names than entries; such a variable is listed with a blank
        // name.
        const std::string name = i <= static_cast<int>(table.names.size())
                                     ? table.names[static_cast<std::size_t>(i - 1)]
                                     : std::string();
        core::print_line(std::string(number < 0 ? "  R" : "  V") + core::format_int(std::abs(number), 0) +
                         " " + core::format_text(name, 24));
    }
}

}  // namespace

void read_anovar_options(int variable_capacity) {
    AnovarModuleData& data = anovar_module_data();
    data.InputSet = 0;
    data.VariableCapacity = variable_capacity;
    if (core::is_dialog_mode()) {
        read_options_from_dialog(data);
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;

    // Without a group variable the loop over the groups must still run once.
    if (data.GroupVariable == 0) data.GroupCount = 1;
    // The conditions have one degree of freedom fewer than their number, so a single variable
    // would make the mean square divide by 0.
    if (data.ConditionCount < 2) {
        core::report_error("You need at least two variables.");
        core::set_abort_flag();
        return;
    }
    core::print_command_header("ONE WAY ANALYSIS OF VARIANCE WITH REPEATED MEASURES");
    // Printed before the special variables are appended, while WeightVariable still holds the
    // number the user gave.
    core::print_run_conditions(data.WeightVariable, data.RecodeNumber);

    data.SelectedCount = data.ConditionCount;
    data.VariableList.resize(static_cast<std::size_t>(data.SelectedCount));
    const bool weighted = data.WeightVariable != 0;
    core::add_special_variables(data.GroupVariable, data.RepetitionVariable, data.WeightVariable,
                                data.SelectedCount, data.VariableList);
    // The weight is the last variable appended, so its position equals the new count: four
    // conditions with a weight and no other special variable put it at 5.
    if (weighted) data.WeightVariable = data.SelectedCount;

    core::getdic(data.InputSet, "IN  ", core::kGetdicRealsWithLabels, data.ListingLevel,
                 data.SelectedCount, data.VariableList, core::kReplaceMissingData,
                 data.RecodeNumber);
    // A dictionary that could not be read leaves no input set behind: the number goes back to its
    // starting value of 0.
    if (core::aborted()) {
        data.InputSet = 0;
        return;
    }
    core::setdic(data.InputSet);
    if (core::aborted()) return;
    print_condition_variables(data);
}

}  // namespace kalv::descriptive
