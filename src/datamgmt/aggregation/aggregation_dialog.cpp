// Dialog 176 of AGGREGATION: one showing per statistics statement. The first
// showing also takes the options (ID variables, weight, recode set, first
// aggregate variable, listings), which later showings show disabled; DONE
// ends the statements. Each answer is logged as a run file would hold it.
#include "datamgmt/aggregation/aggregation.h"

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

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;

// Gathers one AGGREGATION run from repeated showings of a single dialog. The loop at the end
// resets the statement's controls, shows the dialog and lets take_answers judge each answer: the
// first one also passes through take_options into the session's module block, and each one goes
// through add_aggregation_statement into the request. The shared StatementLogLine is the one
// buffer for the log, so every statement is built in it and logged before the next one starts. The
// log ends with END once the user is done.
constexpr int kAggregationDialog = 176;
constexpr std::string_view kHelpTopic = "AGGREGATION";

// Controls of this dialog alone.
constexpr int kIdField = 1133;
constexpr int kFirstAggregateField = 1134;
constexpr int kSubsetCountsBox = 1135;
constexpr int kTransferBox = 1136;
constexpr int kStatementCaption = 1137;
constexpr int kNoInputRadio = 1689;
constexpr int kNoOutputRadio = 1690;
constexpr int kOutputRadio = 1159;
constexpr int kOutputLabelsRadio = 1160;
constexpr int kDoneButton = 1563;

// The statistics' boxes in code order, with the words logged for them.
constexpr std::array kStatisticBoxes = {1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148};
constexpr std::array<std::string_view, kAggregateStatisticCount> kStatisticWords = {"N",   "WTN",  "MIN", "MAX",
                                                                                    "SUM", "MEAN", "VAR", "STD"};

// Read with the first statement only.
constexpr std::array kOptionControls = {kIdField,      kRecodeField,          kWeightField,   kFirstAggregateField,
                                        kNoInputRadio, kDictionaryRadio,      kDictionaryLabelsRadio,
                                        kNoOutputRadio, kOutputRadio,         kOutputLabelsRadio,
                                        kSubsetCountsBox, kFilterButton};

using core::field_text;

// A list of at least one variable and at most `maximum`, without ALL, pairs or groups.
bool read_list(const std::string& text, int maximum, std::vector<int>& list) {
    // The parser's count decides how much of the list is kept. A zero left among the kept entries
    // marks something other than a plain variable number, so the whole list is refused.
    bool error = false;
    const int count = core::parse_variable_list(list, text, maximum, error);
    if (error || count < 1) return false;
    list.resize(static_cast<std::size_t>(count));
    return std::find(list.begin(), list.end(), 0) == list.end();
}

