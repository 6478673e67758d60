// Prints the engine's random numbers, normal functions and a stepwise
// selection as text, for comparison with expected.txt (values from R, see
// SOURCE.md). Run with a scratch folder as the current directory: the
// selection runs as an engine run on the base "numerics.set".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/models/predictor_selection.h"
#include "impute/numerics/normal_distribution.h"
#include "impute/numerics/packed_matrix.h"
#include "impute/numerics/random_numbers.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/run_guard.h"
#include "impute/stepwise_fixture.h"

namespace {

using namespace impute;

// The index here is the variable number used throughout the selection: 0 to 4 are the predictors,
// 5 is the target.
const char* const kNames[] = {"X1", "X2", "X3", "X4", "X5", "Y"};

void print_random_numbers() {
    std::int32_t seed = 1;
    std::printf("Uniforms from seed 1\n");
    for (int i = 1; i <= 10; ++i) {
        // Drawn in a statement of its own: inside the printf the order of evaluating the draw and
        // the seed would be unspecified, so the seed printed could be the one before or after the
        // draw.
        const double u = numerics::draw_uniform(seed);
        std::printf("%3d %11d %.17g\n", i, seed, u);
    }
    // Starts again from 1, so the deviates don't depend on how many uniforms were drawn above.
    seed = 1;
    std::printf("Normal deviates from seed 1\n");
    for (int i = 1; i <= 5; ++i) std::printf("%3d %.15g\n", i, numerics::draw_normal_deviate(seed));
    seed = 2088740405;
    std::printf("Poisson count of mean 99.9 from seed 2088740405: %.0f\n",
                numerics::draw_from_distribution(99.9, seed));
}

void print_normal_functions() {
    std::printf("Normal quantiles\n");
    for (double p : {0.001, 0.025, 0.5, 0.975, 0.999}) {
        std::printf("%7.3f %.12f\n", p, numerics::compute_normal_quantile(p));
    }
    std::printf("Normal distribution function\n");
    for (double x : {-3.0, -1.96, 0.0, 1.96, 3.0}) {
        std::printf("%7.2f %.14f\n", x, numerics::compute_normal_cdf(x));
    }
}

// y on X1 ... X5 of the unit tests' stepwise fixture, at most two predictors.
void print_stepwise_selection() {
    const int variables = 6;
    const int cases = static_cast<int>(test_support::kStepwiseCases);
    std::vector<std::uint16_t> type_words(variables, 1);  // continuous
    std::vector<std::int16_t> categories(variables, 1);
    std::vector<std::int32_t> slots;
    // A record is a 4-byte case number followed by one 8-byte double per variable: X1 is at byte
    // 4, X2 at 12 and Y at 44, which makes 52 bytes in all.
    for (int v = 0; v < variables; ++v) slots.push_back(4 + 8 * v);
    std::vector<std::int16_t> predictors = {0, 1, 2, 3, 4};
    const int width = 7;
    std::vector<double> matrix(numerics::packed_size(width), 0.0);
    std::vector<numerics::ColumnFlag> flags(width, 0);
    std::vector<std::int16_t> map(width, 0);
    std::vector<double> origins(width, 0.0);

    // The workspace gets bare pointers into this function's vectors, so they must keep their size
    // while it is in use, and the pointers are dangling once the function returns.
    models::ModelWorkspace& ws = models::model_workspace();
    ws.type_words = type_words.data();
    ws.category_counts = categories.data();
    ws.slot_offsets = slots.data();
    ws.variable_name = [](int v) { return std::string(kNames[v]); };
    ws.target = 5;
    ws.target_type = 1;
    ws.target_categories = 1;
    ws.target_slot = slots[5];
    ws.offset_slot = -1;
    ws.predictors = predictors.data();
    ws.predictor_count = 5;
    ws.predictor_limit = 2;
    ws.minimum_gain = 0.0;
    ws.matrix = matrix.data();
    ws.column_flags = flags.data();
    ws.column_map = map.data();
    ws.origins = origins.data();

    std::vector<unsigned char> record(4 + 8 * variables);
    for (int i = 0; i < cases; ++i) {
        const std::int32_t case_number = i + 1;
        // Copied bytewise because the doubles start at offset 4 and so needn't be aligned for
        // direct access.
        std::memcpy(record.data(), &case_number, sizeof case_number);
        for (int v = 0; v < variables; ++v) {
            const double value = v < 5 ? test_support::kStepwisePredictors[v][i] : test_support::kStepwiseTarget[i];
            std::memcpy(record.data() + slots[v], &value, sizeof value);
        }
        ws.record = record.data();
        models::add_case_to_crossproducts();
    }
    // Comes after the loop, since the design and the selection work on the sums of all cases.
    models::setup_regression_design();
    models::select_model_predictors();

    std::printf("Stepwise selection of at most 2 of X1 ... X5:");
    // Count and indexes are read back from the workspace, so the names printed are those the
    // selection left there.
    for (int p = 0; p < ws.predictor_count; ++p) std::printf(" %s", kNames[ws.predictors[p]]);
    std::printf("\n");
    const int target = ws.model_width - 1;
    // The target row holds the coefficients about the origins (the target's less).
    std::vector<double> coefficients(static_cast<std::size_t>(target));
    for (int j = 0; j < target; ++j) coefficients[j] = matrix[numerics::packed_index(target, j)];
    // Element 0 is the constant. With a target origin of 10 and a stored 0.5 it becomes 10.5,
    // still for predictors at their origins; intercept_at_zero then moves it to predictors of
    // zero.
    coefficients[0] += origins[target];
    std::printf("%-10s %.10g\n", "Intercept", models::intercept_at_zero(coefficients.data(), origins.data(), target));
    for (int p = 0; p < ws.predictor_count; ++p) {
        // Slopes don't change when origins shift, so they come straight from the target row, at
        // the column that the map gives for the predictor's position.
        std::printf("%-10s %.10g\n", kNames[ws.predictors[p]], matrix[numerics::packed_index(target, ws.column_map[p])]);
    }
    std::printf("%-10s %.10g\n", "sqrt(RSS)", matrix[numerics::packed_index(target, target)]);
}

}  // namespace

int main() {
    char program[] = "print_numerics";
    char base[] = "numerics.set";
    char batch[] = "/batch";
    char* argv[] = {program, base, batch, nullptr};
    // The count of 3 leaves out the closing null pointer.
    return runtime::run_procedure_guarded(3, argv, [](int argc, char** args) {
        runtime::parse_engine_arguments(argc, args);  // also turns the floating-point traps on
        print_random_numbers();
        print_normal_functions();
        print_stepwise_selection();
        // Flushed inside the guarded procedure, so the text is written before control returns to
        // the guard.
        std::fflush(stdout);
        return 0;
    });
}
