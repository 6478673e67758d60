#include "core/matrix/weighted_sums.h"

#include <new>

namespace kalv::core {
namespace {

// A quarter of a billion cells, 10 GB of sums: beyond any table a run makes.
constexpr long long kMaxCells = 1LL << 28;

}  // namespace

bool WeightedCellSums::reset_cells(long long cells) {
    if (cells < 0 || cells > kMaxCells) return false;
    try {
        Cells.assign(static_cast<std::size_t>(cells), ShiftedMoments{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace kalv::core
