// CLUSTER's options: the option statement or dialog 179, their checks, the
// matrix from MATIN or from the correlation engine, the label defaults and
// the run description that heads every CLUSTER listing.
#include "scaling/cluster/cluster.h"

#include "core/cases/field_values.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/cluster_controls.h"
#include "resources/cluster_keywords.h"
#include "resources/common_controls.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::cluster;
using namespace resources;

// A run starts by resetting the session's option block, which is then filled from a statement or
// the dialog and tested by check_cluster_options, again and again until the test returns an empty
// message. Only then is the matrix fetched, brought into packed or rectangular form and given its
// labels, and the run description is printed last. The stages share the block behind
// cluster_options(), and the matrix stage writes to it as well: it replaces matrix number 0 and
// cuts the cluster limits to the matrix order, so the description shows the values in force. A set
// AbortFlag ends the sequence between stages.
constexpr std::string_view kHelpTopic = "CLUSTER";
constexpr std::string_view kMatrixUnit = "MATIN";
// The correlation request stores its result under this number and obtain_matrix reads it back from
// there. A user who names it directly is treated as supplying correlations too, see
// check_cluster_options.
constexpr int kCorrelationMatrix = 999;
constexpr int kLabelLength = core::kMatrixNameLength;

// Per method code: its name in the listing, the line that follows it and its
// radio button.
struct MethodDescription {
    std::string_view name;
    // Codes 7 and 9 share the same name, so this line is what tells them apart in the listing. It
    // is printed only when not empty.
    std::string_view second_line;
    int radio;
};

// The rows stand in the order of the method codes: code c is found at index c - 1, so fuzzy
// clustering, code 9, is at index 8. A row moved or inserted here would give methods the wrong
// name and the wrong radio button.
constexpr std::array<MethodDescription, 11> kMethods = {{
    {"Maximum method", "", kMaximumRadio},
    {"Central vector method", "", kCentralVectorRadio},
    {"Alpha method", "", kAlphaRadio},
    {"Minimum method", "", kMinimumRadio},
    {"Centroid method", "", kCentroidRadio},
    {"Using Mean method", "", kMeanRadio},
    {"Partition around medoids", "", kMedoidsRadio},
    {"Agglomerative hierarchical clustering", "", kAgglomerativeRadio},
    {"Partition around medoids", " with fuzzy clustering", kFuzzyRadio},
    {"Divisive hierarchical clustering", "", kDivisiveRadio},
    {"Monothetic analysis",
     " (Divisive hierarchical clustering for binary data using association analysis)", kMonotheticRadio},
}};

// The clamp keeps the index inside the table for every int: 0 yields the row of code 1, and 12 the
// row of code 11.
const MethodDescription& method_description(int method) {
    return kMethods[static_cast<std::size_t>(std::clamp(method, 1, 11) - 1)];
}

std::string trimmed(std::string_view text) { return std::string(core::trim(text)); }

// ---- the run file ----

void take_option_values(const core::OptionValues& values, ClusterOptions& options) {
    // For a number the slot holds a position among the parsed values, so two lookups are needed.
    // Options chosen by a word are taken from their slot directly.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto flag = [&values](int slot) { return values.slot(slot) != 0; };
    // The slot's number is used as the method code itself, so the keyword table has to list the
    // TYPE= words in the order of ClusterMethod. Distance, matrix elements and deletion depend on
    // their codes in the same way.
    options.method = values.slot(kClusterTypeSlot);
    options.clusters_variables = options.method <= kMeanMethod;
    // The four print flags lie in consecutive slots: trace, input matrix, dissimilarities,
    // standardized matrix. A nonzero slot turns the flag on.
    options.print_trace = flag(kClusterPrintSlot);
    options.print_input_matrix = flag(kClusterPrintSlot + 1);
    options.print_dissimilarities = flag(kClusterPrintSlot + 2);
    options.print_standardized = flag(kClusterPrintSlot + 3);
    options.matrix_number = integer(kClusterMatrixSlot);
    // The second slot tells whether a value was given and the first where it is. Without a
    // positive second slot the first is not used and the default code stands.
    options.missing_code = values.slot(kClusterMissingSlot + 1) > 0
                               ? values.real_at(values.slot(kClusterMissingSlot))
                               : kDefaultMissingCode;
    options.distance = values.slot(kClusterDistanceSlot);
    options.min_clusters = integer(kClusterMinimumSlot);
    // The maximum is never left below the minimum: a minimum of 5 with a maximum of 3 gives the
    // range 5 to 5.
    options.max_clusters = std::max(options.min_clusters, integer(kClusterMaximumSlot));
    options.matrix_elements = values.slot(kClusterElementsSlot);
    options.standardize = flag(kClusterStandardizeSlot);
    options.square = flag(kClusterSquareSlot);
    options.absolute = flag(kClusterAbsoluteSlot);
    options.maximize_positive = flag(kClusterMaximizeSlot);
    options.deletion = values.slot(kClusterDeleteSlot);
    options.recode_set = integer(kClusterRecodeSlot);
    options.weight_variable = integer(kClusterWeightSlot);

    // A refused statement is followed by another one read into the same options, so the variables
    // of the earlier attempt have to go before new ones are appended.
    options.variables.clear();
    const int start = values.slot(kClusterVariablesSlot);
    const int count = values.slot(kClusterVariablesSlot + 1);  // -1 for ALL: every variable
    // With a count of -1 the loop does not run. The list stays empty, which stands for every
    // variable from here on, and cluster_correlation_request turns it back into -1.
    for (int k = 0; k < count; ++k) options.variables.push_back(values.variable_at(start + k));
}

