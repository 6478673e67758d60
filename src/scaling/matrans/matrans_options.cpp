// MATRANS's options: the option statement or dialog 182, the statement the
// dialog logs, and the lines announcing what will be done.
#include "scaling/matrans/matrans.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/matrans_controls.h"
#include "resources/matrans_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::matrans;
using namespace resources;

// Fills the shared MatransOptions from the run file's statement or from the dialog, and announces
// what will be done. Both readers hand back a separate flag for COLV=ALL, because ALL yields an
// empty list that could not be told from no list. read_matrans_options starts from the defaults,
// picks the reader, lets announce reduce the request to one transformation and only then looks up
// the columns that ALL stands for. Failure is signalled by AbortFlag, which the caller has to
// check.
constexpr std::string_view kHelpTopic = "MATRANS";

// Indexed by dissimilarity_kind itself, so entry 0 only keeps kinds 1 to 4 in their places;
// announce checks the range before indexing.
constexpr std::array<std::string_view, 5> kFormulas = {"", "1-r/2", "1-ABS(r)", "1-s", "SQRT(1-s)"};
constexpr std::array<int, 4> kDissimilarityRadios = {kDissimilarity1Radio, kDissimilarity2Radio, kDissimilarity3Radio,
                                                     kDissimilarity4Radio};  // kinds 1 to 4

// At most MAXD entries of a list; -1 (ALL) or none give an empty list.
std::vector<int> bounded_list(const std::vector<int>& list, int count) {
    // With a maximum of 100, a count of 130 keeps the first 100 entries. A count of -1 passes
    // through the minimum unchanged and takes the empty return below. The list must hold at least
    // as many entries as are kept.
    const int kept = std::min(count, core::session_settings().MaxMatrixDimension);
    if (kept <= 0) return {};
    return std::vector<int>(list.begin(), list.begin() + kept);
}

// Every column of the input matrix, for COLV=ALL with chosen rows; false
// after a failure of the read.
bool take_all_columns(MatransOptions& options) {
    // No rows or columns are requested, so the matrix is read as a whole just to learn its column
    // numbers; the values are dropped on return.
    core::MatrixContents all;
    core::read_matrix_file("MATIN", options.input_matrix_number, "N2", all, false);
    if (core::aborted()) return false;
    options.columns = all.column_numbers;
    return true;
}

// ---- the run file ----

// False when the statement did not come (AbortFlag set).
bool read_options_from_run_file(MatransOptions& options, bool& all_columns) {
    core::read_filter_and_title(0);
    if (core::aborted()) return false;
    core::begin_option_parse(2 * core::session_settings().MaxMatrixDimension);
    core::OptionValues values;
    core::parse_option_statement(MatransKeywordTable, values);
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        // Cancelling and the end of the input are turned into an abort here, so the caller sees
        // one kind of failure.
        core::set_abort_flag();
        return false;
    }
    // The slot of a number holds its position among the parsed integers, not the number itself, so
    // it takes a second lookup.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto flag = [&values](int slot) { return values.slot(slot) != 0; };
    const auto list = [&values](int slot) {
        std::vector<int> entries;
        // A list takes two slots, the position of its first entry and its count. With 12 and 3 the
        // entries are variable_at(12) to variable_at(14); with a count of -1 the loop does not run
        // and the list stays empty.
        for (int k = 0; k < values.slot(slot + 1); ++k) entries.push_back(values.variable_at(values.slot(slot) + k));
        return bounded_list(entries, values.slot(slot + 1));
    };
    options.input_matrix_number = integer(kMatransMatrixSlot);
    options.output_matrix_number = integer(kMatransOutputSlot);
    options.print_input = flag(kMatransPrintSlot);
    options.print_output = flag(kMatransPrintSlot + 1);
    options.rows = list(kMatransRowsSlot);
    options.columns = list(kMatransColumnsSlot);
    // Taken from the raw count, because the list itself no longer shows whether ALL or nothing was
    // given.
    all_columns = values.slot(kMatransColumnsSlot + 1) == -1;
    options.reverse = flag(kMatransReverseSlot);
    options.rectangular = flag(kMatransRectangularSlot);
    options.write_text = flag(kMatransWriteSlot);
    options.square = flag(kMatransSquareSlot);
    options.case_count = integer(kMatransCasesSlot);
    options.title = std::string(core::trim(values.text_at(values.slot(kMatransTitleSlot), core::kMatrixTitleLength)));
    // Unlike the numbers above, the kind is held in the slot directly. Its range is checked later,
    // in announce.
    options.dissimilarity_kind = values.slot(kMatransDissSlot);
    options.absolute = flag(kMatransAbsoluteSlot);
    options.maximize_positive = flag(kMatransPositiveSlot);
    return true;
}

