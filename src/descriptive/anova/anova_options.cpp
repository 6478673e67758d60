// ANOVA's options: a general statement and one statement per analysis from
// the run file, or dialog 171 once per analysis; then the numbered list of
// tables, VariableList and the opening of the data.
#include "descriptive/anova/anova.h"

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
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/anova_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kalv::descriptive {
namespace {

using platform::Dialog;

using namespace core::controls;

constexpr int kAnovaDialog = 171;
constexpr std::string_view kHelpTopic = "ANOVA";

// Controls of this dialog alone; 1129 holds the independent variables.
constexpr int kNoDictionaryRadio = 1689;
constexpr int kAnalysisCaption = 1267;
constexpr int kDependentField = 1446;
constexpr int kLargestCodeField = 1447;
constexpr int kDeleteMd1Box = 1319;
constexpr int kDeleteMd2Box = 1320;
constexpr int kDoneButton = 1563;

// Read with the first analysis, shown disabled afterwards.
constexpr std::array kGeneralControls = {kDictionaryRadio, kDictionaryLabelsRadio, kRecodeField, kWeightField,
                                         kRepvarField, kLargestCodeField, kRepetitionField, kFilterButton};

// The weight and the two repetition variables besides the lists.
constexpr int kSpecialVariables = 3;

// MAXC + 1 code cells, codes 0 to 998 at most; a negative MAXC counts none.
int code_cells(long long largest_code) {
    // The sum is formed in 64 bits, so even the largest int cannot overflow before it is limited.
    // A MAXC of 10 gives 11 cells, 2000 gives 999, and -5 gives 0.
    return static_cast<int>(std::clamp(largest_code + 1, 0LL, static_cast<long long>(kMaxAnovaCodeCells)));
}

// The two codes are 1 and 2, so their sum 3 is kAnovaDeleteBoth and no box at all gives
// kAnovaKeepAll.
int missing_data_option(bool md1, bool md2) { return (md1 ? kAnovaDeleteMd1 : 0) + (md2 ? kAnovaDeleteMd2 : 0); }

// Both ways of input end here, so the totals that read_anova_options checks are kept in one place.
// The sizes are taken first because the record is moved away at the end.
void write_record(AnovaState& state, AnovaAnalysisRecord record) {
    const auto independent = static_cast<int>(record.Independent.size());
    const auto dependent = static_cast<int>(record.Dependent.size());
    state.IndependentTotal += independent;
    state.DependentTotal += dependent;
    // Counts every pair, including those of a variable with itself that build_anova_tables later
    // leaves out.
    state.TableSlots += static_cast<long long>(independent) * dependent;
    state.LargestList = std::max(state.LargestList, independent + dependent);
    state.Records.push_back(std::move(record));
}

// ---- the statements of a run file ----

void read_general_statement(AnovaState& state, int capacity) {
    using namespace resources;
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::begin_option_parse(capacity);
    core::OptionValues values;
    core::parse_option_statement(AnovaGeneralKeywordTable, values);
    // The general statement is required, so the end of the input is a failure here, while it ends
    // the analysis statements normally.
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    // For these keywords the slot holds an index into the parsed integers, hence the two lookups;
    // the PRINT and REPETITION slots are used directly.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    state.RecodeNumber = integer(kAnovaRecodeSlot);
    state.ListingLevel = core::listing_level(values.slot(kAnovaPrintSlot) != 0,
                                             values.slot(kAnovaPrintSlot + 1) != 0);
    state.WeightVariable = integer(kAnovaWeightSlot);
    state.CodeCells = code_cells(integer(kAnovaMaxCodeSlot));
    // Still a variable number at this stage; the data pass needs the list position that
    // build_anova_tables arranges.
    state.RepetitionRunVariable = integer(kAnovaRepvarSlot);
    state.RepetitionGroupVariable = values.slot(kAnovaRepetitionSlot);
    // The slot after the repetition variable carries the number of its groups, which later sizes
    // the sums.
    state.RepetitionGroupCount = values.slot(kAnovaRepetitionSlot + 1);
}

void read_options_from_run_file(AnovaState& state, int capacity) {
    using namespace resources;
    read_general_statement(state, capacity);
    if (core::aborted()) return;
    core::OptionValues values;
    for (;;) {
        core::begin_option_parse(capacity);
        core::parse_option_statement(AnovaAnalysisKeywordTable, values);
        // Tested before the end of input, so that a cancelled or aborted statement is never taken
        // for the normal end of the analyses.
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (values.InputEnded) return;
        // A list keyword has two slots: where its variables start and, next to it, how many there
        // are.
        const int independent = values.slot(kAnovaControlSlot + 1);
        const int dependent = values.slot(kAnovaDependentSlot + 1);
        // An incomplete statement is reported and not stored, and reading goes on with the next
        // one. Every stored record thus has at least one variable on each side.
        if (independent < 1 || dependent < 1) {
            core::report_error("Need both variable lists");
            continue;
        }
        AnovaAnalysisRecord record;
        record.MissingDataOption =
            missing_data_option(values.slot(kAnovaDeleteSlot) != 0, values.slot(kAnovaDeleteSlot + 1) != 0);
        for (int i = 0; i < independent; ++i)
            record.Independent.push_back(values.variable_at(values.slot(kAnovaControlSlot) + i));
        for (int i = 0; i < dependent; ++i)
            record.Dependent.push_back(values.variable_at(values.slot(kAnovaDependentSlot) + i));
        write_record(state, std::move(record));
    }
}

// ---- dialog 171 ----

using core::field_text;

// What one OK carries, read and checked before anything is logged.
struct Answers {
    // Filled only for the first analysis; later ones leave the general fields and the code cells
    // at their defaults.
    core::GeneralDialogFields general;
    // The text as typed is kept beside the number, because the log repeats it in the MAXC= item.
    std::string largest_code;
    int code_cells = 0;
    std::string independent;
    std::string dependent;
    AnovaAnalysisRecord record;
};

// Reads a variable list field; false (the field refused) for an error or no variable.
bool read_list(Dialog& dialog, int control, int capacity, std::string& text, std::vector<int>& list) {
    bool error = false;
    text = field_text(dialog, control);
    // An empty list is refused like a faulty one, which keeps both sides of an analysis at one
    // variable or more, as in a run file.
    if (core::parse_plain_variable_list(list, text, capacity, error) == 0 || error)
        return core::refuse_field(dialog, control);
    return true;
}

// Stops at the first field refused and changes only the answers, so the state and the log stay as
// they were until the whole dialog has been accepted.
bool read_fields(Dialog& dialog, bool first, int capacity, Answers& answers) {
    if (first) {
        if (!core::read_general_dialog_fields(dialog, answers.general)) return false;
        bool error = false;
        answers.largest_code = field_text(dialog, kLargestCodeField);
        // Parsed with the routine for variable numbers; code_cells then brings the result into
        // range.
        const int largest = core::parse_variable_number(answers.largest_code, error);
        if (error) return core::refuse_field(dialog, kLargestCodeField);
        answers.code_cells = code_cells(largest);
    }
    AnovaAnalysisRecord& record = answers.record;
    record.MissingDataOption = missing_data_option(dialog.checked(kDeleteMd1Box), dialog.checked(kDeleteMd2Box));
    if (!read_list(dialog, kVariablesField, capacity, answers.independent, record.Independent)) return false;
    // Both lists share one capacity: with 497 places and 20 control variables, 477 are left for
    // the dependents.
    const int rest = capacity - static_cast<int>(record.Independent.size());
    return read_list(dialog, kDependentField, rest, answers.dependent, record.Dependent);
}

// The DELETE= item of an analysis; the trailing comma is read as a separator.
std::string_view delete_item(int option) {
    switch (option) {
        case kAnovaDeleteMd1: return "DELETE=MD1,";
        case kAnovaDeleteMd2: return "DELETE=MD2,";
        case kAnovaDeleteBoth: return "DELETE=(MD1,MD2),";
        default: return "";
    }
}

void log_analysis_statement(const Answers& answers) {
    std::string& line = core::shared_text().StatementLogLine;
    // The log line is shared by the whole program, so it is emptied before the items are appended.
    line.clear();
    // With neither box checked there is no DELETE= item, which a run file reads as keeping all
    // cases.
    if (const std::string_view item = delete_item(answers.record.MissingDataOption); !item.empty())
        core::append_log_item(line, item);
    core::append_log_item(line, "VARS=" + answers.independent);
    core::append_log_item(line, "DEPV=" + answers.dependent);
    core::log_statement();
}

// Called once the fields have passed. On the first analysis the general statement is logged ahead
// of the analysis statement, the order in which read_options_from_run_file expects them.
void take_analysis(const Dialog& dialog, bool first, Answers& answers, AnovaState& state) {
    if (first) {
        const core::GeneralDialogFields& general = answers.general;
        state.RepetitionGroupVariable = general.repetition_variable;
        state.RepetitionGroupCount = general.repetition_groups;
        state.RecodeNumber = general.recode;
        state.WeightVariable = general.weight;
        state.RepetitionRunVariable = general.repvar_number;
        state.CodeCells = answers.code_cells;
        const bool dictionary = dialog.checked(kDictionaryRadio);
        const bool labels = dialog.checked(kDictionaryLabelsRadio);
        state.ListingLevel = core::listing_level(dictionary, labels);
        core::log_general_dialog_fields(general, "MAXC=" + answers.largest_code, dictionary, labels);
    }
    // Must precede write_record, which receives the record by move and leaves nothing dependable
    // to log.
    log_analysis_statement(answers);
    write_record(state, std::move(answers.record));
}

void read_options_from_dialog(AnovaState& state, int capacity) {
    Dialog dialog(kAnovaDialog);
    // The handlers are attached once, outside the loop, since the same dialog object serves all
    // analyses.
    for (int control : {kFilterButton, kRepetitionExamplesButton, kUsePreviousRepetitionButton})
        dialog.on(control, core::handle_common_dialog_controls);
    for (int control : {kVariablesField, kDependentField, kWeightField, kRepvarField, kRepetitionField})
        dialog.on(control, core::browse_dictionary_variables);

    for (;;) {
        // An accepted analysis adds at least 1 x 1 slots, so zero means that none has been stored
        // yet.
        const bool first = state.TableSlots == 0;
        if (!first) {
            dialog.set_text(kAnalysisCaption, "Analysis " + core::format_int(state.TableSlots + 1, 0));
            // The dictionary listing was settled with the first analysis, so its choice returns to
            // none, and the two list fields are emptied for new variables.
            dialog.set_checked(kNoDictionaryRadio, true);
            dialog.set_checked(kDictionaryRadio, false);
            dialog.set_checked(kDictionaryLabelsRadio, false);
            dialog.set_text(kVariablesField, "");
            dialog.set_text(kDependentField, "");
        }
        for (int control : kGeneralControls) dialog.enable(control, first);
        // Done is offered only after an analysis has been stored, so the dialog cannot end
        // normally without one.
        dialog.enable(kDoneButton, !first);

        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                // Made anew for each OK, so a refused attempt leaves no variables behind for the
                // next.
                Answers answers;
                if (!read_fields(box, first, capacity, answers)) return false;
                take_analysis(box, first, answers, state);
                return true;
            },
            kDoneButton);
        // Leaves before END is logged; only the Done button reaches that statement.
        if (result == core::OptionsDialogResult::Cancelled) return;
        if (result == core::OptionsDialogResult::Done) break;
    }
    // A saved run file ends the analyses as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

// The 1-based position of the variable among the list's first entries,
// appended when absent.
int list_position(std::vector<int>& list, int variable) {
    // Each variable keeps a single place however many tables use it, so the data pass reads it
    // once per case. With 5 and 8 in the list, 8 gives position 2, and 12 is appended as position
    // 3.
    const auto found = std::find(list.begin(), list.end(), variable);
    if (found != list.end()) return static_cast<int>(found - list.begin()) + 1;
    list.push_back(variable);
    return static_cast<int>(list.size());
}

}  // namespace

