/*
 * Makes a chosen allocation throw for a test: fail_allocation_at sets a countdown per point,
 * enter_allocation_point runs it down, and clear_allocation_failures turns all off.
 */
#include "core/allocation_points.h"

#include <array>
#include <cstddef>
#include <new>

namespace kalv::core {
namespace {

// Per point, the allocations still to pass before one fails; -1: none fails.
std::array<int, static_cast<std::size_t>(AllocationPoint::Count)>& countdowns() {
    static std::array<int, static_cast<std::size_t>(AllocationPoint::Count)> state = [] {
        std::array<int, static_cast<std::size_t>(AllocationPoint::Count)> all{};
        all.fill(-1);
        return all;
    }();
    return state;
}

}  // namespace

void enter_allocation_point(AllocationPoint point) {
    int& left = countdowns()[static_cast<std::size_t>(point)];
    if (left < 0) return;
    // The decrement also happens on the throwing pass and leaves -1, so it fails once: 2 successes
    // count 2, 1, 0 and the third entry throws.
    if (left-- > 0) return;
    throw std::bad_alloc();
}

void fail_allocation_at(AllocationPoint point, int successes) {
    countdowns()[static_cast<std::size_t>(point)] = successes < 0 ? 0 : successes;
}

void clear_allocation_failures() { countdowns().fill(-1); }

}  // namespace kalv::core
