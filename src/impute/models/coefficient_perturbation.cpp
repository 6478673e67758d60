/*
 * Draws random coefficients around a fitted model, prints them beside the fitted ones and then
 * stores them as the current coefficients. Everything works on the shared model workspace: the
 * mixed and polytomous entry points shift its pointers to one sub-model at a time, run the
 * ordinary path on it and put the pointers back. A linear model gets a scaled normal draw; the
 * other models go through importance resampling against the fit cases, or a plain normal draw when
 * there are few candidates. Drawing must come before printing, because printing the inverse matrix
 * overwrites the factor the draws are made from.
 */
#include "impute/models/coefficient_perturbation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "impute/models/iterative_fit.h"
#include "impute/models/linear_predictor.h"
#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/models/polytomous_layout.h"
#include "impute/numerics/packed_matrix.h"
#include "impute/numerics/random_numbers.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::models {
namespace {

using numerics::packed_index;
using runtime::format_text;

constexpr int kPolytomous = 4;
constexpr int kCount = 5;
constexpr int kSingleDrawCandidates = 3;  // fewer candidates: one normal draw
constexpr int kInverseMatrixLevel = 511;
constexpr int kValueWidth = 18;
constexpr int kValuePrecision = 10;
constexpr std::size_t kLeastLabelWidth = 9;

// candidate_count is both the switch and the number of draws: zero or less leaves the fitted
// coefficients as they are, and then this code only prints.
bool perturbs() { return model_workspace().candidate_count > 0; }

// Only a positive flag counts as in the model; zero and negative flags both leave the column out
// of draws, densities and degrees of freedom.
bool in_model(int column) { return model_workspace().column_flags[column] > 0; }

// b* += F'z: a standard normal z per coefficient row in the model.
void add_normal_draw(double* perturbed) {
    ModelWorkspace& ws = model_workspace();
    const double* factor = ws.matrix;
    for (int j = 0; j < ws.coefficient_count; ++j) {
        if (!in_model(j)) continue;
        // One deviate is shared by the whole row of the factor, which is what correlates the
        // coefficients: the added noise has covariance F'F. Columns outside the model consume no
        // deviate, so the number taken from the seed depends on the flags.
        const double z = numerics::draw_normal_deviate(*ws.seed);
        for (int i = 0; i <= j; ++i) {
            if (in_model(i)) perturbed[i] += z * factor[packed_index(j, i)];
        }
    }
}

// A fit case's log-likelihood term under linear predictor eta; false: the
// case takes no part (a polytomous category's earlier modelled categories).
bool case_log_likelihood(const unsigned char* record, int category, double eta, double& term) {
    const ModelWorkspace& ws = model_workspace();
    if (ws.target_type == kCount) {
        // A negative offset_slot means the model has no offset, and the exposure term is then 0.
        const double exposure = ws.offset_slot >= 0 ? record_number(record, ws.offset_slot) : 0.0;
        term = poisson_terms(eta, record_number(record, ws.target_slot), exposure).log_likelihood;
        return true;
    }
    const int code = record_code(record, ws.target_slot);
    double y = code != 0 ? 1.0 : 0.0;  // a binary code, or a mixed target's zero-or-not indicator
    // A category of -1 marks a model that is not polytomous and keeps the y set above. Otherwise
    // polytomous_response decides both whether the case takes part and which y it has.
    if (category >= 0 && !polytomous_response(category, code, y)) return false;
    term = logistic_terms(eta, y).log_likelihood;
    return true;
}

// The log-likelihood of each candidate (rows of coefficient_count) over the fit cases.
void candidate_log_likelihoods(const double* candidates, int count, int category, double* log_likelihoods) {
    ModelWorkspace& ws = model_workspace();
    for (int c = 0; c < count; ++c) log_likelihoods[c] = 0.0;
    while (const char* bytes = runtime::read_block_record(ws.fit_cases, nullptr, 0)) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes);
        // The case's design columns do not depend on the candidate, so they are built once per
        // record and reused for every row of coefficients.
        const std::vector<ModelColumn>& columns =
            case_model_columns(record, ws.predictors, ws.predictor_count, ws.column_map, 0);
        for (int c = 0; c < count; ++c) {
            double term = 0.0;
            const double eta = linear_predictor(columns, candidates + c * ws.coefficient_count);
            // Whether a case takes part depends on its code and the category, not on eta. A
            // refusal for the first candidate therefore holds for the rest, and all candidates are
            // summed over the same cases.
            if (!case_log_likelihood(record, category, eta, term)) break;
            log_likelihoods[c] += term;
        }
    }
    // The rewind lets the next pass, such as the one for the next polytomous category, read the
    // cases from the start.
    runtime::close_block_file(ws.fit_cases, runtime::BlockRewind);
}

