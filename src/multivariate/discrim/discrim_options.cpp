// DISCRIM's options: the option statement or dialog 216, the checks both
// share, the heading and stepwise method lines, the dictionary and the group
// labels.
#include "multivariate/discrim/discrim.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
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
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/discrim_controls.h"
#include "resources/discrim_keywords.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kalv::multivariate {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::discrim;
using namespace resources;

constexpr std::string_view kHelpTopic = "DISCRIM";
constexpr std::string_view kDiscrimDictionaryFlags = "010010F";

// The fields and radios of the stepwise criteria.
constexpr int kCriterionControls[] = {kAinField, kAoutField, kFinField, kFoutField, kProbabilityRadio, kFLevelRadio};

constexpr std::string_view kNoVariables = "You didn't specify any variables";
constexpr std::string_view kInvalidLevel = "Invalid LEVEL";
constexpr std::string_view kInconsistentF = "Inconsistent FIN and FOUT";
constexpr std::string_view kInconsistentAlpha = "Inconsistent AIN and AOUT";
constexpr std::string_view kTooFewGroups = "You didn't specify enough groups";

// The refusal of the options both ways share, or empty.
std::string_view check_options(const DiscrimModuleData& data) {
    if (data.Stepwise && !data.ProbabilityCriteria && data.Fout >= data.Fin) return kInconsistentF;
    // Removal must be at least as easy as entry, or a variable could enter and leave for ever.
    if (data.Stepwise && data.ProbabilityCriteria && data.Aout < data.Ain) return kInconsistentAlpha;
    if (data.GroupCount <= 1) return kTooFewGroups;
    return {};
}

// ---- the run file ----

// Takes the parsed values; returns the refusal, or empty.
std::string_view take_statement(const core::OptionValues& values, DiscrimModuleData& data) {
    const auto first_integer = [&values](int keyword) {
        const int s = values.first_slot(keyword);
        return values.slot(s + 1) > 0 ? values.integer_at(values.slot(s)) : 0;
    };
    const auto real = [&values](int keyword) { return values.real_at(values.slot(values.first_slot(keyword))); };

    const int vars = values.first_slot(kDiscrimVarsKeyword);
    const int count = values.slot(vars + 1);
    if (count <= 0) return kNoVariables;
    data.VariableList.clear();
    for (int i = 0; i < count; ++i) data.VariableList.push_back(values.variable_at(values.slot(vars) + i));
    data.VariableCount = count;

    data.WeightVariable = first_integer(kDiscrimWeightKeyword);
    data.RecodeNumber = first_integer(kDiscrimRecodeKeyword);
    data.RepetitionVariable = first_integer(kDiscrimRepvarKeyword);

    const int print = values.first_slot(kDiscrimPrintKeyword);
    data.ListingLevel = core::listing_level(values.slot(print) != 0, values.slot(print + 1) != 0);
    data.PrintSscp = values.slot(print + 2) != 0;
    data.PrintTotal = values.slot(print + 3) != 0;
    data.PrintMeans = values.slot(print + 4) != 0;

    const int group = values.first_slot(kDiscrimGroupKeyword);
    data.GroupVariable = values.slot(group);
    data.GroupCount = values.slot(group + 1);

    if (values.named(kDiscrimFinKeyword) || values.named(kDiscrimFoutKeyword)) {
        data.ProbabilityCriteria = false;
        data.Fin = real(kDiscrimFinKeyword);
        data.Fout = real(kDiscrimFoutKeyword);
        data.Ain = data.Aout = 0.0;
    } else {
        data.ProbabilityCriteria = true;
        data.Ain = real(kDiscrimAinKeyword);
        // Without AOUT removal is never harder than entry.
        data.Aout = values.named(kDiscrimAoutKeyword) ? real(kDiscrimAoutKeyword) : std::max(0.025, data.Ain);
        data.Fin = data.Fout = 0.0;
    }
    data.Stepwise = values.slot(values.first_slot(kDiscrimStepKeyword)) != 0;
    data.Backward = values.slot(values.first_slot(kDiscrimDirectionKeyword)) == 2;

    data.Level = real(kDiscrimLevelKeyword);
    if (data.Level < 0.0 || data.Level > 1.0) return kInvalidLevel;
    data.Scores = values.slot(values.first_slot(kDiscrimScoresKeyword)) != 0;
    data.Proportional = values.slot(values.first_slot(kDiscrimPriorsKeyword)) == 2;
    return check_options(data);
}

