// LOGIT_LINEAR's maximum-likelihood fit: damped Newton steps on the scaled
// information matrix, halving back along the last step when the likelihood
// did not rise, one trace line per iteration; then the covariance, the
// tables of a converged run, and MATOUT.
#include "regression/logit_linear/logit_linear.h"
#include "regression/logit_linear/logit_linear_detail.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

using detail::at;
using detail::cancelled;
using detail::packed_at;
using detail::page_for;

// Stands for the previous likelihood in the first iteration. A linear model that yields an
// impossible probability hands it back unchanged, which the loop then treats as no gain.
constexpr double kNoLikelihood = -1e35;
constexpr double kLinearBound = 0.000001;
constexpr int kMaxTries = 10;


// What one iteration prints. Tries counts the likelihood evaluations, and the two cosines compare
// the new correction with the score and with the last step, all in scaled units.
struct TraceLine {
    int Tries = 1;
    double Power = 0.0;
    double Convergence = 0.0;
    double CosScore = 0.0;
    double CosLast = 0.0;
};

void print_trace_line(int iteration, const TraceLine& t) {
    core::print_line(core::format_int(iteration, 10) + core::format_int(t.Tries, 6) + core::format_fixed(t.Power, 12, 5) +
                     core::format_fixed(t.Convergence, 15, 5) + core::format_fixed(t.CosScore, 14, 5) +
                     core::format_fixed(t.CosLast, 13, 5));
}

void fail_inversion() {
    core::report_error("Matrix could not be inverted");
    core::set_abort_flag();
}

// Cosine of two vectors; 0 when either is null.
double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        ab += a[k] * b[k];
        aa += a[k] * a[k];
        bb += b[k] * b[k];
    }
    return aa > 0.0 && bb > 0.0 ? ab / (std::sqrt(aa) * std::sqrt(bb)) : 0.0;
}

// Only Failed ends the estimation at once. After NotConverged the tables are left out, but MATOUT
// can still be written and a population-weighted stage still follows.
enum class Outcome { Converged, NotConverged, Failed };

