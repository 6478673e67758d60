#include "core/matrix/weighted_sums.h"

#include <new>

namespace kalv::core {
namespace {

// A quarter of a billion cells, 5 GB of sums: beyond any table a run makes.
constexpr long long kMaxCells = 1LL << 28;

}  // namespace

bool WeightedCellSums::reset_cells(long long cells) {
    if (cells < 0 || cells > kMaxCells) return false;
    try {
        const auto size = static_cast<std::size_t>(cells);
        N.assign(size, 0);
        W.assign(size, 0.0);
        S.assign(size, 0.0);
        Q.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace kalv::core