std::string code_line(int index) {
    const ModelWorkspace& ws = model_workspace();
    const CodeText code = ws.code_text(ws.target, index);
    if (code.character) return "Code: " + code.characters.substr(0, 8);
    return format_text("Code: %g", code.number);
}

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The covariances of the fit's coefficients (packed, n columns, the
// intercept at the origins first) turned into those with the intercept at
// the predictors' 0, a = b_0 - sum of o_k b_k: Cov(b_j, a) = (A u)_j and
// Var(a) = u'A u with u = (1, -o_1, ..., -o_{n-1}).
void intercept_at_zero_covariances(double* matrix, const double* origins, int n) {
    // With all origins 0 the intercept is already the one at 0, so u is (1, 0, ..., 0) and the
    // matrix would not change. origins[0] belongs to the intercept and is never read.
    if (std::all_of(origins + 1, origins + n, [](double o) { return o == 0.0; })) return;
    // Called with k on either side of j, so it relies on packed_index giving the same entry for
    // both orders.
    const auto at = [matrix](int i, int j) { return matrix[packed_index(i, j)]; };
    std::vector<double> with_intercept(static_cast<std::size_t>(n));  // A u
    for (int j = 0; j < n; ++j) {
        double sum = at(j, 0);
        for (int k = 1; k < n; ++k) sum -= origins[k] * at(j, k);
        with_intercept[static_cast<std::size_t>(j)] = sum;
    }
    // Example with n = 2, Var(b_0) = 4, Cov = 1, Var(b_1) = 0.5 and o_1 = 2: A u is (4 - 2, 1 - 1)
    // = (2, 0), and the variance is 2 - 2 * 0 = 2. The matrix is written only after this, since
    // the sums above read the old first column.
    double variance = with_intercept[0];
    for (int j = 1; j < n; ++j) variance -= origins[j] * with_intercept[static_cast<std::size_t>(j)];
    for (int j = 1; j < n; ++j) matrix[packed_index(j, 0)] = with_intercept[static_cast<std::size_t>(j)];
    matrix[0] = variance;
}

// Prints one model's coefficients (and F'F at 511), after its heading line when given.
void print_model(const std::string& heading, const double* perturbed) {
    const ModelWorkspace& ws = model_workspace();
    // Below print level 3 nothing is printed and the factor stays intact; at 511 and above
    // print_inverse_matrix replaces it with F'F.
    if (ws.print_level < 3) return;
    if (!heading.empty()) runtime::print_listing_line(heading, 2);
    print_coefficients(ws.coefficients, perturbed);
    if (ws.print_level >= kInverseMatrixLevel) print_inverse_matrix();
}

