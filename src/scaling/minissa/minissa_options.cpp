// MINISSA's options: the option statement or dialog 188, their checks and
// the run conditions under the command heading.
#include "scaling/minissa/minissa.h"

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
#include "resources/minissa_controls.h"
#include "resources/minissa_keywords.h"

#include <algorithm>
#include <array>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::minissa;
using namespace resources;

constexpr std::string_view kHelpTopic = "MINISSA";

std::string trimmed(std::string_view text) { return std::string(core::trim(text)); }

// ---- the run file ----

void take_option_values(const core::OptionValues& values, MinissaOptions& options) {
    // For these two readers the slot holds the place where the number is stored, while a flag or a
    // choice is the content of the slot itself. Mixing them up would read a position as a value.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto real = [&values](int slot) { return values.real_at(values.slot(slot)); };
    const auto flag = [&values](int slot) { return values.slot(slot) != 0; };
    options.min_dims = integer(kMinissaMinDimsSlot);
    options.max_dims = integer(kMinissaMaxDimsSlot);
    options.similarities = values.slot(kMinissaSimilaritiesSlot) == 1;
    options.kruskal = values.slot(kMinissaKruskalSlot);
    options.euclidean = values.slot(kMinissaCitySlot) == 0;
    options.global_monotonicity = values.slot(kMinissaMonotonicitySlot) == 0;
    // The three tie flags come from one slot, so at most one of them is set.
    const int ties = values.slot(kMinissaTiesSlot);
    options.ties_equal = ties == 0;
    options.ties_large = ties == -1;
    options.ties_small = ties == -2;
    options.data_matrix = integer(kMinissaDataMatrixSlot);
    options.config_matrix = integer(kMinissaConfigMatrixSlot);
    options.addpts_matrix = integer(kMinissaAddptsMatrixSlot);
    // MD is read as a real, so a decimal code logged by the dialog replays.
    options.missing_given = values.slot(kMinissaMissingSlot + 1) > 0 ? 1 : 0;
    options.missing_code = options.missing_given != 0 ? real(kMinissaMissingSlot) : kMinissaDefaultMissingCode;
    options.tie_value = real(kMinissaCutSlot);
    options.print_distances = flag(kMinissaPrintSlot);
    options.print_input_matrix = flag(kMinissaPrintSlot + 1);
    options.print_input_config = flag(kMinissaPrintSlot + 2);
    options.write_text = flag(kMinissaWriteSlot);
    options.output_matrix = integer(kMinissaOutputMatrixSlot);
    options.max_tie_entries = integer(kMinissaMaxTiesSlot);
    options.title = trimmed(values.text_at(values.slot(kMinissaTitleSlot), kMinissaTitleLength));

    options.variables.clear();
    const int start = values.slot(kMinissaVariablesSlot);
    const int count = values.slot(kMinissaVariablesSlot + 1);  // -1 for ALL
    // With ALL the count of -1 goes to points, the loop does not run and the list stays empty;
    // code using the options has to test points and not the length of the list.
    options.points = count;
    for (int k = 0; k < count; ++k) options.variables.push_back(values.variable_at(start + k));
}

// Reads two things in turn, the filter and title and then the options, and prepares the parser
// anew for the second. Failures are passed on through the abort flag, since nothing is returned,
// and the options then keep what they held on entry.
void read_options_from_run_file(MinissaOptions& options) {
    core::begin_option_parse(core::session_settings().MaxMatrixDimension);
    core::read_filter_and_title(0);
    if (core::aborted()) return;
    core::begin_option_parse(core::session_settings().MaxMatrixDimension);
    core::OptionValues values;
    core::parse_option_statement(MinissaKeywordTable, values);
    if (values.InputEnded) {
        core::report_option_error("No options statement");
        core::set_abort_flag();
        return;
    }
    if (values.Cancelled) {
        core::report_option_error("No data matrix or initial configuration");
        core::set_abort_flag();
        return;
    }
    if (core::aborted()) return;
    // Reached after the end, cancel and abort tests, so the slots are read from a statement that
    // was really parsed.
    take_option_values(values, options);
}

// ---- dialog 188 ----

// An integer field: a text that does not read gives InvalidValue, unrefused.
int integer_field(Dialog& dialog, int control) {
    bool error = false;
    return core::parse_variable_number(trimmed(dialog.text(control)), error);
}

