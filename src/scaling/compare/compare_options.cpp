// COMPARE's options: the option statement with its PROBLEM=( ) and TARGET=( )
// scopes, or dialog 181 and the statement it rebuilds, then the heading.
#include "scaling/compare/compare.h"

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
#include "resources/compare_controls.h"
#include "resources/compare_keywords.h"

#include <algorithm>
#include <array>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::compare;
using namespace resources;

// Fills the shared CompareOptions block for a run, from an option statement in the run file or
// from the dialog's fields, and prints the heading once that has succeeded. The run-file path
// parses, copies and checks statements until one passes or input stops. The dialog path reads its
// fields and, in the same pass, rebuilds the matching statement in the shared log line, which is
// logged after the dialog is accepted. Problem and target run through the same code, told apart by
// a keyword scope or a set of control numbers. Failure is passed on through the core abort flag.
constexpr std::string_view kHelpTopic = "COMPARE";

// The fields of one configuration.
struct ConfigurationFields {
    // These are dialog control numbers, not the values typed into the controls.
    int matrix;
    int name;
    int zero_radio;
    int rows;
    int columns;
    int reflect;
};
// The initializers follow the member order of ConfigurationFields. All members are int, so
// reordering the struct without these two tables would still compile and read the wrong controls.
constexpr ConfigurationFields kProblemFields = {kMatrixNumberField,   kProblemNameField,    kProblemZeroRadio,
                                                kProblemRowsField,    kProblemColumnsField, kProblemReflectField};
constexpr ConfigurationFields kTargetFields = {kTargetMatrixField, kTargetNameField,    kTargetZeroRadio,
                                               kTargetRowsField,   kTargetColumnsField, kTargetReflectField};

// The result owns its text, so the argument may be a temporary such as the string from
// dialog.text.
std::string trimmed(std::string_view text) { return std::string(core::trim(text)); }

// The six lists share what is left of the variable list.
int list_capacity() {
    // Six lists are the rows, columns and reflected rows of both configurations. The product is
    // capped by the capacity of the variable list itself.
    return std::min(6 * core::session_settings().MaxMatrixDimension, core::kVariableListCapacity);
}

// ---- the run file ----

void take_configuration(const core::OptionValues& values, int scope, ConfigurationSpec& spec) {
    // PROBLEM and TARGET use the same offsets within their scopes, so adding the scope's keyword
    // number is enough to reach either one.
    const auto first = [&values, scope](int offset) { return values.first_slot(scope + offset); };
    const auto list = [&values, &first](int offset, std::vector<int>& entries) {
        // A list takes two neighbouring slots: the start of its entries in the variable list, then
        // their count.
        const int start = values.slot(first(offset));
        const int count = values.slot(first(offset) + 1);  // -1 for ALL
        entries.clear();
        // With a count of -1 the loop does not run, so ALL leaves the vector empty and only the
        // returned count tells it from a list that was not given.
        for (int k = 0; k < count; ++k) entries.push_back(values.variable_at(start + k));
        return count;
    };
    spec.matrix_number = values.integer_at(values.slot(first(kCompareMatrixOffset)));
    spec.name = trimmed(values.text_at(values.slot(first(kCompareNameOffset)), kCompareNameLength));
    const int rows = list(kCompareRowsOffset, spec.rows);
    const int columns = list(kCompareColumnsOffset, spec.columns);
    // Unlike the row and column counts, this one is kept, because -1 is a valid request here to
    // reflect every row.
    spec.reflect_count = list(kCompareReflectOffset, spec.reflect);
    spec.center = values.slot(first(kCompareOriginOffset)) == 1;
    // ALL (-1) must fail the checks as a missing list does.
    if (rows < 0) spec.rows.clear();
    // The checks look only at whether the vectors are empty, so a negative count must not leave
    // entries behind.
    if (columns < 0) spec.columns.clear();
}

