/*
 * Holds the two unit sets for the program's lifetime and tells whether a set is free.
 */
#include "core/cases/unit_sets.h"

#include "core/text/text_utils.h"

#include <array>

namespace kalv::core {

UnitSetBlock& unit_set(int set) {
    static std::array<UnitSetBlock, kUnitSetCount> sets;
    return sets[set == 2 ? 1 : 0];
}

bool unit_set_is_free(const UnitSetBlock& block) { return trim(block.suffix).empty(); }

}  // namespace kalv::core
