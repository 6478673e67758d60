// CANCORR's options: the option statement (a job title line, then VARS=
// list1/list2 with the input keywords) or dialog 215, the checks both share,
// the logged statement and the heading.
#include "multivariate/cancorr/cancorr.h"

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
#include "resources/cancorr_controls.h"
#include "resources/cancorr_keywords.h"
#include "resources/common_controls.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kalv::multivariate {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::cancorr;
using namespace resources;

// Fills the shared CancorrOptions from one of two sources and prints the heading unless the run
// was aborted. read_cancorr_options resets the options, then hands them to the run file reader or
// the dialog reader. Both store the variables as one list, the first partition's p1 entries
// followed by the second's p2, and both pass the sizes to check_partitions. The run file reader
// parses statements until one passes, while the dialog reader checks the fields on OK and rebuilds
// an equivalent statement for the log.
constexpr std::string_view kHelpTopic = "CANCORR";
constexpr std::string_view kNoSeparator = "You need to separate the variables list into two partitions with a slash";
constexpr std::string_view kTooFew = "You need to specify at least 2 variables.";
constexpr std::string_view kUnequal = "Partitions must have the same number of variables.";

// The refusal of the partition sizes, or empty.
std::string_view check_partitions(const CancorrOptions& options) {
    // The order decides the message: sizes 0 and 1 are too few, while 2 and 1 or 0 and 2 are
    // unequal. The smallest pair to pass is 1 and 1. Both readers ensure p2 is at least 1, but
    // only the dialog ensures it for p1, so a run file list that starts with its slash is caught
    // here.
    if (options.p1 + options.p2 <= 1) return kTooFew;
    if (options.p1 != options.p2) return kUnequal;
    return {};
}

// ---- the run file ----

// Splits the V list at its slash; false (nothing changed) without exactly
// one slash before the last entry.
bool take_partitions(const core::OptionValues& values, CancorrOptions& options) {
    // The slot holds where the list starts among the parsed values and the next slot its length,
    // which counts the slash as an entry of 0.
    const int start = values.slot(kCancorrVariablesSlot);
    const int count = values.slot(kCancorrVariablesSlot + 1);
    std::vector<int> list;
    for (int k = 0; k < count; ++k) list.push_back(values.variable_at(start + k));
    const auto separator = std::find(list.begin(), list.end(), 0);
    // A second slash would leave a 0 among the variables.
    if (separator == list.end() || separator + 1 == list.end() || std::count(list.begin(), list.end(), 0) != 1)
        return false;
    // For VARS=1,2/3,4 the list is 1 2 0 3 4 with count 5, so p1 = 2 and p2 = 5 - 2 - 1 = 2. p1
    // must be taken before the erase, which invalidates the iterator.
    options.p1 = static_cast<int>(separator - list.begin());
    options.p2 = count - options.p1 - 1;
    list.erase(separator);
    options.variables = std::move(list);
    return true;
}

void read_options_from_run_file(CancorrOptions& options) {
    core::read_filter_and_title(0);
    if (core::aborted()) return;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(CancorrKeywordTable, values);
        // The function returns nothing, so the abort flag is how read_cancorr_options learns that
        // no statement was accepted.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (!take_partitions(values, options)) {
            core::report_option_error(kNoSeparator);
            continue;
        }
        options.deletion_mode = values.slot(kCancorrDeleteSlot);
        // The deletion mode is the slot's own value. The three options below are read in two
        // steps: their slot gives the index at which the value is stored.
        options.recode_set = values.integer_at(values.slot(kCancorrRecodeSlot));
        options.weight_variable = values.integer_at(values.slot(kCancorrWeightSlot));
        options.matrix_number = values.integer_at(values.slot(kCancorrMatrixSlot));
        // A refusal here comes after the options were overwritten. That does no harm, since the
        // loop ends only with an accepted statement, which sets them all again, or with the abort
        // flag.
        const std::string_view refusal = check_partitions(options);
        if (refusal.empty()) return;
        core::report_option_error(refusal);
    }
}

