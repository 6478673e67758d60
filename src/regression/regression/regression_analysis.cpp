// REGRESSION's analyses: each regression's correlation submatrix swept in
// place, and the report of its equation (summary, Durbin-Watson,
// coefficient table, coefficient covariances).
#include "regression/regression/regression.h"
#include "regression/regression/regression_case_fit.h"

#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/fit_rounding.h"
#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kalv::regression {
namespace {

constexpr core::PrintMatrixOptions kMatrixOptions = "00000100000011000000000";
constexpr int kNameLength = 24;
constexpr int kWidePageWidth = 136;
// The t field of either layout (the narrow one's blank before it included).
constexpr int kTWidth = 9;
constexpr double kLargestPrintedProbability = 0.999;
// A few units of rounding, beside the largest standardized coefficient.
constexpr double kCoefficientNoise = 16.0 * std::numeric_limits<double>::epsilon();

bool cancelled() { return core::run_status().CancelFlag; }

int entry_variable(int position) {
    return regression_state().VariableList[static_cast<std::size_t>(position - 1)];
}

// One accepted case as a fit sees it: its residual, the dependent and the
// fitted part about their means (about 0 without an intercept), and the
// size of the terms the residual is taken from.
struct CaseResidual {
    double e = 0.0;
    double y = 0.0;
    double fitted = 0.0;
    double size = 0.0;  // |y| + |B_i x_i| over the predictors, as the data hold them
};

// Calls visit(residual, w) for each case the cycle accepted, in file order;
// false when the cases cannot be had. The residuals are taken about the
// means, so that values far from 0 keep the digits in which they differ;
// without an intercept about 0.
template <typename Visit>
bool for_each_residual(const RegressionEquation& equation, Visit visit) {
    const RegressionState& state = regression_state();
    const std::vector<int> predictors = equation_predictors(equation);
    const bool centred = !equation.Definition->ZeroIntercept;
    return for_each_accepted_case([&](const double* values, double w) {
        const auto value = [&](int local) { return state.entry_value(entry_of(equation, local), values); };
        const auto about_mean = [&](int local, double x) {
            return centred ? x - equation.Means[static_cast<std::size_t>(local - 1)] : x;
        };
        CaseResidual residual;
        const double y = value(equation.y);
        residual.y = about_mean(equation.y, y);
        residual.size = std::abs(y);
        for (const int l : predictors) {
            const double b = equation.B[static_cast<std::size_t>(l - 1)];
            const double x = value(l);
            residual.fitted += b * about_mean(l, x);
            residual.size += std::abs(b * x);
        }
        residual.e = residual.y - residual.fitted;
        visit(residual, w);
    });
}

std::string dependent_line(const RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    const int entry = entry_of(equation, equation.y);
    return "0DEPENDENT VARIABLE IS " + core::format_variable_number(entry_variable(entry), 0, false) +
           ": " + core::format_text(state.Names[static_cast<std::size_t>(entry - 1)], kNameLength);
}

// "V5", or "V5-2" for the dummy of code 2: 9 characters.
std::string coefficient_label(int entry) {
    const RegressionState& state = regression_state();
    std::string label = core::format_variable_number(entry_variable(entry), 6, true);
    if (state.is_dummy_entry(entry))
        label += "-" + core::format_int(state.DummyCodes[static_cast<std::size_t>(entry - 1)], 0);
    return core::format_text(core::format_text(label, 12), 9);
}

// The criteria of a step-wise regression, each on a line of its own.
void print_criteria(const RegressionDefinitionRecord& definition) {
    if (definition.ProbabilityCriteria) {
        core::print_line("\\0    PROBABILITY TO ENTER " + core::format_fixed(definition.ProbabilityToEnter, 6, 3) +
                         "\\0    PROBABILITY TO REMOVE" + core::format_fixed(definition.ProbabilityToRemove, 6, 3));
    } else {
        core::print_line("\\0    F-LEVEL TO ENTER " + core::format_fixed(definition.FToEnter, 16, 3) +
                         "\\0    F-LEVEL TO REMOVE" + core::format_fixed(definition.FToRemove, 16, 3));
    }
}

// Residual degrees of freedom before any sweep; a step-wise regression
// starts with no predictor in.
int initial_degrees_of_freedom(const RegressionDefinitionRecord& definition) {
    return regression_state().CasesAccepted - (definition.Stepwise ? 1 : definition.size()) +
           (definition.ZeroIntercept ? 1 : 0);
}

bool durbin_watson_wanted(const RegressionState& state) {
    return state.PrintDurbinWatson && !state.DummyDescription && state.MatrixNumber == 0;
}

void print_coefficient_covariances(const RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    const std::vector<int> predictors = equation_predictors(equation);
    const int k = static_cast<int>(predictors.size());
    const double scale =
        equation.SE * equation.SE * state.SumOfWeights / state.CasesAccepted;
    std::vector<double> full(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
    std::vector<int> numbers;
    std::vector<std::string> labels;
    for (int c = 0; c < k; ++c) {
        const int j = predictors[static_cast<std::size_t>(c)];
        const int entry = entry_of(equation, j);
        numbers.push_back(entry_variable(entry));
        labels.push_back(state.Names[static_cast<std::size_t>(entry - 1)]);
        for (int r = 0; r < k; ++r) {
            const int i = predictors[static_cast<std::size_t>(r)];
            full[static_cast<std::size_t>(c * k + r)] =
                scale * equation.inverse_at(i, j) /
                (equation.q[static_cast<std::size_t>(i - 1)] * equation.q[static_cast<std::size_t>(j - 1)]);
        }
    }
    core::print_matrix(full, k, k, k, numbers, numbers, 13, 6, kMatrixOptions,
                       "B-COEFFICIENT COVARIANCE MATRIX", labels, labels);
}

void analyse_regression(const RegressionDefinitionRecord& definition) {
    const RegressionState& state = regression_state();
    RegressionEquation equation;
    equation.Definition = &definition;
    equation.n = definition.size();
    equation.y = definition.DependentPosition;
    const std::string dependent = dependent_line(equation);
    core::start_new_page();
    if (cancelled()) return;
    if (definition.Stepwise) {
        core::print_line("-STEP-WISE REGRESSION");
        core::print_line(dependent);
        print_criteria(definition);
    } else {
        core::print_line("-STANDARD REGRESSION");
    }
    core::print_line(dependent);
    if (cancelled()) return;
    if (initial_degrees_of_freedom(definition) < 1) {
        core::print_line("0***** No degress of freedom--too few cases");
        return;
    }
    if (!set_up_regression(definition, equation)) return;
    if (definition.Stepwise) {
        core::print_line("0    STANDARD ERROR OF Y" +
                         core::format_fixed(equation.sy / std::sqrt(equation.df), 14, 4));
        if (cancelled()) return;
        run_stepwise_regression(equation);
    } else if (solve_standard_regression(equation)) {
        print_regression_equation(equation);
    } else {
        core::print_line("0***** Matrix is singular");
        return;
    }
    if (equation.Unusable || core::aborted() || cancelled()) return;
    if (state.PrintCoefficientCovariances) {
        print_coefficient_covariances(equation);
        if (core::aborted() || cancelled()) return;
    }
    if (definition.Residuals) write_regression_residual_recodes(equation);
}

CoefficientRow coefficient_row(const RegressionEquation& equation, int local) {
    const RegressionState& state = regression_state();
    const auto l = static_cast<std::size_t>(local - 1);
    const double inverse = equation.inverse_at(local, local);
    const double qy = equation.q[static_cast<std::size_t>(equation.y - 1)];
    const int entry = entry_of(equation, local);
    CoefficientRow row;
    row.Label = coefficient_label(entry);
    row.Name = " " + core::format_text(state.Names[static_cast<std::size_t>(entry - 1)], kNameLength);
    row.B = equation.B[l];
    row.Beta = equation.Beta[l];
    row.SigmaB = std::sqrt(inverse) * equation.Sigma / equation.q[l];
    row.T = row.B / row.SigmaB;
    if (!equation.T.empty()) {
        const core::DoubleDouble& t = equation.T[l];
        row.T = t.hi;
        row.TLow = t.lo;
    }
    row.TDigits = equation.TDigits;
    row.SigmaBeta = equation.q[l] * row.SigmaB / qy;
    const double t2 = row.T * row.T;
    row.Probability = core::compute_f_tail_probability(1, equation.df, t2);
    row.PartialR = std::copysign(std::sqrt(t2 / (t2 + equation.df)), row.B);
    row.MarginalRSquared = row.Beta * row.Beta / inverse;
    row.PartR = std::sqrt(row.MarginalRSquared);
    row.CovarianceRatio = 1.0 - 1.0 / inverse;
    return row;
}

std::string coefficient_fields(const CoefficientRow& row) {
    return row.Label + row.Name + core::format_general(row.B, 12, 5) +
           core::format_general(row.SigmaB, 13, 5) + core::format_general(row.Beta, 13, 5) +
           core::format_general(row.SigmaBeta, 13, 5);
}

std::string t_fields(const CoefficientRow& row, int t_width) {
    // Its magnitude, with the digits past the double's.
    const double sign = row.T < 0.0 ? -1.0 : 1.0;
    return core::format_fixed_digits(sign * row.T, sign * row.TLow, t_width, 4, row.TDigits) + "(" +
           core::format_fixed(std::min(row.Probability, kLargestPrintedProbability), 5, 3) + ")" +
           core::format_fixed(row.CovarianceRatio, 9, 4);
}

void print_coefficient_table(const RegressionEquation& equation) {
    std::vector<CoefficientRow> rows;
    for (const int l : equation_predictors(equation)) rows.push_back(coefficient_row(equation, l));
    const std::string coefficient_heading =
        " VARIABLE     NAME                    B         SIGMA(B)      BETA       SIGMA(BETA)";
    const bool wide = core::session_settings().PageWidth >= kWidePageWidth;
    // A large t keeps a blank before it: its column widens for the table.
    core::NumberColumn t_column(kTWidth, 4);
    for (const CoefficientRow& row : rows) t_column.fit(std::abs(row.T));
    if (wide) {
        core::print_line(t_column.widen(core::format_text("-   ?  ?  ?  ?  ?  ?", 85) +
                                            "  PARTIAL  PART  MARGINAL       ?       COVARIANCE",
                                        110));
        core::print_line(t_column.widen(coefficient_heading + "     R       R     RSQD    T-RATIO(PROB)   RATIO\\", 109));
        for (const CoefficientRow& row : rows) core::print_line(format_wide_coefficient_row(row, t_column.extra()));
        return;
    }
    // Still too wide for an 80-column page: SIGMA(BETA) goes on in a block of its own.
    std::vector<std::string> lines = {"0" + coefficient_heading.substr(1), " "};
    for (const CoefficientRow& row : rows) lines.push_back(format_narrow_coefficient_row(row));
    constexpr int kCoefficientWidths[] = {12, 13, 13, 13};
    const std::size_t key = rows.empty() ? 0 : rows.front().Label.size() + rows.front().Name.size();
    core::print_in_column_blocks(lines, key, core::column_ends(key, kCoefficientWidths));
    bool first = true;
    for (const CoefficientRow& row : rows) {
        std::string line = format_narrow_statistics_row(row, t_column.extra());
        if (first) line.front() = '0';  // one blank line between the blocks
        first = false;
        core::print_line(line);
    }
}

}  // namespace

std::string format_wide_coefficient_row(const CoefficientRow& row, int t_extra) {
    return coefficient_fields(row) + core::format_fixed(row.PartialR, 8, 3) +
           core::format_fixed(row.PartR, 8, 3) + core::format_fixed(row.MarginalRSquared, 8, 4) +
           t_fields(row, kTWidth + t_extra);
}

std::string format_narrow_coefficient_row(const CoefficientRow& row) { return coefficient_fields(row); }

std::string format_narrow_statistics_row(const CoefficientRow& row, int t_extra) {
    return row.Label + row.Name + core::format_fixed(row.PartialR, 6, 3) +
           core::format_fixed(row.PartR, 7, 3) + core::format_fixed(row.MarginalRSquared, 8, 4) +
           t_fields(row, kTWidth + t_extra);
}

double compute_durbin_watson(const RegressionEquation& equation) {
    double squares = 0.0;
    double differences = 0.0;
    double previous = 0.0;
    bool first = true;
    for_each_residual(equation, [&](const CaseResidual& residual, double) {
        const double e = residual.e;
        squares += e * e;
        if (!first) differences += (e - previous) * (e - previous);
        first = false;
        previous = e;
    });
    return squares > 0.0 ? differences / squares : 0.0;
}

bool set_up_regression(const RegressionDefinitionRecord& definition, RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    const bool zero = definition.ZeroIntercept;
    equation.Definition = &definition;
    equation.n = definition.size();
    equation.y = definition.DependentPosition;
    equation.Status = definition.Flags;
    equation.df = initial_degrees_of_freedom(definition);
    equation.Determinant = 1.0;

    const std::vector<double>& source = zero ? state.ZeroCorrelations : state.Correlations;
    const std::vector<double>& roots = zero ? state.ZeroRootSumsOfSquares : state.RootSumsOfSquares;
    const int n = equation.n;
    equation.R.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2, 0.0);
    equation.q.assign(static_cast<std::size_t>(n), 0.0);
    equation.Means.assign(static_cast<std::size_t>(n), 0.0);
    for (int a = 1; a <= n; ++a) {
        const int i = entry_of(equation, a);
        equation.q[static_cast<std::size_t>(a - 1)] = roots[static_cast<std::size_t>(i - 1)];
        equation.Means[static_cast<std::size_t>(a - 1)] = state.Means[static_cast<std::size_t>(i - 1)];
        for (int b = 1; b <= a; ++b) {
            const int j = entry_of(equation, b);
            double r = source[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
            if (!zero && a != b && std::abs(r) > 1.0) {
                // Rounding may pass 1 by a hair; more is a bad matrix.
                if (std::abs(r) > 1.0 + kCorrelationTolerance) {
                    core::print_line("0Correlation between variables " +
                                     core::format_int(entry_variable(j), 0) + " and " +
                                     core::format_int(entry_variable(i), 0) + " undefined");
                    return false;
                }
                r = std::copysign(1.0, r);
            }
            equation.R[static_cast<std::size_t>(core::get_packed_index(a, b) - 1)] = r;
        }
    }
    const double qy = equation.q[static_cast<std::size_t>(equation.y - 1)];
    equation.SSy = qy * qy;
    equation.sy = std::sqrt(state.CasesAccepted / state.SumOfWeights) * qy;
    return true;
}

bool solve_standard_regression(RegressionEquation& equation) {
    double determinant = 1.0;
    int error = 0;
    core::sweep_packed_matrix(equation.R, 1, equation.n, equation.n, equation.Status, kCandidateFlag,
                              determinant, error, kCorrelationTolerance);
    if (error != 0) return false;
    equation.Determinant = determinant;
    return true;
}

namespace {

// Sums of the sizes of the standardized coefficients (plus 1): what
// magnifies the rounding of the sums.
struct SweptSizes {
    double magnitude = 1.0;
};

SweptSizes swept_sizes(const RegressionEquation& equation, const std::vector<int>& predictors) {
    SweptSizes sizes;
    for (const int l : predictors) sizes.magnitude += std::abs(equation.Beta[static_cast<std::size_t>(l - 1)]);
    return sizes;
}

// The rounding that 1 - R^2 from the sweep may carry; through the origin
// the dependent's mean beside its spread magnifies it further.
double swept_rounding(const RegressionEquation& equation, const SweptSizes& sizes) {
    const RegressionState& state = regression_state();
    double rounding = core::fit_rounding(state.CasesAccepted, equation.n, sizes.magnitude);
    if (equation.Definition->ZeroIntercept) {
        const int entry = entry_of(equation, equation.y);
        const double spread = state.RootSumsOfSquares[static_cast<std::size_t>(entry - 1)];
        rounding *= spread > 0.0 ? equation.SSy / (spread * spread) : std::numeric_limits<double>::infinity();
    }
    return rounding;
}

// How far one refinement step from the sums' inverse can leave the
// coefficients' error: the sums' rounding times the condition of the
// predictors' correlations, at most n times the largest diagonal of their
// inverse (1 / (1 - R^2) of each on the others).
double refinement_contraction(const RegressionEquation& equation, const std::vector<int>& predictors) {
    const RegressionState& state = regression_state();
    double largest_inverse = 1.0;
    for (const int l : predictors) largest_inverse = std::max(largest_inverse, equation.at(l, l));
    const double n = static_cast<double>(predictors.size()) + 1.0;
    return std::numeric_limits<double>::epsilon() * (std::sqrt(std::max<double>(state.CasesAccepted, 0.0)) + n) * n *
           largest_inverse;
}

constexpr int kSumsDigits = 11;

// The digits the fit holds of F, which goes with 1 / (1 - R^2) carrying
// `relative` error, and of SE and t, which go with its root: `least` at least.
void set_fit_digits(RegressionEquation& equation, double relative, int least) {
    equation.FDigits = core::significant_digits(relative, least);
    equation.SEDigits = core::significant_digits(0.5 * relative, least);
    equation.TDigits = equation.SEDigits;
}

// Above this the refinement step need not leave a double's digits.
constexpr double kMostContraction = 1e-9;
// Whether a double's rounding of the values and of the residual taken
// from them could reach the 13th digit of the residual sum of squares: the
// terms' size (means and four spreads) beside the residuals' root mean
// square.
bool residuals_need_extended(const RegressionEquation& equation, const std::vector<int>& predictors,
                             double rest, double magnitude) {
    const auto y = static_cast<std::size_t>(equation.y - 1);
    double size = std::abs(equation.Means[y]) + 4.0 * equation.sy * magnitude;
    for (const int l : predictors)
        size += std::abs(equation.B[static_cast<std::size_t>(l - 1)] * equation.Means[static_cast<std::size_t>(l - 1)]);
    const double residual = std::sqrt(std::max(rest, 0.0)) * equation.sy;
    return !(std::numeric_limits<double>::epsilon() * size <= 1e-13 * residual);
}

}  // namespace

void compute_regression_statistics(RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    const double W = state.SumOfWeights;
    const int Nc = state.CasesAccepted;
    const bool zero = equation.Definition->ZeroIntercept;
    const std::vector<int> predictors = equation_predictors(equation);
    const auto y = static_cast<std::size_t>(equation.y - 1);
    const double residual = equation.at(equation.y, equation.y);
    equation.k = static_cast<int>(predictors.size());

    double h0 = zero ? 0.0 : 1.0 / W;
    equation.B.assign(static_cast<std::size_t>(equation.n), 0.0);
    equation.Beta.assign(static_cast<std::size_t>(equation.n), 0.0);
    double largest = 1.0;
    for (const int i : predictors) {
        const auto a = static_cast<std::size_t>(i - 1);
        equation.Beta[a] = equation.beta_of(i);
        largest = std::max(largest, std::abs(equation.Beta[a]));
    }
    // A coefficient at the rounding level of the largest is 0 (a group
    // against one with the same mean), not noise printed as 0.2E-16.
    for (const int i : predictors) {
        double& beta = equation.Beta[static_cast<std::size_t>(i - 1)];
        if (std::abs(beta) <= kCoefficientNoise * largest) beta = 0.0;
    }
    double m = 0.0;  // the sum of B_i times mean_i
    for (const int i : predictors) {
        const auto a = static_cast<std::size_t>(i - 1);
        equation.B[a] = equation.Beta[a] * equation.q[y] / equation.q[a];
        m += equation.B[a] * equation.Means[a];
        if (zero) continue;
        for (const int j : predictors) {
            const auto b = static_cast<std::size_t>(j - 1);
            h0 += equation.Means[a] / equation.q[a] * equation.Means[b] / equation.q[b] * equation.at(i, j);
        }
    }

    // The fit from the sums. Without a constant, 1 - R^2 about 0 is swept;
    // R^2 is the squared correlation of the dependent with the fitted values.
    double unexplained = residual;
    double r_squared = 1.0 - residual;
    if (zero) {
        const double mean_y = equation.Means[y];
        const double u = equation.SSy * (1.0 - residual);
        const double denominator = (u - W * m * m) * (equation.SSy - W * mean_y * mean_y);
        r_squared = denominator > 0.0 ? std::pow(u - W * mean_y * m, 2) / denominator : 0.0;
    }
    // Where the sums cannot hold the digits the figures print, the cases give them.
    const SweptSizes sizes = swept_sizes(equation, predictors);
    const double rounding = swept_rounding(equation, sizes);
    const double rest = 1.0 - r_squared;
    double largest_t = 0.0;
    for (const int i : predictors) {
        const double beta = equation.Beta[static_cast<std::size_t>(i - 1)];
        largest_t = std::max(largest_t, std::abs(beta) * std::sqrt(equation.df / (equation.at(i, i) * rest)));
    }
    const double F = equation.k > 0 ? r_squared * equation.df / equation.k / rest : 0.0;
    const double SE = std::sqrt(rest / equation.df) * equation.sy;
    bool perfect = false;
    double constant = zero ? 0.0 : equation.Means[y] - m;
    double residual_squares = -1.0;  // from the cases, where they were read again
    double fit_rest = 1.0 - r_squared;
    // The sums hold eleven digits at least where the figures hold.
    set_fit_digits(equation, rounding / rest, kSumsDigits);
    core::DoubleDouble f = -1.0;  // from the cases, rounded once
    equation.Inverse.clear();
    equation.T.clear();
    if (!core::fit_figures_hold(rounding, rest, {{F, -1.0, 3}, {largest_t, -0.5, 4}, {SE, 0.5, 2}})) {
        // Rotations only where the predictors are near collinear: elsewhere
        // one refinement step from the sums' inverse holds every digit.
        std::optional<CaseFit> fit;
        bool refined = false;
        const double contraction = refinement_contraction(equation, predictors);
        if (!zero && contraction <= kMostContraction) {
            // The sums' inverse serves the step and the standard errors while
            // it holds t's digits; else X'WX is summed again beside them.
            const bool extended = residuals_need_extended(equation, predictors, rest, sizes.magnitude);
            fit = contraction * largest_t <= kTError
                      ? refined_fit_from_cases(equation, contraction, h0, extended, refined)
                      : factored_fit_from_cases(equation, extended, refined);
            if (core::aborted()) return;
        }
        if (!refined) fit = fit_from_cases(equation);
        if (core::aborted()) return;
        if (fit) {
            unexplained = fit->rest;
            r_squared = fit->r_squared;
            perfect = fit->perfect;
            residual_squares = fit->residual_squares;
            fit_rest = fit->rest;
            f = fit->f;
            equation.B = fit->B;
            equation.Inverse = fit->Inverse;
            for (const int i : predictors) {
                const auto a = static_cast<std::size_t>(i - 1);
                equation.Beta[a] = equation.B[a] * equation.q[a] / equation.q[y];
            }
            h0 = fit->constant_form;
            constant = fit->constant;
            equation.T = fit->t;
            set_fit_digits(equation, fit->relative_error, 1);
            equation.TDigits = fit->t_digits;
        } else {
            // Only the sums: a fit within their rounding of perfect is perfect.
            perfect = rest <= rounding;
            set_fit_digits(equation, rounding / rest, 1);
        }
    }
    if (perfect) {
        equation.SE = 0.0;
    } else if (residual_squares >= 0.0) {
        equation.SE = std::sqrt(residual_squares / equation.df * Nc / W);
    } else {
        equation.SE = std::sqrt(unexplained / equation.df) * equation.sy;
    }
    equation.Sigma = equation.SE * std::sqrt(W / Nc);
    equation.ConstantError = std::sqrt(std::max(h0, 0.0)) * equation.Sigma;
    equation.Constant = constant;
    // Without a constant F and the adjusted fraction rest on the squared
    // correlation with the fitted values.
    if (zero) unexplained = residual_squares >= 0.0 ? fit_rest : 1.0 - r_squared;
    equation.RSquared = 0.0;
    equation.AdjustedRSquared = 0.0;
    equation.F = 0.0;
    equation.FLow = 0.0;
    equation.Probability = 0.0;
    if (r_squared > 0.0 && equation.k > 0) {
        equation.RSquared = r_squared;
        equation.F = f.hi >= 0.0 ? f.hi : r_squared * equation.df / equation.k / unexplained;
        if (f.hi >= 0.0) equation.FLow = f.lo;
        equation.AdjustedRSquared = std::max(0.0, 1.0 - (Nc - 1.0) / equation.df * unexplained);
        equation.Probability = core::compute_f_tail_probability(equation.k, equation.df, equation.F);
    }
}

void print_regression_equation(RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    compute_regression_statistics(equation);
    // A stop or a failure while the cases were read again ends the command;
    // the next line printed would clear it.
    if (core::aborted()) return;
    if (core::listing_state().LineCount + 14 >= core::session_settings().PageLength)
        core::start_new_page();
    if (cancelled()) return;
    core::print_line(core::format_text("0     STANDARD ERROR OF ESTIMATE", 39) +
                     core::format_fixed_digits(equation.SE, 14, 2, equation.SEDigits));
    if (equation.SE <= 0.0) {
        core::print_line("0***** Invalid regression: standard error <= 0");
        equation.Unusable = true;
        return;
    }
    // An F too large for its field widens it rather than turn into asterisks.
    core::NumberColumn f_column(15, 3);
    f_column.fit(equation.F);
    // Its digits past those the fit holds print as 0.
    core::print_line("0     F-RATIO FOR THE REGRESSION      " +
                     core::format_fixed_digits(equation.F, equation.FLow, f_column.width(), 3, equation.FDigits) +
                     "    PROBABILITY" + core::format_fixed(equation.Probability, 6, 2) +
                     "\\0     MULTIPLE CORRELATION COEFFICIENT" +
                     core::format_fixed(std::sqrt(equation.RSquared), 15, 4) + "    ADJUSTED" +
                     core::format_fixed(std::sqrt(equation.AdjustedRSquared), 9, 4) +
                     "\\0     FRACTION OF EXPLAINED VARIANCE  " + core::format_fixed(equation.RSquared, 15, 4) +
                     "    ADJUSTED" + core::format_fixed(equation.AdjustedRSquared, 9, 4) +
                     "\\0     DETERMINANT OF THE CORRELATION MATRIX " +
                     core::format_fixed(equation.Determinant, 9, 5) +
                     "\\0     RESIDUAL DEGREES OF FREEDOM (N-K-1) " + core::format_int(equation.df, 11) +
                     "\\0     CONSTANT TERM" + core::format_general(equation.Constant, 14, 5) +
                     core::blanks(21) + "STD. ERROR" + core::format_general(equation.ConstantError, 14, 6));
    if (durbin_watson_wanted(state))
        core::print_line(" " + core::blanks(5) + "DURBIN-WATSON " +
                         core::format_fixed(compute_durbin_watson(equation), 0, 3));
    print_coefficient_table(equation);
}

void run_regression_analyses() {
    const RegressionState& state = regression_state();
    for (const RegressionDefinitionRecord& definition : state.Definitions) {
        analyse_regression(definition);
        if (cancelled()) core::set_abort_flag();
        if (core::aborted()) return;
    }
}

}  // namespace kalv::regression
