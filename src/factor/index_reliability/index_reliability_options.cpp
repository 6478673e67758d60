// INDEX_RELIABILITY's options: the run-wide statement, one statement per
// analysis, each validated before it is kept, and the matrix the analyses
// run on: read from MATIN, or computed by the correlation engine for the
// union of the analyses' variables.
#include "factor/index_reliability/index_reliability.h"

#include "core/correlation/correlation_engine.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/text_utils.h"
#include "resources/index_reliability_keywords.h"

#include <algorithm>

namespace kalv::factor {
namespace {

using namespace resources;

// Fills the session's block and delivers the matrix with its signs, from either the dialog or the
// run file. Both routes pass each analysis through validate_reliability_analysis and then
// accept_reliability_analysis, so they share the same rules. Matrix input is read before the first
// analysis, because validation looks variables up in it. Raw data goes the other way round: the
// union of variables must be complete before the correlations can be requested, and the result is
// then read back through the same matrix reader.
constexpr int kCorrelationEngineMatrix = 999;

// Goes through two steps: the keyword's first slot holds an index, and the integer is found at
// that index.
int given_integer(const core::OptionValues& values, int keyword) {
    return values.integer_at(values.slot(values.first_slot(keyword)));
}

// A list keyword uses adjacent slots, the start of its values and then their number. A count of -1
// or 0 never enters the loop and gives an empty list.
std::vector<int> given_list(const core::OptionValues& values, int keyword) {
    const int start = values.slot(values.first_slot(keyword));
    // ALL (-1) names no items here.
    const int count = values.slot(values.first_slot(keyword) + 1);
    std::vector<int> list;
    for (int k = 0; k < count; ++k) list.push_back(values.variable_at(start + k));
    return list;
}

void take_general_values(const core::OptionValues& values) {
    ReliabilityModuleData& data = reliability_module_data();
    data.matrix_number = given_integer(values, kReliabilityMatrix);
    // The two print choices sit in adjacent slots, correlations first.
    const int print = values.first_slot(kReliabilityPrint);
    data.print_correlations = values.slot(print) != 0;
    data.print_covariances = values.slot(print + 1) != 0;
    data.reverse_list = given_list(values, kReliabilityReverse);
    data.deletion_mode = values.slot(values.first_slot(kReliabilityDelete));
    data.recode_number = given_integer(values, kReliabilityRecode);
    data.weight_variable = given_integer(values, kReliabilityWeight);
}

// The analysis of one statement; the message of a refusal, or empty.
std::string take_analysis_values(const core::OptionValues& values, const ReliabilityMatrix& matrix,
                                 ReliabilityAnalysis& analysis) {
    const ReliabilityModuleData& data = reliability_module_data();
    analysis.kind = values.slot(values.first_slot(kReliabilityKind));
    analysis.minimum = given_integer(values, kReliabilityMinimum);
    analysis.criterion = given_integer(values, kReliabilityCriterion);
    analysis.name = std::string(core::trim_right(
        values.text_at(values.slot(values.first_slot(kReliabilityName)), kReliabilityNameLength)));
    analysis.items = given_list(values, kReliabilityItems);
    // The third slot of the item list holds its number of slashes, which validation needs for
    // COMPOSITE.
    const int slashes = values.slot(values.first_slot(kReliabilityItems) + 2);
    // Kept even if the analysis is then refused, as it records the last kind chosen, not the last
    // accepted.
    reliability_module_data().kind = analysis.kind;
    return validate_reliability_analysis(analysis, slashes, data.matrix_number != 0 ? &matrix.variables : nullptr);
}

// False when the options ended the command (AbortFlag set).
bool read_options_from_run_file(ReliabilityMatrix& matrix) {
    ReliabilityModuleData& data = reliability_module_data();
    core::read_filter_and_title(1);
    if (core::aborted()) return false;
    core::OptionValues values;
    core::parse_option_statement(ReliabilityGeneralKeywordTable, values);
    // Input that ends here is an abort, because no analysis has been read yet. In the loop below
    // the same condition is the normal end.
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    take_general_values(values);
    // Has to come before the loop, whose validation compares each analysis with the variables of
    // this matrix.
    if (data.matrix_number != 0 && !read_reliability_matrix(data.matrix_number, matrix)) return false;

    bool asked_again = false;
    for (;;) {
        // Each new statement begins a new parse, but one that follows a refusal continues the
        // parse already begun.
        if (!asked_again) core::begin_option_parse(core::session_settings().MaxMatrixDimension);
        asked_again = false;
        core::parse_option_statement(ReliabilityAnalysisKeywordTable, values);
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        if (values.InputEnded) return true;
        // A fresh object in each pass, so a refused statement leaves nothing behind for the next
        // one.
        ReliabilityAnalysis analysis;
        if (const std::string refusal = take_analysis_values(values, matrix, analysis); !refusal.empty()) {
            core::report_option_error(refusal);
            asked_again = true;
            continue;
        }
        accept_reliability_analysis(analysis);
    }
}

}  // namespace

// Corrects the analysis as well as checking it, and the order matters: the zeros go before the
// items are counted, and the count is known before it limits the minimum. A caller must use the
// analysis as it is afterwards, and drop it if a message comes back.
std::string validate_reliability_analysis(ReliabilityAnalysis& analysis, int slash_count,
                                          const std::vector<int>* matrix) {
    if (analysis.kind == kCriterionKind && analysis.criterion == 0) return "You need to specify a criterion variable.";
    // Only COMPOSITE keeps its lists apart; elsewhere "/" joins them.
    if (analysis.kind != kCompositeKind) std::erase(analysis.items, 0);
    if (analysis.kind == kStepwiseKind && analysis.minimum <= 2) analysis.minimum = 2;
    // Separators are not counted, so the COMPOSITE list 3/5, stored as {3, 0, 5}, counts as two
    // variables.
    const int count = static_cast<int>(std::count_if(analysis.items.begin(), analysis.items.end(),
                                                     [](int item) { return item != 0; }));
    if (count <= 1) return "Need more than one variable.";
    // With five items, a minimum of 9 becomes 5, which means no deletions and just the final
    // table.
    if (analysis.kind == kStepwiseKind) analysis.minimum = std::min(analysis.minimum, count);
    if (analysis.kind == kCompositeKind) {
        const auto separator = std::find(analysis.items.begin(), analysis.items.end(), 0);
        // Exactly one separator with items on both sides is accepted: {3, 0, 5} passes, {0, 3, 5}
        // and {3, 5, 0} do not. This keeps both sub-scales non-empty for the composite
        // correlation.
        if (slash_count != 1 || separator == analysis.items.end() || separator == analysis.items.begin() ||
            separator + 1 == analysis.items.end())
            return "COMPOS requires variable list of form list1/list2.";
    }
    // Sorts a copy, because the order of the items and the separator is still needed. Equal
    // numbers then stand side by side, which also finds a variable that is in both COMPOSITE
    // lists.
    std::vector<int> sorted;
    std::copy_if(analysis.items.begin(), analysis.items.end(), std::back_inserter(sorted),
                 [](int item) { return item != 0; });
    // Including the criterion keeps it from being one of its own items, where its variance would
    // count as a covariance.
    if (analysis.kind == kCriterionKind) sorted.push_back(analysis.criterion);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return "Duplicate variable in list.";
    if (matrix != nullptr) {
        const auto in_matrix = [matrix](int variable) {
            return std::find(matrix->begin(), matrix->end(), variable) != matrix->end();
        };
        if (analysis.kind == kCriterionKind && !in_matrix(analysis.criterion)) return "Criterion variable not in matrix.";
        for (const int item : analysis.items)
            if (item != 0 && !in_matrix(item)) return "Item variable not in matrix";
    }
    return {};
}

// On raw data the analyses build up one ascending list without repeats: items {4, 9} followed by
// {7, 4} leave {4, 7, 9}. The matrix number must still be 0 at this point, which is why it is set
// to the engine's number only after the last analysis.
void accept_reliability_analysis(const ReliabilityAnalysis& analysis) {
    ReliabilityModuleData& data = reliability_module_data();
    data.analyses.push_back(analysis);
    if (data.matrix_number != 0) return;
    for (const int item : analysis.items)
        if (item != 0) core::find_or_insert_sorted_int(data.variable_list, item, true);
    if (analysis.kind == kCriterionKind) core::find_or_insert_sorted_int(data.variable_list, analysis.criterion, true);
}

bool read_reliability_matrix(int matrix_number, ReliabilityMatrix& matrix) {
    core::MatrixContents contents;
    // Full storage with both triangles: a file may hold the whole square.
    const int result = core::read_matrix_file("MATIN", matrix_number, "02", contents, true);
    if (core::aborted()) return false;
    const int n = contents.row_count;
    // A column count of 0 is accepted as unstated, and the number of values then decides whether
    // the full square is there.
    if ((contents.column_count != 0 && contents.column_count != n) ||
        contents.values.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
        core::report_error("Correlation matrix is not square");
        core::set_abort_flag();
        return false;
    }
    // Without a deviation for every variable the correlations could not be turned into
    // covariances.
    if ((result & ~4) < 2 || contents.deviations.size() < static_cast<std::size_t>(n)) {
        core::report_error("Means and standard deviations required but not present in matrix file");
        core::set_abort_flag();
        return false;
    }
    matrix.variables = contents.row_numbers;
    matrix.variables.resize(static_cast<std::size_t>(n));
    matrix.names = std::move(contents.row_names);
    // Missing names are filled with blanks, so that every variable has an entry the printing code
    // can index.
    matrix.names.resize(static_cast<std::size_t>(n), std::string(core::kMatrixNameLength, ' '));
    matrix.deviations = std::move(contents.deviations);
    matrix.deviations.resize(static_cast<std::size_t>(n));
    matrix.title = std::move(contents.title);
    // The packed triangle needs n(n+1)/2 elements, 10 for n = 4.
    matrix.correlations.assign(static_cast<std::size_t>(n * (n + 1) / 2), 0.0);
    // Takes only the lower triangle of the square, which is stored by columns. For n = 3, row 3
    // and column 1 come from values[2] and go to element 3 of the packed rows.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j)
            matrix.correlations[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)] =
                contents.values[static_cast<std::size_t>((j - 1) * n + (i - 1))];
    return true;
}

