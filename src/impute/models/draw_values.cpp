/*
 * Draws one value or code for a case from the model held in the workspace. Each draw forms the
 * case's linear predictor through eta_of and hands it on: to normal_value for amounts, to
 * code_from_eta for yes-or-no steps, or through exp for counts. The linear and mixed draws use the
 * target's bounds inside the normal draw, the count draw applies them afterwards, and the binary
 * and polytomous draws do not consult them. Every random number comes from the workspace's one
 * seed, so the order of the calls matters to the values drawn.
 */
#include "impute/models/draw_values.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "impute/models/iterative_fit.h"
#include "impute/models/linear_predictor.h"
#include "impute/models/model_workspace.h"
#include "impute/models/polytomous_layout.h"
#include "impute/numerics/normal_distribution.h"
#include "impute/numerics/random_numbers.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"

namespace impute::models {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
// A value at or below this marker is still to impute, or does not apply.
constexpr double kImputeMarker = -DBL_MAX / 4;

// Arithmetic operators and relations of a bounds clause.
enum BoundsOperator : int { kSet = 0, kSetNegative = 1, kAdd = 2, kSubtract = 3, kMultiply = 4, kDivide = 5 };
// Codes as they stand in the bounds program. compute_bounds steps over a clause with any other
// non-negative code, and a negative code ends the program.
enum BoundsRelation : int { kLessThan = 2, kAtMost = 3, kGreaterThan = 4, kAtLeast = 5 };

bool deterministic() { return *model_workspace().seed == 0; }

// The intercept is a coefficient index: 0 for a model at the start of the array, the amount part's
// own position in a mixed model.
double eta_of(const unsigned char* record, const double* coefficients, const std::int16_t* predictors, int count,
              const std::int16_t* map, int intercept) {
    return linear_predictor(case_model_columns(record, predictors, count, map, intercept), coefficients);
}

// The linear fit's and a binary or count model's linear predictor.
double model_eta(const unsigned char* record) {
    const ModelWorkspace& ws = model_workspace();
    return eta_of(record, ws.coefficients, ws.predictors, ws.predictor_count, ws.column_map, 0);
}

// Beyond the link bound the code is fixed and no random number is used, whatever the seed. For eta
// = 0.8, p is about 0.69: a uniform of 0.5 gives 1, one of 0.75 gives 0, and seed 0 gives 1.
int code_from_eta(double eta) {
    if (eta <= -kLinkBound) return 0;
    if (eta >= kLinkBound) return 1;
    const double p = 1.0 / (1.0 + std::exp(-eta));
    if (deterministic()) return p >= 0.5 ? 1 : 0;
    return numerics::draw_uniform(*model_workspace().seed) <= p ? 1 : 0;
}

// The lower bound is tested first, which decides the result when the bounds contradict each other:
// with 5 and 2, a value of 3 becomes 5 and a value of 6 becomes 2.
double cut_to(double value, double lower, double upper) {
    if (value < lower) return lower;
    if (value > upper) return upper;
    return value;
}

// A normal value about mu with the perturbed residual scale, drawn within
// the bounds when the target has them (computed already).
double normal_value(double mu, bool bounded, double lower, double upper) {
    const ModelWorkspace& ws = model_workspace();
    const double sigma = ws.residual_scale;
    // Without spread the value is the mean itself; this exit also keeps the divisions by sigma
    // below from dividing by zero.
    if (sigma == 0.0) return bounded ? cut_to(mu, lower, upper) : mu;
    if (!bounded) return mu + sigma * numerics::draw_normal_deviate(*ws.seed);
    // The draw is uniform between the normal probabilities of the two bounds and is then mapped
    // back. With mu 10, sigma 2, lower 10 and no upper bound, below is 0.5 and above 1; u = 0.5
    // gives probability 0.75, hence about 11.35. An open side takes 0 or 1 directly.
    const double below = lower == -DBL_MAX ? 0.0 : numerics::compute_normal_cdf((lower - mu) / sigma);
    const double above = upper == DBL_MAX ? 1.0 : numerics::compute_normal_cdf((upper - mu) / sigma);
    const double u = numerics::draw_uniform(*ws.seed);
    // The cut keeps rounding in the two normal functions from putting the value just outside a
    // bound.
    return cut_to(mu + sigma * numerics::compute_normal_quantile(below + u * (above - below)), lower, upper);
}

// A start of 0 or less means no bounds, so a clause list cannot begin at entry 0 of the program.
bool has_bounds() { return model_workspace().bounds_start > 0; }

// One clause's accumulator; false when a variable it names has no value in the case.
bool clause_value(const unsigned char* record, const std::int16_t* terms, int count, double& accumulator) {
    const ModelWorkspace& ws = model_workspace();
    accumulator = 0.0;
    // Terms are (operator, operand) pairs applied strictly left to right, without precedence: set
    // 10, subtract 2, multiply 3 gives 24.
    for (int t = 0; t < count; ++t) {
        const int op = terms[2 * t];
        const int operand = terms[2 * t + 1];
        double value;
        // A non-negative operand indexes the constants; a negative one names variable -1 -
        // operand, so -1 is variable 0 and -4 is variable 3.
        if (operand >= 0) {
            value = ws.constants[operand];
        } else {
            value = record_number(record, ws.slot_offsets[-1 - operand]);
            if (value <= kImputeMarker) return false;
        }
        switch (op) {
        case kSet: accumulator = value; break;
        case kSetNegative: accumulator = -value; break;
        case kAdd: accumulator += value; break;
        case kSubtract: accumulator -= value; break;
        case kMultiply: accumulator *= value; break;
        case kDivide:
            // A zero divisor ends the run, whereas a variable without a value merely drops its
            // clause.
            if (value == 0.0) runtime::abort_with_error(" Bounds divide by zero");
            accumulator /= value;
            break;
        default: break;
        }
    }
    return true;
}

}  // namespace