// Reads the fields after OK into the options and rebuilds the statement in
// StatementLogLine; false when a field is refused.
bool take_dialog_fields(Dialog& dialog, MinissaOptions& options) {
    std::string& line = core::shared_text().StatementLogLine;
    // OK can be pressed again after a refused field, so the line starts empty each time. Items are
    // appended after the last refusal below, which keeps half a statement out of the log line.
    line.clear();

    options.addpts_matrix = integer_field(dialog, kAddptsMatrixField);
    options.config_matrix = integer_field(dialog, kConfigMatrixField);
    options.output_matrix = integer_field(dialog, kOutputMatrixField);
    options.data_matrix = integer_field(dialog, kMatrixNumberField);
    options.min_dims = integer_field(dialog, kMinDimsField);
    options.max_dims = integer_field(dialog, kMaxDimsField);
    options.max_tie_entries = integer_field(dialog, kMaxTiesField);
    options.print_distances = dialog.checked(kDistanceMatrixBox);
    options.print_input_matrix = dialog.checked(kInputMatrixBox);
    options.print_input_config = dialog.checked(kInputConfigBox);
    options.euclidean = dialog.checked(kEuclideanRadio);
    options.kruskal = dialog.checked(kKruskalRadio) ? 1 : 0;
    options.similarities = dialog.checked(kSimilaritiesRadio);
    options.ties_large = dialog.checked(kLargeTiesRadio);
    options.ties_equal = dialog.checked(kEqualTiesRadio);
    options.ties_small = dialog.checked(kSmallTiesRadio);
    options.global_monotonicity = dialog.checked(kGlobalRadio);
    options.write_text = dialog.checked(kWriteBox);
    options.title = trimmed(dialog.text(kTitleField));

    bool error = false;
    const std::string tie_text = trimmed(dialog.text(kTieValueField));
    // An empty field means 0 here and adds no CUT item below, while a text that does not parse is
    // refused.
    options.tie_value = 0.0;
    if (!tie_text.empty()) {
        options.tie_value = core::parse_real_text(tie_text, error);
        if (error) return core::refuse_field(dialog, kTieValueField);
    }
    const std::string missing_text = trimmed(dialog.text(kMissingCodeField));
    options.missing_given = 0;
    options.missing_code = kMinissaDefaultMissingCode;
    if (!missing_text.empty()) {
        options.missing_code = core::parse_real_text(missing_text, error);
        if (error) return core::refuse_field(dialog, kMissingCodeField);
        options.missing_given = 1;
    }
    const std::string variables = trimmed(dialog.text(kVariablesField));
    std::vector<int> list;
    const int count =
        core::parse_variable_list(list, variables, core::session_settings().MaxMatrixDimension, error);
    // A list of pairs has no meaning here.
    if (error || count < -1) return core::refuse_field(dialog, kVariablesField);
    // An empty field and ALL both end as -1, the same mark the run file uses, so later code sees
    // one form for all points.
    options.points = count == 0 ? -1 : count;
    // The maximum turns the -1 of ALL into an empty range; without it the end would lie before the
    // start.
    options.variables.assign(list.begin(), list.begin() + std::max(count, 0));

    if (options.addpts_matrix != 0) core::append_log_item(line, "AMATRIX=" + std::to_string(options.addpts_matrix));
    if (options.config_matrix != 0) core::append_log_item(line, "CMATRIX=" + std::to_string(options.config_matrix));
    // Logged at 0 too: without it a replay would store under 999 every time.
    core::append_log_item(line, "OUTM=" + std::to_string(options.output_matrix));
    // The flags follow the order of MinissaPrintWords, since word and flag are matched by
    // position. A new print option needs an entry in both, and larger arrays.
    const std::array<int, 3> flags = {options.print_distances, options.print_input_matrix,
                                      options.print_input_config};
    std::array<std::string, 3> words;
    std::copy(MinissaPrintWords.begin(), MinissaPrintWords.end(), words.begin());
    // The data matrix number is handed over here together with the print words, which is why it
    // has no item of its own among the others.
    core::log_common_options(0, 0, options.data_matrix, words, flags, static_cast<int>(flags.size()));
    core::append_log_item(line, options.euclidean ? "EUCLID" : "CITY");
    // The typed text is logged, not the parsed number, so no digits are lost in formatting.
    if (!tie_text.empty()) core::append_log_item(line, "CUT=" + tie_text);
    core::append_log_item(line, "MIND=" + std::to_string(options.min_dims) + " MAXD=" +
                                    std::to_string(options.max_dims) + " MAXTIE=" +
                                    std::to_string(options.max_tie_entries));
    if (!missing_text.empty()) core::append_log_item(line, "MDCODE=" + missing_text);
    if (options.write_text) core::append_log_item(line, "WRITE");
    // KMIN, DISS and MONO=LOC are written just when the dialog departs from the other choice. A
    // replay therefore relies on the keyword table giving Guttman-Lingoes, similarities and global
    // monotonicity when they are absent.
    if (options.kruskal != 0) core::append_log_item(line, "KMIN");
    if (!options.similarities) core::append_log_item(line, "DISS");
    core::append_log_item(line, options.ties_large   ? "TIES=LARGE"
                                : options.ties_small ? "TIES=SMALL"
                                                     : "TIES=EQUAL");
    if (!options.global_monotonicity) core::append_log_item(line, "MONO=LOC");
    if (!options.title.empty()) core::append_log_item(line, "TITLE='" + options.title + "'");
    // An empty field means all points; "VARS=" alone would not read back.
    core::append_log_item(line, "VARS=" + (variables.empty() ? std::string("ALL") : variables));
    return true;
}

