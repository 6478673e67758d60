// The design counts rows, columns, variables and cases from 1; vectors count
// from 0.
#pragma once

#include <cstddef>

namespace kalv::core {

// The vector index of 1-based position `position`.
inline std::size_t at(int position) { return static_cast<std::size_t>(position - 1); }

}  // namespace kalv::core