// A statement that fails the check is reported and the next one is read in its place, so the loop
// ends with an accepted statement, a cancel, an abort or the end of the input.
void read_options_from_run_file(ClusterOptions& options) {
    core::read_filter_and_title(0);
    if (core::aborted()) return;
    core::begin_option_parse(core::session_settings().MaxMatrixDimension);
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(ClusterKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            // The caller looks at AbortFlag alone, so a cancel or the end of the input has to be
            // turned into it. Otherwise the run would go on with options that were never accepted.
            core::set_abort_flag();
            return;
        }
        take_option_values(values, options);
        const std::string refusal = check_cluster_options(options);
        if (refusal.empty()) return;
        core::report_option_error(refusal);
    }
}

// ---- dialog 179 ----

// An integer field; false (the field marked) when it does not read.
bool read_integer_field(Dialog& dialog, int control, int& value) {
    bool error = false;
    // The value is overwritten before the error is looked at, so after a refusal the option holds
    // whatever the parser returned. The callers leave at once in that case.
    value = core::parse_variable_number(trimmed(dialog.text(control)), error);
    return error ? core::refuse_field(dialog, control) : true;
}

// Reads the fields after OK into the options and rebuilds the statement in
// StatementLogLine; false when a field is refused.
bool take_dialog_fields(Dialog& dialog, ClusterOptions& options) {
    std::string& line = core::shared_text().StatementLogLine;
    // Items are appended while the fields are still being read, so an attempt that ended at a
    // refused field leaves a partial statement. Clearing the line keeps it out of the next one.
    line.clear();

    // Stands when no method button is checked. The loop below goes through the codes upward, so
    // the highest checked one would win.
    options.method = kMedoidsMethod;
    for (int code = 1; code <= static_cast<int>(kMethods.size()); ++code)
        if (dialog.checked(method_description(code).radio)) options.method = code;
    options.clusters_variables = options.method <= kMeanMethod;
    core::append_log_item(line, "TYPE=" + std::string(cluster_method_word(options.method)));

    if (!read_integer_field(dialog, kMatrixNumberField, options.matrix_number)) return false;

    options.square = dialog.checked(kSquareBox);
    options.maximize_positive = dialog.checked(kMaximizeBox);
    options.absolute = dialog.checked(kAbsoluteBox);
    if (options.square) core::append_log_item(line, "SQUARE");
    if (options.absolute) core::append_log_item(line, "ABS");
    if (options.maximize_positive) core::append_log_item(line, "MAXP");

    options.print_input_matrix = dialog.checked(kInputMatrixBox);
    options.print_dissimilarities = dialog.checked(kDissimilarityMatrixBox);
    options.print_standardized = dialog.checked(kStandardizedMatrixBox);
    options.print_trace = dialog.checked(kTraceBox);
    const bool casewise = dialog.checked(kCasewiseRadio);
    options.standardize = dialog.checked(kStandardizeBox);
    if (options.standardize) core::append_log_item(line, "STAND");

    options.distance = dialog.checked(kEuclideanRadio) ? kEuclidean : kCityBlock;
    options.matrix_elements = dialog.checked(kSimilaritiesRadio) ? kSimilarities : kDissimilarities;
    core::append_log_item(line, options.distance == kEuclidean ? "DIST=EUCL" : "DIST=CITY");
    core::append_log_item(line, options.matrix_elements == kSimilarities ? "similarities"
                                                                         : "dissimilarities");

    int minimum = 0;
    int maximum = 0;
    if (!read_integer_field(dialog, kMinimumField, minimum)) return false;
    if (!read_integer_field(dialog, kMaximumField, maximum)) return false;
    options.min_clusters = minimum;
    // The same rule as for the run file. The log line further down carries the limits as typed,
    // and a statement with those limits gives the same range because its reader raises the maximum
    // too.
    options.max_clusters = std::max(minimum, maximum);
    bool error = false;
    options.missing_code = core::parse_real_text(trimmed(dialog.text(kMissingCodeField)), error);
    if (error) return core::refuse_field(dialog, kMissingCodeField);

    const std::string variables = trimmed(dialog.text(kVariablesField));
    std::vector<int> list;
    const int count =
        core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    // Only an error or a count of exactly zero is refused. A negative count passes.
    if (error || count == 0) return core::refuse_field(dialog, kVariablesField);
    // A negative count becomes 0 here, which keeps the iterator range valid and leaves the list
    // empty, the mark for every variable.
    options.variables.assign(list.begin(), list.begin() + std::max(count, 0));

    core::append_log_item(line, "MINC=" + std::to_string(minimum) + " MAXC=" + std::to_string(maximum) +
                                    " MDVAL= " + core::format_fixed(options.missing_code, 0, 3) +
                                    " VARS=" + variables);
    options.deletion = casewise ? 2 : 1;
    if (casewise) core::append_log_item(line, "DELETE=CASES");

    if (!read_integer_field(dialog, kWeightField, options.weight_variable)) return false;
    if (!read_integer_field(dialog, kRecodeField, options.recode_set)) return false;
    // The flags must stand in the order of ClusterPrintWords, because words and flags are handed
    // over as parallel arrays. It is also the order of the print slots in take_option_values.
    const std::array<int, 4> flags = {options.print_trace, options.print_input_matrix,
                                      options.print_dissimilarities, options.print_standardized};
    std::array<std::string, 4> words;
    std::copy(ClusterPrintWords.begin(), ClusterPrintWords.end(), words.begin());
    core::log_common_options(options.weight_variable, options.recode_set, options.matrix_number,
                             words, flags, static_cast<int>(flags.size()));
    return true;
}

