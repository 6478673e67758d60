// AGGREGATION's entry, its options from a run file and the variable request:
// the ID and transferred variables, the aggregated variables, the weight and
// the ID variables again as the key, in that order, for one GETDIC.
#include "datamgmt/aggregation/aggregation.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/files/file_assignment.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: names kept, variable and label records copied, fields as stored.
constexpr std::string_view kGetdicFlags = "111010O";
constexpr std::string_view kTooMany = "Too many items or variables specified";

std::vector<int> variables_of(const core::OptionValues& values, int keyword) {
    // A list keyword has two slots: the first tells where its variables begin, the second how many
    // there are. A count of 0 gives an empty vector.
    const int slot = values.first_slot(keyword);
    std::vector<int> variables;
    for (int i = 0; i < values.slot(slot + 1); ++i) variables.push_back(values.variable_at(values.slot(slot) + i));
    return variables;
}

// The options statement; false (AbortFlag set) when cancelled or missing.
bool read_options_statement(AggregationModuleData& data) {
    // IDVARS= takes 10 by itself; a list that overflowed still leaves room
    // for its replacement.
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::read_filter_and_title(1);
    if (core::aborted()) return false;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(AggregationKeywordTable, values);
        if (values.Cancelled) core::set_cancelled();
        // The end of the input is a failure here, since this statement is required; among the
        // statistics statements it is the normal end.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        // Only a statement with at least one ID variable leaves the loop; otherwise the error is
        // reported and another statement is parsed.
        if (values.slot(values.first_slot(kAggregationIdKeyword) + 1) >= 1) break;
        core::report_option_error("You need to specify some ID variables");
    }
    // An integer keyword's slot does not hold the number itself but the index under which
    // integer_at finds it.
    const auto integer = [&values](int keyword) { return values.integer_at(values.slot(values.first_slot(keyword))); };
    // The PRINT words have one slot each, counted from the keyword's first, so the numbers 0 to 4
    // below must follow the order of the words in the keyword table.
    const auto word = [&values](int w) { return values.slot(values.first_slot(kAggregationPrintKeyword) + w) != 0; };
    // The module data is filled only from an accepted statement; a false return leaves these
    // fields as they were.
    data.IdVariables = variables_of(values, kAggregationIdKeyword);
    data.ListInput = word(0);
    data.ListInputLabels = word(1);
    data.ListOutput = word(2);
    data.ListOutputLabels = word(3);
    data.PrintSubsetCounts = word(4);
    data.RecodeSet = integer(kAggregationRecodeKeyword);
    data.FirstAggregateVariable = integer(kAggregationVstartKeyword);
    data.WeightVariable = integer(kAggregationWeightKeyword);
    return true;
}

// Statistics statements up to the end of the input (END).
void read_statistics_statements(AggregationRequest& request) {
    core::OptionValues values;
    bool asked_again = false;
    for (;;) {
        // After a refused statement the parse is not begun afresh, so its replacement is read as a
        // continuation of the same request.
        if (!asked_again) core::begin_option_parse(core::session_settings().MaxVariables);
        asked_again = false;
        core::parse_option_statement(AggregationStatisticsKeywordTable, values);
        if (values.Cancelled) core::set_cancelled();
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (values.InputEnded) return;
        const std::vector<int> variables = variables_of(values, kAggregationVarsKeyword);
        std::vector<int> codes;
        // A code is the word's position plus one, so codes run from 1 to kAggregateStatisticCount
        // and come out in ascending order.
        for (int w = 0; w < kAggregateStatisticCount; ++w)
            if (values.slot(values.first_slot(kAggregationStatsKeyword) + w) != 0) codes.push_back(w + 1);
        const bool transfer = values.slot(values.first_slot(kAggregationTransKeyword)) != 0;
        // A refused statement leaves the request as it was, so the corrected one can simply be
        // added.
        const std::string refusal =
            variables.empty() ? "What variables?" : add_aggregation_statement(request, variables, codes, transfer);
        if (!refusal.empty()) {
            core::report_option_error(refusal);
            asked_again = true;
        }
    }
}

// The sub-lists of VariableList and each statement variable's position among
// the aggregated variables.
void build_request(AggregationRequest& request, const AggregationModuleData& data) {
    // The ID variables join the transferred ones, each once, so they reach the output even when no
    // statement asked for their transfer.
    std::vector<int> transfer = request.TransferList;
    for (int id : data.IdVariables) core::find_or_insert_sorted_int(transfer, id, true);
    request.TransferList = transfer;
    request.Aggregated.clear();
    // The list must be complete before any position is looked up, since a later insertion would
    // shift the ones already found.
    for (int variable : request.Variables) core::find_or_insert_sorted_int(request.Aggregated, variable, true);
    // From here on Variables holds positions in Aggregated instead of variable numbers, so this
    // function may run only once per request. Statements naming 7, 3 and 7 share two entries, and
    // both 7s get the same position.
    for (int& variable : request.Variables) variable = core::find_or_insert_sorted_int(request.Aggregated, variable, false);

    std::vector<int>& list = request.VariableList;
    list = transfer;
    list.insert(list.end(), request.Aggregated.begin(), request.Aggregated.end());
    // Positions in VariableList are 1-based, which leaves 0 free to mean no weight.
    request.WeightPosition = 0;
    if (data.WeightVariable != 0) {
        list.push_back(data.WeightVariable);
        request.WeightPosition = static_cast<int>(list.size());
    }
    // The key starts right after what is in the list so far: with 3 transferred and 2 aggregated
    // variables and a weight, the weight is at 6 and the key at 7; without the weight the key is
    // at 6.
    request.KeyPosition = static_cast<int>(list.size()) + 1;
    // The ID variables appear a second time, now side by side in the order in which they were
    // given, whatever their places in the merged transfer list.
    list.insert(list.end(), data.IdVariables.begin(), data.IdVariables.end());
}

