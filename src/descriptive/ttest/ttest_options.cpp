// T-TEST's options: a general statement and one statement per analysis from
// the run file, or dialog 170 once per analysis; then VariableList and the
// opening of the data.
#include "descriptive/ttest/ttest.h"

#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/ttest_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kalv::descriptive {
namespace {

using platform::Dialog;

using namespace core::controls;

constexpr int kTtestDialog = 170;
constexpr std::string_view kHelpTopic = "T-TEST";

// Controls of this dialog alone.
constexpr int kNoDictionaryRadio = 1689;
constexpr int kAnalysisCaption = 1267;
constexpr int kTabularBox = 1441;
constexpr int kMeanField = 1442;
constexpr int kGroupVariableField = 1443;
constexpr int kGroup1Field = 1444;
constexpr int kGroup2Field = 1445;
constexpr int kDoneButton = 1563;

// Read with the first analysis, shown disabled afterwards.
constexpr std::array kGeneralControls = {kNoDictionaryRadio, kDictionaryRadio, kDictionaryLabelsRadio,
                                         kRecodeField, kWeightField, kFilterButton,
                                         kRepetitionExamplesButton, kUsePreviousRepetitionButton,
                                         kRepetitionField, kRepvarField};

constexpr int kLowestGroupCode = 0;
constexpr int kHighestGroupCode = 99;
constexpr std::string_view kGroupCodeMessage = "G1 and G2 must be in the range 0-99.";

bool valid_group_code(int code) { return code >= kLowestGroupCode && code <= kHighestGroupCode; }

// Gives each of `variables` an entry with the analysis's settings.
void add_entries(std::vector<TtestAnalysis>& analyses, const std::vector<int>& variables,
                 const TtestAnalysis& settings) {
    for (int variable : variables) {
        TtestAnalysis entry = settings;
        entry.Variable = variable;
        analyses.push_back(entry);
    }
}

// ---- the statements of a run file ----

void read_general_statement(TtestState& state, bool& input_ended) {
    using namespace resources;
    core::begin_option_parse(state.VariableCapacity);
    core::OptionValues values;
    core::parse_option_statement(TtestGeneralKeywordTable, values);
    if (values.Cancelled || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    input_ended = values.InputEnded;
    if (input_ended) return;
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    state.WeightVariable = integer(kTtestWeightSlot);
    state.ListingLevel = core::listing_level(values.slot(kTtestPrintSlot) != 0,
                                             values.slot(kTtestPrintSlot + 1) != 0);
    state.RecodeNumber = integer(kTtestRecodeSlot);
    state.RepetitionGroupVariable = values.slot(kTtestRepetitionSlot);
    state.RepetitionGroupCount = values.slot(kTtestRepetitionSlot + 1);
    state.RepetitionRunVariable = integer(kTtestRepvarSlot);
}

void read_options_from_run_file(TtestState& state, std::vector<TtestAnalysis>& analyses) {
    using namespace resources;
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    bool input_ended = false;
    read_general_statement(state, input_ended);
    if (core::aborted() || input_ended) return;

    int capacity = state.VariableCapacity;
    core::OptionValues values;
    bool again = false;  // the statement is prompted for again, on top of its values
    for (;;) {
        if (!again) core::begin_option_parse(capacity);
        again = false;
        core::parse_option_statement(TtestAnalysisKeywordTable, values);
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (values.InputEnded) return;
        const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
        const int count = values.slot(kTtestVariablesSlot + 1);
        if (count < 1) {
            core::report_option_error("You need to supply a variable list");
            again = true;
            continue;
        }
        TtestAnalysis settings;
        settings.HypothesizedMean = values.real_at(values.slot(kTtestMeanSlot));
        settings.GroupVariable = integer(kTtestGroupSlot);
        settings.Tabular = values.slot(kTtestTabularSlot) != 0;
        settings.Group1Code = integer(kTtestGroup1Slot);
        settings.Group2Code = integer(kTtestGroup2Slot);
        if (!valid_group_code(settings.Group1Code) || !valid_group_code(settings.Group2Code)) {
            core::report_option_error(kGroupCodeMessage);
            again = true;
            continue;
        }
        if (settings.GroupVariable != 0) state.GroupCount = 2;
        const int start = values.slot(kTtestVariablesSlot);
        std::vector<int> variables;
        for (int i = 0; i < count; ++i) variables.push_back(values.variable_at(start + i));
        add_entries(analyses, variables, settings);
        state.EntryCount += count;
        capacity -= count;
    }
}

// ---- dialog 170 ----

using core::field_text;

// What one OK carries, read and checked before anything is logged.
struct Answers {
    core::GeneralDialogFields general;
    std::string mean;
    std::string group_variable;
    std::string group1;
    std::string group2;
    std::string variables;
    TtestAnalysis settings;
    std::vector<int> list;
};

// Reads the showing's fields in the order the checks are made; false when
// one was refused. An empty variable list after the first analysis is
// accepted with an empty list: it ends the input.
bool read_fields(Dialog& dialog, bool first, int capacity, Answers& answers) {
    if (first && !core::read_general_dialog_fields(dialog, answers.general)) return false;
    bool error = false;
    TtestAnalysis& settings = answers.settings;
    answers.mean = field_text(dialog, kMeanField);
    settings.HypothesizedMean = core::parse_real_text(answers.mean, error);
    if (error) return core::refuse_field(dialog, kMeanField);
    if (settings.HypothesizedMean == 0.0) answers.mean = "0.0";
    settings.Tabular = dialog.checked(kTabularBox);

    answers.group_variable = field_text(dialog, kGroupVariableField);
    settings.GroupVariable = core::parse_variable_number(answers.group_variable, error);
    if (error) return core::refuse_field(dialog, kGroupVariableField);
    if (settings.GroupVariable != 0) {
        answers.group1 = field_text(dialog, kGroup1Field);
        settings.Group1Code = core::parse_variable_number(answers.group1, error);
        if (error || !valid_group_code(settings.Group1Code)) return core::refuse_field(dialog, kGroup1Field);
        answers.group2 = field_text(dialog, kGroup2Field);
        settings.Group2Code = core::parse_variable_number(answers.group2, error);
        if (error || !valid_group_code(settings.Group2Code)) return core::refuse_field(dialog, kGroup2Field);
    }

    std::string variables(core::trim(dialog.text(kVariablesField)));
    variables.resize(static_cast<std::size_t>(core::squeeze_blanks(variables, '"')));
    answers.variables = variables;
    const int count = core::parse_plain_variable_list(answers.list, variables, capacity, error);
    if (error || (count == 0 && first)) return core::refuse_field(dialog, kVariablesField);
    return true;
}

void log_analysis_statement(const Answers& answers) {
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    core::append_log_item(line, "MEAN=" + answers.mean);
    if (answers.settings.Tabular) core::append_log_item(line, "TABULAR");
    if (answers.settings.GroupVariable != 0) {
        core::append_log_item(line, "GROUP=" + answers.group_variable);
        core::append_log_item(line, "G1=" + answers.group1);
        core::append_log_item(line, "G2=" + answers.group2);
    }
    core::append_log_item(line, "VARS=" + answers.variables);
    core::log_statement();
}

// Takes an accepted showing into the state; false when it ends the input.
bool take_analysis(const Dialog& dialog, bool first, const Answers& answers, TtestState& state,
                   std::vector<TtestAnalysis>& analyses) {
    if (first) {
        const core::GeneralDialogFields& general = answers.general;
        state.RepetitionGroupVariable = general.repetition_variable;
        state.RepetitionGroupCount = general.repetition_groups;
        state.RecodeNumber = general.recode;
        state.WeightVariable = general.weight;
        state.RepetitionRunVariable = general.repvar_number;
        const bool dictionary = dialog.checked(kDictionaryRadio);
        const bool labels = dialog.checked(kDictionaryLabelsRadio);
        state.ListingLevel = core::listing_level(dictionary, labels);
        core::log_general_dialog_fields(general, "", dictionary, labels);
    }
    if (answers.list.empty()) return false;
    log_analysis_statement(answers);
    if (answers.settings.GroupVariable != 0) state.GroupCount = 2;
    add_entries(analyses, answers.list, answers.settings);
    state.EntryCount += static_cast<int>(answers.list.size());
    return true;
}

void read_options_from_dialog(TtestState& state, std::vector<TtestAnalysis>& analyses) {
    Dialog dialog(kTtestDialog);
    for (int control : {kFilterButton, kRepetitionExamplesButton, kUsePreviousRepetitionButton})
        dialog.on(control, core::handle_common_dialog_controls);
    for (int control : {kRepetitionField, kWeightField, kRepvarField, kGroupVariableField, kVariablesField})
        dialog.on(control, core::browse_dictionary_variables);

    for (;;) {
        const bool first = state.EntryCount == 0;
        if (!first) {
            dialog.set_text(kAnalysisCaption, "Analysis " + core::format_int(state.EntryCount + 1, 0));
            dialog.set_text(kVariablesField, "");
            dialog.set_checked(kTabularBox, false);
        }
        for (int control : kGeneralControls) dialog.enable(control, first);
        dialog.enable(kDoneButton, !first);

        Answers answers;
        bool more = true;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                answers = Answers{};
                if (!read_fields(box, first, state.VariableCapacity - state.EntryCount, answers)) return false;
                more = take_analysis(box, first, answers, state, analyses);
                return true;
            },
            kDoneButton);
        if (result == core::OptionsDialogResult::Cancelled) return;
        if (result == core::OptionsDialogResult::Done || !more) break;
    }
    // A saved run file ends the analyses as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

// VariableList: the analysed variables in ascending order, then the group
// variables not among them, then the special variables.
void assemble_variable_list(TtestState& state, std::vector<TtestAnalysis>& analyses) {
    std::vector<int>& list = state.VariableList;
    list.clear();
    state.VariableCount = state.EntryCount;
    for (const TtestAnalysis& entry : analyses) core::find_or_insert_sorted_int(list, entry.Variable, true);
    for (TtestAnalysis& entry : analyses)
        entry.Variable = core::find_or_insert_sorted_int(list, entry.Variable, false);
    core::print_run_conditions(state.WeightVariable, state.RecodeNumber);
    for (TtestAnalysis& entry : analyses) {
        if (entry.GroupVariable == 0) continue;
        const auto found = std::find(list.begin(), list.end(), entry.GroupVariable);
        if (found == list.end()) {
            list.push_back(entry.GroupVariable);
            entry.GroupVariable = static_cast<int>(list.size());
        } else {
            entry.GroupVariable = static_cast<int>(found - list.begin()) + 1;
        }
    }
}

}  // namespace