void read_options_from_dialog(ClusterOptions& options) {
    for (;;) {
        const int logged = core::statement_log().Count;
        Dialog dialog(kClusterDialog);
        dialog.on(kSimilaritiesRadio, toggle_similarity_methods);
        dialog.on(kDissimilaritiesRadio, toggle_similarity_methods);
        for (int control : {kPairwiseRadio, kRecodeField, kWeightField})
            dialog.on(control, core::clear_conflicting_input_fields);
        // The field reports several kinds of event, and the browser may react only to a change,
        // hence the filter around the call.
        dialog.on(kVariablesField, [](Dialog& box, int control, DialogEvent event) {
            if (event == DialogEvent::Changed) core::browse_matrix_variables(box, control);
        });
        dialog.on(kJobTitleButton, core::handle_common_dialog_controls);
        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                       [&options](Dialog& box) { return take_dialog_fields(box, options); }))
            return;
        // Logs the line that take_dialog_fields has just built. This happens before the options
        // are checked, which is why a refusal has to cut the log back to the count taken at the
        // top of the loop.
        core::log_statement();
        const std::string refusal = check_cluster_options(options);
        if (refusal.empty()) return;
        // Shown again from its initial state; the log keeps the accepted statement only.
        core::report_error(refusal);
        core::set_statement_log_count(logged);
    }
}

// ---- the matrix ----