// ---- dialog 182 ----

// A number field; false (the field marked) when it does not read.
bool read_number(Dialog& dialog, int control, int& value) {
    bool error = false;
    // The value is overwritten even when the field does not read, so a caller must leave on false
    // before using it.
    value = core::parse_variable_number(core::trim(dialog.text(control)), error);
    return error ? core::refuse_field(dialog, control) : true;
}

// A list field with blanks squeezed out; false (the field marked) when it
// does not read. A blank field is no list.
bool read_list(Dialog& dialog, int control, std::string& text, std::vector<int>& list, bool& all) {
    // The squeezed text goes back to the caller for the logged statement: a field typed as 1 - 5,
    // 8 is both parsed and logged as 1-5,8.
    text = std::string(core::trim(dialog.text(control)));
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    std::vector<int> entries;
    bool error = false;
    const int count = text.empty() ? 0
                                   : core::parse_variable_list(entries, text,
                                                               2 * core::session_settings().MaxMatrixDimension, error);
    if (error) return core::refuse_field(dialog, control);
    // Must be taken from count, since bounded_list turns -1 into an empty list. Neither all nor
    // list is written when the field does not read.
    all = count == -1;
    list = bounded_list(entries, count);
    return true;
}

// Rebuilds the options and the log line from scratch at each call, so an attempt that was refused
// leaves nothing behind. The first field that does not read ends it with false. Items join the log
// line as the code reaches them, so moving a block changes the logged statement.
bool take_dialog_answers(Dialog& dialog, MatransOptions& options, bool& all_columns) {
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    options = MatransOptions{};
    if (!read_number(dialog, kOutputNumberField, options.output_matrix_number)) return false;
    if (options.output_matrix_number != 0)
        core::append_log_item(line, "MATOUT=" + core::format_int(options.output_matrix_number, 0));
    if (!read_number(dialog, kMatrixNumberField, options.input_matrix_number)) return false;
    options.print_input = dialog.checked(kInputMatrixBox);
    options.print_output = dialog.checked(kOutputMatrixBox);
    // Read into a local so that a 0 leaves options.case_count at its default of -1, which keeps
    // the input matrix's own count.
    int case_count = 0;
    if (!read_number(dialog, kCasesField, case_count)) return false;
    std::string rows;
    std::string columns;
    bool all_rows = false;
    if (!read_list(dialog, kRowsField, rows, options.rows, all_rows)) return false;
    if (!read_list(dialog, kColumnsField, columns, options.columns, all_columns)) return false;

    const std::array<std::string, 2> words = {"M", "OUTM"};
    const std::array<int, 2> flags = {options.print_input ? 1 : 0, options.print_output ? 1 : 0};
    core::log_common_options(0, 0, options.input_matrix_number, words, flags, 2);
    // The radio array starts with kind 1, hence the index kind - 1. With the third radio checked
    // the kind is 3 and the log gets DISS=F3; with none checked it stays 0 and nothing is logged.
    for (int kind = 1; kind <= 4; ++kind)
        if (dialog.checked(kDissimilarityRadios[static_cast<std::size_t>(kind - 1)])) options.dissimilarity_kind = kind;
    if (options.dissimilarity_kind != 0)
        core::append_log_item(line, "DISS=F" + core::format_int(options.dissimilarity_kind, 0));
    options.title = std::string(core::trim(dialog.text(kTitleField)));
    if (!options.title.empty()) core::append_log_item(line, "TITLE='" + options.title + "'");
    if (case_count != 0) {
        options.case_count = case_count;
        core::append_log_item(line, "NCASES=" + core::format_int(case_count, 0));
    }
    // Sets the option and logs its keyword together, so the logged statement matches the options
    // taken.
    const auto checked = [&](int control, bool& option, std::string_view word) {
        option = dialog.checked(control);
        if (option) core::append_log_item(line, word);
    };
    checked(kRectangularBox, options.rectangular, "RECTANGULAR");
    checked(kReverseRadio, options.reverse, "REVERSE");
    checked(kSquareRadio, options.square, "SQUARE");
    checked(kAbsoluteRadio, options.absolute, "ABSOLUTE");
    checked(kPositiveRadio, options.maximize_positive, "POSITIVE");
    checked(kWriteBox, options.write_text, "WRITE");
    core::append_log_item(line, "ROWV=" + rows);
    // The flag is tested too because ALL leaves options.columns empty. The text as entered is
    // logged, not the bounded list.
    if (!options.columns.empty() || all_columns) core::append_log_item(line, "COLV=" + columns);
    return true;
}