// The state lasts for the whole session, so everything an earlier ANOVA may have left is cleared
// before either source of options is read.
void read_anova_options() {
    AnovaState& state = anova_state();
    state.IndependentTotal = 0;
    state.DependentTotal = 0;
    state.TableSlots = 0;
    state.RepetitionGroupVariable = 0;
    state.RepetitionGroupCount = 0;
    state.RepetitionRunVariable = 0;
    state.WeightVariable = 0;
    state.RecodeNumber = 0;
    state.ListingLevel = 0;
    // Codes 0 to 10, eleven cells, until a general statement or the dialog sets its own.
    state.CodeCells = code_cells(10);
    state.LargestList = 0;
    state.Records.clear();
    // Three places are held back, so that the weight and both repetition variables still fit after
    // the longest lists allowed.
    const int capacity = state.VariableCapacity - kSpecialVariables;
    if (core::is_dialog_mode()) {
        read_options_from_dialog(state, capacity);
    } else {
        read_options_from_run_file(state, capacity);
    }
    if (core::aborted()) {
        // Analyses stored before the failure or cancel are dropped, so no later step can build
        // tables from half an input.
        state.Records.clear();
        return;
    }
    state.VariableCount = state.IndependentTotal + state.DependentTotal;
    // Without REPETITION= the data pass puts every case in group 1, and the sums need that one
    // group to have any cells.
    if (state.RepetitionGroupVariable == 0) state.RepetitionGroupCount = 1;
    // A stored analysis adds at least two to this count, so a smaller one means that there are no
    // analyses at all.
    if (state.VariableCount < 2) {
        core::report_error("No analysis statements.");
        core::set_abort_flag();
        return;
    }
    if (state.WeightVariable != 0) ++state.VariableCount;
}

