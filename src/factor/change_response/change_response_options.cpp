// CHANGE_RESPONSE's options: the option statement of a run file, or dialog
// 218 with the statement it rebuilds so that a saved run file repeats it.
#include "factor/change_response/change_response.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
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
#include "platform/dialogs/dialog.h"
#include "resources/change_response_keywords.h"

#include <array>
#include <string>
#include <string_view>

namespace kalv::factor {
namespace {

using namespace resources;
using platform::Dialog;

constexpr int kChangeResponseDialog = 218;
constexpr std::string_view kHelpTopic = "CHANGE_RESPONSE";
constexpr std::string_view kTooFewTimes = "At least two time periods are needed";

// Table 1, table 2, pattern: kMissingMatrix and the numbers array in take_dialog_answers use the
// same order, so the three must change together.
constexpr std::array<int, 3> kMatrixFields = {1691, 1692, 1693};
constexpr std::array<std::string_view, 3> kMissingMatrix = {
    "Table 1 matrix number missing", "Table 2 matrix number missing", "Pattern matrix number missing"};
constexpr int kPrintAllBox = 1694;
constexpr int kTimesField = 1122;
constexpr int kProjectionsField = 1131;
// The dichotomy edits, top to bottom.
constexpr std::array<int, kChangeResponseMaxDichotomies> kDichotomyFields = {1699, 1695, 1696, 1697, 1698};

// The first value, or the default when the keyword was not given.
int given_integer(const core::OptionValues& values, int keyword) {
    // The slot holds the position of the keyword's value, not the value itself, hence the two
    // lookups.
    return values.integer_at(values.slot(values.first_slot(keyword)));
}

// A list keyword has two neighbouring slots: the first holds the position of its first value, the
// second the number of values. A count of 0 gives an empty list.
std::vector<double> given_reals(const core::OptionValues& values, int keyword) {
    const int start = values.slot(values.first_slot(keyword));
    const int count = values.slot(values.first_slot(keyword) + 1);
    std::vector<double> list;
    for (int k = 0; k < count; ++k) list.push_back(values.real_at(start + k));
    return list;
}

std::vector<int> given_integers(const core::OptionValues& values, int keyword) {
    const int start = values.slot(values.first_slot(keyword));
    const int count = values.slot(values.first_slot(keyword) + 1);
    std::vector<int> list;
    for (int k = 0; k < count; ++k) list.push_back(values.integer_at(start + k));
    return list;
}

// The comparison is exact, so 0.9999 does not count as 1. An empty list fails as well, which keeps
// back() from being called on it.
bool ends_in_one(const std::vector<double>& times) { return !times.empty() && times.back() == 1.0; }

// False when the command ends (AbortFlag set).
bool read_options_from_run_file(ChangeResponseModuleData& data) {
    // Filter and title come ahead of the option statement in a run file, so they must be read
    // before the parsing loop starts.
    core::read_filter_and_title(0);
    if (core::aborted()) return false;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(ChangeResponseKeywordTable, values);
        // A cancel, the end of the input or an abort all leave the loop here. Without the test for
        // ended input, a faulty last statement would be retried with nothing left to read.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        data.table1_matrix = given_integer(values, kChangeResponseTable1);
        data.table2_matrix = given_integer(values, kChangeResponseTable2);
        data.pattern_matrix = given_integer(values, kChangeResponsePattern);
        data.time_periods = given_reals(values, kChangeResponseTimes);
        if (!ends_in_one(data.time_periods)) {
            core::report_error("Last time point must be 1; adding it to specified list.");
            // A full list of 24 gets its 1 as a 25th value.
            data.time_periods.push_back(1.0);
        }
        // The test follows the appended 1, so T=(0.5) passes as 0.5 and 1. A list holding just 1,
        // or no list, still has one value; the error is then reported and the next statement is
        // parsed, overwriting what was stored from this one.
        if (data.time_periods.size() < 2) {
            core::report_option_error(kTooFewTimes);
            continue;
        }
        data.projection_times = given_reals(values, kChangeResponseProjections);
        data.print_all = values.slot(values.first_slot(kChangeResponsePrint)) != 0;
        // The block outlives the command, so without this the lists of an earlier run would stay
        // in front of the new ones.
        data.dichotomies.clear();
        for (int k = 0; k < kChangeResponseMaxDichotomies; ++k) {
            std::vector<int> rows = given_integers(values, kChangeResponseFirstDichotomy + k);
            // The first dichotomy keyword without values ends the search: if the first and third
            // are given but not the second, the third is not read.
            if (rows.empty()) break;
            data.dichotomies.push_back(std::move(rows));
        }
        return true;
    }
}

// ---- dialog 218 ----

using core::field_text;

// Numbers and lists are collected in locals and checked field by field, while the option statement
// is built from the same field texts. A refusal returns before the block receives any of them.
bool take_dialog_answers(Dialog& dialog, ChangeResponseModuleData& data) {
    data.print_all = dialog.checked(kPrintAllBox);
    std::array<int, 3> numbers{};
    for (std::size_t k = 0; k < kMatrixFields.size(); ++k) {
        bool error = false;
        // At most the first four characters of the field are read, so 12345 is taken as 1234. A
        // result of 0 is treated below as a missing number.
        numbers[k] = core::parse_variable_number(field_text(dialog, kMatrixFields[k]).substr(0, 4), error);
        if (error) return core::refuse_field(dialog, kMatrixFields[k]);
        if (numbers[k] == 0) {
            platform::message_box("ERROR", kMissingMatrix[k], platform::BoxIcon::Warning, platform::BoxButtons::Ok);
            return false;
        }
    }

    const std::string times_text = field_text(dialog, kTimesField);
    std::vector<double> times;
    bool error = false;
    const int time_count = core::parse_number_list(times, times_text, kChangeResponseMaxTimes, error);
    if (error) return core::refuse_field(dialog, kTimesField);
    // Cut to the number of values actually read, since ends_in_one and the size test below judge
    // the list by its last element and length.
    times.resize(static_cast<std::size_t>(time_count));
    // Unlike the run file, the dialog refuses a list that does not end in 1 instead of extending
    // it. The text copied into T= below therefore agrees with the list that is stored.
    if (!ends_in_one(times)) {
        core::report_error("Last time point must be 1.");
        return false;
    }
    if (times.size() < 2) {
        core::report_error(kTooFewTimes);
        return false;
    }
    const std::string projections_text = field_text(dialog, kProjectionsField);
    std::vector<double> projections;
    const int projection_count =
        core::parse_number_list(projections, projections_text, kChangeResponseMaxTimes, error);
    if (error) return core::refuse_field(dialog, kProjectionsField);
    projections.resize(static_cast<std::size_t>(projection_count));

    std::string line = "TAB1=" + std::to_string(numbers[0]) + " TAB2=" + std::to_string(numbers[1]) +
                       " PAT=" + std::to_string(numbers[2]) + " T=(" + times_text + ")";
    // Empty projections and an unchecked print box leave their keywords out of the statement.
    if (!projections_text.empty()) line += " TS=(" + projections_text + ")";
    if (data.print_all) line += "  PRINT=ALL";

    // Blank edits are skipped: the lists, and their keywords, are numbered
    // in order, so that the run file replays them.
    std::vector<std::vector<int>> dichotomies;
    for (const int control : kDichotomyFields) {
        const std::string text = field_text(dialog, control);
        if (text.empty()) continue;
        std::vector<int> rows;
        const int count = core::parse_integer_list(rows, text, kChangeResponseMaxDichotomyRows, error);
        // Text that yields no rows is refused along with text that cannot be parsed. Whether the
        // rows exist in the tables is not known yet; read_tables checks that once it has n.
        if (error || count <= 0) return core::refuse_field(dialog, control);
        rows.resize(static_cast<std::size_t>(count));
        dichotomies.push_back(std::move(rows));
        // The number is taken after the push, so it starts at 1: with the first and third edits
        // filled, the statement gets D1 and D2.
        line += " D" + std::to_string(dichotomies.size()) + "=(" + text + ")";
    }

    // The checks are all done at this point, so the matrix numbers and lists are stored together.
    data.table1_matrix = numbers[0];
    data.table2_matrix = numbers[1];
    data.pattern_matrix = numbers[2];
    data.time_periods = std::move(times);
    data.projection_times = std::move(projections);
    data.dichotomies = std::move(dichotomies);
    core::shared_text().StatementLogLine = line;
    return true;
}

bool read_options_from_dialog(ChangeResponseModuleData& data) {
    Dialog dialog(kChangeResponseDialog);
    dialog.on(core::controls::kJobTitleButton, core::handle_common_dialog_controls);
    // The matrix numbers open as 1, 2 and 3 each time, not as last chosen.
    for (std::size_t k = 0; k < kMatrixFields.size(); ++k)
        dialog.set_text(kMatrixFields[k], std::to_string(k + 1));
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&data](Dialog& box) { return take_dialog_answers(box, data); }))
        return false;
    // Logs the line that take_dialog_answers left in StatementLogLine, so it must come after the
    // dialog has been accepted.
    core::log_statement();
    return true;
}

}  // namespace

ChangeResponseModuleData& change_response_module_data() {
    // One instance, created at the first call and shared by the options and the driver. Its
    // contents last from one run of the command to the next.
    static ChangeResponseModuleData data;
    return data;
}

bool read_change_response_options() {
    ChangeResponseModuleData& data = change_response_module_data();
    core::begin_option_parse(core::session_settings().MaxVariables);
    const bool read = core::is_dialog_mode() ? read_options_from_dialog(data) : read_options_from_run_file(data);
    // The dialog path can return false without setting the abort flag itself, so it is set here
    // for both paths. The heading is printed only after the options have been accepted.
    if (!read || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    core::print_command_header("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS");
    core::print_command_files();
    return true;
}

}  // namespace kalv::factor
