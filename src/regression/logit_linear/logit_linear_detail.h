// Small helpers shared by LOGIT_LINEAR's sources: 1-based columns and
// packed symmetric matrices (lower triangle by rows), and page breaks.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kalv::regression::detail {

// Column k's element.
inline std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

inline std::size_t packed_index(int i, int j) {
    if (i < j) std::swap(i, j);
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 + at(j);
}
inline double& packed_at(std::vector<double>& matrix, int i, int j) { return matrix[packed_index(i, j)]; }
inline double packed_get(const std::vector<double>& matrix, int i, int j) { return matrix[packed_index(i, j)]; }

bool cancelled();
// A new page when `lines` more would not fit; false when it was cancelled.
bool page_for(int lines);

}  // namespace kalv::regression::detail