void read_options_from_run_file(DiscrimModuleData& data) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(DiscrimKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        const std::string_view refusal = take_statement(values, data);
        if (refusal.empty()) return;
        // Only the statement is asked for again: the filter and title are read.
        core::report_option_error(refusal);
    }
}

// ---- dialog 216 ----

using core::field_text;

// A probability or F field: blank keeps `value`; false when it does not read
// or lies outside its range.
bool read_criterion(Dialog& dialog, int control, bool probability, double& value, std::string& line,
                    std::string_view keyword) {
    const std::string text = field_text(dialog, control);
    if (text.empty()) return true;
    std::vector<double> number;
    bool error = false;
    if (core::parse_number_list(number, text, 1, error) != 1 || error) return core::refuse_field(dialog, control);
    const double v = number.front();
    if (probability ? !(v > 0.0 && v < 1.0) : !(v >= 0.0)) return core::refuse_field(dialog, control);
    value = v;
    core::append_log_item(line, std::string(keyword) + "=" + text);
    return true;
}

// Takes the fields after OK into `data` and the statement into
// StatementLogLine (without the common options); false after refusing a field.
bool take_dialog_answers(Dialog& dialog, DiscrimModuleData& data) {
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    bool error = false;

    std::string group = field_text(dialog, kRepetitionField);
    if (group.empty()) return core::refuse_field(dialog, kRepetitionField);
    core::parse_group_definition(core::group_definition_state().Definition, group, data.GroupVariable,
                                 data.GroupCount, error);
    if (error) return core::refuse_field(dialog, kRepetitionField);
    line = "GROUP=(" + group + ")";

    data.RecodeNumber = core::parse_variable_number(field_text(dialog, kRecodeField), error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    data.WeightVariable = core::parse_variable_number(field_text(dialog, kWeightField), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    const std::string repvar = field_text(dialog, kRepvarField);
    data.RepetitionVariable = core::parse_variable_number(repvar, error);
    if (error) return core::refuse_field(dialog, kRepvarField);
    if (!repvar.empty()) core::append_log_item(line, "REPVAR=" + repvar);

    DiscrimDialogMemory& memory = discrim_dialog_memory();
    DiscrimDialogMemory taken = memory;
    data.Stepwise = !dialog.checked(kCompleteRadio);
    data.Backward = data.Stepwise && dialog.checked(kBackwardRadio);
    data.ProbabilityCriteria = data.Stepwise && dialog.checked(kProbabilityRadio);
    data.Ain = data.Aout = data.Fin = data.Fout = 0.0;
    if (data.Stepwise) {
        core::append_log_item(line, data.Backward ? "STEP=BACKWARD" : "STEP=FORWARD");
        if (data.ProbabilityCriteria) {
            if (!read_criterion(dialog, kAoutField, true, taken.Aout, line, "AOUT")) return false;
            if (!read_criterion(dialog, kAinField, true, taken.Ain, line, "AIN")) return false;
            data.Ain = taken.Ain;
            data.Aout = taken.Aout;
        } else {
            if (!read_criterion(dialog, kFoutField, false, taken.Fout, line, "FOUT")) return false;
            if (!read_criterion(dialog, kFinField, false, taken.Fin, line, "FIN")) return false;
            data.Fin = taken.Fin;
            data.Fout = taken.Fout;
        }
    }

    const std::string level = field_text(dialog, kLevelField);
    data.Level = 1.0;
    if (!level.empty()) {
        std::vector<double> number;
        if (core::parse_number_list(number, level, 1, error) != 1 || error || number.front() < 0.0 ||
            number.front() > 1.0)
            return core::refuse_field(dialog, kLevelField);
        data.Level = number.front();
        core::append_log_item(line, "LEVEL=" + level);
    }
    data.Scores = dialog.checked(kScoresBox);
    if (data.Scores) core::append_log_item(line, "SCORES");
    data.Proportional = !dialog.checked(kEqualRadio);
    core::append_log_item(line, data.Proportional ? "PROP" : "EQUAL");

    data.ListingLevel = core::listing_level(dialog.checked(kDictionaryRadio), dialog.checked(kDictionaryLabelsRadio));
    data.PrintTotal = dialog.checked(kTotalBox);
    data.PrintSscp = dialog.checked(kSscpBox);
    data.PrintMeans = dialog.checked(kMeansBox);

    const std::string variables = field_text(dialog, kVariablesField);
    data.VariableList.clear();
    data.VariableCount =
        core::parse_variable_list(data.VariableList, variables, core::session_settings().MaxVariables, error);
    if (error || data.VariableCount <= 0) return core::refuse_field(dialog, kVariablesField);
    data.VariableList.resize(static_cast<std::size_t>(data.VariableCount));
    core::append_log_item(line, "VARS=" + variables);
    memory = taken;
    return true;
}

void start_dialog(Dialog& dialog) {
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    dialog.on(kRepetitionExamplesButton, core::handle_common_dialog_controls);
    for (int control : {kVariablesField, kRepetitionField, kWeightField, kRepvarField})
        dialog.on(control, core::browse_dictionary_variables);
    for (int control : {kCompleteRadio, kBackwardRadio, kForwardRadio, kProbabilityRadio, kFLevelRadio})
        dialog.on(control, [](Dialog& box, int pressed, DialogEvent) { handle_discrim_dialog(box, pressed); });
    for (int control : kCriterionControls) dialog.enable(control, false);
}

void read_options_from_dialog(DiscrimModuleData& data) {
    for (;;) {
        Dialog dialog(kDiscrimDialog);  // a refused combination starts again from here
        start_dialog(dialog);
        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                       [&data](Dialog& box) { return take_dialog_answers(box, data); }))
            return;
        if (const std::string_view refusal = check_options(data); !refusal.empty()) {
            core::report_error(refusal);
            continue;
        }
        const std::array<int, 5> flags = {data.ListingLevel == core::kListRecords,
                                          data.ListingLevel == core::kListRecordsAndLabels, data.PrintSscp,
                                          data.PrintTotal, data.PrintMeans};
        const std::vector<std::string> words = {"DI", "CODE", "SSCP", "T", "MEAN"};
        core::log_common_options(data.WeightVariable, data.RecodeNumber, 0, words, flags, 5);
        core::log_statement();
        return;
    }
}