// A matrix whose rows and columns are the same variables, packed: a lower
// triangle as read, a full square by its lower triangle. False (AbortFlag
// set) when the rows and columns differ.
bool pack_square_matrix(core::MatrixContents& matrix, bool packed, int number) {
    // The lists are compared element by element, so the order counts as well: rows 1, 2 against
    // columns 2, 1 are refused although they name the same variables.
    if (matrix.row_numbers != matrix.column_numbers) {
        core::report_error("Matrix " + std::to_string(number) + " is not square");
        core::set_abort_flag();
        return false;
    }
    // Both forms leave here with n(n+1)/2 values, so later code need not know how the matrix was
    // stored.
    if (!packed) matrix.values = pack_lower_triangle(matrix.values, matrix.row_count);
    return true;
}

std::string position_label(int position) {
    char digits[16];
    // Three digits at least: position 7 becomes "007", while 1234 keeps its four digits. The
    // buffer has room for any 32-bit number.
    std::snprintf(digits, sizeof digits, "%03d", position);
    return core::format_text(digits, kLabelLength);
}

// Blank row labels become their positions, blank column labels the columns'
// variable numbers; a blank title "INPUT MATRIX".
void fill_label_defaults(ClusterInput& input, ClusterOptions& options) {
    // The floor of 3 is the width of a generated position label, so the width is sensible even
    // when there are no rows.
    options.label_width = 3;
    for (std::size_t i = 0; i < input.row_labels.size(); ++i) {
        std::string& label = input.row_labels[i];
        if (core::trim(label).empty()) label = position_label(static_cast<int>(i) + 1);
        // Measured after a blank label has received its default, so generated labels count too.
        // Only trailing blanks are dropped, and leading ones add to the width.
        options.label_width = std::max(options.label_width, static_cast<int>(core::trim_right(label).size()));
    }
    for (std::size_t j = 0; j < input.column_labels.size(); ++j) {
        std::string& label = input.column_labels[j];
        if (core::trim(label).empty()) {
            // There may be fewer column numbers than labels, in which case the label is made from
            // 0 instead of reading past the end.
            const int number = j < input.column_numbers.size() ? input.column_numbers[j] : 0;
            label = core::format_variable_number(number, kLabelLength, false);
        }
    }
    input.title = trimmed(input.title);
    if (input.title.empty()) input.title = "INPUT MATRIX";
}

// Raw data take a detour: their correlations are stored as a matrix first and then read like any
// other, so both sources share everything from the read onward. The cluster limits can be settled
// only here, because n is not known earlier.
void obtain_matrix(ClusterInput& input) {
    ClusterOptions& options = cluster_options();
    core::print_command_header("CLUSTER ANALYSIS");
    std::string read_options = "01";
    if (options.matrix_number == 0) {
        core::print_run_conditions(options.weight_variable, options.recode_set);
        // Set before the read below, which then fetches the stored correlations. From here on the
        // block no longer shows that the run began with raw data.
        options.matrix_number = kCorrelationMatrix;
        read_options = "N1";
        core::request_correlations(cluster_correlation_request(options), options.variables);
        if (core::aborted()) return;
    }

    const int listed = static_cast<int>(options.variables.size());
    core::MatrixContents matrix;
    bool square = true;  // rows and columns are the same variables
    // The listed variables go to the rows when rows and columns are the same items, and to the
    // columns when the rows are objects. Code 7 takes this branch with dissimilarities and the
    // other one with measurements.
    if (options.clusters_variables || options.matrix_elements == kDissimilarities) {
        matrix.row_count = listed;
        matrix.row_numbers = options.variables;
    } else {
        // Measurements: every row, the listed variables as columns.
        read_options[1] = '2';
        matrix.column_count = listed;
        matrix.column_numbers = options.variables;
        square = false;
    }
    const int result = core::read_matrix_file(kMatrixUnit, options.matrix_number, read_options, matrix, false);
    if (core::aborted()) return;
    // Bit 4 of the result says that the values arrived as a packed triangle. Without it they are a
    // full square and still have to be packed. Measurements skip the call, since n and m may
    // differ.
    if (square && !pack_square_matrix(matrix, (result & 4) != 0, options.matrix_number)) return;

    input.n = matrix.row_count;
    // Has to come before column_numbers is moved away below, as its size would no longer be
    // reliable. The 0 remains for clustering of variables and is replaced by n for dissimilarities
    // of objects.
    input.m = square ? 0 : static_cast<int>(matrix.column_numbers.size());
    input.matrix = std::move(matrix.values);
    input.row_numbers = std::move(matrix.row_numbers);
    input.column_numbers = std::move(matrix.column_numbers);
    input.row_labels = std::move(matrix.row_names);
    input.column_labels = std::move(matrix.column_names);
    input.title = std::move(matrix.title);

    if (options.clusters_variables && options.print_input_matrix) {
        // The printer takes a full matrix, so the triangle is expanded into a temporary copy and
        // input.matrix stays packed for the clustering. Labels are printed as read, because their
        // defaults are filled in later.
        std::vector<double> full(static_cast<std::size_t>(input.n) * static_cast<std::size_t>(input.n));
        core::unpack_symmetric_matrix(input.matrix, full, input.n);
        core::print_matrix(full, input.n, input.n, input.n, input.row_numbers, input.row_numbers, 10, 4,
                           "00000100000011000000000", trimmed(input.title), input.row_labels,
                           input.row_labels);
    }
    if (!options.clusters_variables && options.matrix_elements == kDissimilarities) {
        input.m = input.n;
        // An object has no distance to itself, so the diagonal is set to zero whatever the file
        // held. Packed indices count from 1, hence the subtraction.
        for (int i = 1; i <= input.n; ++i)
            input.matrix[static_cast<std::size_t>(core::get_packed_index(i, i) - 1)] = 0.0;
        // Copied before the defaults are filled in. A blank label therefore becomes its position
        // on the row side but a variable number on the column side.
        input.column_labels = input.row_labels;
    }

    fill_label_defaults(input, options);
    // The maximum is cut first because the minimum is then cut to it. Limits of 2 and 20 become 2
    // and 10 for n = 10, and 1 and 1 for n = 1. With n = 0 both drop to 0 and the two lines at the
    // end lift them to 1.
    options.max_clusters = std::min(options.max_clusters, input.n);
    options.min_clusters = std::min(options.min_clusters, options.max_clusters);
    // A count below 1 would reach the methods as an array size.
    options.max_clusters = std::max(options.max_clusters, 1);
    options.min_clusters = std::max(options.min_clusters, 1);
}

