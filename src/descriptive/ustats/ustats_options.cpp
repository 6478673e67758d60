/*
 * Fills the shared UstatsModuleData for a USTATS request and loads the dictionary of its variables
 * into a unit set. The answers come from the options dialog or from an option statement, and both
 * sources leave the same encoding: a variable list in which a 0 separates group variables from
 * analysis variables, and a count of -1 for ALL on the dialog side. The common steps then split
 * that list, call getdic, and turn variable numbers into 1-based positions in the list. Those
 * positions mean something only once the list has its final content, so the lookups follow getdic.
 * Failures are signalled through the abort flag, tested after each stage.
 */
#include "descriptive/ustats/ustats.h"

#include "core/dialogs/options_dialog.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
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
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/descriptive_controls.h"
#include "resources/ustats_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

using platform::Dialog;
using platform::DialogEvent;

using namespace resources::common;
using namespace resources::ustats;

constexpr int kGroupCodeWidth = 8;

// Runs parallel to kStatisticWords and to StatisticFlags: index s means the same statistic in all
// three, and the run file's statistic slots follow that order too. A change of order has to be
// made in all of them together.
constexpr std::array<int, 7> kStatisticBoxes = {kSumBox,      kMeanBox,   kStdDevBox, kSkewBox,
                                                kKurtosisBox, kCofVarBox, kRangeBox};
constexpr std::array<std::string_view, 7> kStatisticWords = {"SUM", "MEAN", "SDEV", "SKEW",
                                                             "KURT", "COFVAR", "RANGE"};
constexpr std::string_view kHelpTopic = "USTATS";

// 1-based position of `number` among the first `count` entries; 0 when absent.
int position_in_list(const std::vector<int>& list, int count, int number) {
    // The count may exceed the entries actually held, so the search stops at whichever is smaller.
    const auto end =
        list.begin() + std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(list.size()));
    const auto found = std::find(list.begin(), end, number);
    // In {4, 7, 9} the number 7 gives 2. Because positions start at 1, 0 is free to mean "not
    // found".
    return found == end ? 0 : static_cast<int>(found - list.begin()) + 1;
}

// Reporting alone would let the command go on; callers notice the failure through the abort flag,
// so both steps belong together.
void fail(std::string_view message) {
    core::report_error(message);
    core::set_abort_flag();
}

// ---- the option statement of a run file ----

void read_options_from_run_file(UstatsModuleData& data) {
    using namespace resources;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::OptionValues values;
    core::parse_option_statement(UstatsKeywordTable, values);
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return;
    }

    // The variables take three consecutive slots: where the list starts, how many entries it has,
    // and whether it is grouped. In a grouped list the count includes the 0 separator, which
    // split_group_variables relies on.
    const int start = values.slot(kUstatsVariablesSlot);
    const int count = values.slot(kUstatsVariablesSlot + 1);
    data.AnalysisCount = count;
    data.Grouped = values.slot(kUstatsVariablesSlot + 2) != 0;
    data.VariableList.clear();
    for (int i = 0; i < count; ++i) data.VariableList.push_back(values.variable_at(start + i));

    // These slots hold a reference that integer_at resolves to the number, whereas the repetition
    // slots further down are used directly.
    data.WeightVariable = values.integer_at(values.slot(kUstatsWeightSlot));
    data.RepvarVariable = values.integer_at(values.slot(kUstatsRepvarSlot));
    data.RecodeSetNumber = values.integer_at(values.slot(kUstatsRecodeSlot));
    data.Decimals =
        std::clamp(values.integer_at(values.slot(kUstatsDecimalsSlot)), 0, kMaxUstatsDecimals);
    data.RepetitionVariable = values.slot(kUstatsRepetitionSlot);
    data.RepetitionGroupCount = values.slot(kUstatsRepetitionSlot + 1);
    data.ListingLevel = core::listing_level(values.slot(kUstatsPrintSlot) != 0,
                                            values.slot(kUstatsPrintSlot + 1) != 0);
    // Z-scores need plain variables and one pass over them.
    data.ZscoresRequested = values.slot(kUstatsZscoresSlot) != 0 && !data.Grouped &&
                            data.RecodeSetNumber <= 0 && data.RepvarVariable == 0;
    for (std::size_t s = 0; s < data.StatisticFlags.size(); ++s)
        data.StatisticFlags[s] = values.slot(kUstatsStatisticsSlot + static_cast<int>(s)) != 0;
}