// Overwrites every option a statement can set, so nothing from a refused statement survives into
// the next attempt.
void take_option_values(const core::OptionValues& values, CompareOptions& options) {
    const auto slot = [&values](int keyword) { return values.slot(values.first_slot(keyword)); };
    const auto integer = [&values, &slot](int keyword) { return values.integer_at(slot(keyword)); };
    options.contract = slot(kCompareContract) == 1;
    options.write_text = slot(kCompareWrite) == 1;
    options.rotated_matrix_number = integer(kCompareRotatedMatrix);
    options.residual_matrix_number = integer(kCompareResidualMatrix);
    options.plot_dimensions = integer(kComparePlotDimensions);
    take_configuration(values, kCompareProblem, options.problem);
    take_configuration(values, kCompareTarget, options.target);
}

// Asks again after a refused statement: the message is reported and the loop parses the next one.
// It ends with a statement that passes, or with the abort flag set when parsing is cancelled,
// input runs out or an abort is already pending.
void read_options_from_run_file(CompareOptions& options) {
    core::read_filter_and_title(0);
    if (core::aborted()) return;
    core::begin_option_parse(list_capacity());
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(CompareKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        // The copy comes before the check because check_compare_options works on the options, not
        // on the parser's slots.
        take_option_values(values, options);
        // A nonzero first slot means the keyword was given; an empty list alone could not tell a
        // missing PROBLEM from one without rows.
        const bool problem = values.slot(values.first_slot(kCompareProblem)) != 0;
        const bool target = values.slot(values.first_slot(kCompareTarget)) != 0;
        const std::string refusal = check_compare_options(options, problem, target);
        if (refusal.empty()) return;
        core::report_option_error(refusal);
    }
}

// ---- dialog 181 ----

int integer_field(Dialog& dialog, int control) {
    bool error = false;
    return core::parse_variable_number(trimmed(dialog.text(control)), error);
}

// A list field into `entries`; false when it does not parse. Returns the
// text as typed, trimmed, in `text`.
bool list_field(Dialog& dialog, int control, int& room, std::vector<int>& entries, int& count,
                std::string& text) {
    // The text is handed back as typed so that the rebuilt statement repeats the user's own
    // notation instead of the expanded numbers.
    text = trimmed(dialog.text(control));
    bool error = false;
    std::vector<int> list;
    // `room` limits the list to what the earlier lists have left. If 600 entries are available and
    // the problem rows take 10, the problem columns may take 590.
    count = core::parse_variable_list(list, text, std::max(room, 0), error);
    // A list of pairs has no meaning here.
    if (error || count < -1) return false;
    // ALL gives a count of -1, which is clamped to 0: entries stay empty, no room is used and the
    // caller sees the -1 in `count`.
    entries.assign(list.begin(), list.begin() + std::max(count, 0));
    room -= std::max(count, 0);
    return true;
}

// Reads one configuration and appends its scope to the statement, for example
// PROB=(MATRIX=3,ORIGIN=ZERO,ROWV=1-5,COLV=6,7 and then the closing parenthesis. The first list
// that does not parse ends the work through refuse_field, before anything of this scope reaches
// the line.
bool take_configuration_fields(Dialog& dialog, const ConfigurationFields& fields, std::string_view opening,
                               int& room, ConfigurationSpec& spec, std::string& line) {
    const std::string matrix = trimmed(dialog.text(fields.matrix));
    spec.matrix_number = integer_field(dialog, fields.matrix);
    std::string item = std::string(opening) + matrix;
    spec.name = trimmed(dialog.text(fields.name));
    if (!spec.name.empty()) item += ",NAME='" + spec.name + "'";
    spec.center = !dialog.checked(fields.zero_radio);
    if (!spec.center) item += ",ORIGIN=ZERO";

    std::string text;
    int count = 0;
    if (!list_field(dialog, fields.rows, room, spec.rows, count, text)) return core::refuse_field(dialog, fields.rows);
    item += ",ROWV=" + text;
    if (!list_field(dialog, fields.columns, room, spec.columns, count, text))
        return core::refuse_field(dialog, fields.columns);
    item += ",COLV=" + text;
    // Reflection is optional, so a blank field means none and is not parsed; the row and column
    // fields go to the parser even when blank.
    spec.reflect.clear();
    spec.reflect_count = 0;
    if (!trimmed(dialog.text(fields.reflect)).empty()) {
        if (!list_field(dialog, fields.reflect, room, spec.reflect, spec.reflect_count, text))
            return core::refuse_field(dialog, fields.reflect);
        item += ",REFLECT=" + text;
    }
    core::append_log_item(line, item);
    core::append_log_item(line, ")");
    return true;
}