void print_input_matrix(const ClusterInput& input, const ClusterOptions& options) {
    const std::string title = "Input matrix - " + input.title;
    const bool packed = options.clusters_variables || options.matrix_elements == kDissimilarities;
    // Measurements are already a full n by m array and can be printed as they are. The other
    // matrices are packed and need the expansion below.
    if (!packed) {
        core::print_matrix(input.matrix, input.n, input.m, input.n, input.row_numbers, input.column_numbers,
                           4, 2, "00000100110010000000001", title, input.row_labels, input.column_labels);
        return;
    }
    std::vector<double> full(static_cast<std::size_t>(input.n) * static_cast<std::size_t>(input.n));
    core::unpack_symmetric_matrix(input.matrix, full, input.n);
    const bool triangle = options.matrix_elements == kDissimilarities;
    core::print_matrix(full, input.n, input.n, input.n, input.row_numbers, input.row_numbers, 4, 2,
                       triangle ? "00000100110011000000001" : "00000100110010000000001", title,
                       input.row_labels, input.column_labels);
}

// Runs after obtain_matrix, since it needs n, m, the final title and the limits as cut to the
// matrix.
void print_run_description(const ClusterInput& input) {
    const ClusterOptions& options = cluster_options();
    const MethodDescription& method = method_description(options.method);
    core::print_line("0" + std::string(method.name));
    if (!method.second_line.empty()) core::print_line(method.second_line);
    core::print_command_files();

    // When variables are clustered they are the n rows, otherwise they are the m columns.
    // Measurements of 50 objects on 4 variables read "with 4 variables and 50 objects".
    const int variables = options.clusters_variables ? input.n : input.m;
    std::string line = "0The input matrix consists of ";
    line += options.matrix_elements == kDissimilarities ? "dissimilarities" : "similarities";
    line += " with " + std::to_string(variables) + " variables";
    if (options.matrix_elements == kSimilarities) line += " and " + std::to_string(input.n) + " objects";
    core::print_line(line);
    core::print_line("0Missing data value: " + core::format_fixed(options.missing_code, 0, 3));
    // Monothetic analysis works on the codes 0, 1 and 9 instead of distances, so the lines on
    // distance and standardization would mean nothing for it.
    if (options.method != kMonotheticMethod) {
        core::print_line(std::string("0Distances are ") +
                         (options.distance == kEuclidean ? "euclidean" : "city block"));
        if (options.standardize) core::print_line("0The input was standardized");
    }
    if (options.method == kMedoidsMethod || options.method == kFuzzyMethod)
        core::print_line("0MIN clusters = " + std::to_string(options.min_clusters) +
                         "   MAX clusters = " + std::to_string(options.max_clusters));
    if (options.method != kMonotheticMethod && options.print_input_matrix) print_input_matrix(input, options);
}

}  // namespace

