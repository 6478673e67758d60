/*
 * Runs the CORRELATIONS command, or serves a matrix request when the current command is one of the
 * requesting commands. For CORRELATIONS, options come from a dialog or from parsed option
 * statements, and both routes fill the same session-wide module data, the shared variable list and
 * a run-local option block. The heading step then settles the matrix numbers and prints them,
 * after which the input is prepared and the passes run. The order matters, because the heading
 * changes fields that it has only just received from the option step. An abort flag, tested
 * between the stages, carries failure from one to the next.
 */
#include "descriptive/correlations/correlations.h"

#include "core/dialogs/options_dialog.h"
#include "core/cases/field_values.h"
#include "core/correlation/correlation_engine.h"
#include "core/dialogs/common_controls.h"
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
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/correlations_keywords.h"
#include "resources/descriptive_controls.h"

#include <algorithm>
#include <array>

namespace kalv::descriptive {

namespace {

using namespace kalv::core;
using namespace kalv::resources;

// The commands that ask the engine for a matrix.
constexpr std::string_view kRequestingCommands = "FACTOR_ANALYSIS,INDEX_RELIABILITY,CANCORR,CLUSTER";

using namespace resources::common;
using namespace resources::correlations;

// The name is looked up as a substring of the comma-separated list, so part of a listed name
// matches too. The empty test is needed because searching for an empty string succeeds at position
// 0, which would turn a nameless command into a request.
bool is_correlation_request() {
    const std::string_view name = trim_right(session_state().CurrentCommandName);
    return !name.empty() && kRequestingCommands.find(name) != std::string_view::npos;
}

// The values of one parsed option statement.
void take_option_values(const OptionValues& values, CorrelationRunOptions& run) {
    CorrelationModuleData& data = correlation_module_data();
    // These slots hold the position of a value, not the value itself, hence the double lookup.
    // Slots used as plain numbers or switches, such as the deletion mode, are read directly.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    // The PRINT words occupy consecutive slots, and the numbers 0 to 8 used below are offsets into
    // them. They follow the same order as the flags array in take_dialog_fields, so a new or moved
    // word has to be changed in both places.
    const auto print = [&values](int word) { return values.slot(kCorrelationsPrintSlot + word) != 0; };
    data.DeletionMode = values.slot(kCorrelationsDeleteSlot);
    data.WeightVariable = integer(kCorrelationsWeightSlot);
    run.RecodeSet = integer(kCorrelationsRecodeSlot);
    data.CorrelationMatrixNumber = integer(kCorrelationsMatrixSlot);
    data.CovarianceMatrixNumber = integer(kCorrelationsCmatrixSlot);
    // Records that a number was named, whatever its value. print_heading uses this to keep the
    // step between repetition groups at 1.
    data.MatrixNumbersGiven =
        values.named(kCorrelationsMatrixKeyword) || values.named(kCorrelationsCmatrixKeyword);
    data.RepetitionVariable = integer(kCorrelationsRepvarSlot);
    data.WriteCorrelationFile = values.slot(kCorrelationsWriteSlot) != 0;
    data.WriteCovarianceFile = values.slot(kCorrelationsCwriteSlot) != 0;
    data.PrintPairedStatistics = print(0);
    data.PrintRegression = print(1);
    data.PrintCrossProducts = print(2);
    run.ListDictionary = print(3);
    run.ListCodeLabels = print(4);
    data.PrintPairedN = print(5);
    data.PrintCovariances = print(6);
    data.PartWhole = print(7);
    data.PrintPartialCorrelations = print(8);
    data.SignificanceLevel = values.real_at(values.slot(kCorrelationsLevelSlot));
    // The variables option takes two slots: the first holds the start position of its values, the
    // next their count.
    data.AnalysisCount = values.slot(kCorrelationsVariablesSlot + 1);

    std::vector<int>& list = correlation_variable_list();
    // The list is shared and outlives a statement, so entries from a rejected statement or an
    // earlier run must go first. With a count of -1 (ALL) the loop below does not run and the list
    // stays empty.
    list.clear();
    const int start = values.slot(kCorrelationsVariablesSlot);
    for (int k = 0; k < data.AnalysisCount; ++k) list.push_back(values.variable_at(start + k));
}

void read_options_from_run_file(int capacity, CorrelationRunOptions& run) {
    begin_option_parse(capacity);
    read_filter_and_title(1);
    if (aborted()) return;
    const CorrelationModuleData& data = correlation_module_data();
    OptionValues values;
    // Repeats until a statement passes every check. Each round overwrites the fields taken from
    // the statement before it, and the only other way out is cancellation or the end of input,
    // which sets the abort flag for the caller to see.
    for (;;) {
        parse_option_statement(CorrelationsKeywordTable, values);
        if (values.Cancelled || values.InputEnded) {
            set_abort_flag();
            return;
        }
        take_option_values(values, run);
        // Both ends are accepted: 0 means no list of significant correlations, and 1 is the
        // highest level.
        if (data.SignificanceLevel < 0.0 || data.SignificanceLevel > 1.0) {
            // The dialog has no matching test in take_dialog_fields; there
            // handle_correlations_dialog keeps the two options apart by disabling one control
            // while the other is in use.
            report_option_error("Invalid LEVEL");
        } else if (data.RepetitionVariable != 0 && data.PartWhole) {
            // Only 0 and 1 are rejected. A negative count must pass, since -1 stands for ALL and
            // the real number is not known yet.
            report_option_error("Can't have a repetition variable with part whole option.");
        } else if (data.AnalysisCount == 0 || data.AnalysisCount == 1) {
            report_option_error("Not enough variables");
        } else {
            return;
        }
    }
}

// ---- dialog 162 ------------------------------------------------------------

// Reads the dialog's fields into the module data and the statement log line;
// false when a field is refused (refuse_field marks it).
bool take_dialog_fields(platform::Dialog& dialog, int capacity, CorrelationRunOptions& run) {
    CorrelationModuleData& data = correlation_module_data();
    std::string& line = shared_text().StatementLogLine;
    // A refused attempt has already added items to this shared line, so each attempt starts it
    // again from empty.
    line.clear();
    const auto field = [&dialog](int control) { return std::string(trim(dialog.text(control))); };
    bool error = false;

    run.RecodeSet = parse_variable_number(field(kRecodeField), error);
    if (error) run.RecodeSet = 0;  // an unreadable recode number is ignored
    // The same flag serves the weight field next, so the forgiven recode error is cleared here to
    // keep it from counting against the weight.
    error = false;
    data.WeightVariable = parse_variable_number(field(kWeightField), error);
    if (error) return refuse_field(dialog, kWeightField);

    // Set before the field is looked at, so a blank field switches the list off instead of keeping
    // the level of an earlier run.
    data.SignificanceLevel = 0.0;
    if (const std::string level = field(kLevelField); !level.empty()) {
        const double value = parse_real_text(level, error);
        if (error || value < 0.0 || value > 1.0) return refuse_field(dialog, kLevelField);
        data.SignificanceLevel = value;
        append_log_item(line, "LEVEL=" + level);
    }

    // Taken from the raw text, before a 0 is replaced by the default 1 below. Typing 1 therefore
    // counts as a given number, while leaving both fields blank does not.
    data.MatrixNumbersGiven = !field(kMatrixField).empty() || !field(kCovarianceMatrixField).empty();
    data.CorrelationMatrixNumber = parse_variable_number(field(kMatrixField), error);
    if (error) return refuse_field(dialog, kMatrixField);
    if (data.CorrelationMatrixNumber == 0) data.CorrelationMatrixNumber = 1;
    data.WriteCorrelationFile = dialog.checked(kWriteBox);
    if (data.WriteCorrelationFile) append_log_item(line, "WRITE");

    // A blank field leaves 0, which print_heading may still replace when covariances are to be
    // written or printed.
    data.CovarianceMatrixNumber = 0;
    if (const std::string number = field(kCovarianceMatrixField); !number.empty()) {
        data.CovarianceMatrixNumber = parse_variable_number(number, error);
        if (error) return refuse_field(dialog, kCovarianceMatrixField);
        append_log_item(line, "CMATRIX=" + number);
    }
    data.WriteCovarianceFile = dialog.checked(kCwriteBox);
    if (data.WriteCovarianceFile) append_log_item(line, "CWRITE");

    const std::string repetition = field(kRepvarField);
    data.RepetitionVariable = parse_variable_number(repetition, error);
    if (error) return refuse_field(dialog, kRepvarField);
    if (!repetition.empty()) append_log_item(line, "REPVAR=" + repetition);

    data.PrintPairedStatistics = dialog.checked(kPairedStatisticsBox);
    data.PrintRegression = dialog.checked(kRegressionBox);
    data.PrintCrossProducts = dialog.checked(kCrossProductsBox);
    run.ListDictionary = dialog.checked(kDictionaryRadio);
    run.ListCodeLabels = dialog.checked(kDictionaryLabelsRadio);
    data.PrintPairedN = dialog.checked(kPairedNBox);
    data.PrintCovariances = dialog.checked(kCovariancesBox);
    data.PartWhole = dialog.checked(kPartWholeBox);
    data.PrintPartialCorrelations = dialog.checked(kPartialsBox);
    // Flags and words are paired by index, so this order must match CorrelationsPrintWords. That
    // table may hold at most nine words, because the copy below writes into a fixed array of nine.
    const std::array<int, 9> flags = {
        data.PrintPairedStatistics, data.PrintRegression, data.PrintCrossProducts,
        run.ListDictionary,         run.ListCodeLabels,   data.PrintPairedN,
        data.PrintCovariances,      data.PartWhole,       data.PrintPartialCorrelations};
    std::array<std::string, 9> words;
    std::copy(CorrelationsPrintWords.begin(), CorrelationsPrintWords.end(), words.begin());
    log_common_options(data.WeightVariable, run.RecodeSet, data.CorrelationMatrixNumber, words,
                       flags, static_cast<int>(flags.size()));

    // Anything but the case-wise button means pair-wise, and only the case-wise choice is logged.
    data.DeletionMode = dialog.checked(kCasewiseRadio) ? 2 : 1;
    if (data.DeletionMode == 2) append_log_item(line, "DELETE=CASES");

    const std::string variables = field(kVariablesField);
    std::vector<int>& list = correlation_variable_list();
    // As with option statements, a negative count for ALL is let through and only 0 or 1 variables
    // are refused.
    data.AnalysisCount = parse_variable_list(list, variables, capacity, error);
    if (error || data.AnalysisCount == 0 || data.AnalysisCount == 1)
        return refuse_field(dialog, kVariablesField);
    append_log_item(line, "VARS=" + variables);
    return true;
}

void read_options_from_dialog(int capacity, CorrelationRunOptions& run) {
    platform::Dialog dialog(kCorrelationsDialog);
    dialog.on(kPartWholeBox, handle_correlations_dialog);
    // One handler does two jobs for this field: it offers the variable browser, then updates the
    // part-whole box to suit the field's content.
    dialog.on(kRepvarField, [](platform::Dialog& box, int id, platform::DialogEvent event) {
        browse_dictionary_variables(box, id, event);
        handle_correlations_dialog(box, id, event);
    });
    dialog.on(kVariablesField, browse_dictionary_variables);
    dialog.on(kWeightField, browse_dictionary_variables);
    dialog.on(kFilterButton, handle_common_dialog_controls);
    // The statement is logged only after take_dialog_fields has accepted the fields; a dialog left
    // any other way returns without logging.
    if (!core::show_options_dialog(dialog, "CORRELATIONS", core::OtherExitCodes::Cancel,
                                   [&](platform::Dialog& box) {
                                       return take_dialog_fields(box, capacity, run);
                                   }))
        return;
    log_statement();
}

// The heading lines of a CORRELATIONS command (not of a request).
void print_heading(int capacity, const CorrelationRunOptions& run) {
    CorrelationModuleData& data = correlation_module_data();
    print_command_header("PEARSONIAN CORRELATION ANALYSIS");
    data.SelectedCount = data.AnalysisCount;
    // The default has to be filled in before the clash test that follows. With MATRIX=2, PRINT=COV
    // and no CMATRIX, the covariance number goes from 0 to 2 here, then to 3 below because 2 is
    // already taken by the correlations.
    if ((data.WriteCovarianceFile || data.PrintCovariances) && data.CovarianceMatrixNumber == 0)
        data.CovarianceMatrixNumber = 2;
    if (data.CovarianceMatrixNumber >= 1 &&
        data.CovarianceMatrixNumber == data.CorrelationMatrixNumber)
        data.CovarianceMatrixNumber = data.CorrelationMatrixNumber + 1;
    // At the default numbers a group's correlations would land on the group
    // before's covariances: each group takes the next pair of numbers.
    data.MatrixNumberStep =
        data.RepetitionVariable != 0 && data.CovarianceMatrixNumber >= 1 && !data.MatrixNumbersGiven ? 2 : 1;
    print_run_conditions(data.WeightVariable, run.RecodeSet,
                         {{"MATOUT", data.WriteCorrelationFile}, {"COVAR", data.WriteCovarianceFile}});
    // The note concerns t-values, so it appears only for a weighted run that prints paired
    // statistics or has a level above 0.
    if (data.WeightVariable != 0 && (data.PrintPairedStatistics || data.SignificanceLevel > 0.0))
        print_line("0T-values calculated using the smallest UNWEIGHTED n for each pair");
    print_line("0Assigning number " + format_int(data.CorrelationMatrixNumber, 0) +
               " to the correlation matrix");
    if (data.CovarianceMatrixNumber >= 1)
        print_line("0Assigning number " + format_int(data.CovarianceMatrixNumber, 0) +
                   " to the covariance matrix");
    // For ALL, the count of -1 is replaced by the negated capacity, so a capacity of 100 gives
    // -100: the sign still marks ALL while the size carries the limit.
    if (data.AnalysisCount < 0) data.SelectedCount = -capacity;
}

}  // namespace

void read_correlations_options(int variable_list_capacity) {
    CorrelationModuleData& data = correlation_module_data();
    // Neither option route sets these two switches, and the module data lasts for the session, so
    // they are restored here in case an earlier request turned them off.
    data.PrintCorrelationMatrix = true;
    data.PrintMeans = true;
    CorrelationRunOptions run;
    if (is_dialog_mode()) {
        read_options_from_dialog(variable_list_capacity, run);
    } else {
        read_options_from_run_file(variable_list_capacity, run);
    }
    // Options may be incomplete after an abort, so neither the heading nor the input preparation
    // may use them.
    if (aborted()) return;
    print_heading(variable_list_capacity, run);
    if (aborted()) return;
    prepare_correlation_input(run);
}

// Keeps the repetition variable and the part-whole option mutually exclusive while the dialog is
// open. Text in the repetition field, such as 12, disables the box, and clearing the field enables
// it again; ticking the box disables the field in the same way.
void handle_correlations_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event) {
    if (event != platform::DialogEvent::Changed) return;
    if (control == kRepvarField) {
        const std::string text = std::string(trim(dialog.text(kRepvarField))).substr(0, 5);
        dialog.enable(kPartWholeBox, text.empty());
        // "?" asks for the variable browser, which the shared dialog services provide.
    } else if (control == kPartWholeBox) {
        dialog.enable(kRepvarField, !dialog.checked(kPartWholeBox));
    }
}

void run_correlations_command() {
    // A request skips option reading and the heading altogether, as its settings and variable list
    // were supplied by the calling command.
    if (is_correlation_request()) {
        run_correlation_request();
        return;
    }
    // The largest matrix dimension of the session serves as the limit on the variable list.
    read_correlations_options(session_settings().MaxMatrixDimension);
    if (aborted()) return;
    run_correlation_passes();
}

}  // namespace kalv::descriptive