void compute_bounds(const unsigned char* record, double& lower, double& upper) {
    const ModelWorkspace& ws = model_workspace();
    lower = -DBL_MAX;
    upper = DBL_MAX;
    const std::int16_t* program = ws.bounds_program;
    // A clause is a relation, a term count and then that many pairs, so one with 3 terms takes 8
    // entries. Clauses can only narrow the interval, and their order does not change the result.
    for (int at = ws.bounds_start; program[at] >= 0;) {
        const int relation = program[at];
        const int count = program[at + 1];
        double accumulator = 0.0;
        if (clause_value(record, program + at + 2, count, accumulator)) {
            switch (relation) {
            // cut_to accepts the limit itself, so a strict relation moves the limit inward:
            // "greater than 0" becomes a lower bound of about 2.2e-16, and a value cut to it stays
            // positive.
            case kLessThan: upper = std::fmin(upper, accumulator - kEpsilon); break;
            case kAtMost: upper = std::fmin(upper, accumulator); break;
            case kGreaterThan: lower = std::fmax(lower, accumulator + kEpsilon); break;
            case kAtLeast: lower = std::fmax(lower, accumulator); break;
            default: break;
            }
        }
        at += 2 + 2 * count;
    }
    if (lower < upper) return;
    const std::string line = runtime::format_text("Bounds error for %s: min=%g, max=%g",
                                                  ws.variable_name(ws.target).c_str(), lower, upper);
    runtime::write_log_line(false, line);
    if (ws.print_level >= 3) runtime::print_listing_line(line, 2);
}

double draw_linear_value(const unsigned char* record) {
    double lower = -DBL_MAX;
    double upper = DBL_MAX;
    if (has_bounds()) compute_bounds(record, lower, upper);
    return normal_value(model_eta(record), has_bounds(), lower, upper);
}

int draw_binary_code(const unsigned char* record) { return code_from_eta(model_eta(record)); }

