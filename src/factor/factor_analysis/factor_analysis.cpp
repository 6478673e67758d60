// The FACTOR_ANALYSIS command driver and its per-analysis driver: the options,
// the union correlation matrix (from the correlation engine or MATIN), then
// each analysis cut out of it, checked, extracted and rotated.
#include "factor/factor_analysis/factor_analysis.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "factor/factor_analysis/factor_work.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kalv::factor {
namespace {

// Runs the command from options to rotations. run_factor_analysis_command has the options read
// into the module data, fills a FactorWork with the union matrix, and run_factor_analyses then
// takes the specs one by one. Two pieces of state are shared throughout: the session-wide module
// data, whose spec is the analysis in progress, and the FactorWork, whose union part stays while
// prepare_analysis renews the rest. Each analysis must be prepared, positioned, cut and extracted
// in that order before a rotation.
constexpr int kReportedUndefined = 10;
constexpr int kCorrelationEngineMatrix = 999;

using core::cancelled;

// The union matrix with its names, means and deviations; false after a
// failure (reported, AbortFlag set).
bool read_union_matrix(FactorWork& work) {
    FactorModuleData& data = factor_module_data();
    const int n = data.union_variable_count;
    core::MatrixContents matrix;
    matrix.row_count = n;
    matrix.row_numbers = data.variable_list;
    // Full storage with both triangles: a file may hold the whole square.
    const int result = core::read_matrix_file("MATIN", data.matrix_number, "02", matrix, true);
    if (core::aborted()) return false;
    data.case_count = matrix.cases;
    if (data.matrix_number != kCorrelationEngineMatrix)
        core::print_line("0Input matrix " + core::format_int(data.matrix_number, 0) + ", based on " +
                         core::format_int(data.case_count, 0) + " cases  " + matrix.title);
    // Bit 4 is masked out before the test, so results 1 and 5 are refused while 2, 3, 6 and 7 go
    // on.
    if ((result & ~4) < 2) {
        core::report_error("Means and standard deviations required but not present in matrix file");
        core::set_abort_flag();
        return false;
    }
    work.variable_names = std::move(matrix.row_names);
    work.means = std::move(matrix.means);
    work.standard_deviations = std::move(matrix.deviations);
    work.union_correlations.reshape(n, n);
    // The values are copied as one run of n * n, which relies on the full square storage asked for
    // in the read.
    std::copy_n(matrix.values.begin(), static_cast<std::size_t>(n) * static_cast<std::size_t>(n),
                work.union_correlations.span().begin());
    return true;
}

// The analysis matrix of the current spec in `loadings`; false when
// correlations are undefined (reported).
bool cut_analysis_matrix(FactorWork& work) {
    const FactorModuleData& data = factor_module_data();
    const int n = data.spec.variable_count;
    // Turns a place in the analysis into the user's variable number for messages. Both positions
    // and the union list are counted from 1, hence the two subtractions.
    const auto variable = [&](int i) {
        return data.variable_list[static_cast<std::size_t>(work.positions[static_cast<std::size_t>(i - 1)] - 1)];
    };
    int undefined = 0;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) {
            const double r = work.union_correlations(work.positions[static_cast<std::size_t>(j - 1)],
                                                     work.positions[static_cast<std::size_t>(i - 1)]);
            // The NaN test is needed on its own because a NaN fails every comparison. The diagonal
            // is checked as well.
            if (std::fabs(r) > 1.0 || std::isnan(r)) {
                // Counting goes on after the messages stop, so 13 undefined pairs give ten
                // messages and a line for 3 more.
                if (++undefined <= kReportedUndefined)
                    core::report_error("Correlation between variables " + core::format_int(variable(i), 0) +
                                       " and " + core::format_int(variable(j), 0) + " is undefined.");
                continue;
            }
            // Only one half is visited, so both halves are written to leave loadings a full
            // symmetric matrix.
            work.loadings(i, j) = r;
            work.loadings(j, i) = r;
        }
    }
    if (undefined == 0) return true;
    if (undefined > kReportedUndefined)
        core::report_error(" " + core::format_int(undefined - kReportedUndefined, 0) +
                           " additional undefined correlations found");
    return false;
}

// A rotation needs two factors at least.
bool can_rotate(const char* name) {
    // Prints as well as answers, so callers test whether the rotation was requested first;
    // otherwise the skipping line would appear for rotations nobody asked for.
    if (factor_module_data().factor_count >= 2) return true;
    core::print_line(std::string("0***** Only one factor--skipping ") + name + " rotation");
    return false;
}

}  // namespace

FactorModuleData& factor_module_data() {
    // Built on the first call and then kept, so values from an earlier command remain until
    // something sets them again.
    static FactorModuleData data;
    return data;
}

