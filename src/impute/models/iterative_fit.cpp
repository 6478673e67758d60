/*
 * Fits a logistic or Poisson model by repeated passes over the fit cases. In each pass
 * accumulate_pass turns the accepted cases into weights and residuals and sums them into one
 * packed triangle, with the information matrix in the coefficient rows and the score in the
 * target's row. The triangle is then inverted in place, and iterate_fit reads the Newton step from
 * the target's row. Everything but the link, the response and the starting likelihood comes from
 * the shared workspace, so its predictors, map, flags and coefficients must be set up first.
 */
#include "impute/models/iterative_fit.h"

#include <cmath>
#include <cstring>

#include "impute/models/linear_predictor.h"
#include "impute/models/model_workspace.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::models {
namespace {

using numerics::packed_index;
using numerics::packed_size;

constexpr double kSmallCoefficient = 0.01;

void warn(const char* first_line) {
    runtime::write_log_line(false, first_line);
    runtime::write_log_line(false, "           colinearity with dependent variable");
}

// The 0 returned without an offset variable makes poisson_terms leave the mean unscaled, just as
// it does for a case whose exposure is not positive.
double exposure_of(const ModelWorkspace& ws, const unsigned char* record) {
    return ws.offset_slot >= 0 ? record_number(record, ws.offset_slot) : 0.0;
}

// One pass: the information matrix and score at the current coefficients
// into the matrix; returns the log-likelihood.
double accumulate_pass(FitLink link, const FitResponse& response) {
    ModelWorkspace& ws = model_workspace();
    double* matrix = ws.matrix;
    const int target = ws.model_width - 1;
    // The triangle still holds the previous pass's inverse, and the sums below only add to it.
    std::memset(matrix, 0, static_cast<std::size_t>(packed_size(ws.model_width)) * sizeof(double));
    double log_likelihood = 0.0;
    while (const char* bytes = runtime::read_block_record(ws.fit_cases, nullptr, 0)) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes);
        double y = 0.0;
        if (!response(record, y)) continue;
        const std::vector<ModelColumn>& columns =
            case_model_columns(record, ws.predictors, ws.predictor_count, ws.column_map, 0);
        const double eta = linear_predictor(columns, ws.coefficients);
        const CaseTerms terms =
            link == FitLink::Logistic ? logistic_terms(eta, y) : poisson_terms(eta, y, exposure_of(ws, record));
        log_likelihood += terms.log_likelihood;
        for (std::size_t a = 0; a < columns.size(); ++a) {
            const double weighted = terms.weight * columns[a].value;
            double* row = matrix + packed_index(columns[a].column, 0);
            // Writing only up to b = a relies on the columns coming in ascending order; otherwise
            // an entry would land beyond its row of the packed lower triangle.
            for (std::size_t b = 0; b <= a; ++b) row[columns[b].column] += weighted * columns[b].value;
        }
        double* target_row = matrix + packed_index(target, 0);
        for (const ModelColumn& c : columns) target_row[c.column] += terms.residual * c.value;
        // The corner collects the residual sum of squares.
        target_row[target] += terms.residual * terms.residual;
    }
    // Rewinds so that the next pass starts again at the first case.
    runtime::close_block_file(ws.fit_cases, runtime::BlockRewind);
    return log_likelihood;
}

void clear_singular_entries(ModelWorkspace& ws) {
    const int coefficients = ws.coefficient_count;
    const ColumnFlag* flags = ws.column_flags;
    for (int i = 0; i < ws.model_width; ++i) {
        for (int j = 0; j <= i; ++j) {
            // The target's row has no flag, hence the range test before each flag is read.
            if ((i < coefficients && flags[i] < 0) || (j < coefficients && flags[j] < 0)) {
                ws.matrix[packed_index(i, j)] = 0.0;
            }
        }
    }
}

}  // namespace