// Each modelled category owns a block of coefficients, flags and packed matrix, stored one after
// another. The workspace is pointed at one block at a time so that the single-model functions work
// on it unchanged; the origins are not shifted and serve all blocks.
void perturb_and_print_polytomous() {
    ModelWorkspace& ws = model_workspace();
    const int coefficients = ws.coefficient_count;
    double* b = ws.coefficients;
    ColumnFlag* flags = ws.column_flags;
    double* matrix = ws.matrix;
    const int width = ws.model_width;
    auto* perturbed = runtime::getmem_array<double>(coefficients);
    int block = 0;
    for (int k = 0; k < ws.target_categories; ++k) {
        // Categories with a negative mark have no block, so block lags behind k. With 3
        // coefficients and category 1 skipped, category 2 is block 1 and its coefficients start at
        // b + 3.
        if (category_mark(k) < 0) continue;
        ws.coefficients = b + block * coefficients;
        ws.column_flags = flags + block * coefficients;
        ws.matrix = matrix + block * numerics::packed_size(coefficients + 1);
        ws.model_width = coefficients + 1;
        if (perturbs()) perturb_by_sir(perturbed, k);
        print_model(code_line(k), perturbs() ? perturbed : nullptr);
        // Copied only after printing, because print_model shows ws.coefficients as the unperturbed
        // column.
        if (perturbs()) std::copy(perturbed, perturbed + coefficients, ws.coefficients);
        ++block;
    }
    // The saved pointers must go back, or later users of the workspace would see only the last
    // category's block.
    ws.coefficients = b;
    ws.column_flags = flags;
    ws.matrix = matrix;
    ws.model_width = width;
    runtime::free_memory(perturbed);
}

}  // namespace

// Draws a residual scale first and then the coefficients given that scale: b* = b + scale * F'z.
// Both use the same seed, so changing the order of the draws changes the results of a seeded run.
// The scale stays in ws.residual_scale for the heading printed later.
void perturb_linear_coefficients(double* perturbed) {
    ModelWorkspace& ws = model_workspace();
    const int coefficients = ws.coefficient_count;
    ws.residual_scale = 0.0;
    int in_the_model = 0;
    for (int j = 0; j < coefficients; ++j) in_the_model += in_model(j) ? 1 : 0;
    // Only columns in the model cost a degree of freedom: 20 fit cases with 3 columns in the model
    // leave 17.
    const long degrees_of_freedom = std::lround(ws.fit_case_count) - in_the_model;
    const double residual = ws.matrix[packed_index(ws.model_width - 1, ws.model_width - 1)];
    if (degrees_of_freedom < 1) {
        runtime::write_log_line(false, "  Warning: No degrees of freedom left for perturbations");
    } else if (residual > 0.0) {
        double chi_square = 0.0;
        for (long k = 0; k < degrees_of_freedom; ++k) {
            const double z = numerics::draw_normal_deviate(*ws.seed);
            chi_square += z * z;
        }
        // The chi-square is the sum of one squared deviate per degree of freedom. Dividing by its
        // root treats residual as the root of a sum of squares: 8.5 with a chi-square of 16 gives
        // 8.5 / 4 = 2.125.
        ws.residual_scale = residual / std::sqrt(chi_square);
    } else {
        runtime::write_log_line(false, "  Warning: No residual variance for perturbations");
    }
    for (int j = 0; j < coefficients; ++j) perturbed[j] = 0.0;
    add_normal_draw(perturbed);
    for (int j = 0; j < coefficients; ++j) {
        // After either warning the scale is still 0, so the result is the fitted coefficients,
        // although the deviates have been drawn. Columns outside the model keep their fitted
        // value.
        perturbed[j] = in_model(j) ? ws.residual_scale * perturbed[j] + ws.coefficients[j] : ws.coefficients[j];
    }
}