double draw_mixed_value(const unsigned char* record) {
    const ModelWorkspace& ws = model_workspace();
    const MixedLayout& layout = ws.mixed;
    double lower = -DBL_MAX;
    double upper = DBL_MAX;
    if (has_bounds()) compute_bounds(record, lower, upper);
    // When the bounds exclude 0, the zero-or-not part is skipped and the case goes straight to an
    // amount.
    const bool zero_allowed = !has_bounds() || (lower <= 0.0 && 0.0 <= upper);
    // The amount part's intercept follows the whole zero-or-not part, so an index of 0 means that
    // there is no such part.
    if (layout.amount_intercept != 0 && zero_allowed) {
        const double eta = eta_of(record, ws.coefficients, ws.predictors, layout.zero_predictors, ws.column_map, 0);
        if (eta <= -kLinkBound) return 0.0;
        if (eta < kLinkBound) {
            const double p = 1.0 / (1.0 + std::exp(-eta));
            if (deterministic() ? p < 0.5 : numerics::draw_uniform(*ws.seed) > p) return 0.0;
        }
    }
    // Predictors and map are shifted to the amount part but the coefficients are not: the amount
    // part's map entries already count from the start of the joint array.
    const double mu = eta_of(record, ws.coefficients, ws.predictors + layout.zero_predictors, layout.amount_predictors,
                             ws.column_map + layout.amount_map_start, layout.amount_intercept);
    return normal_value(mu, has_bounds(), lower, upper);
}

// Walks the categories in order, each modelled one asking "this category, or a later one?". Code 0
// stops there and code 1 goes on. With categories 0 and 1 modelled and 2 marked -2, codes 1 then 0
// give category 1, and codes 1 then 1 give category 2.
int draw_polytomous_code(const unsigned char* record) {
    const ModelWorkspace& ws = model_workspace();
    const int categories = ws.model_width - ws.coefficient_count;
    int final_category = categories - 1;
    int block = 0;
    for (int k = 0; k < categories; ++k) {
        const int mark = category_mark(k);
        if (mark == -2) final_category = k;
        if (mark < 0) continue;
        const double* coefficients = ws.coefficients + block * ws.coefficient_count;
        const double eta = eta_of(record, coefficients, ws.predictors, ws.predictor_count, ws.column_map, 0);
        if (code_from_eta(eta) == 0) return k;
        // Only modelled categories have a coefficient block, so the block number lags behind k
        // once a category has been skipped.
        ++block;
    }
    return final_category;
}

double draw_count_value(const unsigned char* record) {
    ModelWorkspace& ws = model_workspace();
    const double eta = model_eta(record);
    // The exposure as the case has it now, imputed when it was missing. One
    // that is no positive number (imputed at or below 0, or not applying)
    // gives no events; the dispatch says how many cases had none.
    const double exposure = ws.offset_slot >= 0 ? record_number(record, ws.offset_slot) : 1.0;
    double value = 0.0;
    // Written as a negation so that a NaN exposure is also counted here.
    if (!(exposure > 0.0)) {
        ++ws.cases_without_exposure;
    } else if (eta >= kLinkBound) {
        value = kLargestMean;
    } else if (eta > -kLinkBound) {
        const double mean = std::exp(eta) * exposure;
        // The mean itself: rounding it first would make every mean below 1/2 a 0.
        value = deterministic() ? std::floor(mean + 0.5) : numerics::draw_from_distribution(mean, *ws.seed);
    }
    // Bounds act on the finished count, including the 0 of a case without exposure: it moves to
    // the bound it violates, rounded to a whole number. A negative upper bound leaves no possible
    // count, and the result is 0.
    if (has_bounds()) {
        double lower = 0.0;
        double upper = 0.0;
        compute_bounds(record, lower, upper);
        if (upper < 0.0) return 0.0;
        if (value < lower) return std::floor(lower + 0.5);
        if (value > upper) return std::floor(upper + 0.5);
    }
    return value;
}

}  // namespace impute::models