// ---- dialog 215 ----

// A partition field into the list; false (the field marked) when it does not
// read or is empty.
bool read_partition(Dialog& dialog, int control, std::string& text, int& count, std::vector<int>& list) {
    // The trimmed text goes back to the caller because the logged statement repeats the list as it
    // was typed.
    text = std::string(core::trim(dialog.text(control)));
    std::vector<int> partition;
    bool error = false;
    count = core::parse_plain_variable_list(partition, text, core::session_settings().MaxMatrixDimension, error);
    if (error || count <= 0) return core::refuse_field(dialog, control);
    // Appends instead of assigning, so the caller must clear the list first and read partition 1
    // before partition 2.
    list.insert(list.end(), partition.begin(), partition.begin() + count);
    return true;
}

// Takes the fields after OK and rebuilds the statement; false when a field
// or the partition sizes are refused.
bool take_dialog_answers(Dialog& dialog, CancorrOptions& options) {
    // A reference to the shared log line, so everything below edits it in place. An earlier
    // refused OK may have left text in it, hence the clear.
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    bool error = false;
    options.matrix_number = core::parse_variable_number(core::trim(dialog.text(kMatrixNumberField)), error);
    if (error) return core::refuse_field(dialog, kMatrixNumberField);

    // Without this, an OK after a refused one would add the partitions behind those of the earlier
    // attempt.
    options.variables.clear();
    std::string partition1;
    std::string partition2;
    if (!read_partition(dialog, kVariablesField, partition1, options.p1, options.variables)) return false;
    if (!read_partition(dialog, kPartition2Field, partition2, options.p2, options.variables)) return false;
    line = "VARS=" + partition1 + "/" + partition2;
    // Pairwise deletion is mode 1 and is left out of the statement; only casewise deletion adds an
    // item.
    options.deletion_mode = dialog.checked(kCasewiseRadio) ? 2 : 1;
    if (options.deletion_mode == 2) core::append_log_item(line, "DELETE=CASES");

    options.weight_variable = core::parse_variable_number(core::trim(dialog.text(kWeightField)), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    options.recode_set = core::parse_variable_number(core::trim(dialog.text(kRecodeField)), error);
    if (error) return core::refuse_field(dialog, kRecodeField);

    if (const std::string_view refusal = check_partitions(options); !refusal.empty()) {
        core::report_error(refusal);
        // Unequal sizes don't tell which field is at fault, so both are emptied.
        if (refusal == kUnequal) {
            dialog.set_text(kVariablesField, "");
            dialog.set_text(kPartition2Field, "");
        }
        return false;
    }
    core::log_common_options(options.weight_variable, options.recode_set, options.matrix_number, {}, {}, 0);
    return true;
}

void read_options_from_dialog(CancorrOptions& options) {
    Dialog dialog(kCancorrDialog);
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    for (int control : {kRecodeField, kWeightField, kCasewiseRadio, kPairwiseRadio, kMatrixNumberField})
        dialog.on(control, core::clear_conflicting_input_fields);
    for (int control : {kVariablesField, kPartition2Field})
        dialog.on(control, core::browse_dictionary_variables);
    dialog.set_text(kMatrixNumberField, "");
    // Leaving without an accepted OK skips the logging.
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&options](Dialog& box) { return take_dialog_answers(box, options); }))
        return;
    core::log_statement();
}

}  // namespace

void read_cancorr_options() {
    CancorrOptions& options = cancorr_options();
    options = CancorrOptions{};
    core::begin_option_parse(core::session_settings().MaxVariables);
    if (core::is_dialog_mode()) {
        read_options_from_dialog(options);
    } else {
        read_options_from_run_file(options);
    }
    if (core::aborted()) return;
    core::print_command_header("CANONICAL CORRELATION ANALYSIS");
    core::print_command_files();
}

}  // namespace kalv::multivariate
