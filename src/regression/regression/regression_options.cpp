// REGRESSION's options: the global statement, the dummy-variable
// description and one statement per regression, from the run file or from
// dialog 206 shown once per regression; then the heading and the input set.
#include "regression/regression/regression.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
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
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/cases/field_values.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/regression_controls.h"
#include "resources/regression_keywords.h"

#include <algorithm>
#include <array>
#include <string>

namespace kalv::regression {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::regression;
using namespace resources;

constexpr std::string_view kHelpTopic = "REGRESSION";
// Descriptions from the run file and from the dialog are both cut to this many characters.
constexpr std::size_t kDescriptionLength = 512;

// The matrix number field of dialog 206.
constexpr int kMatrixField = kMatrixNumberField;

// Limit on variables for the option parser and for the variable lists of the dialog.
int capacity() { return core::session_settings().MaxVariables; }

// Matrix input reads no data: the weight, the repetition variable, the
// dictionary listing and the printing of data statistics have no effect.
void apply_matrix_input(RegressionState& state) {
    // Zero means raw data. The settings are cleared rather than tested at each use, so it has to
    // run after they are read and before the description statement is asked for.
    if (state.MatrixNumber <= 0) return;
    state.WeightVariable = 0;
    state.RepetitionVariable = 0;
    state.RecodeSet = 0;
    state.PrintDictionary = false;
    state.PrintCodes = false;
    state.PrintMeans = false;
    state.PrintCrossProducts = false;
    state.PrintCovariances = false;
    state.PrintDurbinWatson = false;
    state.DummyDescription = false;
}

// The end of the list: the heading, then GETDIC and SETDIC for raw data.
void finish_options() {
    RegressionState& state = regression_state();
    // Reached when the options end before one regression was accepted, for example when the input
    // stops at the global statement.
    if (state.Definitions.empty()) {
        core::report_error("No valid analysis requested");
        core::set_abort_flag();
        return;
    }
    core::print_command_header("MULTIVARIATE REGRESSION ANALYSIS");
    // A matrix needs no input set: the ranks, the dictionary and the case reader are for raw data
    // only.
    if (state.MatrixNumber > 0) return;

    std::vector<int> list = build_getdic_list();
    const bool residuals =
        std::any_of(state.Definitions.begin(), state.Definitions.end(),
                    [](const RegressionDefinitionRecord& definition) { return definition.Residuals; });
    // Printed before the loop below, which replaces the weight's variable number by a position in
    // the list.
    core::print_run_conditions(state.WeightVariable, state.RecodeSet, {{"RESIDUAL", residuals}});
    int count = static_cast<int>(list.size());
    // The weight and the repetition variable are read behind the analysis variables, and each
    // setting becomes its 1-based position in the list. With the variables 5 and 8, weight 12 and
    // repetition variable 3, the list is 5, 8, 12, 3 and the settings become 3 and 4.
    // DistinctCount, set earlier, still counts only the first two.
    for (int* special : {&state.WeightVariable, &state.RepetitionVariable}) {
        if (*special == 0) continue;
        list.push_back(*special);
        *special = ++count;
    }
    core::getdic(state.InputSet, "IN  ", core::kGetdicRealsWithLabels,
                 core::listing_level(state.PrintDictionary, state.PrintCodes), count, list,
                 core::kReplaceMissingData, state.RecodeSet);
    // The input set number is cleared so that later steps do not take a failed set for an open
    // one.
    if (core::aborted()) {
        state.InputSet = 0;
        return;
    }
    // A near-perfect fit reads its cases again, from a pipe too.
    core::keep_cases_for_replay(state.InputSet);
    // Comes after the request to keep the cases, so that the request is in place before the first
    // case is read.
    core::setdic(state.InputSet);
}

// ---- the run file ----

void take_global_values(const core::OptionValues& values, RegressionState& state) {
    // A slot of a valued keyword holds the place of its value, so reading it takes two steps. For
    // flags such as CAT the slot itself is tested.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    state.RecodeSet = integer(kRegressionRecodeSlot);
    state.WeightVariable = integer(kRegressionWeightSlot);
    state.MatrixNumber = integer(kRegressionMatrixSlot);
    state.RepetitionVariable = integer(kRegressionRepvarSlot);
    state.DummyDescription = values.slot(kRegressionCategorySlot) != 0;
    // The print words fill eight consecutive slots, and this array must list the flags in the same
    // order. accept_global_page uses that order again for the words it logs.
    bool* const flags[] = {&state.PrintDictionary,    &state.PrintCodes,
                           &state.PrintMeans,         &state.PrintCrossProducts,
                           &state.PrintCovariances,   &state.PrintCorrelations,
                           &state.PrintCoefficientCovariances, &state.PrintDurbinWatson};
    for (int word = 0; word < 8; ++word)
        *flags[word] = values.slot(kRegressionPrintSlot + word) != 0;
}

// Converts the parsed slots into the same options structure that the dialog fills, so that
// check_regression_options and define_regression serve both sources.
RegressionOptions take_regression_values(const core::OptionValues& values) {
    RegressionOptions options;
    // A list takes two slots, the place of its first variable and the number of variables; a count
    // of 0 gives an empty list.
    const auto list = [&values](int slot) {
        std::vector<int> variables;
        const int start = values.slot(slot);
        for (int k = 0; k < values.slot(slot + 1); ++k) variables.push_back(values.variable_at(start + k));
        return variables;
    };
    const auto real = [&values](int slot) { return values.real_at(values.slot(slot)); };
    options.Predictors = list(kRegressionPredictorsSlot);
    options.Forced = list(kRegressionForcedSlot);
    options.Dependent = values.integer_at(values.slot(kRegressionDependentSlot));
    options.ZeroIntercept = values.slot(kRegressionZeroSlot) != 0;
    options.Residuals = values.slot(kRegressionResidualsSlot) != 0;
    options.Stepwise = values.slot(kRegressionStepSlot) != 0;
    // The choice of criterion counts only together with step-wise selection.
    options.ProbabilityCriteria = options.Stepwise && values.slot(kRegressionCriterionSlot) == 2;
    options.FToEnter = real(kRegressionFinSlot);
    options.FToRemove = real(kRegressionFoutSlot);
    options.ProbabilityToEnter = real(kRegressionAinSlot);
    options.ProbabilityToRemove = real(kRegressionAoutSlot);
    return options;
}

// The description statement that CAT announces.
bool read_description_statement() {
    const core::Statement statement = core::read_statement();
    if (core::aborted()) return false;
    if (statement.end) {
        core::report_error("Missing or bad categorical statement");
        core::set_abort_flag();
        return false;
    }
    // A reference to the shared text, so a replacement typed at the prompt ends up there as well.
    std::string& text = core::shared_text().MessageText;
    text = std::string(core::trim(statement.text).substr(0, kDescriptionLength));
    return read_dummy_description(text);
}

// Reads in fixed order the filter and title, the global statement, the description if announced,
// and then one statement per regression until the input ends. The description must come before the
// first regression because parsing it clears the variable list.
void read_options_from_run_file() {
    RegressionState& state = regression_state();
    core::begin_option_parse(capacity());
    core::read_filter_and_title(1);
    if (core::aborted()) return;

    core::OptionValues values;
    core::parse_option_statement(RegressionGlobalKeywordTable, values);
    if (values.Cancelled || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    // Leaves no regression defined, which finish_options then reports.
    if (values.InputEnded) return;
    take_global_values(values, state);
    apply_matrix_input(state);
    if (state.DummyDescription && !read_description_statement()) return;

    // Set after a refused regression, so that the next round reads a statement without beginning a
    // new option parse.
    bool asked_again = false;
    for (;;) {
        if (!asked_again) core::begin_option_parse(capacity());
        asked_again = false;
        core::parse_option_statement(RegressionKeywordTable, values);
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (values.InputEnded) return;
        RegressionOptions options = take_regression_values(values);
        // Matrix input brings only correlations about the means. The products about 0 that a zero
        // intercept needs are computed from raw data alone.
        if (state.MatrixNumber > 0) options.ZeroIntercept = false;
        if (const std::string refusal = check_regression_options(options); !refusal.empty()) {
            refuse_regression_options(refusal);
            asked_again = true;
            continue;
        }
        // define_regression has already given the reason and left the state unchanged, so the
        // corrected statement can simply be taken.
        if (!define_regression(options)) asked_again = true;
    }
}

// ---- dialog 206 ----

// The texts of one showing, as typed, for the statements it logs.
struct DialogPage {
    // First regression only.
    std::string recode, weight, matrix, repetition, description;
    bool dictionary = false, codes = false;
    // The order here is that of the check boxes, not that of the print words; accept_global_page
    // translates between the two.
    std::array<bool, 6> print{};  // COR, BC, MO, U, XP, DW
    // Every regression.
    std::string dependent, predictors, force, enter, remove;
    bool probability_row = true;
    RegressionOptions options;
};

using core::field_text;

// Reads one variable number; false (the field marked) when it does not parse.
bool read_number_field(Dialog& dialog, int control, std::string& text, int& value) {
    // The typed text is kept even when it does not parse, and the value is stored before the error
    // is tested, so the value counts only after a true result.
    text = field_text(dialog, control);
    bool error = false;
    value = core::parse_variable_number(text, error);
    return error ? core::refuse_field(dialog, control) : true;
}

// Stores the four numbers directly in the state, before the page is accepted. That is harmless for
// a refused first page, as the next showing reads all four again. The print choices wait in the
// page until accept_global_page.
bool take_global_fields(Dialog& dialog, DialogPage& page) {
    RegressionState& state = regression_state();
    if (!read_number_field(dialog, kWeightField, page.weight, state.WeightVariable)) return false;
    if (!read_number_field(dialog, kRecodeField, page.recode, state.RecodeSet)) return false;
    if (!read_number_field(dialog, kRepvarField, page.repetition, state.RepetitionVariable))
        return false;
    if (!read_number_field(dialog, kMatrixField, page.matrix, state.MatrixNumber)) return false;
    page.dictionary = dialog.checked(kDictionaryRadio);
    page.codes = dialog.checked(kDictionaryLabelsRadio);
    const std::array<int, 6> boxes = {kCorrelationsBox, kCoefficientCovariancesBox, kMomentsBox,
                                      kMeansBox,        kCrossProductsBox,          kDurbinWatsonBox};
    for (std::size_t b = 0; b < boxes.size(); ++b) page.print[b] = dialog.checked(boxes[b]);
    page.description = field_text(dialog, kDescriptionField).substr(0, kDescriptionLength);
    return true;
}

// Reads the fields after OK; false when one is marked.
bool take_page(Dialog& dialog, bool first, DialogPage& page) {
    // Later showings have these fields disabled, and the state keeps what the first regression
    // set.
    if (first && !take_global_fields(dialog, page)) return false;
    RegressionOptions& options = page.options;
    // The callback can run again on the same page after a field was refused, so it starts from
    // fresh options.
    options = RegressionOptions{};
    if (!read_number_field(dialog, kDependentField, page.dependent, options.Dependent)) return false;
    if (options.Dependent == 0) return core::refuse_field(dialog, kDependentField);

    options.Stepwise = dialog.checked(kStepwiseBox);
    // Without a choice the probability row, which the step-wise box enables, counts.
    page.probability_row = !dialog.checked(kFLevelRadio);
    // Cleared so that texts from an earlier attempt do not reach the log when the step-wise box
    // has since been turned off.
    page.enter.clear();
    page.remove.clear();
    if (options.Stepwise) {
        // Only the pair of fields for the chosen criterion is read. The other pair keeps its
        // initial options, whatever is typed there.
        const int enter_field = page.probability_row ? kProbabilityEnterField : kFEnterField;
        const int remove_field = page.probability_row ? kProbabilityRemoveField : kFRemoveField;
        bool error = false;
        page.enter = field_text(dialog, enter_field);
        const double enter = core::parse_real_text(page.enter, error);
        if (error) return core::refuse_field(dialog, enter_field);
        page.remove = field_text(dialog, remove_field);
        const double remove = core::parse_real_text(page.remove, error);
        if (error) return core::refuse_field(dialog, remove_field);
        options.ProbabilityCriteria = page.probability_row;
        (page.probability_row ? options.ProbabilityToEnter : options.FToEnter) = enter;
        (page.probability_row ? options.ProbabilityToRemove : options.FToRemove) = remove;
    }

    bool error = false;
    page.predictors = field_text(dialog, kVariablesField);
    const int count = core::parse_variable_list(options.Predictors, page.predictors, capacity(), error);
    // At least one predictor is required, whereas the forced list further down may be empty and is
    // refused only on an error or a negative count.
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    options.Predictors.resize(static_cast<std::size_t>(count));
    page.force = field_text(dialog, kForceField);
    // Forced variables get the room that the predictors leave: with a capacity of 200 and 30
    // predictors, 170.
    const int forced = core::parse_variable_list(options.Forced, page.force, capacity() - count, error);
    if (error || forced < 0) return core::refuse_field(dialog, kForceField);
    options.Forced.resize(static_cast<std::size_t>(forced));
    options.ZeroIntercept = dialog.checked(kZeroBox);
    options.Residuals = dialog.checked(kResidualsBox);
    return true;
}

// The global statement and the description of the first regression.
bool accept_global_page(DialogPage& page) {
    RegressionState& state = regression_state();
    state.PrintDictionary = page.dictionary;
    state.PrintCodes = page.codes;
    state.PrintCorrelations = page.print[0];
    state.PrintCoefficientCovariances = page.print[1];
    state.PrintCovariances = page.print[2];
    state.PrintMeans = page.print[3];
    state.PrintCrossProducts = page.print[4];
    state.PrintDurbinWatson = page.print[5];
    state.DummyDescription = !page.description.empty();
    // Runs before the log line is built, so settings without effect under matrix input are not
    // logged, and a description typed next to a matrix is ignored.
    apply_matrix_input(state);

    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    // The order must match RegressionPrintWords, since flag w decides whether word w is marked for
    // the line.
    const std::array<bool, 8> flags = {state.PrintDictionary,  state.PrintCodes,
                                       state.PrintMeans,       state.PrintCrossProducts,
                                       state.PrintCovariances, state.PrintCorrelations,
                                       state.PrintCoefficientCovariances, state.PrintDurbinWatson};
    std::array<std::string, 8> words;
    std::array<int, 8> set{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        words[w] = std::string(RegressionPrintWords[w]);
        set[w] = flags[w] ? 1 : 0;
    }
    core::log_common_options(state.WeightVariable, state.RecodeSet, state.MatrixNumber, words, set,
                             static_cast<int>(words.size()));
    if (state.RepetitionVariable != 0) core::append_log_item(line, "REPV=" + page.repetition);
    if (state.DummyDescription) core::append_log_item(line, "CAT");
    // The global statement is logged before the description because the run file reader expects
    // the description as the statement after CAT.
    core::log_statement();
    if (!state.DummyDescription) return true;
    if (!read_dummy_description(page.description)) return false;
    // The parser may have replaced the description at its prompt. The log gets the wording that
    // was accepted, not the one first typed.
    line = page.description;
    core::log_statement();
    return true;
}

// Writes the regression as the statement that would define it in a run file, from the typed texts
// rather than the parsed values. A range therefore stays as it was entered, and levels left blank
// are omitted so that the defaults apply again.
void log_regression_page(const DialogPage& page) {
    std::string& line = core::shared_text().StatementLogLine;
    line = "DEPV=" + page.dependent;
    const RegressionOptions& options = page.options;
    if (options.ZeroIntercept) core::append_log_item(line, "ZERO,");
    if (options.Residuals) core::append_log_item(line, "RESIDUALS");
    if (options.Stepwise) {
        core::append_log_item(line, page.probability_row ? "STEP=PROB" : "STEP");
        const std::string_view enter = page.probability_row ? "AIN=" : "FIN=";
        const std::string_view remove = page.probability_row ? "AOUT=" : "FOUT=";
        if (!page.enter.empty()) core::append_log_item(line, std::string(enter) + page.enter);
        if (!page.remove.empty()) core::append_log_item(line, std::string(remove) + page.remove);
    }
    core::append_log_item(line, "VARS=" + page.predictors);
    if (!page.force.empty()) core::append_log_item(line, "FORCE=" + page.force);
    core::log_statement();
}

// The statements of an accepted page are logged, then its checks run;
// false when the page is refused (or the description prompt cancelled).
bool accept_page(DialogPage& page, bool first) {
    RegressionState& state = regression_state();
    // Comes before define_regression, because the description clears the variable list and puts
    // the dummies at its head.
    if (first && !accept_global_page(page)) return false;
    log_regression_page(page);
    // Works on a copy: the checks fill in defaults and matrix input drops the zero intercept,
    // while the page keeps what was typed.
    RegressionOptions options = page.options;
    if (state.MatrixNumber > 0) options.ZeroIntercept = false;
    if (const std::string refusal = check_regression_options(options); !refusal.empty()) {
        refuse_regression_options(refusal);
        return false;
    }
    return define_regression(options);
}

// A fresh showing for regression `number`; later regressions show the
// first one's global texts, disabled.
void prepare_dialog(Dialog& dialog, int number, const DialogPage& first_page) {
    dialog.set_text(kRegressionCaption, "Regression " + std::to_string(number));
    // The step-wise box enables these controls through handle_regression_dialog; until then
    // neither the criterion nor its levels matter.
    for (int control : {kProbabilityRadio, kFLevelRadio, kProbabilityEnterField,
                        kProbabilityRemoveField, kFEnterField, kFRemoveField})
        dialog.enable(control, false);
    // Finishing is offered from the second showing on, when at least one regression has been
    // accepted.
    dialog.enable(kDoneButton, number > 1);
    if (number > 1) {
        dialog.set_text(kRecodeField, first_page.recode);
        dialog.set_text(kWeightField, first_page.weight);
        dialog.set_text(kMatrixField, first_page.matrix);
        dialog.set_text(kRepvarField, first_page.repetition);
        for (int control : {kFilterButton, kDescriptionField, kRecodeField, kWeightField,
                            kMatrixField, kRepvarField, kDictionaryRadio, kDictionaryLabelsRadio,
                            kCorrelationsBox, kCoefficientCovariancesBox, kMomentsBox, kMeansBox,
                            kCrossProductsBox})
            dialog.enable(control, false);
    }
    // Handlers are attached to each new dialog, as every showing builds its own.
    for (int control : {kStepwiseBox, kProbabilityRadio, kFLevelRadio})
        dialog.on(control, handle_regression_dialog);
    for (int control : {kDependentField, kVariablesField, kForceField, kWeightField, kRepvarField})
        dialog.on(control, core::browse_dictionary_variables);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
}

// Shows the dialog once per regression until it is cancelled or finished. A refused page is shown
// again under the same number with its log entries taken back; an accepted one moves the number
// on. The first accepted page is kept because later showings repeat its global texts.
void read_options_from_dialog() {
    DialogPage first_page;
    for (int number = 1;;) {
        const bool first = number == 1;
        // Remembered before the page can log anything, so a refusal can cut the log back to
        // exactly this length.
        const int logged = core::statement_log().Count;
        Dialog dialog(kRegressionDialog);
        prepare_dialog(dialog, number, first_page);
        DialogPage page;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
            [&](Dialog& box) { return take_page(box, first, page); }, kDoneButton);
        if (result == core::OptionsDialogResult::Cancelled) return;
        // Finishing takes no further regression: the page on screen at that moment is not passed
        // to accept_page.
        if (result == core::OptionsDialogResult::Done) break;
        if (!accept_page(page, first)) {
            // A cancelled description prompt ends the dialog loop here, while an ordinary refusal
            // goes on to another showing.
            if (core::aborted()) return;
            // Shown again from its initial state; the log keeps each regression once.
            core::set_statement_log_count(logged);
            // The description is read again with the first regression.
            if (first) parse_dummy_description("");
            continue;
        }
        if (first) first_page = page;
        ++number;
    }
    // A saved run file can go on with other commands.
    core::shared_text().StatementLogLine = "END";
    // Reached only through the finish button, so a cancelled dialog logs no end of the regression
    // statements.
    core::log_statement();
}

}  // namespace