// The first aggregate variable number: above every transferred variable.
void fix_first_aggregate_variable(const AggregationRequest& request, AggregationModuleData& data) {
    int highest = 0;
    // Numbers can be negative, so the size is compared without the sign.
    for (int number : request.TransferList) highest = std::max(highest, std::abs(number));
    // A requested start is raised only if it would collide: with 12 and -40 transferred, a start
    // of 5 becomes 41 and a start of 100 stays. TransferList must already include the ID
    // variables.
    data.FirstAggregateVariable = std::max(data.FirstAggregateVariable, highest + 1);
    const int number = data.FirstAggregateVariable;
    core::print_line(std::string("0First aggregate variable number: ") + (number < 0 ? "R" : "V") +
                     core::format_int(std::abs(number), 0));
}

}  // namespace

AggregationModuleData& aggregation_module_data() {
    // One instance serves the whole session and keeps its values between commands, so each command
    // must reset what it does not set.
    static AggregationModuleData data;
    return data;
}

std::string add_aggregation_statement(AggregationRequest& request, const std::vector<int>& variables,
                                      const std::vector<int>& codes, bool transfer) {
    if (codes.empty() && !transfer) return "Nothing requested...";
    // The same limit applies separately to the number of statements, the variables summed over
    // them, the codes summed over them and the transfer list.
    const std::size_t capacity = static_cast<std::size_t>(core::session_settings().MaxVariables);
    // All limits are tested before the request is changed, so a refusal leaves no half-added
    // statement.
    if (!codes.empty() &&
        (request.StatisticCounts.size() + 1 > capacity || request.Variables.size() + variables.size() > capacity ||
         request.Codes.size() + codes.size() > capacity))
        return std::string(kTooMany);
    if (transfer) {
        // The merge is tried on a copy, because only the merged size tells whether the list fits:
        // a variable already in it takes no room.
        std::vector<int> list = request.TransferList;
        for (int variable : variables) core::find_or_insert_sorted_int(list, variable, true);
        if (list.size() > capacity) return std::string(kTooMany);
        request.TransferList = std::move(list);
    }
    // A statement that only transfers variables adds no entry to the statistics arrays.
    if (codes.empty()) return {};
    std::vector<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    // The two count arrays have one entry per statement, while Codes and Variables run on from
    // statement to statement. After 2 codes for 3 variables and 1 code for 2, the counts are {2,
    // 1} and {3, 2}, with 3 codes and 5 variables in all. The four must grow together.
    request.StatisticCounts.push_back(static_cast<int>(sorted.size()));
    request.VariableCounts.push_back(static_cast<int>(variables.size()));
    request.Codes.insert(request.Codes.end(), sorted.begin(), sorted.end());
    request.Variables.insert(request.Variables.end(), variables.begin(), variables.end());
    return {};
}

void read_aggregation_options(AggregationRequest& request) {
    AggregationModuleData& data = aggregation_module_data();
    // Cleared first so that a return before GETDIC leaves no input set from an earlier command.
    data.InputSet = 0;
    request = AggregationRequest{};
    if (core::is_dialog_mode()) {
        read_aggregation_dialog(request);
    } else if (read_options_statement(data)) {
        read_statistics_statements(request);
    }
    // This catches a cancelled or failed request from the dialog as well as from the statements.
    if (core::aborted()) return;

    // The order matters: the first aggregate variable number needs the merged transfer list, and
    // GETDIC needs the finished VariableList.
    build_request(request, data);
    core::print_command_header("DATA AGGREGATION");
    core::print_run_conditions(data.WeightVariable, data.RecodeSet);
    fix_first_aggregate_variable(request, data);
    int count = static_cast<int>(request.VariableList.size());
    core::getdic(data.InputSet, "IN  ", kGetdicFlags, core::listing_level(data.ListInput, data.ListInputLabels),
                 count, request.VariableList, core::kKeepMissingData, data.RecodeSet);
    if (core::aborted()) data.InputSet = 0;
}

void run_aggregation_command() {
    AggregationModuleData& data = aggregation_module_data();
    AggregationRequest request;
    read_aggregation_options(request);
    // The options failed, so there is no pass to end and no file to reassign.
    if (core::aborted()) return;
    AggregationLayout layout;
    // The dictionary step comes first because it is given the layout that the pass over the cases
    // then works with.
    write_aggregation_dictionary(request, layout);
    if (!core::aborted()) aggregate_cases(request, layout);
    core::reassign_unit_file("DICTOUT", "DICTIN");
    core::reassign_unit_file("DATAOUT", "DATAIN");
    // The outcome is noted before the pass is ended and the flag set again afterwards, so that a
    // failure is still seen by the caller whatever ending the pass does to the flag.
    const bool failed = core::aborted();
    core::end_data_pass(data.InputSet, 3);
    data.InputSet = 0;
    if (failed) core::set_abort_flag();
}

}  // namespace kalv::datamgmt
