// A model fitted on data and on the same data with predictors shifted by a
// constant (1E6, 1E8) is the same model: the selection, the coefficients
// but the intercept, each case's linear predictor, the residual standard
// deviation and the perturbed coefficients drawn from the same seed agree
// to about 1e-9. The unshifted data are the shifted ones less the shift
// (exact), so that any difference is the fit's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "impute/models/coefficient_perturbation.h"
#include "impute/models/design_fixture.h"
#include "impute/models/linear_predictor.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/stepwise_fixture.h"

namespace impute::models {
namespace {

using numerics::packed_index;
using test_support::DesignFixture;

// Type codes as passed to add_variable. The polytomous one also decides below whether more than
// one block of coefficients is read.
constexpr int kPolytomousType = 4;
constexpr int kCountType = 5;

// Selects the routine run after the fit; None ends the run once the coefficients and linear
// predictors are collected.
enum class Perturbation { None, Linear, Sir };

// One model of the table: its predictors' values (the shifted ones marked),
// the target (type, categories, values) and, for a count, its exposure.
struct ShiftedModel {
    const char* what;
    std::vector<std::vector<double>> predictors;  // per predictor its values
    // Parallel to predictors: one mark for each of them.
    std::vector<bool> shifted;
    int target_type;
    int target_categories;
    std::vector<double> target;
    std::vector<double> exposure;  // empty: none
    // Called only after the cases are accumulated and opened, and it leaves its results in the
    // shared workspace.
    void (*fit)();
    Perturbation perturbation;
    // The last two fields have defaults, so a table row that does not restrict the selection can
    // omit them.
    int predictor_limit = 0;  // 0: every predictor
    double minimum_gain = 0.0;
};

// What may not move with the shift.
struct ShiftedFit {
    std::vector<std::int16_t> kept;
    std::vector<double> slopes;     // every coefficient but the intercepts, block after block
    std::vector<double> etas;       // each case's linear predictor, block after block
    // Stays 0 for the other models, so that their comparison of it holds trivially.
    double residual_sd = 0.0;       // linear models
    std::vector<double> perturbed;  // the perturbed coefficients but the intercept, seed 7
    double residual_scale = 0.0;
};

// Builds the data with the shift added to the marked predictors, fits, and copies out of the
// workspace what must not depend on the shift. The copies are needed because the next fit uses the
// same workspace.
ShiftedFit fit_with_shift(const ShiftedModel& model, double shift) {
    DesignFixture fixture;
    std::vector<int> predictors;
    for (std::size_t p = 0; p < model.predictors.size(); ++p) {
        predictors.push_back(fixture.add_variable("X" + std::to_string(p + 1), 1));
    }
    const int y = fixture.add_variable("Y", model.target_type, model.target_categories);
    // An index of -1 tells bind that there is no exposure; otherwise the exposure is the last
    // variable, and its value must come last in each case.
    const int e = model.exposure.empty() ? -1 : fixture.add_variable("E", 1);
    for (std::size_t k = 0; k < model.target.size(); ++k) {
        std::vector<double> values;
        for (std::size_t p = 0; p < model.predictors.size(); ++p) {
            const double x = model.predictors[p][k];
            // The shift enters here and nowhere else, so the two runs differ only in the stored
            // predictor values.
            values.push_back(model.shifted[p] ? x + shift : x);
        }
        values.push_back(model.target[k]);
        if (e >= 0) values.push_back(model.exposure[k]);
        fixture.add_case(values);
    }
    fixture.bind(y, predictors, e);
    // These settings follow bind and precede the run, in which the fit makes its selection. A
    // limit of 0 leaves the workspace's own limit in place.
    if (model.predictor_limit > 0) model_workspace().predictor_limit = model.predictor_limit;
    model_workspace().minimum_gain = model.minimum_gain;

    ShiftedFit result;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failed run the result is returned as far as it was filled.
    EXPECT_EQ(fixture.run([&] {
        fixture.accumulate();
        fixture.open_fit_cases();
        model.fit();
        ModelWorkspace& ws = model_workspace();
        result.kept = fixture.predictors();
        const int count = ws.coefficient_count;
        const int blocks = model.target_type == kPolytomousType ? ws.model_width - count - 1 : 1;
        for (int block = 0; block < blocks; ++block) {
            // The blocks lie one after the other, each with its intercept first and then its
            // slopes.
            const double* b = ws.coefficients + block * count;
            // The intercept is skipped because it may depend on where the predictors' 0 lies: with
            // a slope of 2, a shift of 1e6 moves it by 2e6 there. The linear predictors below
            // still include it, so an intercept that does not fit its slopes shows up in them.
            result.slopes.insert(result.slopes.end(), b + 1, b + count);
            for (std::size_t k = 0; k < model.target.size(); ++k) {
                const auto& columns = case_model_columns(fixture.record(static_cast<int>(k)), ws.predictors,
                                                         ws.predictor_count, ws.column_map, 0);
                result.etas.push_back(linear_predictor(columns, b));
            }
        }
        // This leaves only the lambda; the perturbed coefficients stay empty and both scales 0,
        // and these compare equal.
        if (model.perturbation == Perturbation::None) return;
        const int t = ws.model_width - 1;
        const double cases = static_cast<double>(model.target.size());
        if (model.perturbation == Perturbation::Linear) {
            // The target's diagonal element is already sqrt(RSS), so it is divided by the square
            // root of the degrees of freedom.
            result.residual_sd = ws.matrix[packed_index(t, t)] / std::sqrt(cases - count);
        }
        ws.candidate_count = model.perturbation == Perturbation::Linear ? 2 : 10;
        // Set directly before the perturbation, so that both runs start from the same random state
        // whatever happened earlier.
        fixture.seed = 7;
        std::vector<double> perturbed(static_cast<std::size_t>(count));
        if (model.perturbation == Perturbation::Linear) {
            perturb_linear_coefficients(perturbed.data());
        } else {
            perturb_by_sir(perturbed.data(), -1);
        }
        result.perturbed.assign(perturbed.begin() + 1, perturbed.end());
        result.residual_scale = ws.residual_scale;
    }), 0) << model.what << "\n" << fixture.log();
    return result;
}

// The tolerance is 1e-9 relative to each value, with a floor for values below a thousandth of the
// largest. For {20, 0.001} the floor is 0.02, so the bounds are 2e-8 and 2e-11; a purely relative
// bound of 1e-12 on the small one would ask for more than the rounding of the large ones allows.
void expect_same(const std::vector<double>& shifted, const std::vector<double>& plain, const char* quantity,
                 const ShiftedModel& model, double shift) {
    // Unequal lengths must end the comparison here, since the loop indexes both vectors by the
    // length of one.
    ASSERT_EQ(shifted.size(), plain.size()) << model.what << " " << quantity;
    double scale = 0.0;
    for (double v : plain) scale = std::max(scale, std::fabs(v));
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_NEAR(shifted[k], plain[k], 1e-9 * std::max(std::fabs(plain[k]), 1e-3 * scale))
            << model.what << ", + " << shift << ": " << quantity << " " << k;
    }
}

// Columns 0 to 4 are the predictors; 5 gives the target.
std::vector<double> stepwise_column(std::size_t p) {
    const auto& x = p < 5 ? test_support::kStepwisePredictors[p] : test_support::kStepwiseTarget;
    return {x.begin(), x.end()};
}

// A second predictor that is never shifted in the table. Rounding to two decimals keeps the values
// short: for a step of 0.7 the first is sin(0.7) = 0.644, stored as 0.64.
std::vector<double> waves(std::size_t n, double step) {
    std::vector<double> values;
    for (std::size_t k = 0; k < n; ++k) values.push_back(std::round(100.0 * std::sin(step * (k + 1.0))) / 100.0);
    return values;
}

TEST(ShiftedPredictors, ModelsDoNotMove) {
    const std::vector<double> logit_x = {1.2, 2.5, 3.1, 4.8, 5.0, 6.3, 7.7, 8.1, 9.4, 10.0,
                                         11.6, 12.2, 13.9, 14.1, 15.5, 16.8, 17.0, 18.3, 19.9, 20.4};
    const std::vector<double> logit_y = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    const std::vector<double> count_x = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8};
    const std::vector<double> count_e = {1, 2, 1, 3, 2, 1, 2, 3, 1, 2, 3, 1, 2, 1, 2, 3};
    const std::vector<double> count_y = {0, 1, 1, 3, 2, 2, 4, 7, 3, 6, 11, 4, 8, 5, 10, 18};
    std::vector<double> poly_x;
    // The added tenths make the spacing uneven but keep the values increasing: 1.1, 2.2, 3.3, 4.0,
    // 5.1 and so on.
    for (int k = 1; k <= 22; ++k) poly_x.push_back(k + 0.1 * (k % 4));
    const std::vector<double> poly_y = {0, 0, 1, 0, 1, 1, 0, 1, 2, 1, 1, 2, 1, 0, 2, 1, 2, 2, 1, 2, 1, 2};
    const std::vector<std::vector<double>> five = {stepwise_column(0), stepwise_column(1), stepwise_column(2),
                                                   stepwise_column(3), stepwise_column(4)};

