/*
 * Collects the command's options from a run-file statement or a dialog, checks them and readies
 * the data for reading. Both readers fill the same module data, code lists and print choices,
 * after which read_lifetable_options follows one common path: it builds the variable list, obtains
 * the unit set and sizes the matrix. On that path the weight and repetition fields change from
 * variable numbers to positions in the list, so the order in which variables are appended matters
 * to the data pass. Failure travels through the abort flag, which is tested between the stages.
 */
#include "descriptive/lifetable/lifetable.h"

#include "core/dialogs/options_dialog.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/prompts.h"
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
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/lifetable_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

using platform::Dialog;
using platform::DialogEvent;

using namespace core::controls;

// Dialog 172 and its own controls; 1188 is the duration variable here.
constexpr int kLifetableDialog = 172;
constexpr int kDurationVariableField = 1188;
constexpr int kDurationCodesField = 1272;
constexpr int kTerminationVariableField = 1189;
constexpr int kTerminationCodesField = 1132;
constexpr int kLifetableRepvarField = 1190;
constexpr int kDataMatrixBox = 1270;
constexpr int kCategoryRatesBox = 1271;
constexpr std::string_view kHelpTopic = "LIFETABLE";

// What the options give besides the module data.
struct PrintChoices {
    bool dictionary = false;
    bool labels = false;
};

// The slot holds the place of the first entry and the slot after it the number of entries; a count
// of 0 gives an empty list.
std::vector<int> list_entries(const core::OptionValues& values, int slot) {
    std::vector<int> codes;
    const int start = values.slot(slot);
    const int count = values.slot(slot + 1);
    for (int i = 0; i < count; ++i) codes.push_back(values.variable_at(start + i));
    return codes;
}

// The duplicated code of an ascending list, or 0 with `found` false.
int find_duplicate_code(const std::vector<int>& sorted_codes, bool& found) {
    // Equal codes are sure to be neighbours only in a sorted list: 1, 3, 3, 7 yields 3. The
    // separate `found` is needed because 0 can itself be a duplicated code.
    const auto twin = std::adjacent_find(sorted_codes.begin(), sorted_codes.end());
    found = twin != sorted_codes.end();
    return found ? *twin : 0;
}

std::string duplicate_message(int code) {
    return "Duplicate duration code " + core::format_int(code, 0);
}

// ---- the option statement of a run file ----

void read_options_from_run_file(LifetableModuleData& data, std::vector<int>& duration_codes,
                                std::vector<int>& termination_codes, PrintChoices& print) {
    using namespace resources;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::OptionValues values;
    // A statement that fails a check is reported and another one is read; the loop ends with an
    // accepted statement or an abort.
    for (;;) {
        core::parse_option_statement(LifetableKeywordTable, values);
        // The end of the input has to abort, or the loop would go on asking for a statement that
        // cannot come.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        // A slot holds the place of a value, not the value itself, hence the two lookups.
        const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
        // These assignments replace the fields on each round, so nothing from a refused statement
        // is carried into the next.
        data.DurationVariable = integer(kLifetableDurationVariableSlot);
        data.TerminationVariable = integer(kLifetableTerminationVariableSlot);
        data.RecodeNumber = integer(kLifetableRecodeSlot);
        data.WeightVariable = integer(kLifetableWeightSlot);
        data.RepetitionVariable = integer(kLifetableRepvarSlot);
        // The four PRINT slots lie side by side in the order dictionary, labels, data matrix,
        // category rates; take_dialog_answers lists its words in the same order.
        print.dictionary = values.slot(kLifetablePrintSlot) != 0;
        print.labels = values.slot(kLifetablePrintSlot + 1) != 0;
        data.PrintDataMatrix = values.slot(kLifetablePrintSlot + 2) != 0;
        data.PrintCategoryRates = values.slot(kLifetablePrintSlot + 3) != 0;
        duration_codes = list_entries(values, kLifetableDurationCodesSlot);
        // Termination codes keep the order given and must not be sorted, because the last two are
        // taken as the withdrawal codes.
        termination_codes = list_entries(values, kLifetableTerminationCodesSlot);
        // Sorting has to come before the duplicate search. It also makes the interval widths the
        // steps between neighbouring codes.
        core::sort_ints_shell(duration_codes);

        bool duplicate = false;
        const int code = find_duplicate_code(duration_codes, duplicate);
        // The checks form a chain, so a statement gets at most one of these messages.
        if (data.DurationVariable == 0 || data.TerminationVariable == 0) {
            core::report_option_error("Must have both DVAR and TVAR");
        } else if (duration_codes.empty()) {
            core::report_option_error("Must specify DCODEs");
        } else if (termination_codes.size() < 3) {
            // Two codes are used up by the withdrawals, so 3 is the smallest number that leaves a
            // category to analyse.
            core::report_option_error("Need at least 3 TCODEs");
        } else if (duplicate) {
            core::report_option_error(duplicate_message(code));
        } else {
            return;
        }
    }
}