// Turns variable numbers into list positions. Table variables come first, in order of first use,
// and the special ones follow; case_layout depends on that order.
void build_anova_tables(std::vector<AnovaTable>& tables) {
    AnovaState& state = anova_state();
    core::print_command_header("ONE WAY ANALYSIS OF VARIANCE");
    core::print_line("0 TABLE   CONTROL   DEPENDENT\\");
    std::vector<int>& list = state.VariableList;
    list.clear();
    tables.clear();
    for (const AnovaAnalysisRecord& record : state.Records) {
        for (int control : record.Independent) {
            for (int dependent : record.Dependent) {
                // A variable is not analysed against itself. Controls V1 and V2 with dependents V2
                // and V3 give three tables, not four: V1 with V2, V1 with V3 and V2 with V3.
                if (control == dependent) continue;
                const int j = static_cast<int>(tables.size()) + 1;
                core::print_line(core::format_int(j, 5) + core::blanks(4) +
                                 core::format_variable_number(control, 6, true) + core::blanks(5) +
                                 core::format_variable_number(dependent, 6, true));
                // A braced list is evaluated from left to right, so a new control is entered
                // before its dependent. In a fresh list, V1 with V2 becomes positions 1 and 2, and
                // V1 with V3 becomes 1 and 3.
                tables.push_back({list_position(list, control), list_position(list, dependent),
                                  record.MissingDataOption});
            }
        }
    }
    int length = static_cast<int>(list.size());
    // Runs after the last table, because a special variable placed earlier would break the gapless
    // front part. The repetition fields are used as list positions from here on.
    core::add_special_variables(state.RepetitionGroupVariable, state.RepetitionRunVariable,
                                state.WeightVariable, length, list);
    state.Records.clear();
    state.TableCount = static_cast<int>(tables.size());
    // Taken with the special variables included, so that it points at the weight when there is
    // one.
    state.ListLength = length;
    state.VariableCount = length;
    core::print_run_conditions(state.WeightVariable, state.RecodeNumber);
    core::getdic(state.UnitSet, "IN  ", core::kGetdicRealsWithLabels, state.ListingLevel, state.VariableCount,
                 list, core::kKeepMissingData, state.RecodeNumber);
    if (core::aborted()) {
        // Tells run_anova_command that there is no data pass to end.
        state.UnitSet = 0;
        return;
    }
    // Reached only with an opened unit set, on which the data pass then reads.
    core::setdic(state.UnitSet);
}

}  // namespace kalv::descriptive