// Turns log-likelihoods into running sums of weights exp(v), where v is the candidate's
// log-likelihood relative to the fit's, less its proposal log-density. Candidate 0 is the fit
// itself and has weight 1, so the total is at least 1 and can be divided by. Log-likelihoods -100
// and -101 with a proposal of -1.5 give v = 0.5, weight 1.649 and sums 1 and 2.649.
void importance_weights(const double* log_likelihoods, const double* proposal_log_densities, int count,
                        double* cumulative) {
    double total = 1.0;
    cumulative[0] = total;
    for (int c = 1; c < count; ++c) {
        const double v = log_likelihoods[c] - log_likelihoods[0] - proposal_log_densities[c];
        double weight = 0.0;
        // Bounding v keeps exp from overflowing; below -kLinkBound the weight stays 0. A v that is
        // not a number fails both comparisons and also gets weight 0.
        if (v > kLinkBound) {
            weight = kLargestMean;
        } else if (v >= -kLinkBound) {
            weight = std::exp(v);
        }
        total += weight;
        cumulative[c] = total;
    }
}

// Draws candidates from the normal approximation of the fit, weights each by how much better the
// true likelihood supports it than that approximation does, and picks one at random by weight. The
// matrix must hold the factor F on entry. With three or more candidates it holds F's inverse on
// return, unless the print level is 511 or more.
void perturb_by_sir(double* perturbed, int category) {
    ModelWorkspace& ws = model_workspace();
    const int coefficients = ws.coefficient_count;
    const int candidates = ws.candidate_count;
    std::copy(ws.coefficients, ws.coefficients + coefficients, perturbed);
    if (candidates < kSingleDrawCandidates) {
        add_normal_draw(perturbed);
        return;
    }

    auto* rows = runtime::getmem_array<double>(std::int64_t{candidates} * coefficients);
    // One allocation is cut into three arrays with an entry per candidate and a difference vector
    // with an entry per coefficient. The products are taken in 64 bits so that large counts do not
    // overflow int.
    auto* work = runtime::getmem_array<double>(3 * std::int64_t{candidates} + coefficients);
    double* proposal = work;
    double* log_likelihoods = work + candidates;
    double* cumulative = work + 2 * candidates;
    double* difference = work + 3 * candidates;
    for (int c = 0; c < candidates; ++c) {
        double* row = rows + std::int64_t{c} * coefficients;
        std::copy(ws.coefficients, ws.coefficients + coefficients, row);
        // Row 0 stays at the fitted coefficients: it is the reference for the weights and may
        // itself be chosen.
        if (c > 0) add_normal_draw(row);
    }

    // The proposal's log-density of each draw, from G = F^-1: -|G'd|^2 / 2.
    numerics::invert_cholesky_factor(ws.matrix, ws.column_flags, coefficients);
    // The fit differs from itself by 0. The density's constant is left out for all candidates, as
    // it would cancel in the weights.
    proposal[0] = 0.0;
    for (int c = 1; c < candidates; ++c) {
        const double* row = rows + std::int64_t{c} * coefficients;
        for (int i = 0; i < coefficients; ++i) difference[i] = row[i] - ws.coefficients[i];
        double sum = 0.0;
        for (int j = 0; j < coefficients; ++j) {
            if (!in_model(j)) continue;
            double g = 0.0;
            for (int i = j; i < coefficients; ++i) {
                if (in_model(i)) g += ws.matrix[packed_index(i, j)] * difference[i];
            }
            sum += g * g;
        }
        proposal[c] = -0.5 * sum;
    }
    if (ws.print_level >= kInverseMatrixLevel) {
        // Inverting again brings F back, which print_inverse_matrix needs to form F'F.
        numerics::invert_cholesky_factor(ws.matrix, ws.column_flags, coefficients);
    }

    candidate_log_likelihoods(rows, candidates, category, log_likelihoods);
    importance_weights(log_likelihoods, proposal, candidates, cumulative);
    const double total = cumulative[candidates - 1];
    const double u = numerics::draw_uniform(*ws.seed);
    // The last candidate stands unless a running share reaches u. With sums 1 and 2.649 the shares
    // are 0.378 and 1, so u = 0.3 picks the fit and u = 0.5 picks candidate 1.
    int chosen = candidates - 1;
    for (int c = 0; c < candidates; ++c) {
        if (u <= cumulative[c] / total) {
            chosen = c;
            break;
        }
    }
    std::copy(rows + std::int64_t{chosen} * coefficients, rows + std::int64_t{chosen + 1} * coefficients, perturbed);
    runtime::free_memory(work);
    runtime::free_memory(rows);
}