// ---- dialog 161 ----

// Takes the dialog's answers after OK; false when a field was marked.
bool take_dialog_answers(Dialog& dialog, UstatsModuleData& data) {
    const int capacity = core::session_settings().MaxVariables;
    bool error = false;

    const std::string group_text(core::trim(dialog.text(kGroupVariablesField)));
    std::vector<int> groups;
    const int group_count = core::parse_variable_list(groups, group_text, capacity, error);
    // An empty group field is accepted and means an ungrouped analysis; only a parse error or a
    // negative count sends the user back to the field.
    if (error || group_count < 0) return core::refuse_field(dialog, kGroupVariablesField);
    data.GroupCount = group_count;
    data.Grouped = group_count > 0;

    std::string& line = core::shared_text().StatementLogLine;
    // Rebuilds the statement in run file form: groups "V1" with variables "V5,V6" become
    // VARS=V1/V5,V6. Without groups the slash is removed again, leaving VARS= for the variable
    // text.
    line = "VARS=" + group_text + "/";
    if (!data.Grouped) line.pop_back();

    std::string variables_text(core::trim(dialog.text(kVariablesField)));
    std::vector<int> variables;
    const int count = core::parse_variable_list(variables, variables_text, capacity, error);
    // An empty variable field is an error only with groups; otherwise it selects ALL below.
    if (error || (data.Grouped && count < 1)) return core::refuse_field(dialog, kVariablesField);
    data.VariableList.clear();
    // Packs the lists as split_group_variables expects them: groups 1,2 and variables 5,6 become
    // {1, 2, 0, 5, 6} with a count of 2 + 2 + 1 = 5.
    if (data.Grouped) {
        data.VariableList = groups;
        data.VariableList.push_back(0);
        data.VariableList.insert(data.VariableList.end(), variables.begin(), variables.end());
        data.AnalysisCount = count + group_count + 1;
    } else if (count < 1) {
        // The marker for ALL; read_ustats_options later replaces it with a negative capacity for
        // getdic. The list itself stays empty.
        data.AnalysisCount = -1;
        variables_text = "ALL";
    } else {
        data.VariableList = variables;
        data.AnalysisCount = count;
    }
    line += variables_text;

    std::string statistics;
    for (std::size_t s = 0; s < kStatisticBoxes.size(); ++s) {
        data.StatisticFlags[s] = dialog.checked(kStatisticBoxes[s]);
        if (data.StatisticFlags[s]) statistics += std::string(kStatisticWords[s]) + ",";
    }
    if (!statistics.empty()) {
        // Each word was added with a comma, so the last comma becomes the closing bracket:
        // "MEAN,SDEV," gives STAT=(MEAN,SDEV).
        statistics.back() = ')';
        core::append_log_item(line, "STAT=(" + statistics);
    }

    // Cleared first because the module data is shared and an empty field skips the parsing, which
    // would leave an earlier request's groups in force.
    data.RepetitionGroupCount = 0;
    data.RepetitionVariable = 0;
    std::string repetition(core::trim(dialog.text(kRepetitionField)));
    if (!repetition.empty()) {
        core::parse_group_definition(core::group_definition_state().Definition, repetition,
                                     data.RepetitionVariable, data.RepetitionGroupCount, error);
        if (error) return core::refuse_field(dialog, kRepetitionField);
        core::append_log_item(line, "REPETITION=(" + repetition + ")");
    }

    // Parse errors in the decimals and recode fields go into this flag, which is not tested, so
    // neither field is refused. Decimals are brought into range later by read_options_from_dialog.
    bool ignored = false;
    const std::string decimals(core::trim(dialog.text(kDecimalsField)));
    data.Decimals = core::parse_variable_number(decimals, ignored);
    core::append_log_item(line, "NDEC=" + decimals);

    data.RecodeSetNumber =
        core::parse_variable_number(core::trim(dialog.text(kRecodeField)), ignored);
    data.WeightVariable = core::parse_variable_number(core::trim(dialog.text(kWeightField)), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    const std::string repvar(core::trim(dialog.text(kRepvarField)));
    data.RepvarVariable = core::parse_variable_number(repvar, error);
    if (error) return core::refuse_field(dialog, kRepvarField);
    if (data.RepvarVariable != 0) core::append_log_item(line, "REPVAR=" + repvar);

    data.ZscoresRequested = dialog.checked(kZscoresBox);
    if (data.ZscoresRequested) core::append_log_item(line, "ZSCORES");
    return true;
}

// Shows the dialog and, once its answers are accepted, logs the equivalent statement. The two
// radio buttons are copied out while the dialog still exists, since they are needed after its
// block ends.
void read_options_from_dialog(UstatsModuleData& data) {
    bool dictionary = false;
    bool labels = false;
    {
        Dialog dialog(kUstatsDialog);
        // The statistic boxes apply to grouped analyses only, so they start disabled;
        // handle_ustats_dialog enables them once a group variable is entered.
        for (int box : kStatisticBoxes) dialog.enable(box, false);
        for (int control : {kZscoresBox, kRecodeField}) dialog.on(control, handle_ustats_dialog);
        // These fields browse on "?" and then update the dialog.
        for (int control : {kRepvarField, kGroupVariablesField}) {
            dialog.on(control, [](Dialog& box, int id, DialogEvent event) {
                core::browse_dictionary_variables(box, id, event);
                handle_ustats_dialog(box, id, event);
            });
        }
        for (int control : {kVariablesField, kRepetitionField, kWeightField})
            dialog.on(control, core::browse_dictionary_variables);
        for (int control : {kFilterButton, kUsePreviousRepetitionButton, kRepetitionExamplesButton})
            dialog.on(control, core::handle_common_dialog_controls);

        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
                                       [&data](Dialog& box) { return take_dialog_answers(box, data); }))
            return;
        dictionary = dialog.checked(kDictionaryRadio);
        labels = dialog.checked(kDictionaryLabelsRadio);
    }

    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    core::log_common_options(data.WeightVariable, data.RecodeSetNumber, 0, words, flags, 2);
    core::log_statement();
    data.ListingLevel = core::listing_level(dictionary, labels);
    data.Decimals = std::clamp(data.Decimals, 0, kMaxUstatsDecimals);
}