// ---- dialog 172 ----

// Takes the dialog's answers after OK in the order they are logged; false
// when a field was refused.
bool take_dialog_answers(Dialog& dialog, LifetableModuleData& data,
                         std::vector<int>& duration_codes, std::vector<int>& termination_codes,
                         PrintChoices& print) {
    const int capacity = core::session_settings().MaxVariables;
    bool error = false;
    // A reference, so the pieces added below build up the shared text itself.
    std::string& line = core::shared_text().StatementLogLine;

    const std::string duration(core::trim(dialog.text(kDurationVariableField)));
    data.DurationVariable = core::parse_variable_number(duration, error);
    // Number 0 stands for no variable, which is not acceptable for the duration.
    if (error || data.DurationVariable == 0)
        return core::refuse_field(dialog, kDurationVariableField);
    // Assigned and not appended, so a new OK after a refused field starts the text afresh.
    line = "DVAR=" + duration;

    const std::string duration_text(core::trim(dialog.text(kDurationCodesField)));
    duration_codes.clear();
    const int duration_count =
        core::parse_integer_list(duration_codes, duration_text, capacity, error);
    if (error || duration_count < 1) return core::refuse_field(dialog, kDurationCodesField);
    // Keeps exactly as many entries as the parser reported.
    duration_codes.resize(static_cast<std::size_t>(duration_count));
    core::sort_ints_shell(duration_codes);
    bool duplicate = false;
    const int code = find_duplicate_code(duration_codes, duplicate);
    if (duplicate) {
        core::report_error(duplicate_message(code));
        return core::refuse_field(dialog, kDurationCodesField);
    }
    // Logs the list as it was typed, not in sorted order.
    core::append_log_item(line, "DCODES=(" + duration_text + ")");

    bool ignored = false;
    data.RecodeNumber = core::parse_variable_number(core::trim(dialog.text(kRecodeField)), ignored);
    data.WeightVariable = core::parse_variable_number(core::trim(dialog.text(kWeightField)), error);
    // The fields share one `error` flag, so it is tested before the next field is parsed;
    // otherwise the wrong field could be refused.
    if (error) return core::refuse_field(dialog, kWeightField);
    const std::string repvar(core::trim(dialog.text(kLifetableRepvarField)));
    data.RepetitionVariable = core::parse_variable_number(repvar, error);
    if (error) return core::refuse_field(dialog, kLifetableRepvarField);
    // The repetition variable is optional, and an empty field leaves no trace in the log text.
    if (!repvar.empty()) core::append_log_item(line, "REPVAR=" + repvar);

    print.dictionary = dialog.checked(kDictionaryRadio);
    print.labels = dialog.checked(kDictionaryLabelsRadio);
    data.PrintDataMatrix = dialog.checked(kDataMatrixBox);
    data.PrintCategoryRates = dialog.checked(kCategoryRatesBox);
    // Words and flags are matched by index, so both arrays must keep the same order.
    const std::array<std::string, 4> words = {"DI", "CODE", "MAT", "CATE"};
    const std::array<int, 4> flags = {print.dictionary ? 1 : 0, print.labels ? 1 : 0,
                                      data.PrintDataMatrix ? 1 : 0,
                                      data.PrintCategoryRates ? 1 : 0};
    core::log_common_options(data.WeightVariable, data.RecodeNumber, 0, words, flags, 4);

    const std::string termination(core::trim(dialog.text(kTerminationVariableField)));
    data.TerminationVariable = core::parse_variable_number(termination, error);
    if (error || data.TerminationVariable == 0)
        return core::refuse_field(dialog, kTerminationVariableField);
    core::append_log_item(line, "TVAR=" + termination);

    const std::string termination_text(core::trim(dialog.text(kTerminationCodesField)));
    termination_codes.clear();
    const int termination_count =
        core::parse_integer_list(termination_codes, termination_text, capacity, error);
    // The same minimum as in a run file: two withdrawal codes and at least one category.
    if (error || termination_count < 3)
        return core::refuse_field(dialog, kTerminationCodesField);
    termination_codes.resize(static_cast<std::size_t>(termination_count));
    core::append_log_item(line, "TCODES=(" + termination_text + ")");
    return true;
}