// Builds one label per design column, in coefficient order with the intercept first, and sets
// width to the longest. A negative map entry means the slot has no column and gets no label.
std::vector<std::string> build_coefficient_labels(int& width) {
    const ModelWorkspace& ws = model_workspace();
    std::vector<std::string> labels = {"Intercept"};
    int slot = 0;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int variable = ws.predictors[p];
        const std::string name = ws.variable_name(variable);
        const int type = model_type_of(variable);
        const int columns = predictor_design_columns(variable);
        const std::int16_t* map = ws.column_map + slot;
        if (type == kMixed) {
            if (map[0] >= 0) labels.push_back(name + ".binary");
            if (map[1] >= 0) labels.push_back(name + ".value");
        } else if (type % 2 == 0 && columns >= 3) {
            for (int k = 0; k < columns; ++k) {
                if (map[k] < 0) continue;
                // Interaction columns and variables past model_variable_count are labelled by slot
                // index; the others by the code of that slot.
                if (variable >= ws.model_variable_count || type == kNumericInteraction) {
                    labels.push_back(format_text("%s.%.1d", name.c_str(), k));
                    continue;
                }
                const CodeText code = ws.code_text(variable, k);
                labels.push_back(code.character ? name + "." + without_trailing_blanks(code.characters)
                                                : format_text("%s.%g", name.c_str(), code.number));
            }
        } else if (map[0] >= 0) {
            labels.push_back(name);
        }
        // Moves past all of the predictor's slots, unlabelled ones included, so the map stays
        // aligned: predictors with 1 and 3 columns start at slots 0 and 1, and the next one at 4.
        slot += columns;
    }
    std::size_t longest = kLeastLabelWidth;
    for (const std::string& label : labels) longest = std::max(longest, label.size());
    width = static_cast<int>(longest);
    return labels;
}

void print_coefficients(const double* coefficients, const double* perturbed) {
    const ModelWorkspace& ws = model_workspace();
    // The table shows the intercept at the predictors' 0, as the model is written.
    const auto value = [&ws](const double* b, int j) {
        return j == 0 ? intercept_at_zero(b, ws.origins, ws.coefficient_count) : b[j];
    };
    int width = 0;
    const std::vector<std::string> labels = build_coefficient_labels(width);
    const char* title = perturbed != nullptr ? "Unperturbed and perturbed coefficients" : "Coefficients";
    runtime::print_listing_line(title, runtime::ensure_listing_lines(3) ? 1 : 2);
    for (int j = 0; j < ws.coefficient_count; ++j) {
        int lines = j == 0 ? 2 : 1;
        // When this returns true the title is printed again, and the row is then spaced from it
        // like the first row.
        if (runtime::ensure_listing_lines(lines)) {
            runtime::print_listing_line(title, 1);
            lines = 2;
        }
        // Should there be more coefficients than labels, the last label is repeated instead of
        // reading past the end; the intercept's label keeps the list from being empty.
        const std::string& label = j < static_cast<int>(labels.size()) ? labels[j] : labels.back();
        std::string row = format_text("%*.*s%*.*g", width, width, label.c_str(), kValueWidth, kValuePrecision,
                                      value(coefficients, j));
        if (perturbed != nullptr) row += format_text("%*.*g", kValueWidth, kValuePrecision, value(perturbed, j));
        runtime::print_listing_line(row, lines);
    }
}

