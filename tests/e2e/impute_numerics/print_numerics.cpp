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

namespace {

using namespace impute;

const std::vector<std::vector<double>> kPredictors = {
    {3.8, 5.1, 2, 2.3, 7.4, 3.1, 7.6, 6.2, 4.9, 3, 3.3, 4.3, 1.9, 4.5, 2.7,
     5, 4.6, 6.8, 3.8, 3.7, 3.6, 5, 4.1, 5.7, 5.1, 5, 4.6, 3.5, 4.6, 3},
    {1.9, 2.1, 3.7, 1.4, 2.1, 3.5, 2.8, 4.5, 2.4, 2.7, 1.4, 3, 3.9, 2.1, 3.9,
     2.7, 0.8, 3.9, 3.7, 3.2, 3.8, 2.8, 2.2, 3.5, 3.2, 3.5, 2.8, 3.4, 4.5, 3.1},
    {7.5, 17, 9.6, 4.1, 11.6, 15.1, 7.6, 6.8, 8.2, 12.3, 11.4, 9.6, 7.7, 10.7, 13.4,
     10.5, 7.9, 11.4, 6.8, 11.2, 9.8, 10.9, 8.2, 7.3, 16.8, 8.2, 6.1, 11.5, 7.4, 5.5},
    {1.2, -1, 0.9, -0.5, 0.5, -0.4, 1.3, -1.1, 1.4, -0.6, -0.4, 0.2, 0.6, -0.1, -2.1,
     0.6, 0.5, -1, 1.3, 1.1, 0.8, 1.6, 0.4, -2.3, -0.1, -0.5, -0.4, 0.3, 0, 0.1},
    {8.2, 16.8, 10, 4.3, 11.5, 15.5, 8, 7, 8.6, 12, 11.4, 9.2, 7.8, 10.4, 13.2,
     10.5, 7.8, 10.7, 6.7, 11.3, 9.3, 11.1, 7.7, 7.2, 16.8, 8.3, 6.2, 12.1, 7.3, 5.6},
};
const std::vector<double> kTarget = {13.9, 32.6, 18.6, 11, 23.8, 28.4, 22, 19.5, 17.1, 22.4,
                                     21.7, 19, 15.9, 21.8, 22.3, 21.6, 15.4, 24.2, 15.3, 21.7,
                                     20.4, 22.8, 19, 18, 29.6, 19.9, 13.3, 23.8, 18.1, 14.4};
const char* const kNames[] = {"X1", "X2", "X3", "X4", "X5", "Y"};

void print_random_numbers() {
    std::int32_t seed = 1;
    std::printf("Uniforms from seed 1\n");
    for (int i = 1; i <= 10; ++i) {
        const double u = numerics::draw_uniform(seed);
        std::printf("%3d %11d %.17g\n", i, seed, u);
    }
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

// y on X1 ... X5, at most two predictors: the stepwise search of the models.
void print_stepwise_selection() {
    const int variables = 6;
    const int cases = static_cast<int>(kTarget.size());
    std::vector<std::uint16_t> type_words(variables, 1);  // continuous
    std::vector<std::int16_t> categories(variables, 1);
    std::vector<std::int32_t> slots;
    for (int v = 0; v < variables; ++v) slots.push_back(4 + 8 * v);
    std::vector<std::int16_t> predictors = {0, 1, 2, 3, 4};
    const int width = 7;
    std::vector<double> matrix(numerics::packed_size(width), 0.0);
    std::vector<numerics::ColumnFlag> flags(width, 0);
    std::vector<std::int16_t> map(width, 0);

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

    std::vector<unsigned char> record(4 + 8 * variables);
    for (int i = 0; i < cases; ++i) {
        const std::int32_t case_number = i + 1;
        std::memcpy(record.data(), &case_number, sizeof case_number);
        for (int v = 0; v < variables; ++v) {
            const double value = v < 5 ? kPredictors[v][i] : kTarget[i];
            std::memcpy(record.data() + slots[v], &value, sizeof value);
        }
        ws.record = record.data();
        models::add_case_to_crossproducts();
    }
    models::setup_regression_design();
    models::select_model_predictors();

    std::printf("Stepwise selection of at most 2 of X1 ... X5:");
    for (int p = 0; p < ws.predictor_count; ++p) std::printf(" %s", kNames[ws.predictors[p]]);
    std::printf("\n");
    const int target = ws.model_width - 1;
    std::printf("%-10s %.10g\n", "Intercept", matrix[numerics::packed_index(target, 0)]);
    for (int p = 0; p < ws.predictor_count; ++p) {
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
    return runtime::run_procedure_guarded(3, argv, [](int argc, char** args) {
        runtime::parse_engine_arguments(argc, args);  // also turns the floating-point traps on
        print_random_numbers();
        print_normal_functions();
        print_stepwise_selection();
        std::fflush(stdout);
        return 0;
    });
}