// One estimation run from the current b, step and damping.
Outcome run_iterations(LogitLinearState& state, LogitWork& work, std::vector<double>& saved) {
    const int K = state.ColumnCount;
    std::vector<double>& b = work.Coefficients;
    std::vector<double>& g = work.Score;
    std::vector<double>& H = work.Information;
    std::vector<double>& s = work.Scale;
    std::vector<double>& step = work.Step;
    // Must match the weights used in the likelihood, so that LL / N is an average per unit of
    // weight.
    const double N = state.WeightingMode == kPopulationUnweighted ? state.CasesAccepted : state.SumOfWeights;
    double& lambda = work.Damping;

    double L0 = kNoLikelihood;
    TraceLine trace;
    // The helper subtracts 1, so at(K + 1) is simply K as a size, just as at(k + 1) below is k.
    std::vector<double> correction(at(K + 1));
    std::vector<double> previous(at(K + 1));
    state.Iterations = 0;
    state.LikelihoodPasses = 0;
    for (int it = 1; it <= state.Options.MaxIterations; ++it) {
        double LL = compute_model_likelihood(L0, b, g, H);
        state.Iterations = it;
        trace.Tries = 1;
        // An equal likelihood counts as a failure too, which is how a linear model outside its
        // bounds gets sent back.
        while (LL <= L0) {
            // Y is the share of the last step to keep.
            double Y = 0.5;
            if (it == 1) {
                // Toward the constant-only model, P(Y=1) = 0.5 for the linear one.
                if (state.Options.Linear) step[0] = b[0] - 0.5;
            } else {
                // D is the slope of the likelihood along the step at the last accepted point. It
                // needs ScoreCopy because the failed trial has overwritten g.
                double D = 0.0;
                for (int k = 0; k < K; ++k) D += step[at(k + 1)] * work.ScoreCopy[at(k + 1)];
                // The peak of the parabola through both likelihoods with slope D at the start.
                // With D = 4 and a fall from -100 to -102, Y is 2 / 6, a third of the step; with
                // no change in likelihood it is one half.
                Y = 0.5 * D / (L0 - LL + D);
            }
            if (++trace.Tries > kMaxTries) {
                trace.CosScore = -1.0;
                print_trace_line(it, trace);
                core::print_line("0***** Program unable to converge: Iteration " + core::format_int(it, 0));
                return Outcome::NotConverged;
            }
            for (int k = 0; k < K; ++k) {
                // b already includes the whole step, so taking off 1 - Y of it leaves the old
                // point plus Y times the step. The step shrinks to match, so another retry starts
                // from the same base.
                b[at(k + 1)] -= (1.0 - Y) * step[at(k + 1)];
                step[at(k + 1)] *= Y;
            }
            // More damping does not alter this retry; it shortens the correction solved for once a
            // trial is accepted.
            lambda *= 2.0;
            LL = compute_model_likelihood(L0, b, g, H);
        }
        // A step accepted at the first try earns lighter damping, bringing the next one closer to
        // a pure Newton step.
        if (trace.Tries == 1) lambda /= 10.0;
        L0 = LL;

        for (int k = 1; k <= K; ++k) {
            // Keeps the raw score before it is scaled, for the step-back calculation of the next
            // iteration.
            work.ScoreCopy[at(k)] = g[at(k)];
            const double diagonal = packed_at(H, k, k);
            if (diagonal == 0.0) {
                fail_inversion();
                return Outcome::Failed;
            }
            s[at(k)] = std::sqrt(diagonal);
            g[at(k)] /= s[at(k)];
            // Scaling brings the diagonal to 1. Row k needs only the scales up to k, which are
            // known by now, so rows must be handled in ascending order.
            for (int m = 1; m <= k; ++m) packed_at(H, k, m) /= s[at(k)] * s[at(m)];
            // With a unit diagonal the damping is relative: 0.01 adds one percent to each column
            // whatever its units.
            packed_at(H, k, k) = 1.0 + lambda;
        }
        // H is inverted in place, so form_covariance needs this copy of the matrix as it was
        // before.
        saved = H;
        if (!invert_leading_pivots(H, K)) {
            fail_inversion();
            return Outcome::Failed;
        }
        for (int k = 1; k <= K; ++k) {
            double c = 0.0;
            for (int m = 1; m <= K; ++m) c += packed_at(H, k, m) * g[at(m)];
            correction[at(k)] = c;
            // Puts the last step in the same scaled units as the correction. The first iteration
            // has no earlier step and uses the coefficients themselves.
            previous[at(k)] = (it == 1 ? b[at(k)] : step[at(k)]) * s[at(k)];
        }
        trace.CosScore = cosine(correction, g);
        trace.CosLast = cosine(correction, previous);
        double convergence = 0.0;
        for (int k = 1; k <= K; ++k) {
            // The scales cancel in this product, which equals the raw step times the raw score, so
            // the criterion does not depend on the predictors' units.
            convergence += std::abs(correction[at(k)] * g[at(k)]);
            step[at(k)] = correction[at(k)] / s[at(k)];
        }
        trace.Convergence = convergence / K;
        // The geometric mean of the probability the model gives to what was observed: LL = -50
        // with N = 100 gives exp(-0.5), about 0.61.
        trace.Power = std::exp(LL / N);
        state.PredictivePower = trace.Power;
        print_trace_line(it, trace);

        if (trace.CosScore <= 0.0001) {
            // A correction across the score: half a scaled gradient step instead.
            for (int k = 1; k <= K; ++k) step[at(k)] = 0.5 * g[at(k)] / s[at(k)];
            lambda *= 10.0;
        }
        // The step is taken before the convergence test, so the final coefficients lie one step
        // beyond the point whose likelihood was just printed.
        for (int k = 0; k < K; ++k) b[at(k + 1)] += step[at(k + 1)];
        if (trace.Convergence <= state.Options.Criterion) return Outcome::Converged;
    }
    core::print_line("0***** Max iterations exceeded");
    core::print_line("0***** Program unable to converge: Iteration " +
                     core::format_int(state.Options.MaxIterations + 1, 0));
    return Outcome::NotConverged;
}

// V := the inverse of the undamped scaled information, unscaled.
bool form_covariance(const LogitLinearState& state, LogitWork& work, std::vector<double>& saved) {
    const int K = state.ColumnCount;
    // The saved diagonal is 1 plus the damping it was built with, so work.Damping must still hold
    // that value here.
    for (int k = 1; k <= K; ++k) packed_at(saved, k, k) -= work.Damping;
    if (!invert_leading_pivots(saved, K)) {
        fail_inversion();
        return false;
    }
    // Inverting the scaled matrix multiplied each element by its two scales, so dividing by them
    // gives the covariance in the original units.
    for (int k = 1; k <= K; ++k)
        for (int m = 1; m <= k; ++m) packed_at(saved, k, m) /= work.Scale[at(k)] * work.Scale[at(m)];
    // From here on Information holds the covariance, not the information.
    work.Information = saved;
    return true;
}

// The coefficient vector with the raw constant, as matrix n of MATOUT.
void write_coefficient_matrix(LogitLinearState& state, const LogitWork& work) {
    const int K = state.ColumnCount;
    core::MatrixContents matrix;
    matrix.row_count = 1;
    matrix.column_count = K;
    matrix.row_numbers = {1};
    matrix.column_numbers = state.Columns.Variables;
    matrix.row_names = {"Vector variable"};
    matrix.column_names = work.Names;
    matrix.values = work.Coefficients;
    // Takes the centring back out of the constant: 5 at the means, with slope 2 and mean 1.5, is
    // written as 2. Indicators were never centred and need no correction.
    for (int k = 2; k <= K; ++k)
        if (!state.Columns.is_indicator(k)) matrix.values[0] -= work.Coefficients[at(k)] * work.Means[at(k)];
    matrix.cases = state.CasesAccepted;
    matrix.title = state.Options.MatrixTitle;
    // The linear analysis of a two-model run replaces the logit's file.
    core::write_matrix("MATOUT", state.Options.OutputMatrix, state.MatrixWritten ? "0011" : "001", matrix);
    state.MatrixWritten = true;
}

}  // namespace

