// MCA's options, from the run file or dialog 167, then the variable list,
// the run conditions and the input set: every variable as an 8-byte real,
// the predictors' codes taken by their integer part in the data pass.
#include "regression/mca/mca.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/field_values.h"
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
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/mca_controls.h"
#include "resources/mca_keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace kalv::regression {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::mca;
using namespace resources;

// Reached on the statement path only; the dialog marks a blank or zero dependent field itself.
constexpr std::string_view kNoDependent = "Need to specify dependent variable (DEPV)";
constexpr std::string_view kNoPredictors = "No predictors specified";
constexpr std::string_view kDuplicate = "Duplicate or invalid predictor";
// 8-byte reals: a 4-byte dependent would turn 16777217 into 16777216, and
// the reader converts these fields on its fast path.
constexpr std::string_view kGetdicFlags = "110000F";

constexpr std::size_t kShortField = 5;
constexpr std::size_t kRecodeFieldLength = 4;
constexpr std::size_t kNumberFieldLength = 20;
constexpr std::size_t kPredictorFieldLength = 1024;

// Indexed by state.Test, so the order must follow the kMcaTest values. The run conditions print
// the padded text as it stands; the logged statement trims it.
constexpr std::array<std::string_view, 5> kTestNames = {"", "%MEAN ", "CUTOFF", "%RATIO", "NONE  "};

// Bounds both the option parse and the expansion of the dialog's predictor list.
int capacity() { return core::session_settings().MaxVariables; }

// ---- the run file ----

void take_values(const core::OptionValues& values, McaState& state) {
    // Two steps: the slot holds a position, and the value is fetched from there. Flags and the
    // test code are read from the slot directly.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto flag = [&values](int slot) { return values.slot(slot) != 0; };
    // Cleared because a refused statement is followed by another one, which comes through here
    // with the same state.
    state.Predictors.clear();
    // The slot holds where the list starts and the next slot how many entries it has: start 7 and
    // count 3 fetch positions 7, 8 and 9.
    const int start = values.slot(kMcaPredictorsSlot);
    for (int k = 0; k < values.slot(kMcaPredictorsSlot + 1); ++k)
        state.Predictors.push_back(values.variable_at(start + k));
    state.DependentNumber = integer(kMcaDependentSlot);
    // Below 1 the list would have no room at all.
    state.CodeCapacity = std::max(1, integer(kMcaCodeCapacitySlot));
    state.RecodeSet = integer(kMcaRecodeSlot);
    state.WeightNumber = integer(kMcaWeightSlot);
    state.MaxIterations = integer(kMcaIterationsSlot);
    // A value of zero is replaced by the default criterion once the options have been accepted.
    state.Criterion = values.real_at(values.slot(kMcaCriterionSlot));
    state.Test = values.slot(kMcaTestSlot);
    // Four neighbouring print slots are read by offset: two for the listing level, then tables,
    // then trace. Reordering the keywords in the table would shift them.
    state.ListingLevel = core::listing_level(flag(kMcaPrintSlot), flag(kMcaPrintSlot + 1));
    state.Tables = flag(kMcaPrintSlot + 2);
    state.Trace = flag(kMcaPrintSlot + 3);
    state.Residuals = flag(kMcaResidualsSlot);
    state.DeleteMd1 = flag(kMcaDeleteSlot);
    state.DeleteMd2 = flag(kMcaDeleteSlot + 1);
}

// ---- dialog 167 ----

using core::field_text;

// Drops the parser's error flag, so a caller cannot tell malformed text from a number. Used for
// the recode set and the iteration count, which are therefore not refused for their form.
int unchecked_number(const std::string& text) {
    bool ignored = false;
    return core::parse_variable_number(text, ignored);
}