void print_inverse_matrix() {
    ModelWorkspace& ws = model_workspace();
    double* matrix = ws.matrix;
    const int n = ws.coefficient_count;
    // A = F'F in place: row j of A needs rows j and later of F only.
    for (int j = 0; j < n; ++j) {
        // The diagonal must come last: each entry of row j still needs F's own (j, j), which i = j
        // overwrites.
        for (int i = 0; i <= j; ++i) {
            double sum = 0.0;
            for (int k = j; k < n; ++k) sum += matrix[packed_index(k, j)] * matrix[packed_index(k, i)];
            matrix[packed_index(j, i)] = sum;
        }
    }
    intercept_at_zero_covariances(matrix, ws.origins, n);
    int width = 0;
    const std::vector<std::string> labels = build_coefficient_labels(width);
    numerics::print_packed_matrix(matrix, labels, n, true, width, kValueWidth, "Inverse Matrix");
}

// Handles one model, or all categories of a polytomous target: draw, print, then store the draw.
// Without perturbation and below print level 3 there is nothing to do.
void perturb_and_print_coefficients(int model_type) {
    ModelWorkspace& ws = model_workspace();
    if (!perturbs() && ws.print_level < 3) return;
    if (model_type == kPolytomous) {
        perturb_and_print_polytomous();
        return;
    }
    const int coefficients = ws.coefficient_count;
    auto* perturbed = runtime::getmem_array<double>(coefficients);
    if (perturbs()) {
        if (model_type == kContinuous) {
            perturb_linear_coefficients(perturbed);
        } else {
            // Here the target has a single logistic or Poisson model, so no category is passed.
            perturb_by_sir(perturbed, -1);
        }
    }
    std::string heading;
    if (model_type == kContinuous && perturbs()) {
        heading = format_text("Perturbed residual error: %*.*e", kValueWidth, kValuePrecision, ws.residual_scale);
    } else if (model_type == kBinary) {
        heading = code_line(1);
    } else if (model_type == kMixed) {
        heading = "Code: Non-zero";
    }
    print_model(heading, perturbs() ? perturbed : nullptr);
    if (perturbs()) std::copy(perturbed, perturbed + coefficients, ws.coefficients);
    runtime::free_memory(perturbed);
}

// A mixed target has two models stored back to back: one for zero or not, and one for the amount.
// Each in turn is presented as the whole workspace, the first through resampling and the second
// through the linear draw.
void perturb_and_print_mixed_coefficients() {
    ModelWorkspace& ws = model_workspace();
    const MixedLayout& layout = ws.mixed;
    double* matrix = ws.matrix;
    double* coefficients = ws.coefficients;
    double* origins = ws.origins;
    ColumnFlag* flags = ws.column_flags;
    std::int16_t* map = ws.column_map;
    std::int16_t* predictors = ws.predictors;
    const int first_width = layout.amount_intercept;

    ws.predictor_count = layout.zero_predictors;
    ws.coefficient_count = layout.zero_coefficients;
    ws.model_width = first_width;
    perturb_and_print_coefficients(kMixed);

    // The amount part starts right after the zero part: first_width entries on in the
    // coefficients, origins and flags, and one packed matrix of that width on in the matrix. The
    // map and predictor list have their own offsets.
    ws.matrix = matrix + numerics::packed_size(first_width);
    ws.coefficients = coefficients + first_width;
    ws.origins = origins + first_width;
    ws.column_flags = flags + first_width;
    ws.column_map = map + layout.amount_map_start;
    ws.predictors = predictors + layout.zero_predictors;
    ws.predictor_count = layout.amount_predictors;
    ws.coefficient_count = layout.amount_coefficients;
    ws.model_width = layout.amount_width;
    perturb_and_print_coefficients(kContinuous);

    // The pointers and model_width return to the zero part's start, while coefficient_count stays
    // at the amount part's value.
    ws.matrix = matrix;
    ws.coefficients = coefficients;
    ws.origins = origins;
    ws.column_flags = flags;
    ws.column_map = map;
    ws.predictors = predictors;
    ws.model_width = first_width;
    // The draws take the amount part's predictors as the current ones.
    ws.predictor_count = layout.amount_predictors;
}

}  // namespace impute::models