    // The fields are positional, so the row with a minimum gain also has to state the limit of 0
    // before it.
    const ShiftedModel models[] = {
        {"linear", {stepwise_column(0), stepwise_column(2)}, {true, false}, 1, 1, stepwise_column(5), {},
         fit_linear_regression, Perturbation::Linear},
        {"linear, both shifted", {stepwise_column(0), stepwise_column(2)}, {true, true}, 1, 1, stepwise_column(5), {},
         fit_linear_regression, Perturbation::Linear},
        {"linear, at most 2 of 5", five, {true, true, true, false, true}, 1, 1, stepwise_column(5), {},
         fit_linear_regression, Perturbation::Linear, 2},
        {"linear, gain above 0.004", five, {true, true, true, true, true}, 1, 1, stepwise_column(5), {},
         fit_linear_regression, Perturbation::Linear, 0, 0.004},
        {"logistic", {logit_x, waves(20, 0.7)}, {true, false}, 2, 2, logit_y, {}, fit_logistic_regression,
         Perturbation::Sir},
        {"Poisson with exposure", {count_x, waves(16, 1.3)}, {true, false}, kCountType, 1, count_y, count_e,
         fit_poisson_regression, Perturbation::Sir},
        {"polytomous", {poly_x, waves(22, 0.9)}, {true, false}, kPolytomousType, 3, poly_y, {},
         fit_polytomous_regression, Perturbation::None},
    };
    for (const ShiftedModel& model : models) {
        for (double shift : {1e6, 1e8}) {
            // The unshifted data: the shifted values less the shift, exactly.
            ShiftedModel plain = model;
            for (std::size_t p = 0; p < plain.predictors.size(); ++p) {
                if (!plain.shifted[p]) continue;
                // Near 1e8 doubles are 2^-26, about 1.5e-8, apart, so adding the shift rounds x by
                // up to 7.5e-9, more than the tolerance could absorb. Rounding x beforehand makes
                // the later addition exact, and both runs see the same data.
                for (double& x : plain.predictors[p]) x = (x + shift) - shift;
            }
            // Both runs take the rounded copy; using the table's own values for the reference
            // would compare two slightly different data sets.
            const ShiftedFit reference = fit_with_shift(plain, 0.0);
            const ShiftedFit moved = fit_with_shift(plain, shift);
            EXPECT_EQ(moved.kept, reference.kept) << model.what << ", + " << shift;
            expect_same(moved.slopes, reference.slopes, "coefficient", model, shift);
            expect_same(moved.etas, reference.etas, "linear predictor", model, shift);
            expect_same({moved.residual_sd}, {reference.residual_sd}, "residual SD", model, shift);
            expect_same(moved.perturbed, reference.perturbed, "perturbed coefficient", model, shift);
            expect_same({moved.residual_scale}, {reference.residual_scale}, "perturbed residual scale", model, shift);
        }
    }
}

}  // namespace
}  // namespace impute::models