// ---- after the options ----

std::string_view ordinal(int n) {
    static constexpr std::array<std::string_view, 25> kOrdinals = {
        "1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",  "9th",  "10th", "11th", "12th", "13th",
        "14th", "15th", "16th", "17th", "18th", "19th", "20th", "21st", "22nd", "23rd", "24th", "25th"};
    return n >= 1 && n <= 25 ? kOrdinals[static_cast<std::size_t>(n - 1)] : std::string_view{};
}

void print_method(const DiscrimModuleData& data) {
    if (!data.Stepwise) return;
    const auto f = [](double value) { return core::format_fixed(value, 0, 3); };
    if (data.Backward) {
        core::print_line(data.ProbabilityCriteria ? "0Backward stepwise with alpha-level to remove " + f(data.Aout)
                                                  : "0Backward stepwise with F-level to remove " + f(data.Fout));
    } else if (data.ProbabilityCriteria) {
        core::print_line("0Forward stepwise with alpha-level to enter " + f(data.Ain) + " alpha-level to remove " +
                         f(data.Aout));
    } else {
        core::print_line("0Forward stepwise with F-level to enter " + f(data.Fin) + " F-level to remove " +
                         f(data.Fout));
    }
}

// Lays out the list, opens the dictionary and prints the group definitions.
void open_dictionary(DiscrimModuleData& data) {
    data.VariableList.resize(static_cast<std::size_t>(data.VariableCount));
    std::sort(data.VariableList.begin(), data.VariableList.end());
    core::print_run_conditions(data.WeightVariable, data.RecodeNumber, {{"SCORES", data.Scores}});
    const auto append = [&data](int variable) {
        data.VariableList.push_back(variable);
        return static_cast<int>(data.VariableList.size());
    };
    data.GroupPosition = append(data.GroupVariable);
    data.WeightPosition = data.WeightVariable != 0 ? append(data.WeightVariable) : 0;
    data.RepetitionPosition = data.RepetitionVariable != 0 ? append(data.RepetitionVariable) : 0;
    data.ListedCount = static_cast<int>(data.VariableList.size());
    core::getdic(data.UnitSet, "IN  ", kDiscrimDictionaryFlags, data.ListingLevel, data.ListedCount,
                 data.VariableList, core::kReplaceMissingData, data.RecodeNumber);
    if (core::aborted()) {
        data.UnitSet = 0;
        return;
    }
    // The classification reads the cases a second time, from a pipe too.
    core::keep_cases_for_replay(data.UnitSet);
    core::setdic(data.UnitSet);
    if (core::aborted()) return;
    const std::vector<std::string>& names = core::unit_set(data.UnitSet).variables.names;
    const auto position = static_cast<std::size_t>(data.GroupPosition);
    const std::string name = position <= names.size() ? names[position - 1] : std::string{};
    core::print_line("0Group definitions: " + core::get_group_definition_text() + " " + core::format_text(name, 24));
}

}  // namespace

