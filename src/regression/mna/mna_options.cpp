// MNA's options, from the run file or dialog 166, then the variable list,
// the run conditions and the input set: the codes as 4-byte integers, the
// weight as a 4-byte real.
#include "regression/mna/mna.h"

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
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/mna_controls.h"
#include "resources/mna_keywords.h"

#include <array>
#include <string>

namespace kalv::regression {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::mna;
using namespace resources;

constexpr std::string_view kNoDependent = "Need to specify dependent variable)";
constexpr std::string_view kNoPredictors = "No predictors specified";
constexpr std::string_view kGetdicFlags = "111010I";

constexpr std::size_t kShortField = 5;
constexpr std::size_t kRecodeFieldLength = 4;
constexpr std::size_t kPredictorFieldLength = 1024;

int capacity() { return core::session_settings().MaxVariables; }

// The sum doubles as an index: the dialog code and print_deletion_line both use it to pick from
// four-entry tables ordered none, MD1, MD2, both. That works while kMnaDeleteNone is 0,
// kMnaDeleteMd1 is 1 and kMnaDeleteMd2 is 2, so that both boxes together give 3. A new deletion
// rule needs longer tables in each of these places.
int deletion(bool md1, bool md2) { return (md1 ? kMnaDeleteMd1 : 0) + (md2 ? kMnaDeleteMd2 : 0); }

// ---- the run file ----

void take_values(const core::OptionValues& values, MnaState& state) {
    // A slot does not hold the number itself but the place where the parsed value is stored, so
    // integers take two steps. For a flag, the slot being nonzero is already the answer. Mixing
    // the two readings would hand a storage position to the analysis as if it were an option's
    // value.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto flag = [&values](int slot) { return values.slot(slot) != 0; };
    // The list is emptied first because read_options_from_run_file calls this again for a
    // replacement statement; without it the predictors of the refused statement would stay in
    // front of the new ones.
    state.Predictors.clear();
    // A variable list takes two slots: the first says where its values start, the second how many
    // there are. A count of 0 leaves Predictors empty, which the caller refuses.
    const int start = values.slot(kMnaPredictorsSlot);
    for (int k = 0; k < values.slot(kMnaPredictorsSlot + 1); ++k)
        state.Predictors.push_back(values.variable_at(start + k));
    state.PredictorDeletion = deletion(flag(kMnaDeleteSlot), flag(kMnaDeleteSlot + 1));
    state.ListingLevel = core::listing_level(flag(kMnaPrintSlot), flag(kMnaPrintSlot + 1));
    state.DependentCodeCapacity = integer(kMnaDependentCodesSlot);
    state.DependentNumber = integer(kMnaDependentSlot);
    state.WeightNumber = integer(kMnaWeightSlot);
    state.DependentDeletion = deletion(flag(kMnaDependentDeleteSlot), flag(kMnaDependentDeleteSlot + 1));
    state.Residuals = flag(kMnaResidualsSlot);
    state.RecodeSet = integer(kMnaRecodeSlot);
    state.PredictorCodeCapacity = integer(kMnaPredictorCodesSlot);
}

// Both refusals go back to the replacement prompt; the filter and title are
// read once, so a replaced statement never eats the next command's lines.
void read_options_from_run_file(MnaState& state) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(MnaKeywordTable, values);
        // Cancelling, running out of input and an earlier abort all end with the abort flag set,
        // so read_mna_options needs one test to know that the options are not usable.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        take_values(values, state);
        // The test looks at the slot after the dependent's own, not at DependentNumber. The values
        // have been copied into the state by now, but a refused statement is simply overwritten on
        // the next turn of the loop.
        if (values.slot(kMnaDependentSlot + 1) == 0) {
            core::report_option_error(kNoDependent);
        } else if (state.Predictors.empty()) {
            core::report_option_error(kNoPredictors);
        } else {
            return;
        }
    }
}

// ---- dialog 166 ----

using core::field_text;

// Used where a bad entry does not send the user back to the field: the recode set and the two code
// capacities. The parser's error is dropped and whatever number it returned is kept.
int unchecked_number(const std::string& text) {
    bool ignored = false;
    return core::parse_variable_number(text, ignored);
}