// Keeps the step-wise controls consistent: at most one row of entry and removal fields is enabled
// at a time. The radio buttons switch between the rows, and the box turns the whole group on or
// off.
void handle_regression_dialog(Dialog& dialog, int control, DialogEvent event) {
    // Gaining the focus is no choice; acting on it would switch rows while the user only moves
    // through the dialog.
    if (event == DialogEvent::Focused) return;
    const auto enable_row = [&dialog](bool probability, bool on) {
        dialog.enable(probability ? kProbabilityEnterField : kFEnterField, on);
        dialog.enable(probability ? kProbabilityRemoveField : kFRemoveField, on);
    };
    switch (control) {
        case kProbabilityRadio:
            enable_row(true, true);
            enable_row(false, false);
            break;
        case kFLevelRadio:
            enable_row(false, true);
            enable_row(true, false);
            break;
        case kStepwiseBox: {
            const bool on = dialog.checked(kStepwiseBox);
            // Turning the box on starts with the probability row, which is also what take_page
            // assumes when the F radio button is not checked.
            enable_row(false, false);
            enable_row(true, on);
            dialog.enable(kProbabilityRadio, on);
            dialog.enable(kFLevelRadio, on);
            break;
        }
        default:
            break;
    }
}

// Both sources leave the same state and definitions, so the heading and the opening of the input
// set are shared. After an abort neither takes place.
void read_regression_options() {
    if (core::is_dialog_mode()) {
        read_options_from_dialog();
    } else {
        read_options_from_run_file();
    }
    if (core::aborted()) return;
    finish_options();
}

}  // namespace kalv::regression
