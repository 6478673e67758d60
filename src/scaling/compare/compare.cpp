// The COMPARE entry and its input: both configurations read from the matrix
// layer, reflected, padded to a common shape and printed.
#include "scaling/compare/compare.h"

#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <new>

namespace kalv::scaling {
namespace {

constexpr std::string_view kProblemUnit = "MATIN";
constexpr std::string_view kTargetUnit = "TMATIN";
constexpr int kLowerTriangle = 4;  // the reader's flag for a lower-triangle file
constexpr std::string_view kConfigurationOptions = "00000101000010000000000";

// A matrix neither kept in the session nor in a file assigned to its unit:
// say why before the file-name prompt, which in batch nobody answers. CAP is
// the command that names a number (OUTM=) and yet keeps nothing without WRITE.
bool matrix_at_hand(std::string_view unit, int number) {
    if (core::has_session_matrix(number) || !core::find_assigned_file(unit).empty()) return true;
    core::report_error("Matrix " + std::to_string(number) +
                       " is not kept in this session, and no file is assigned to " + std::string(unit) +
                       "\nCAP keeps its configuration as matrix OUTM= only with WRITE"
                       " (and MATOUT=file on its command line)");
    // Someone at the prompt may still name a file.
    return !core::nobody_can_answer();
}

// Reads one configuration; false after a failure (reported).
bool read_configuration(std::string_view unit, std::string_view read_options, ConfigurationSpec& spec,
                        Configuration& configuration) {
    core::MatrixContents matrix;
    matrix.row_count = static_cast<int>(spec.rows.size());
    matrix.row_numbers = spec.rows;
    matrix.column_count = static_cast<int>(spec.columns.size());
    matrix.column_numbers = spec.columns;
    const int result = core::read_matrix_file(unit, spec.matrix_number, read_options, matrix, false);
    if (core::aborted()) return false;
    // A lower triangle comes back packed and is no configuration.
    if ((result & kLowerTriangle) != 0 || matrix.column_numbers.empty()) {
        core::report_error("Matrix " + std::to_string(spec.matrix_number) + " is not a configuration");
        return false;
    }
    if (spec.name.empty()) spec.name = std::string(core::trim_right(matrix.title));
    configuration.rows = matrix.row_count;
    configuration.columns = static_cast<int>(matrix.column_numbers.size());
    configuration.values = std::move(matrix.values);
    configuration.row_numbers = std::move(matrix.row_numbers);
    configuration.column_numbers = std::move(matrix.column_numbers);
    configuration.row_names = std::move(matrix.row_names);
    configuration.column_names = std::move(matrix.column_names);
    configuration.cases = matrix.cases;
    return true;
}

// Negates the rows named in the reflect list (every row for ALL).
void reflect_rows(const ConfigurationSpec& spec, Configuration& configuration) {
    if (spec.reflect_count == 0) return;
    for (int i = 0; i < configuration.rows; ++i) {
        const int number = configuration.row_numbers[static_cast<std::size_t>(i)];
        if (spec.reflect_count != -1 && std::find(spec.reflect.begin(), spec.reflect.end(), number) == spec.reflect.end())
            continue;
        for (int j = 0; j < configuration.columns; ++j)
            configuration.values[static_cast<std::size_t>(j * configuration.rows + i)] *= -1.0;
    }
}

// Padding columns have identifier 0 and a blank name.
void pad_configuration(Configuration& configuration, int max_rows, int dimensions) {
    change_leading_dimension(configuration.values, configuration.rows, configuration.columns, max_rows, dimensions);
    configuration.column_numbers.resize(static_cast<std::size_t>(dimensions), 0);
    configuration.column_names.resize(static_cast<std::size_t>(dimensions),
                                      std::string(static_cast<std::size_t>(core::kMatrixNameLength), ' '));
}

void print_reflection_line(const ConfigurationSpec& spec) {
    if (spec.reflect_count == 0) return;
    const std::string count = spec.reflect_count == -1 ? "ALL" : core::format_int(spec.reflect_count, 3);
    core::print_line("0" + count + " ROWS HAVE BEEN REFLECTED");
}

void print_configuration(const ConfigurationSpec& spec, const Configuration& configuration, int max_rows,
                         int dimensions) {
    print_reflection_line(spec);
    core::print_matrix(configuration.values, configuration.rows, dimensions, max_rows, configuration.row_numbers,
                       configuration.column_numbers, 9, 3, kConfigurationOptions, spec.name, configuration.row_names,
                       configuration.column_names);
    if (spec.center) core::print_line("0Configuration will be centered");
}

}  // namespace

void change_leading_dimension(std::vector<double>& matrix, int old_rows, int kept_columns, int new_rows,
                              int new_columns) {
    std::vector<double> result(static_cast<std::size_t>(std::max(new_rows, 0)) *
                                   static_cast<std::size_t>(std::max(new_columns, 0)),
                               0.0);
    const int rows = std::min(old_rows, new_rows);
    const int columns = std::min(kept_columns, new_columns);
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i)
            result[static_cast<std::size_t>(j) * static_cast<std::size_t>(new_rows) + static_cast<std::size_t>(i)] =
                matrix[static_cast<std::size_t>(j) * static_cast<std::size_t>(old_rows) + static_cast<std::size_t>(i)];
    matrix = std::move(result);
}

void read_compare_configurations(Configuration& problem, Configuration& target) {
    CompareOptions& options = compare_options();
    // Both reads happen (each consumes its unit's assignment); print_line
    // clears AbortFlag, so a failure is kept here.
    bool failed = !matrix_at_hand(kProblemUnit, options.problem.matrix_number) ||
                  !read_configuration(kProblemUnit, "01", options.problem, problem);
    // The file assigned to TMATIN wins over a session copy of the number.
    failed = !matrix_at_hand(kTargetUnit, options.target.matrix_number) ||
             !read_configuration(kTargetUnit, "01 F", options.target, target) || failed;
    if (failed) {
        core::set_abort_flag();
        return;
    }
    reflect_rows(options.problem, problem);
    reflect_rows(options.target, target);

    options.matched_rows = std::min(problem.rows, target.rows);
    options.max_rows = std::max(problem.rows, target.rows);
    options.dimensions = std::max(problem.columns, target.columns);
    pad_configuration(problem, options.max_rows, options.dimensions);
    pad_configuration(target, options.max_rows, options.dimensions);

    if (options.contract) core::print_line("0Problem allowed to contract or expand");
    core::print_line("0" + std::to_string(options.matched_rows) +
                     " ROWS CORRESPOND BETWEEN INPUT MATRICES\\-PROBLEM CONFIGURATION:");
    print_configuration(options.problem, problem, options.max_rows, options.dimensions);
    if (core::run_status().CancelFlag) return;
    core::print_line("-TARGET CONFIGURATION:");
    print_configuration(options.target, target, options.max_rows, options.dimensions);
}

void run_compare_command() {
    read_compare_options();
    if (core::aborted()) return;
    // The work arrays live in these two and go with them on every way out.
    try {
        Configuration problem;
        Configuration target;
        read_compare_configurations(problem, target);
        if (core::aborted() || core::run_status().CancelFlag) return;
        report_configuration_fit(problem, target);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