// Reads the fields after OK into the options and rebuilds the statement in
// StatementLogLine; false when a list field is refused.
bool take_dialog_fields(Dialog& dialog, CompareOptions& options) {
    // A reference, so each item appended below lands directly in the shared text that
    // log_statement works from.
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    // Options and line both start afresh on each call, since a refused field returns with the two
    // only partly filled.
    options = CompareOptions{};
    options.contract = dialog.checked(kContractBox);
    if (options.contract) core::append_log_item(line, "CONTRACT");
    options.residual_matrix_number = integer_field(dialog, kResidualMatrixField);
    // A matrix number below 1 means the matrix is not stored, so the keyword is left out of the
    // statement.
    if (options.residual_matrix_number >= 1)
        core::append_log_item(line, "EMAT=" + trimmed(dialog.text(kResidualMatrixField)));
    options.rotated_matrix_number = integer_field(dialog, kRotatedMatrixField);
    if (options.rotated_matrix_number >= 1)
        core::append_log_item(line, "RMAT=" + trimmed(dialog.text(kRotatedMatrixField)));
    options.write_text = dialog.checked(kWriteBox);
    if (options.write_text) core::append_log_item(line, "WRITE");
    options.plot_dimensions = integer_field(dialog, kPlotField);
    core::append_log_item(line, "NPLOT=" + trimmed(dialog.text(kPlotField)));

    // One counter runs through both calls, so the target's lists get only what the problem's lists
    // have left. The && stops at the first refused field.
    int room = list_capacity();
    return take_configuration_fields(dialog, kProblemFields, "PROB=(MATRIX=", room, options.problem, line) &&
           take_configuration_fields(dialog, kTargetFields, "TARGET=(MATRIX=", room, options.target, line);
}

void read_options_from_dialog(CompareOptions& options) {
    Dialog dialog(kCompareDialog);
    // Only the row and column fields open the variable browser on a change; the reflect fields are
    // plain text.
    for (int field : {kProblemFields.rows, kProblemFields.columns, kTargetFields.rows, kTargetFields.columns}) {
        dialog.on(field, [](Dialog& box, int control, DialogEvent event) {
            if (event == DialogEvent::Changed) core::browse_matrix_variables(box, control);
        });
    }
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    // Without acceptance the function returns before logging, so no statement is recorded for a
    // dialog that was left.
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&options](Dialog& box) { return take_dialog_fields(box, options); }))
        return;
    core::log_statement();
}

}  // namespace

// A function-local static: built on the first call and shared by every caller, who may change it
// through the reference.
CompareOptions& compare_options() {
    static CompareOptions options;
    return options;
}

// The order decides which message a statement with several gaps gets. Rows or columns given as ALL
// arrive empty and are refused as missing.
std::string check_compare_options(const CompareOptions& options, bool problem_given, bool target_given) {
    if (!problem_given) return "Missing PROBLEM keyword";
    if (options.problem.rows.empty() || options.problem.columns.empty())
        return "Missing ROWVARS or COLVARS for problem matrix";
    if (!target_given) return "Missing TARGET keyword";
    if (options.target.rows.empty() || options.target.columns.empty())
        return "Missing ROWVARS or COLVARS for TARGET matrix";
    return {};
}

void read_compare_options() {
    CompareOptions& options = compare_options();
    // Neither reader sets matched_rows, dimensions or max_rows, so they are 0 on return and must
    // be filled before the fit is reported.
    options = CompareOptions{};
    if (core::is_dialog_mode()) {
        read_options_from_dialog(options);
    } else {
        read_options_from_run_file(options);
    }
    if (core::aborted()) return;
    core::print_command_header("CONFIGURATION COMPARISON");
}

}  // namespace kalv::scaling