// The callback fills options and all_columns by reference, so they hold the answers once
// show_options_dialog returns true. The statement is logged only after that, never for a dialog
// that was left without accepting.
bool read_options_from_dialog(MatransOptions& options, bool& all_columns) {
    Dialog dialog(kMatransDialog);
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    for (int control : {kRowsField, kColumnsField})
        dialog.on(control, [](Dialog& box, int field, DialogEvent event) {
            if (event == DialogEvent::Changed) core::browse_matrix_variables(box, field);
        });
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel, [&](Dialog& box) {
            return take_dialog_answers(box, options, all_columns);
        }))
        return false;
    core::log_statement();
    return true;
}

// The lines saying what will be done; at most one transformation is kept,
// the first of reversal, absolute values, squares, positive signs and
// dissimilarities.
void announce(MatransOptions& options) {
    // A chosen column list already asks for a rectangular part, so the option is dropped before
    // its line could be printed.
    if (!options.columns.empty()) options.rectangular = false;
    core::print_command_header("MATRIX TRANSFORMATIONS");
    core::print_line("0Reading matrix " + core::format_int(options.input_matrix_number, 0));
    if (options.output_matrix_number != 0)
        core::print_line("0Creating matrix number " + core::format_int(options.output_matrix_number, 0));
    if (options.rectangular) core::print_line("0Requesting rectangular output matrix");
    if (options.reverse) {
        core::print_line("0Reversing the signs of the input matrix");
        options.absolute = options.square = options.maximize_positive = false;
        // A kind left set would make read_matrans_matrix refuse a non-symmetric matrix, although
        // its signs can be reversed.
        options.dissimilarity_kind = 0;
    } else if (options.absolute) {
        core::print_line("0Taking the absolute valuse of each element of the input matrix");
        // Clearing the others matters beyond the listing. transform_matrix_elements tests square
        // before absolute, so with both left on, absolute values would be announced and squares
        // computed.
        options.square = options.maximize_positive = false;
        options.dissimilarity_kind = 0;
    } else if (options.square) {
        core::print_line("0Squaring each element of the input matrix");
        options.maximize_positive = false;
        options.dissimilarity_kind = 0;
    } else if (options.maximize_positive) {
        core::print_line("0Maximizing the number of positive signs in the matrix");
        options.dissimilarity_kind = 0;
    } else if (options.dissimilarity_kind >= 1 && options.dissimilarity_kind <= 4) {
        std::string line = options.dissimilarity_kind <= 2 ? "0Converting valid correlations to dissimilarities by"
                                                           : "0Converting valid correlations to similarities by";
        // The two texts are 52 and 49 characters long; padding both to 55 makes the formula start
        // in the same column.
        line.resize(55, ' ');
        core::print_line(line + std::string(kFormulas[static_cast<std::size_t>(options.dissimilarity_kind)]));
    } else {
        // A kind outside 1 to 4 ends here. Left at 7, for example, it would reach the default case
        // of dissimilarity and be computed as kind 4.
        options.dissimilarity_kind = 0;
    }
    // The count is kept only with a stored result, so it is not announced when there is no output
    // matrix.
    if (options.case_count >= 1 && options.output_matrix_number != 0)
        core::print_line(" Setting case count to " + core::format_int(options.case_count, 0));
}

}  // namespace

void read_matrans_options() {
    MatransOptions& options = matrans_options();
    // The options object outlives a run, so without this reset a second MATRANS would inherit
    // settings from the first.
    options = MatransOptions{};
    bool all_columns = false;
    const bool read = core::is_dialog_mode() ? read_options_from_dialog(options, all_columns)
                                             : read_options_from_run_file(options, all_columns);
    if (!read) {
        // The dialog reader returns false without setting the flag itself, and run_matrans_command
        // looks only at the flag.
        core::set_abort_flag();
        return;
    }
    // COLV=ALL: every column, which with chosen rows the matrix itself must name.
    if (all_columns) options.rectangular = false;
    // Comes before the lookup of the columns, so for COLV=ALL the column list is still empty here
    // and announce would not drop RECTANGULAR by its own test; the line above does it.
    announce(options);
    // Without chosen rows an empty column list already covers every column, so no extra read is
    // needed. A failed read shows in AbortFlag, which run_matrans_command checks next.
    if (all_columns && !options.rows.empty()) take_all_columns(options);
}

}  // namespace kalv::scaling
