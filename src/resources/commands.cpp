#include "resources/commands.h"

namespace kalv::resources {

namespace {

constexpr bool names_fit_and_are_distinct() {
    for (std::size_t i = 0; i < CommandNameTable.size(); ++i) {
        const std::string_view name = CommandNameTable[i];
        if (name.empty() || name.size() > kCommandNameLength) return false;
        if (name.find(' ') != std::string_view::npos) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (CommandNameTable[j] == name) return false;
    }
    return true;
}

constexpr bool unit_slots_are_well_formed() {
    for (std::size_t c = 0; c < CommandUnitTable.size(); ++c) {
        bool gap = false;
        for (std::size_t s = 0; s < CommandUnitTable[c].size(); ++s) {
            const std::string_view slot = CommandUnitTable[c][s];
            if (slot.empty()) {
                gap = true;
                continue;
            }
            if (gap || slot.size() > kUnitSlotLength) return false;
            const std::string_view name =
                slot.front() == '-' || slot.front() == '+' ? slot.substr(1) : slot;
            if (name.empty() || name.size() > kUnitSlotLength - 1) return false;
        }
    }
    return true;
}

}  // namespace

// The tables are read by position and compared blank-padded: check their shape once.
static_assert(names_fit_and_are_distinct());
static_assert(unit_slots_are_well_formed());
static_assert(CommandNameTable[42] == "USTATS" && CommandNameTable[45] == "TEST");

}  // namespace kalv::resources