// ---- both paths ----

// Splits VARS= at its 0 separator: group variables, then analysis variables.
bool split_group_variables(UstatsModuleData& data) {
    // For {1, 2, 0, 5, 6} with a count of 5 the separator is at position 3, giving 2 groups, 5 - 2
    // - 1 = 2 analysis variables and a list of {1, 2, 5, 6}. Without a separator all entries are
    // groups, and the max turns the resulting -1 into 0.
    const int former = data.AnalysisCount;
    const int separator = position_in_list(data.VariableList, former, 0);
    data.GroupCount = separator == 0 ? former : separator - 1;
    if (data.GroupCount > kMaxGroupVariables) {
        fail("Can't have more than 10 group variables");
        return false;
    }
    if (separator != 0) data.VariableList.erase(data.VariableList.begin() + (separator - 1));
    data.AnalysisCount = std::max(former - data.GroupCount - 1, 0);
    data.TotalVariableCount = data.GroupCount + data.AnalysisCount;
    return true;
}

// Turns a variable number into its position in VariableList.
bool locate_variable(int& variable, int count, std::string_view message) {
    // 0 means the option was not used, which is not a failure.
    if (variable == 0) return true;
    variable = position_in_list(ustats_module_data().VariableList, count, variable);
    if (variable != 0) return true;
    fail(message);
    return false;
}

}  // namespace