// Reads the fields after OK in the order the statement lists them; false
// (the field marked) when one does not stand.
bool take_dialog_answers(Dialog& dialog, McaState& state, std::string& line) {
    // A refused field brings the user back here on the next OK, so the statement is rebuilt from
    // nothing each time.
    line.clear();
    const auto item = [&line](std::string_view text) { core::append_log_item(line, text); };
    bool error = false;

    // With none of the three radios checked the run has no convergence test, and no TEST item is
    // logged.
    state.Test = dialog.checked(kMeanRadio)     ? kMcaTestMean
                 : dialog.checked(kCutoffRadio) ? kMcaTestCutoff
                 : dialog.checked(kRatioRadio)  ? kMcaTestRatio
                                                : kMcaTestNone;
    // The trimmed name goes into the statement: "%MEAN " is logged as TEST=%MEAN.
    if (state.Test != kMcaTestNone)
        item("TEST=" + std::string(core::trim_right(kTestNames[static_cast<std::size_t>(state.Test)])));

    state.WeightNumber = core::parse_variable_number(field_text(dialog, kWeightField, kShortField), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    state.RecodeSet = unchecked_number(field_text(dialog, kRecodeField, kRecodeFieldLength));
    const bool dictionary = dialog.checked(kDictionaryRadio);
    const bool labels = dialog.checked(kDictionaryLabelsRadio);
    state.ListingLevel = core::listing_level(dictionary, labels);
    state.Tables = dialog.checked(kTablesBox);
    state.Trace = dialog.checked(kTraceBox);
    // log_common_options works on the shared log line, not on a string of the caller's, so the
    // items so far are handed over, the extended line is taken back and the shared one is emptied.
    // The finished statement goes there again only after the options are accepted.
    core::shared_text().StatementLogLine = line;
    // Words and flags are matched by position, and the last argument of the call is their number;
    // a new word needs its flag and the count changed with it.
    const std::array<std::string, 4> words = {"DI", "CODE", "TABL", "TRAC"};
    const std::array<int, 4> flags = {dictionary ? 1 : 0, labels ? 1 : 0, state.Tables ? 1 : 0,
                                      state.Trace ? 1 : 0};
    core::log_common_options(state.WeightNumber, state.RecodeSet, 0, words, flags, 4);
    line = std::string(core::trim_right(core::shared_text().StatementLogLine));
    core::shared_text().StatementLogLine.clear();

    const std::string criterion = field_text(dialog, kCriterionField, kNumberFieldLength);
    // A blank field becomes zero, which read_mca_options later replaces by the default criterion.
    // Nothing is logged for it.
    state.Criterion = criterion.empty() ? 0.0 : core::parse_real_text(criterion, error);
    if (error) return core::refuse_field(dialog, kCriterionField);
    if (!criterion.empty()) item("CRITERION=" + criterion);

    // A blank field runs with the statement's default, as the logged
    // statement, which leaves MAXI= out, replays.
    const std::string iterations = field_text(dialog, kIterationsField, kShortField);
    state.MaxIterations = iterations.empty() ? kMcaDefaultIterations : unchecked_number(iterations);
    if (!iterations.empty()) item("MAXI=" + iterations);

    const std::string dependent = field_text(dialog, kDependentField, kShortField);
    // Zero is refused as well as a malformed number, so a dialog run gets past this point only
    // with a dependent variable.
    state.DependentNumber = core::parse_variable_number(dependent, error);
    if (error || state.DependentNumber == 0) return core::refuse_field(dialog, kDependentField);
    item("DEPV=" + dependent);

    state.Residuals = dialog.checked(kResidualsBox);
    if (state.Residuals) item("RESIDUALS");
    state.DeleteMd1 = dialog.checked(kDeleteMd1Box);
    state.DeleteMd2 = dialog.checked(kDeleteMd2Box);
    // With both boxes checked the keyword takes its list form; a single one is written without
    // parentheses.
    if (state.DeleteMd1 && state.DeleteMd2) {
        item("DELETE=(MD1,MD2)");
    } else if (state.DeleteMd1 || state.DeleteMd2) {
        item(state.DeleteMd1 ? "DELETE=MD1" : "DELETE=MD2");
    }

    const std::string predictors = field_text(dialog, kVariablesField, kPredictorFieldLength);
    std::vector<int> list;
    // The parser returns how many entries count; the list is cut to that length below before it
    // becomes the predictors.
    const int count = core::parse_variable_list(list, predictors, capacity(), error);
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    list.resize(static_cast<std::size_t>(count));
    state.Predictors = list;
    // The list is logged as typed, so a range stays a range in the statement and is not written
    // out as its members.
    item("VARS=" + predictors);
    return true;
}

// Shows the dialog, initialised, until it is answered; false on cancel.
// `line` gets the statement to log.
bool read_options_from_dialog(McaState& state, std::string& line) {
    Dialog dialog(kMcaDialog);
    // The three fields that take variable numbers share one handler for browsing the dictionary.
    for (int control : {kDependentField, kVariablesField, kWeightField})
        dialog.on(control, core::browse_dictionary_variables);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    // The callback fills state and line through references, so both hold the last set of answers
    // that passed when the dialog returns true.
    if (!core::show_options_dialog(dialog, kMcaHelpTopic, core::OtherExitCodes::Cancel,
                                   [&](Dialog& box) { return take_dialog_answers(box, state, line); }))
        return false;
    // The dialog's answers include no code capacity, so a fixed value is used where a statement
    // would bring its own.
    state.CodeCapacity = kMcaDialogCodes;
    return true;
}

// ---- the variable list, the run conditions and the input set ----

void assemble_variable_list(McaState& state) {
    // The order is fixed: predictors, dependent, then the weight if there is one. Positions count
    // from 1. Predictors 5, 6, 7 with dependent 12 and weight 20 give positions 4 and 5 for the
    // last two and a count of 5. The report relies on the predictors being entries 1 to
    // PredictorCount.
    state.VariableList = state.Predictors;
    state.PredictorCount = static_cast<int>(state.Predictors.size());
    state.VariableList.push_back(state.DependentNumber);
    state.DependentVariable = static_cast<int>(state.VariableList.size());
    if (state.WeightNumber != 0) state.VariableList.push_back(state.WeightNumber);
    state.VariableCount = static_cast<int>(state.VariableList.size());
    // The weight is last when present, so its position equals the count; zero stands for an
    // unweighted run.
    state.WeightVariable = state.WeightNumber != 0 ? state.VariableCount : 0;
}

// Takes a copy, because sorting brings equal numbers side by side but would destroy the order that
// the positions in the state refer to.
bool has_duplicate(std::vector<int> list) {
    std::sort(list.begin(), list.end());
    return std::adjacent_find(list.begin(), list.end()) != list.end();
}

// Runs after the default criterion has been filled in, so the tolerance shown is the one the
// iteration uses.
void print_run_conditions(const McaState& state) {
    core::print_command_header("MULTIPLE CLASSIFICATION ANALYSIS");
    core::print_run_conditions(state.WeightNumber, state.RecodeSet, {{"RESIDUAL", state.Residuals}});
    if (state.DeleteMd1 || state.DeleteMd2) {
        const std::string_view codes = state.DeleteMd1 && state.DeleteMd2 ? "MD1 or MD2"
                                       : state.DeleteMd1                  ? "MD1"
                                                                          : "MD2";
        core::print_line("0Cases are deleted for the independent variables with " + std::string(codes));
    }
    // A single predictor gets a one-way analysis, so the lines about iteration do not apply to it.
    if (state.one_predictor()) return;
    core::print_line("0Maximum iterations: " + core::format_int(state.MaxIterations, 0));
    core::print_line("0Convergence test: " + std::string(kTestNames[static_cast<std::size_t>(state.Test)]));
    if (state.Test != kMcaTestNone) core::print_line("0Tolerance factor: " + core::format_fixed(state.Criterion, 0, 5));
}

void open_input_set(McaState& state) {
    // getdic gets copies of the list and the count, so whatever it does with them, the positions
    // kept in the state still match the state's own list.
    std::vector<int> list = state.VariableList;
    int count = state.VariableCount;
    core::getdic(state.UnitSet, "IN  ", kGetdicFlags, state.ListingLevel, count, list, core::kKeepMissingData,
                 state.RecodeSet);
    if (core::aborted()) {
        // Zero marks that no input set is open, as at the start of read_mca_options, so a failed
        // opening leaves no number behind.
        state.UnitSet = 0;
        return;
    }
    core::setdic(state.UnitSet);
}

// A dialog is shown again initialised; a statement goes to the
// replacement prompt.
void refuse(bool dialog, std::string_view message) {
    if (dialog) {
        core::report_error(message);
    } else {
        core::report_option_error(message);
    }
}

}  // namespace