DiscrimModuleData& discrim_module_data() {
    static DiscrimModuleData data;
    return data;
}

DiscrimDialogMemory& discrim_dialog_memory() {
    static DiscrimDialogMemory memory;
    return memory;
}

std::string discrim_group_label(int group, int group_count) {
    if (group == group_count + 1) return "Pooled Sample";
    std::string name = core::format_text(core::get_group_label(group, core::group_definition_state().Definition), 14);
    if (core::trim(name).empty()) name = core::format_text(ordinal(group), 14);
    std::string label = "Group " + name;
    const bool ordinal_ending = std::ranges::any_of(std::array<std::string_view, 4>{"st", "th", "rd", "nd"},
                                                    [&label](std::string_view s) { return label.find(s) != std::string::npos; });
    if (ordinal_ending) {
        const std::string joined = label.substr(6) + "GROUP";
        label.clear();
        for (char c : joined)
            if (c != ' ' || label.empty() || label.back() != ' ') label += c;
    }
    return std::string(core::trim_right(label));
}

void handle_discrim_dialog(Dialog& dialog, int control) {
    const auto set = [&dialog](std::initializer_list<int> controls, bool on) {
        for (int c : controls) dialog.enable(c, on);
    };
    switch (control) {
        case kCompleteRadio:
            set({kAinField, kAoutField, kFoutField, kFinField, kProbabilityRadio, kFLevelRadio}, false);
            break;
        case kForwardRadio:
        case kBackwardRadio:
            set({kProbabilityRadio, kFLevelRadio, kAinField, kAoutField}, true);
            set({kFoutField, kFinField}, false);
            break;
        case kProbabilityRadio:
            set({kAinField, kAoutField}, true);
            set({kFoutField, kFinField}, false);
            break;
        case kFLevelRadio:
            set({kFoutField, kFinField}, true);
            set({kAinField, kAoutField}, false);
            break;
        default: break;
    }
}

void read_discrim_options() {
    DiscrimModuleData& data = discrim_module_data();
    data = DiscrimModuleData{};
    core::begin_option_parse(core::session_settings().MaxVariables);
    if (core::is_dialog_mode()) {
        read_options_from_dialog(data);
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;
    if (data.VariableCount == 1) data.Stepwise = false;
    if (!data.Stepwise) {
        data.Backward = data.ProbabilityCriteria = false;
        data.Ain = data.Aout = data.Fin = data.Fout = 0.0;
    }
    core::print_command_header("MULTIVARIATE DISCIMINANT ANALYSIS");
    open_dictionary(data);
    if (core::aborted()) return;
    print_method(data);
    for (int g = 1; g <= data.GroupCount + 1; ++g) data.GroupLabels.push_back(discrim_group_label(g, data.GroupCount));
}

}  // namespace kalv::multivariate