void read_options_from_dialog(MinissaOptions& options) {
    Dialog dialog(kMinissaDialog);
    dialog.on(kVariablesField, [](Dialog& box, int control, DialogEvent event) {
        if (event == DialogEvent::Changed) core::browse_matrix_variables(box, control);
    });
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    // The callback fills the caller's options directly. A refused field can leave them partly
    // changed, but the next OK reads the fields again from the start.
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&options](Dialog& box) { return take_dialog_fields(box, options); })) {
        core::report_error("No options statement");
        core::set_abort_flag();
        return;
    }
    // Logged after acceptance, so a cancelled dialog leaves no statement behind.
    core::log_statement();
}

}  // namespace

// One instance serves the whole program, and the iteration reads it through this function too. The
// reference stays valid across runs because read_minissa_options assigns new contents to the same
// object.
MinissaOptions& minissa_options() {
    static MinissaOptions options;
    return options;
}

// Returns the text of the first refusal, or an empty string when the options can be used. It may
// also change them, by lowering max_dims to the limit.
std::string check_minissa_options(MinissaOptions& options) {
    if (options.config_matrix != 0) {
        // An initial configuration needs something to work on, either data or additional points.
        // Without one, data are required, so additional points alone are refused by the next
        // branch.
        if (options.data_matrix == 0 && options.addpts_matrix == 0)
            return "Additional points or data matrix required with an initial configuration matrix";
    } else if (options.data_matrix == 0) {
        return "No data matrix or initial configuration";
    }
    // The limit is applied before the comparison. A MIND above the limit is therefore refused even
    // if the MAXD given was larger still.
    options.max_dims = std::min(options.max_dims, kMinissaMostDimensions);
    // MAXD is tested on its own because MIND = 0 with MAXD = 0 would pass the first two tests.
    if (options.min_dims < 0 || options.min_dims > options.max_dims || options.max_dims < 1)
        return "MIND and MAXD must satisfy 0 <= MIND <= MAXD and MAXD >= 1";
    if (options.max_tie_entries < 0) return "MAXTIE must not be negative";
    return {};
}

void print_minissa_conditions(const MinissaOptions& options) {
    core::print_command_header("GUTTMAN-LINGOES SMALLEST SPACE ANALYSIS");
    if (options.config_matrix >= 1)
        core::print_line("0Using matrix " + std::to_string(options.config_matrix) + " for initial configuration");
    if (options.addpts_matrix >= 1)
        core::print_line("0Using matrix " + std::to_string(options.addpts_matrix) + " for additional points");
    if (options.write_text)
        core::print_line("0Output configuration matrix number: " + std::to_string(options.output_matrix));
    if (!options.global_monotonicity) core::print_line("0Using local monotonicity");

    std::string text = "0Missing data value: " + core::format_fixed(options.missing_code, 0, 3);
    // The doubled backslash puts a backslash and a 0 into the text as two ordinary characters, not
    // a null character, so the conditions stay one string until print_line gets it.
    text += "\\0MIN dimensions = " + std::to_string(options.min_dims) +
            "   MAX dimensions = " + std::to_string(options.max_dims);
    text += std::string("\\0The data are ") + (options.similarities ? "similarities" : "dissimilarities");
    text += std::string("\\0Distances are ") + (options.euclidean ? "euclidean" : "city block");
    text += std::string("\\0Coefficient for minimization is ") +
            (options.kruskal != 0 ? "Kruskal's stress" : "Guttmann-Lingoes");
    text += std::string("\\0") +
            (options.ties_equal ? "Equal values" : options.ties_large ? "Large distances" : "Small distances") +
            " are considered ties";
    // squeeze_blanks works on the string and gives back the length to keep; without the resize the
    // leftover tail would be printed too.
    text.resize(static_cast<std::size_t>(core::squeeze_blanks(text, ' ')));
    core::print_line(text);
    if (!options.ties_equal) core::print_line("0Tie value: " + core::format_fixed(options.tie_value, 0, 3));
}

// Runs the stages in a fixed order: reset, read from dialog or run file, check, print. A failure
// in reading or checking leaves the abort flag set and prints no conditions, so callers have to
// test that flag.
void read_minissa_options() {
    MinissaOptions& options = minissa_options();
    // Starting from fresh defaults keeps settings of an earlier run, such as its variable list,
    // out of this one.
    options = MinissaOptions{};
    if (core::is_dialog_mode()) {
        read_options_from_dialog(options);
    } else {
        read_options_from_run_file(options);
    }
    if (core::aborted()) return;

    const std::string refusal = check_minissa_options(options);
    if (!refusal.empty()) {
        core::report_option_error(refusal);
        core::set_abort_flag();
        return;
    }
    print_minissa_conditions(options);
    // Automatic choice of the dimensionality works with euclidean distances only.
    if (!options.euclidean && options.min_dims == 0) options.min_dims = 1;
}

}  // namespace kalv::scaling