bool mca_code_missing(std::int32_t code, bool md1_deletion, bool md2_deletion, int md1, int md2) {
    if (md1_deletion && md2_deletion) return core::is_md_missing(code, md1, md2);
    // Codes are integer parts, so the two special real values are converted the same way before
    // comparing. They count as missing as soon as either deletion is on.
    const bool sentinel = code == static_cast<std::int32_t>(core::MissingValue) ||
                          code == static_cast<std::int32_t>(core::InvalidValue);
    if (md1_deletion) return code == md1 || sentinel;
    // The second missing-data value is a bound, not a single code, and its sign gives the
    // direction. With md2 = 9 the codes 9 and 12 are missing; with md2 = -1 the codes -1 and -5
    // are, and 0 is not. A bound of zero takes zero and all negative codes.
    if (md2_deletion) return (md2 > 0 ? code >= md2 : code <= md2) || sentinel;
    // With no deletion asked for, nothing is missing here, not even the special values.
    return false;
}

// Gathers the options until a usable variable list stands, then fixes the derived sizes, prints
// the conditions and opens the input. An early return leaves UnitSet at zero; a cancelled dialog
// returns without setting the abort flag here.
void read_mca_options() {
    McaState& state = mca_state();
    // A placeholder until assemble_variable_list puts the real count in.
    state.VariableCount = capacity();
    state.UnitSet = 0;
    core::begin_option_parse(capacity());
    const bool dialog = core::is_dialog_mode();
    // Both refusals go back to the options; the statement path reads the
    // filter and title once, so a replaced statement never eats the next
    // command's lines.
    if (!dialog) {
        core::read_filter_and_title(1);
        if (core::aborted()) return;
    }
    core::OptionValues values;
    std::string line;
    for (;;) {
        if (dialog) {
            if (!read_options_from_dialog(state, line)) return;
        } else {
            core::parse_option_statement(McaKeywordTable, values);
            // A cancel, the end of the input or an abort cannot be mended by another statement, so
            // the loop is left instead of asking again.
            if (values.Cancelled || values.InputEnded || core::aborted()) {
                core::set_abort_flag();
                return;
            }
            take_values(values, state);
            if (state.DependentNumber == 0) {
                core::report_option_error(kNoDependent);
                continue;
            }
        }
        // Only a statement can get here with an empty list, as the dialog refuses a count below 1.
        if (state.Predictors.empty()) {
            refuse(dialog, kNoPredictors);
            continue;
        }
        // Assembled before the check so that a dependent or weight variable repeated among the
        // predictors is caught too, not just a predictor named twice.
        assemble_variable_list(state);
        if (!has_duplicate(state.VariableList)) break;
        refuse(dialog, kDuplicate);
    }
    if (dialog) {
        // Only now, with the list accepted, does the dialog's statement reach the log; refused
        // attempts leave no trace there.
        core::shared_text().StatementLogLine = line;
        core::log_statement();
    }

    // The size of a triangle with its diagonal: 10 codes need 10 * 11 / 2 = 55 cells.
    state.CellCapacity = state.CodeCapacity * (state.CodeCapacity + 1) / 2;
    // Zero stands for not given, so a criterion entered as 0 also takes the default. This comes
    // after logging, so the logged statement keeps what was entered.
    if (state.Criterion == 0.0) state.Criterion = kMcaDefaultCriterion;
    print_run_conditions(state);
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    open_input_set(state);
}

}  // namespace kalv::regression