// Reads the fields after OK in the order the statement lists them; false
// (the field marked) when one does not stand.
bool take_dialog_answers(Dialog& dialog, MnaState& state, std::string& line) {
    // This can run more than once for one dialog, since a refused field returns false before the
    // statement is complete. Clearing the line keeps the items of the refused attempt out of the
    // logged statement.
    line.clear();
    const auto item = [&line](const std::string& text) { core::append_log_item(line, text); };
    bool error = false;

    const std::string dependent = field_text(dialog, kDependentField, kShortField);
    state.DependentNumber = core::parse_variable_number(dependent, error);
    // A number of 0 is refused as well as a parse error, because the analysis cannot run without a
    // dependent variable. The state may already be partly changed when a field is refused; the
    // next successful pass sets those members again.
    if (error || state.DependentNumber == 0) return core::refuse_field(dialog, kDependentField);
    item("DEPV=" + dependent);

    const std::string predictors = field_text(dialog, kVariablesField, kPredictorFieldLength);
    std::vector<int> list;
    const int count = core::parse_variable_list(list, predictors, capacity(), error);
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    // The parser reports how many numbers it found, and the list is cut or set to that length so
    // that Predictors.size() can later serve as PredictorCount.
    list.resize(static_cast<std::size_t>(count));
    state.Predictors = list;
    item("VARS=" + predictors);

    state.RecodeSet = unchecked_number(field_text(dialog, kRecodeField, kRecodeFieldLength));
    state.WeightNumber = core::parse_variable_number(field_text(dialog, kWeightField, kShortField), error);
    // Unlike the dependent variable, a weight of 0 is accepted here: elsewhere in this code 0
    // means that the run has no weight variable.
    if (error) return core::refuse_field(dialog, kWeightField);

    const bool dictionary = dialog.checked(kDictionaryRadio);
    const bool labels = dialog.checked(kDictionaryLabelsRadio);
    state.ListingLevel = core::listing_level(dictionary, labels);
    // log_common_options works on the shared log line, not on a string passed to it. The items
    // gathered so far are therefore lent to it, taken back with the common options added, and the
    // shared line is emptied. Items added after this point go to the local line again, so skipping
    // the copy back would lose the common options.
    core::shared_text().StatementLogLine = line;
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    core::log_common_options(state.WeightNumber, state.RecodeSet, 0, words, flags, 2);
    line = std::string(core::trim_right(core::shared_text().StatementLogLine));
    core::shared_text().StatementLogLine.clear();

    // A blank capacity runs with the statement's default, as the logged
    // statement, which leaves it out, replays.
    const auto capacity_field = [&](int control, std::string_view keyword, int fallback) {
        const std::string text = field_text(dialog, control, kShortField);
        if (text.empty()) return fallback;
        item(std::string(keyword) + text);
        return unchecked_number(text);
    };
    state.PredictorCodeCapacity = capacity_field(kPredictorCodesField, "MAXC=", kMnaDefaultPredictorCodes);
    state.DependentCodeCapacity = capacity_field(kDependentCodesField, "MAXD=", kMnaDefaultDependentCodes);

    state.PredictorDeletion = deletion(dialog.checked(kPredictorMd1Box), dialog.checked(kPredictorMd2Box));
    state.DependentDeletion = deletion(dialog.checked(kDependentMd1Box), dialog.checked(kDependentMd2Box));
    // The predictors' pair keeps its trailing comma: the parser reads it as a separator.
    static constexpr std::array<std::string_view, 4> kPredictorItems = {"", "DELETE=MD1", "DELETE=MD2",
                                                                         "DELETE=(MD1,MD2),"};
    static constexpr std::array<std::string_view, 4> kDependentItems = {"", "DDELETE=MD1", "DDELETE=MD2",
                                                                         "DDELETE=(MD1,MD2)"};
    if (state.PredictorDeletion != 0) item(std::string(kPredictorItems[static_cast<std::size_t>(state.PredictorDeletion)]));
    if (state.DependentDeletion != 0) item(std::string(kDependentItems[static_cast<std::size_t>(state.DependentDeletion)]));

    state.Residuals = dialog.checked(kResidualsBox);
    if (state.Residuals) item("RESIDUALS");
    return true;
}