// Any non-zero y counts as 1. Beyond the bound p would round to 0 or 1 and its logarithm could be
// infinite, so a well-predicted case adds 0 and a badly predicted one minus the bound. At eta = 0
// and y = 1 the terms are weight 0.25, residual 0.5 and log-likelihood about -0.693.
CaseTerms logistic_terms(double eta, double y) {
    const bool one = y != 0.0;
    if (eta > kLinkBound) return {0.0, one ? 0.0 : -1.0, one ? 0.0 : -kLinkBound};
    if (eta < -kLinkBound) return {0.0, one ? 1.0 : 0.0, one ? -kLinkBound : 0.0};
    const double p = 1.0 / (1.0 + std::exp(-eta));
    return {p * (1.0 - p), (one ? 1.0 : 0.0) - p, one ? std::log(p) : std::log(1.0 - p)};
}

// The weight is the mean, which is also the Poisson variance. The log-likelihood omits log(y!),
// which does not depend on the coefficients and so cannot affect comparisons between passes. With
// eta 0, exposure 2 and y 3, the mean is 2, the residual 1 and the log-likelihood 3 ln 2 - 2,
// about 0.079.
CaseTerms poisson_terms(double eta, double y, double exposure) {
    double mean = 0.0;
    if (eta > kLinkBound) {
        mean = kLargestMean;
    } else if (eta >= -kLinkBound) {
        mean = std::exp(eta);
        if (exposure > 0.0) {
            mean *= exposure;
            eta += std::log(exposure);
        }
    }
    return {mean, y - mean, eta * y - mean};
}

void iterate_fit(FitLink link, const FitResponse& response, double previous_log_likelihood) {
    ModelWorkspace& ws = model_workspace();
    const int coefficients = ws.coefficient_count;
    const int target = ws.model_width - 1;
    double* b = ws.coefficients;
    ColumnFlag* flags = ws.column_flags;
    auto* previous = runtime::getmem_array<double>(coefficients);
    // If the first pass already has to halve, it moves halfway toward all-zero coefficients.
    for (int j = 0; j < coefficients; ++j) previous[j] = 0.0;

    for (int pass = 1;; ++pass) {
        if (runtime::poll_for_interrupt()) runtime::abort_with_error("User interrupt");
        const double log_likelihood = accumulate_pass(link, response);
        for (int j = 0; j < coefficients; ++j) {
            // A coefficient marked singular in one pass is tried again in the next, since the
            // information matrix changes with the coefficients.
            if (flags[j] == -1) flags[j] = 1;
        }
        if (numerics::invert_by_cholesky(ws.matrix, flags, ws.model_width) != 0) {
            warn("  Warning: Null predictor covariance matrix due to");
            break;
        }
        // A limit of 0 or less is reached by the first pass.
        if (pass >= ws.iteration_limit) {
            warn("  Warning: Too many iterations, probably due to");
            break;
        }
        // A starting value of 0 means there is nothing to compare with yet. After a fall, neither
        // the earlier coefficients nor their likelihood are replaced, so repeated halvings close
        // in on the last accepted point: from 1 and 3 to 2, then 1.5. Each halving uses up a pass
        // of the limit.
        if (previous_log_likelihood != 0.0 && log_likelihood < previous_log_likelihood) {
            for (int j = 0; j < coefficients; ++j) b[j] = (b[j] + previous[j]) / 2.0;
            continue;
        }
        double largest_change = 0.0;
        for (int j = 0; j < coefficients; ++j) {
            previous[j] = b[j];
            if (flags[j] <= 0) continue;
            const double step = ws.matrix[packed_index(target, j)];
            // Near 0 a relative change would be misleadingly large: for a coefficient of 0.001 and
            // a step of 0.0005 this takes 0.0005, not 0.5.
            const double change = std::fabs(b[j]) > kSmallCoefficient ? std::fabs(step / b[j]) : std::fabs(step);
            if (change > largest_change) largest_change = change;
            b[j] += step;
        }
        if (largest_change < ws.tolerance) break;
        previous_log_likelihood = log_likelihood;
    }
    clear_singular_entries(ws);
    runtime::free_memory(previous);
}

}  // namespace impute::models