double compute_model_likelihood(double previous, const std::vector<double>& b, std::vector<double>& score,
                                std::vector<double>& information) {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    ++state.LikelihoodPasses;
    const int K = state.ColumnCount;
    // In the unweighted stage of a population run the records still carry a weight, but it is
    // ignored.
    const bool weighted = state.weighted() && state.WeightingMode != kPopulationUnweighted;
    const bool logit = state.Options.Logit;
    std::fill(score.begin(), score.end(), 0.0);
    std::fill(information.begin(), information.end(), 0.0);

    // The regressors: 1, centred plain values, indicators as they stand.
    double* __restrict x = work.CaseBuffer.data();
    const double* const means = work.Means.data();
    const int* const categories = state.Columns.Categories.data();
    double* __restrict g = score.data();
    double* __restrict H = information.data();
    double LL = 0.0;
    const std::size_t records = work.Records.size();
    for (std::size_t r = 0; r < records; ++r) {
        const double* record = work.Records[r];
        const double y = std::trunc(record[0]);
        const double w = weighted ? record[K] : 1.0;
        x[0] = 1.0;
        double eta = b[0];
        for (int k = 1; k < K; ++k) {
            // Centring must agree with adjust_starting_coefficients and write_coefficient_matrix,
            // which shift the constant by the same means.
            x[k] = categories[k] == 0 ? record[k] - means[k] : record[k];
            eta += b[static_cast<std::size_t>(k)] * x[k];
        }
        double gradient = 0.0;  // d LL / d eta
        double curvature = 0.0;
        if (logit) {
            // Limiting the exponent to 100 either way keeps e finite, so p never becomes infinity
            // over infinity.
            const double e = std::exp(std::clamp(eta, -100.0, 100.0));
            const double p = e / (1.0 + e);
            // Beyond the limit log1p(e) stays near 100, and the larger value eta takes over: eta =
            // 250 with y = 0 contributes -250 times the weight.
            LL += w * (y * eta - std::max(std::log1p(e), eta));
            gradient = w * (y - p);
            curvature = w * p * (1.0 - p);
        } else {
            // q is the probability the linear model gives to the outcome observed.
            const double q = y == 1.0 ? eta : 1.0 - eta;
            // Leaves with score and information only partly summed. run_iterations sees no gain,
            // shortens the step and evaluates again before using either.
            if (q <= kLinearBound || q >= 1.0 - kLinearBound) return previous;
            LL += w * std::log(q);
            gradient = w / (y == 1.0 ? q : -q);
            curvature = w / (q * q);
        }
        // Walks the packed lower triangle, where row k has k + 1 elements; for K = 3 the rows
        // start at 0, 1 and 3.
        double* __restrict row = H;
        for (int k = 0; k < K; ++k) {
            g[k] += gradient * x[k];
            const double ck = curvature * x[k];
            for (int m = 0; m <= k; ++m) row[m] += ck * x[m];
            row += k + 1;
        }
    }
    return LL;
}

// Needs the records, means and starting coefficients that run_logit_data_pass leaves behind. The
// loop body runs once, or twice under population weights, where the second stage goes on from the
// coefficients, step and damping of the first.
void estimate_logit_linear_model() {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    const auto K = static_cast<std::size_t>(state.ColumnCount);
    work.Score.assign(K, 0.0);
    work.ScoreCopy.assign(K, 0.0);
    work.Information.assign(static_cast<std::size_t>(state.PackedSize), 0.0);
    work.Scale.assign(K, 1.0);
    work.Step = work.InitialStep;
    work.Damping = 0.01;

    while (true) {
        if (!page_for(5)) {
            core::set_abort_flag();
            return;
        }
        core::print_line("-         ?  ?      PREDICTIVE\\       ITER  TRIES     POWER      CONVERGENCE     "
                         "COS(C:S)  COS(C:CLAST)");
        std::vector<double> saved;
        const Outcome outcome = run_iterations(state, work, saved);
        if (outcome == Outcome::Failed) return;
        if (outcome == Outcome::NotConverged) {
            state.BothConverged = false;
        } else {
            if (!form_covariance(state, work, saved)) return;
            print_logit_coefficients();
            if (core::aborted()) return;
            analyze_predictive_power();
            if (core::aborted()) return;
        }
        // Under population weights only the weighted stage writes MATOUT, so the first stage's
        // coefficients are not put there.
        if (state.Options.OutputMatrix != 0 &&
            (state.WeightingMode == kPopulationWeighted || !state.Options.PopulationWeights)) {
            write_coefficient_matrix(state, work);
            if (core::aborted()) return;
        }
        if (state.WeightingMode != kPopulationUnweighted) return;
        // Changing the mode is what makes the next likelihood passes use the weights, and it also
        // ends the loop after the second round.
        state.WeightingMode = kPopulationWeighted;
        core::start_new_page();
        if (cancelled()) {
            core::set_abort_flag();
            return;
        }
        core::print_line("-Estimation begins using population weighted data:");
    }
}

}  // namespace kalv::regression