void read_ttest_options(std::vector<TtestAnalysis>& analyses) {
    TtestState& state = ttest_state();
    state.GroupCount = 1;
    state.EntryCount = 0;
    state.VariableCount = 0;
    state.RepetitionGroupCount = 1;
    state.RepetitionGroupVariable = 0;
    state.RepetitionRunVariable = 0;
    state.WeightVariable = 0;
    state.RecodeNumber = 0;
    state.ListingLevel = 0;
    state.UnitSet = 0;
    analyses.clear();
    if (core::is_dialog_mode()) {
        read_options_from_dialog(state, analyses);
    } else {
        read_options_from_run_file(state, analyses);
    }
    if (core::aborted()) return;

    core::print_command_header("COMPARE MEANS");
    assemble_variable_list(state, analyses);
    if (state.VariableList.empty()) {
        core::report_error("No analysis requested");
        core::set_abort_flag();
        return;
    }
    int count = static_cast<int>(state.VariableList.size());
    core::add_special_variables(state.RepetitionGroupVariable, state.RepetitionRunVariable,
                                state.WeightVariable, count, state.VariableList);
    state.EntryCount = count;
    core::getdic(state.UnitSet, "IN  ", core::kGetdicRealsWithLabels, state.ListingLevel, count,
                 state.VariableList, core::kReplaceMissingData, state.RecodeNumber);
    if (core::aborted()) {
        state.UnitSet = 0;
        return;
    }
    core::setdic(state.UnitSet);
    if (state.RepetitionGroupCount == 0) state.RepetitionGroupCount = 1;
}

}  // namespace kalv::descriptive
