// CAP's options: the option statement or dialog 177, the statement the
// dialog logs, the checks and the options summary.
#include "scaling/cap/cap.h"

#include "core/cases/field_values.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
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
#include "resources/cap_controls.h"
#include "resources/cap_keywords.h"
#include "resources/common_controls.h"

#include <string>
#include <string_view>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::cap;
using namespace resources;

constexpr std::string_view kHelpTopic = "CAP";

// ---- the run file ----

bool read_options_from_run_file(CapOptions& options) {
    // Filter and title are read ahead of the option statement, and a failure there ends the
    // reading before the statement is parsed.
    core::read_filter_and_title(0);
    if (core::aborted()) return false;
    core::begin_option_parse(0);
    core::OptionValues values;
    core::parse_option_statement(CapKeywordTable, values);
    if (values.Cancelled || values.InputEnded || core::aborted()) return false;
    const auto flag = [&values](int slot) { return values.slot(slot) == 1; };
    // For a list, the slot holds the position of its first integer and the next slot the count. An
    // element beyond the count reads as 0: a single rotation dimension 2 gives 2 and 0, which
    // check_options refuses when rotation is on.
    const auto integer = [&values](int slot, int k) {
        return k < values.slot(slot + 1) ? values.integer_at(values.slot(slot) + k) : 0;
    };
    // The order of these pointers has to follow the seven consecutive slots that start at
    // kCapCenterSlot, because pointer k takes the flag of slot kCapCenterSlot + k.
    bool* const steps[] = {&options.center,          &options.normalize, &options.principal_axes,
                           &options.scalar_products, &options.distances, &options.varimax,
                           &options.order_points};
    for (int k = 0; k < 7; ++k) *steps[k] = flag(kCapCenterSlot + k);
    options.write_output = flag(kCapWriteSlot);
    options.input_matrix_number = values.integer_at(values.slot(kCapMatrixSlot));
    options.output_matrix_number = values.integer_at(values.slot(kCapOutputSlot));
    options.rotate = flag(kCapRotateSlot);
    options.rotate_degrees = values.real_at(values.slot(kCapDegreesSlot));
    options.rotate_dimensions[0] = integer(kCapRotateDimensionsSlot, 0);
    options.rotate_dimensions[1] = integer(kCapRotateDimensionsSlot, 1);
    options.translate = flag(kCapTranslateSlot);
    options.translate_constant = values.real_at(values.slot(kCapAddSlot));
    options.translate_dimension = integer(kCapTranslateDimensionSlot, 0);
    options.print_each = flag(kCapPrintSlot);
    options.plot_each = flag(kCapPlotSlot);
    return true;
}

// ---- dialog 177 ----

using core::field_text;

// A number field; false (the field marked) when it does not read.
bool read_number(Dialog& dialog, int control, std::size_t length, int& value, std::string* text = nullptr) {
    // The text is handed back only after a successful read; the caller uses it to log the number
    // as it was typed.
    const std::string field = field_text(dialog, control, length);
    bool error = false;
    value = core::parse_variable_number(field, error);
    if (error) return core::refuse_field(dialog, control);
    if (text != nullptr) *text = field;
    return true;
}

// A real field, blank for 0; false (the field marked) when it does not read.
bool read_real(Dialog& dialog, int control, double& value) {
    const std::string field = field_text(dialog, control, 7);
    value = 0.0;
    // A blank field succeeds with 0, which take_dialog_answers then treats as no rotation or no
    // translation.
    if (field.empty()) return true;
    bool error = false;
    value = core::parse_real_text(field, error);
    return error ? core::refuse_field(dialog, control) : true;
}

// Builds the options and the statement to be logged in one pass, so that both say the same. False
// means that a field was refused; line and options may then be half filled.
bool take_dialog_answers(Dialog& dialog, CapOptions& options) {
    // The line is shared text and the options belong to the caller, so both are emptied at the
    // start of each call. Otherwise words and settings of a refused attempt would remain in the
    // next one.
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    options = CapOptions{};
    const auto checked = [&](int control, bool& option, std::string_view word) {
        option = dialog.checked(control);
        if (option) core::append_log_item(line, word);
    };
    checked(kCenterBox, options.center, "CENTER");
    checked(kNormalizeBox, options.normalize, "NORMALIZE");
    checked(kDistancesBox, options.distances, "DISTANCES");
    checked(kPrincipalAxesBox, options.principal_axes, "PRAXIS");
    checked(kScalarsBox, options.scalar_products, "SCALARS");
    checked(kVarimaxBox, options.varimax, "VARIMAX");
    checked(kPrintEachBox, options.print_each, "PRINT=EACH");
    checked(kPlotEachBox, options.plot_each, "PLOT=EACH");
    checked(kWriteBox, options.write_output, "WRITE");
    checked(kOrderBox, options.order_points, "ORDER");

    std::string matrix;
    std::string output;
    // All five numbers are read whether or not their step is selected, so an unreadable output
    // number is refused even when WRITE is not checked. Only the two matrix numbers keep their
    // text for the log.
    if (!read_number(dialog, kFirstRotationField, 3, options.rotate_dimensions[0]) ||
        !read_number(dialog, kSecondRotationField, 3, options.rotate_dimensions[1]) ||
        !read_number(dialog, kTranslationField, 5, options.translate_dimension) ||
        !read_number(dialog, kMatrixNumberField, 5, options.input_matrix_number, &matrix) ||
        !read_number(dialog, kOutputNumberField, 5, options.output_matrix_number, &output))
        return false;
    core::append_log_item(line, "MATIN=" + matrix);
    if (options.write_output) core::append_log_item(line, "OUTM=" + output);

    if (!read_real(dialog, kAddField, options.translate_constant) ||
        !read_real(dialog, kDegreesField, options.rotate_degrees))
        return false;
    // In the dialog an angle of 0 is no rotation, a constant or dimension of 0 no translation.
    options.rotate = options.rotate_degrees != 0.0;
    // An angle of 45 in dimensions 1 and 2 is logged as ROTATE=(DEGREES=45.00,DIM=1,2).
    if (options.rotate)
        core::append_log_item(line, "ROTATE=(DEGREES=" + core::format_fixed(options.rotate_degrees, 0, 2) +
                                        ",DIM=" + core::format_int(options.rotate_dimensions[0], 0) + "," +
                                        core::format_int(options.rotate_dimensions[1], 0) + ")");
    // Both parts are needed: a constant of 2 with dimension 0 counts as no translation, and the
    // constant is cleared below.
    options.translate = options.translate_constant != 0.0 && options.translate_dimension != 0;
    if (options.translate)
        core::append_log_item(line, "TRANSLATE=(ADD=" + core::format_fixed(options.translate_constant, 0, 2) +
                                        ",DIM=" + core::format_int(options.translate_dimension, 0) + ")");
    // What is not logged is not kept, so that the logged line replays to the same options.
    if (!options.rotate) options.rotate_dimensions[0] = options.rotate_dimensions[1] = 0;
    if (!options.translate) {
        options.translate_constant = 0.0;
        options.translate_dimension = 0;
    }
    return true;
}