void read_options_from_dialog(MnaState& state) {
    std::string line;
    {
        Dialog dialog(kMnaDialog);
        for (int control : {kDependentField, kVariablesField, kWeightField})
            dialog.on(control, core::browse_dictionary_variables);
        dialog.on(kFilterButton, core::handle_common_dialog_controls);
        // Leaving here without an accepted dialog skips the logging below, so a statement is
        // logged when its answers were taken. The line is filled by the callback and outlives the
        // dialog, whose block ends before the log is written.
        if (!core::show_options_dialog(dialog, kMnaHelpTopic, core::OtherExitCodes::Cancel,
                                       [&](Dialog& box) { return take_dialog_answers(box, state, line); }))
            return;
    }
    core::shared_text().StatementLogLine = line;
    core::log_statement();
}

// ---- the run conditions and the input set ----

void print_deletion_line(std::string_view who, int deletion) {
    static constexpr std::array<std::string_view, 4> kCodes = {"", "MD1       ", "MD2       ", "MD1 or MD2"};
    if (deletion == kMnaDeleteNone) return;
    core::print_line("0For the " + std::string(who) + " variable, values are deleted for cases with " +
                     std::string(kCodes[static_cast<std::size_t>(deletion)]));
}

void open_input_set(MnaState& state) {
    // getdic gets local copies of the list and the count, so whatever it does to them, the state
    // keeps the list as assembled. The loop below relies on that, as it walks the state's own
    // count.
    std::vector<int> list = state.VariableList;
    int count = state.VariableCount;
    core::getdic(state.UnitSet, "IN  ", kGetdicFlags, state.ListingLevel, count, list, core::kKeepMissingData,
                 state.RecodeSet);
    if (core::aborted()) {
        // Back to the value read_mna_options starts with, so that a failed opening does not leave
        // a set number behind in the state.
        state.UnitSet = 0;
        return;
    }
    for (int position = 1; position <= state.VariableCount; ++position) {
        // WeightVariable must be a list position by now, not a variable number. In an unweighted
        // run it is 0, which matches no position because they start at 1, and every variable is
        // then set up as an integer. The settings are made for all positions before setdic is
        // called.
        if (position == state.WeightVariable) {
            core::updic(state.UnitSet, 0, 0, -1, 'F', position);
        } else {
            core::updic(state.UnitSet, 0, 0, 0, 'I', position);
        }
    }
    core::setdic(state.UnitSet);
}

}  // namespace

// The order is fixed: predictors, dependent, then the weight if there is one. Predictors 3 and 5,
// dependent 9 and weight 12 give the list 3, 5, 9, 12 with PredictorCount 2, DependentVariable 3
// and VariableCount 4. The case records and the report count on the predictors taking positions 1
// to PredictorCount.
void assemble_mna_variable_list(MnaState& state) {
    state.VariableList = state.Predictors;
    state.PredictorCount = static_cast<int>(state.Predictors.size());
    state.VariableList.push_back(state.DependentNumber);
    state.DependentVariable = static_cast<int>(state.VariableList.size());
    if (state.WeightNumber != 0) state.VariableList.push_back(state.WeightNumber);
    state.VariableCount = static_cast<int>(state.VariableList.size());
    // The weight holds its number until the run conditions are printed.
    state.WeightVariable = state.WeightNumber;
}

void read_mna_options() {
    MnaState& state = mna_state();
    // A provisional value while the options are read; assemble_mna_variable_list replaces it with
    // the real count.
    state.VariableCount = capacity();
    state.UnitSet = 0;
    core::begin_option_parse(capacity());
    if (core::is_dialog_mode()) {
        read_options_from_dialog(state);
    } else {
        read_options_from_run_file(state);
    }
    if (core::aborted()) return;

    assemble_mna_variable_list(state);
    core::print_command_header("MULTIVARIATE NOMINAL SCALE ANALYSIS");
    core::print_run_conditions(state.WeightNumber, state.RecodeSet, {{"RESIDUAL", state.Residuals}});
    // The weight now changes from a variable number to its list position, which is the last one.
    // In the example of weight 12 in a list of four, WeightVariable goes from 12 to 4. This has to
    // happen before open_input_set, which compares it with positions.
    state.WeightVariable = state.WeightNumber != 0 ? state.VariableCount : 0;
    print_deletion_line("dependent", state.DependentDeletion);
    print_deletion_line("independent", state.PredictorDeletion);
    // A cancel during the printed conditions becomes an abort here, before the input set is
    // opened, so later steps see it through the same flag as a failed option read.
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    open_input_set(state);
}

}  // namespace kalv::regression