// Must come before positions and estimates are filled, since it resets both. The work object is
// reused, and without this a smaller analysis would see sizes and values of the one before.
void FactorWork::prepare_analysis(int n) {
    const auto size = static_cast<std::size_t>(n);
    positions.assign(size, 0);
    analysis_variables.assign(size, 0);
    analysis_names.assign(size, std::string(kLabelLength, ' '));
    loadings.reshape(n, n);
    vectors.reshape(n, n + 1);
    contributions.reshape(5, n);
    varimax_transformation = ColumnMatrix();  // each analysis rotates its own factors
    for (std::vector<double>* vector :
         {&estimates, &smc, &new_communalities, &communalities, &eigenvalues, &work_vector})
        vector->assign(size, 0.0);
}

void run_factor_analyses(FactorWork& work) {
    FactorModuleData& data = factor_module_data();
    const int union_count = data.union_variable_count;
    if (data.print_flags[kPrintCor]) {
        core::print_matrix(work.union_correlations.span(), union_count, union_count, union_count,
                           data.variable_list, data.variable_list, 9, 4, "00000101000011000000000",
                           "CORRELATIONS", work.variable_names, work.variable_names);
        if (cancelled()) return;
    }
    // The labels depend only on the factor number, so one set is built ahead of the loop and
    // serves the analyses in turn.
    work.column_numbers.resize(static_cast<std::size_t>(union_count) + 1);
    work.factor_labels.resize(static_cast<std::size_t>(union_count) + 1);
    for (int k = 1; k <= union_count + 1; ++k) {
        work.column_numbers[static_cast<std::size_t>(k - 1)] = k;
        work.factor_labels[static_cast<std::size_t>(k - 1)] =
            core::format_text(" FACTOR " + core::format_int(k, 0), kLabelLength);
    }

    data.analysis_count = 0;
    for (const FactorAnalysisSpec& spec : data.specs) {
        // Counted before anything can skip the analysis, so if the second of three is dropped the
        // last is still headed ANALYSIS 3.
        ++data.analysis_count;
        // cut_analysis_matrix and the rotation tests read the spec from the module data, so the
        // copy has to be made first.
        data.spec = spec;
        const int n = spec.variable_count;
        work.prepare_analysis(n);
        for (int i = 0; i < n; ++i)
            work.positions[static_cast<std::size_t>(i)] = core::find_or_insert_sorted_int(
                data.variable_list, spec.analysis_variable_list[static_cast<std::size_t>(i)], false);
        // The union list is ascending, so sorted positions mean ascending variables: with a union
        // of 3, 7, 12, a list of 12, 3 becomes positions 1, 3. This is also the order of the
        // estimates, which would otherwise go to the wrong variables.
        std::sort(work.positions.begin(), work.positions.end());
        std::copy(spec.estimates.begin(), spec.estimates.end(), work.estimates.begin());
        // Undefined correlations cost only this analysis; the next one still runs.
        if (!cut_analysis_matrix(work)) continue;

        // Only the second and later analyses get a new page and heading here.
        if (data.analysis_count >= 2) {
            core::start_new_page();
            if (cancelled()) return;
            core::print_line("0ANALYSIS " + core::format_int(data.analysis_count, 0) +
                             "\\0NUMBER OF VARIABLES = " + core::format_int(n, 0));
        }
        for (int i = 0; i < n; ++i) {
            const auto position = static_cast<std::size_t>(work.positions[static_cast<std::size_t>(i)] - 1);
            work.analysis_variables[static_cast<std::size_t>(i)] = data.variable_list[position];
            work.analysis_names[static_cast<std::size_t>(i)] = work.variable_names[position];
        }

        bool skip = false;
        extract_factors(work, skip);
        // An abort or a cancelled listing ends the whole command, whereas skip drops just the
        // current analysis, so the stronger condition is tested first.
        if (core::aborted() || cancelled()) return;
        if (skip) continue;
        if (data.spec.varimax_requested && can_rotate("VARIMAX")) rotate_varimax(work);
        if (core::aborted() || cancelled()) return;
        if (data.spec.oblimin_requested && can_rotate("OBLIMIN")) rotate_oblimin(work);
        if (core::aborted() || cancelled()) return;
    }
}

void run_factor_analysis_command() {
    read_factor_analysis_options();
    if (core::aborted()) return;
    try {
        FactorWork work;
        if (read_union_matrix(work)) run_factor_analyses(work);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    // Reached after a failed read and after running out of memory too, so the scores file is
    // closed on each path past the options.
    close_factor_scores_file();
}

}  // namespace kalv::factor