void read_index_reliability_options(ReliabilityMatrix& matrix) {
    ReliabilityModuleData& data = reliability_module_data();
    // The block lasts for the session, so lists left by an earlier command would otherwise be run
    // again or widen the request for correlations.
    data.analyses.clear();
    data.variable_list.clear();
    data.reverse_list.clear();
    core::begin_option_parse(core::session_settings().MaxMatrixDimension);
    if (core::is_dialog_mode()) {
        if (!read_index_reliability_dialog(matrix)) return;
    } else if (!read_options_from_run_file(matrix)) {
        return;
    }
    // Input may end properly without a single analysis; the flag then keeps the command from going
    // on to an empty run.
    if (data.analyses.empty()) {
        core::set_abort_flag();
        return;
    }
    if (data.matrix_number == 0) {
        core::print_run_conditions(data.weight_variable, data.recode_number);
        // From here on the run counts as matrix input. This is done after the last analysis is
        // accepted, since 0 is what makes the union of variables grow.
        data.matrix_number = kCorrelationEngineMatrix;
        core::request_correlations({.MatrixNumber = kCorrelationEngineMatrix,
                                    .DeletionMode = data.deletion_mode,
                                    .VariableCount = static_cast<int>(data.variable_list.size()),
                                    .RecodeSet = data.recode_number,
                                    .WeightVariable = data.weight_variable},
                                   data.variable_list);
        if (core::aborted()) return;
        if (!read_reliability_matrix(kCorrelationEngineMatrix, matrix)) return;
    }
    // Built last because the signs follow the order of the matrix variables, known only now.
    // Reversal leaves the correlations untouched: with one of two variables reversed, r = -0.5
    // enters the sums as +0.5. A reversed variable that is not in the matrix has no effect.
    matrix.signs.clear();
    for (const int variable : matrix.variables)
        matrix.signs.push_back(std::find(data.reverse_list.begin(), data.reverse_list.end(), variable) !=
                                       data.reverse_list.end()
                                   ? -1
                                   : 1);
}

}  // namespace kalv::factor