ClusterOptions& cluster_options() {
    // Created at the first call and kept until the program ends, so references to it stay valid
    // between runs and all callers see the same block.
    static ClusterOptions options;
    return options;
}

std::string_view cluster_method_word(int method) {
    // Clamped like method_description, and dependent on the same order: the word of code c is at
    // index c - 1.
    return ClusterTypeWords[static_cast<std::size_t>(std::clamp(method, 1, 11) - 1)];
}

std::string_view cluster_method_name(int method) { return method_description(method).name; }

// The request carries only the number of variables. The list itself is handed over beside it in
// obtain_matrix, so the two must come from the same options.
core::CorrelationRequest cluster_correlation_request(const ClusterOptions& options) {
    core::CorrelationRequest request;
    request.MatrixNumber = kCorrelationMatrix;
    request.DeletionMode = options.deletion;
    // -1: every variable of the dictionary.
    request.VariableCount = options.variables.empty() ? -1 : static_cast<int>(options.variables.size());
    request.RecodeSet = options.recode_set;
    request.WeightVariable = options.weight_variable;
    return request;
}

std::string check_cluster_options(ClusterOptions& options) {
    const std::size_t listed = options.variables.size();
    // A list length of 0 passes because it stands for every variable, so only explicit lists of
    // one or two variables are caught.
    if (options.method == kMonotheticMethod && (listed == 1 || listed == 2))
        return "You need to specify at least 3 variables.";
    // Correlations, whether read as matrix 999 or computed from raw data, are
    // similarities between variables.
    if (options.matrix_number == kCorrelationMatrix || options.matrix_number == 0) {
        // Forced before the method is tested, so the test sees what the matrix will really hold.
        // The centroid method on raw data is refused even if the user asked for dissimilarities.
        options.matrix_elements = kSimilarities;
        options.distance = kEuclidean;
    }
    const int method = options.method;
    // Similarities rule out codes 5 and 6, which look for the smallest distance. Dissimilarities
    // rule out codes 2 and 3, as well as 11, which needs measurements to code.
    const bool refused = options.matrix_elements == kSimilarities
                             ? method == kCentroidMethod || method == kMeanMethod
                             : method == kCentralVectorMethod || method == kAlphaMethod ||
                                   method == kMonotheticMethod;
    if (!refused) return {};
    return std::string(cluster_method_name(method)) + " method not possible if matrix elements are " +
           (options.matrix_elements == kSimilarities ? "similarities" : "dissimilarities");
}

void toggle_similarity_methods(Dialog& dialog, int /*control*/, DialogEvent event) {
    if (event == DialogEvent::Focused) return;
    // Both buttons share this callback, so the state is read from the similarities button and not
    // from the control that fired. The other method restrictions are left to check_cluster_options
    // after OK.
    const bool similarities = dialog.checked(kSimilaritiesRadio);
    dialog.enable(kAlphaRadio, similarities);
    dialog.enable(kCentralVectorRadio, similarities);
}

void read_cluster_options(ClusterInput& input) {
    ClusterOptions& options = cluster_options();
    // Values of the previous run would otherwise survive wherever a reader leaves a field alone,
    // and the accepted options would depend on earlier commands.
    options = ClusterOptions{};
    if (core::is_dialog_mode()) {
        read_options_from_dialog(options);
    } else {
        read_options_from_run_file(options);
    }
    if (core::aborted()) return;
    // Neither reader refuses a minimum of zero or less, so it is raised here. obtain_matrix has to
    // do so again, because cutting the limits to n can lower it once more.
    options.min_clusters = std::max(options.min_clusters, 1);

    obtain_matrix(input);
    if (core::aborted()) return;
    print_run_description(input);
}

}  // namespace kalv::scaling