// The options of the first showing into the module block and the log;
// false when a field was refused.
bool take_options(Dialog& dialog, AggregationModuleData& data, std::string& logged) {
    // Every field is parsed into a local first, and the module block is written only after the
    // last one passes. A refused field therefore leaves the previous run's settings whole.
    bool error = false;
    const std::string weight = field_text(dialog, kWeightField);
    const int weight_variable = core::parse_variable_number(weight, error);
    if (error) return core::refuse_field(dialog, kWeightField);
    const int recode = core::parse_variable_number(field_text(dialog, kRecodeField), error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    const std::string first = field_text(dialog, kFirstAggregateField);
    const int first_variable = core::parse_variable_number(first, error);
    if (error) return core::refuse_field(dialog, kFirstAggregateField);
    const std::string ids = field_text(dialog, kIdField);
    std::vector<int> id_list;
    if (!read_list(ids, kAggregationMaxIds, id_list)) return core::refuse_field(dialog, kIdField);

    data.IdText = ids;
    data.WeightText = weight;
    data.IdVariables = id_list;
    data.WeightVariable = weight_variable;
    data.RecodeSet = recode;
    data.FirstAggregateVariable = first_variable;
    data.ListInput = dialog.checked(kDictionaryRadio);
    data.ListInputLabels = dialog.checked(kDictionaryLabelsRadio);
    data.ListOutput = dialog.checked(kOutputRadio);
    data.ListOutputLabels = dialog.checked(kOutputLabelsRadio);
    data.PrintSubsetCounts = dialog.checked(kSubsetCountsBox);

    // The options are composed in the shared log line but handed back through `logged` and not
    // logged yet, because the statement shown with them can still be refused. The line is emptied
    // again for its next user.
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    const std::array<std::string, 5> words = {"DI", "CO", "OUTD", "OUTC", "N"};
    const std::array<int, 5> flags = {data.ListInput ? 1 : 0, data.ListInputLabels ? 1 : 0, data.ListOutput ? 1 : 0,
                                      data.ListOutputLabels ? 1 : 0, data.PrintSubsetCounts ? 1 : 0};
    core::log_common_options(weight_variable, recode, 0, words, flags, static_cast<int>(words.size()));
    if (!first.empty()) core::append_log_item(line, "VSTART=" + first);
    core::append_log_item(line, "IDVARS=" + ids);
    logged = line;
    line.clear();
    return true;
}

// One showing: false when a field or the statement was refused.
bool take_answers(Dialog& dialog, bool first, AggregationRequest& request) {
    // Stays empty after the first showing. If the statement below is refused on the first showing,
    // `first` is still true at the next attempt, so the options are read and stored again.
    std::string options;
    if (first && !take_options(dialog, aggregation_module_data(), options)) return false;

    const std::string variables = field_text(dialog, kVariablesField);
    std::vector<int> list;
    if (!read_list(variables, core::session_settings().MaxVariables, list))
        return core::refuse_field(dialog, kVariablesField);
    std::vector<int> codes;
    std::string statistics;
    // The boxes stand in code order, so the codes come out ascending, as the request needs them.
    // With N and MEAN checked, codes becomes 1, 6 and the text "STATS=(N,MEAN"; the closing
    // bracket is added when it is logged.
    for (std::size_t i = 0; i < kStatisticBoxes.size(); ++i) {
        if (!dialog.checked(kStatisticBoxes[i])) continue;
        codes.push_back(static_cast<int>(i) + 1);
        statistics += (statistics.empty() ? "STATS=(" : ",") + std::string(kStatisticWords[i]);
    }
    const bool transfer = dialog.checked(kTransferBox);
    if (const std::string refusal = add_aggregation_statement(request, list, codes, transfer); !refusal.empty()) {
        core::report_error(refusal);
        return false;
    }

    // Nothing is logged until the request has taken the statement, so refused attempts leave no
    // trace. The options go out first, ahead of the first statistics statement, as a run file
    // would have them.
    std::string& line = core::shared_text().StatementLogLine;
    if (first) {
        line = options;
        core::log_statement();
    }
    line.clear();
    // With no box checked the STATS item is left out altogether, which is how a statement that
    // only transfers variables is logged.
    if (!statistics.empty()) core::append_log_item(line, statistics + ")");
    if (transfer) core::append_log_item(line, "TRANS");
    core::append_log_item(line, "VARS=" + variables);
    core::log_statement();
    return true;
}

}  // namespace

// The ID and weight texts are preset from the module block, so a second run in the session starts
// with the previous answers. Only these two are; the other options are not restored here.
void read_aggregation_dialog(AggregationRequest& request) {
    const AggregationModuleData& data = aggregation_module_data();
    Dialog dialog(kAggregationDialog);
    dialog.set_text(kIdField, data.IdText);
    dialog.set_text(kWeightField, data.WeightText);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kIdField, kWeightField, kVariablesField}) dialog.on(control, core::browse_dictionary_variables);

    for (int statement = 1;; ++statement) {
        // Used both to enable the option controls and, through the lambda, to tell take_answers
        // whether to read them. The two must agree, or options would be read from disabled
        // controls.
        const bool first = statement == 1;
        dialog.set_text(kStatementCaption, "Aggregation " + core::format_int(statement, 0));
        for (int control : kOptionControls) dialog.enable(control, first);
        // Done is disabled on the first showing, so the loop cannot be left through it before a
        // second showing.
        dialog.enable(kDoneButton, !first);
        // The same dialog object serves all showings, so the previous statement's boxes and
        // variable list must be cleared or they would carry over into the next one.
        for (int box : kStatisticBoxes) dialog.set_checked(box, false);
        dialog.set_checked(kTransferBox, false);
        dialog.set_text(kVariablesField, "");

        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) { return take_answers(box, first, request); }, kDoneButton);
        // A cancel leaves without logging END; statements accepted earlier are already in the log
        // and in the request.
        if (result == core::OptionsDialogResult::Cancelled) return;
        if (result == core::OptionsDialogResult::Done) break;
    }
    // The saved run file ends the statements as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

}  // namespace kalv::datamgmt