// The statement is logged only after the dialog has been accepted; a cancelled dialog returns
// false before that, and read_cap_options sets the abort flag.
bool read_options_from_dialog(CapOptions& options) {
    Dialog dialog(kCapDialog);
    dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&](Dialog& box) { return take_dialog_answers(box, options); }))
        return false;
    core::log_statement();
    return true;
}

// Reports the message, sets the abort flag and returns false, so that a check can end with a
// single return.
bool refuse(std::string_view message) {
    core::report_error(message);
    core::set_abort_flag();
    return false;
}

// The checks that end the command before its header.
bool check_options(const CapOptions& o) {
    // One of these nine steps has to be selected. Writing, printing or plotting alone is not
    // enough, since these only present what a step has produced.
    if (!(o.center || o.normalize || o.principal_axes || o.scalar_products || o.varimax || o.distances ||
          o.order_points || o.rotate || o.translate))
        return refuse("Nothing to do...");
    // A dimension below 1 or a plane of one dimension is no rotation or translation either.
    const bool bad_plane = o.rotate && (o.rotate_dimensions[0] < 1 || o.rotate_dimensions[1] < 1 ||
                                        o.rotate_dimensions[0] == o.rotate_dimensions[1]);
    // Only the lower limit and the difference of the two dimensions can be tested here. The number
    // of dimensions is known once the matrix is read, so read_configuration tests the upper limit.
    if (bad_plane || (o.translate && o.translate_dimension < 1))
        return refuse("You need to specify dimensions for rotation or translation");
    return true;
}

// Runs after the checks, so a refused set of options gets no command header. The lines list the
// steps by kind, not in the order in which analyze_configuration performs them.
void print_summary(const CapOptions& o) {
    core::print_command_header("CONFIGURATION ANALYSIS");
    core::print_line("0Options selected:\\0    Input matrix " + core::format_int(o.input_matrix_number, 0));
    const std::pair<bool, std::string_view> steps[] = {
        {o.center, "Centering"},
        {o.normalize, "Normalizing"},
        {o.principal_axes, "Principal axis rotation"},
        {o.scalar_products, "Scalar products"},
        {o.distances, "Inter-point distances"},
        {o.varimax, "Varimax rotation"},
        {o.order_points, "Ordering of points"},
    };
    for (const auto& [set, text] : steps)
        if (set) core::print_line("     " + std::string(text));
    if (o.rotate)
        core::print_line("     Rotate dimensions " + core::format_int(o.rotate_dimensions[0], 0) + " and " +
                         core::format_int(o.rotate_dimensions[1], 0) + " " +
                         core::format_fixed(o.rotate_degrees, 0, 2) + " degrees");
    if (o.translate)
        core::print_line("     " + core::format_fixed(o.translate_constant, 0, 2) + " added to dimension " +
                         core::format_int(o.translate_dimension, 0));
    if (o.write_output)
        core::print_line("     Final configuration matrix assigned number " +
                         core::format_int(o.output_matrix_number, 0));
}

}  // namespace

// One instance serves the whole program: read_cap_options fills it, and the analysis later reads
// it through the same reference.
CapOptions& cap_options() {
    static CapOptions options;
    return options;
}

void read_cap_options() {
    CapOptions& options = cap_options();
    // The instance outlives a command, so it goes back to its defaults before each reading;
    // otherwise settings of an earlier run could carry over.
    options = CapOptions{};
    // Either source fills the same structure, and what follows no longer depends on the mode. The
    // outcome reaches run_cap_command only through the abort flag, set here for a failed reading
    // and in refuse for a failed check.
    const bool read = core::is_dialog_mode() ? read_options_from_dialog(options) : read_options_from_run_file(options);
    if (!read) {
        core::set_abort_flag();
        return;
    }
    if (!check_options(options)) return;
    print_summary(options);
}

}  // namespace kalv::scaling