void read_options_from_dialog(LifetableModuleData& data, std::vector<int>& duration_codes,
                              std::vector<int>& termination_codes, PrintChoices& print) {
    {
        // The enclosing block ends the dialog's lifetime before log_statement is called.
        Dialog dialog(kLifetableDialog);
        dialog.on(kFilterButton, core::handle_common_dialog_controls);
        // The four fields that take a variable number share one handler for picking it from the
        // dictionary.
        for (int control :
             {kWeightField, kDurationVariableField, kTerminationVariableField, kLifetableRepvarField})
            dialog.on(control, core::browse_dictionary_variables);

        // The callback writes straight into the caller's data. Values taken before a refused field
        // therefore stay there until the next attempt replaces them.
        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
                                       [&](Dialog& box) {
                                           return take_dialog_answers(box, data, duration_codes,
                                                                      termination_codes, print);
                                       }))
            return;
    }
    // Reached only when the dialog's answers were accepted.
    core::log_statement();
}

}  // namespace

void read_lifetable_options(std::vector<int>& duration_codes, std::vector<int>& termination_codes) {
    LifetableModuleData& data = lifetable_module_data();
    // Cleared before anything can fail: run_lifetable_command closes the data pass whenever
    // InputSet is not 0, and must not act on a number left from an earlier command.
    data.InputSet = 0;
    PrintChoices print;
    if (core::is_dialog_mode()) {
        read_options_from_dialog(data, duration_codes, termination_codes, print);
    } else {
        read_options_from_run_file(data, duration_codes, termination_codes, print);
    }
    if (core::aborted()) return;

    // Both readers have already sorted this list. The interval widths and the row search of the
    // data pass rely on ascending order.
    core::sort_ints_shell(duration_codes);
    data.ListingLevel = core::listing_level(print.dictionary, print.labels);
    core::print_command_header("Life Table Analysis");

    // These two places are fixed, since tabulate_lifetable_cases reads the duration at position 1
    // and the termination at position 2.
    data.VariableList = {data.DurationVariable, data.TerminationVariable};
    if (data.WeightVariable != 0) {
        data.VariableList.push_back(data.WeightVariable);
        // From here on the field is a position, 3 whenever a weight is given; 0 still means no
        // weight.
        data.WeightVariable = static_cast<int>(data.VariableList.size());
    }
    // The weight field no longer holds the variable number, so that is fetched back from the third
    // list entry.
    core::print_run_conditions(data.WeightVariable == 0 ? 0 : data.VariableList[2],
                               data.RecodeNumber);
    if (data.RepetitionVariable != 0) {
        data.VariableList.push_back(data.RepetitionVariable);
        // The position depends on the weight: variables 5, 8, weight 12 and repetition 20 give
        // position 4, and without the weight it is 3.
        data.RepetitionVariable = static_cast<int>(data.VariableList.size());
    }
    int count = static_cast<int>(data.VariableList.size());
    // Codes stay as the data hold them: DCODES and TCODES name them.
    core::getdic(data.InputSet, "IN  ", core::kGetdicRealsWithLabels, data.ListingLevel, count,
                 data.VariableList, core::kKeepMissingData, data.RecodeNumber);
    if (core::aborted()) {
        // With InputSet at 0 the command does not try to close a data pass for a set it failed to
        // obtain.
        data.InputSet = 0;
        return;
    }
    core::setdic(data.InputSet);
    // InputSet keeps its number here, so the command still ends the pass for the set already
    // obtained.
    if (core::aborted()) return;

    data.DurationCodeCount = static_cast<int>(duration_codes.size());
    data.TerminationCodeCount = static_cast<int>(termination_codes.size());
    data.RowCount = data.DurationCodeCount;
    // Category rates reach column T+22, the overall rates only T+13. With 5 termination codes
    // there are 27 or 19 columns, and with 10 duration codes 270 or 190 elements.
    data.ColumnCount = data.TerminationCodeCount +
                       (data.PrintDataMatrix || data.PrintCategoryRates ? 22 : 14);
    // run_lifetable_command allocates the matrix from this number, so a new result column means
    // raising the counts above as well.
    data.MatrixSize = data.RowCount * data.ColumnCount;
}

}  // namespace kalv::descriptive