void read_ustats_options() {
    UstatsModuleData& data = ustats_module_data();
    // Until getdic succeeds, 0 stands for no unit set; it is also restored when getdic aborts.
    data.UnitSet = 0;
    data.GroupCount = 0;
    if (core::is_dialog_mode()) {
        read_options_from_dialog(data);
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;

    if (data.Grouped) {
        // Grouped analyses run without REPVAR and repetition groups, so whatever a run file asked
        // for is dropped here.
        data.RepvarVariable = 0;
        data.RepetitionGroupCount = 0;
        if (!split_group_variables(data)) return;
        core::print_command_header("GROUPED DESCRIPTIVE STATISTICS");
    } else {
        // A negative count asks getdic for the whole dictionary up to that capacity: a maximum of
        // 500 gives -500. The count is replaced by the resulting total after the call.
        if (data.AnalysisCount == -1) data.AnalysisCount = -core::session_settings().MaxVariables;
        data.TotalVariableCount = data.AnalysisCount;
        core::print_command_header("UNIVARIATE STATISTICS");
    }

    core::print_run_conditions(data.WeightVariable, data.RecodeSetNumber, {{"ZSCORES", data.ZscoresRequested}});
    // Special variables are appended only to an explicit list. AnalysisCount keeps the number of
    // analysis variables, while TotalVariableCount goes on to cover the additions.
    if (data.AnalysisCount > 0) {
        data.VariableList.resize(static_cast<std::size_t>(data.TotalVariableCount));
        core::add_special_variables(data.RepetitionVariable, data.RepvarVariable,
                                    data.WeightVariable, data.TotalVariableCount,
                                    data.VariableList);
    }
    core::getdic(data.UnitSet, "IN  ", core::kGetdicRealsWithLabels, data.ListingLevel,
                 data.TotalVariableCount, data.VariableList, core::kReplaceMissingData,
                 data.RecodeSetNumber);
    if (core::aborted()) {
        data.UnitSet = 0;
        return;
    }

    if (data.Grouped) {
        // The split left the group variables at the front of the list, so positions 1 to
        // GroupCount are exactly those redefined as type 'C' with the group code width.
        for (int i = 1; i <= data.GroupCount; ++i)
            core::updic(data.UnitSet, 0, kGroupCodeWidth, 0, 'C', i);
    } else {
        // With ALL nothing was appended to the list, so REPVAR and REPETITION are looked up among
        // the variables getdic delivered.
        if (data.AnalysisCount <= 0) {
            data.AnalysisCount = data.TotalVariableCount;
            if (!locate_variable(data.RepvarVariable, data.TotalVariableCount,
                                 "REPVAR variable not in dictionary"))
                return;
            if (!locate_variable(data.RepetitionVariable, data.TotalVariableCount,
                                 "REPETITION variable not in dictionary"))
                return;
        }
        if (!locate_variable(data.WeightVariable, data.TotalVariableCount,
                             "WEIGHT variable not in dictionary"))
            return;
    }
    // Comes last, after the group variables have been redefined and the lookups have succeeded.
    core::setdic(data.UnitSet);
}

// Keeps options that exclude each other from being available together: Z-scores against recoding
// and REPVAR, and grouping against Z-scores, REPVAR and repetition.
void handle_ustats_dialog(Dialog& dialog, int control, DialogEvent event) {
    // Without this, merely entering the group field would clear the analysis variables below.
    if (event == DialogEvent::Focused) return;
    const auto first_five = [&](int field) {
        return std::string(core::trim(dialog.text(field).substr(0, 5)));
    };
    switch (control) {
        case kZscoresBox: {
            const bool on = dialog.checked(kZscoresBox);
            dialog.enable(kRecodeField, !on);
            dialog.enable(kRepvarField, !on);
            return;
        }
        case kRecodeField:
        case kRepvarField:
            // Z-scores become available again only when both fields are empty, so clearing one of
            // them is not enough.
            dialog.enable(kZscoresBox,
                          first_five(kRecodeField).empty() && first_five(kRepvarField).empty());
            return;
        case kGroupVariablesField: {
            dialog.set_text(kVariablesField, "");
            const bool grouped = !first_five(kGroupVariablesField).empty();
            for (int other : {kZscoresBox, kRepvarField, kRepetitionField})
                dialog.enable(other, !grouped);
            for (int box : kStatisticBoxes) dialog.enable(box, grouped);
            return;
        }
        default:
            return;
    }
}

}  // namespace kalv::descriptive
