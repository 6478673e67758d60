// The stepwise fixture of the numerics and selection tests (n = 30; x5 is x3
// plus a little noise) and a builder of packed cross-products. Reference
// values: R 4.2.2, see numerics/SOURCE.md.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "impute/numerics/packed_matrix.h"

namespace impute::test_support {

inline constexpr std::size_t kStepwiseCases = 30;
using StepwiseColumn = std::array<double, kStepwiseCases>;

inline const std::array<StepwiseColumn, 5> kStepwisePredictors = {{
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
}};
inline const StepwiseColumn kStepwiseTarget = {
    13.9, 32.6, 18.6, 11, 23.8, 28.4, 22, 19.5, 17.1, 22.4, 21.7, 19, 15.9, 21.8, 22.3,
    21.6, 15.4, 24.2, 15.3, 21.7, 20.4, 22.8, 19, 18, 29.6, 19.9, 13.3, 23.8, 18.1, 14.4};

// Packed raw cross-products of the given columns (each as long as the first).
inline std::vector<double> packed_crossproducts(const std::vector<std::vector<double>>& columns) {
    const int n = static_cast<int>(columns.size());
    std::vector<double> matrix(static_cast<std::size_t>(numerics::packed_size(n)), 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t c = 0; c < columns[0].size(); ++c) sum += columns[i][c] * columns[j][c];
            matrix[static_cast<std::size_t>(numerics::packed_index(i, j))] = sum;
        }
    }
    return matrix;
}

}  // namespace impute::test_support
