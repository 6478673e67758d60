/*
 * Looks up where a set's requested entries land in CaseValues, and turns values read there into
 * integer codes as read_next_case steps through the data.
 */
#include "core/cases/case_access.h"

#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::core {

int output_loc(int set, int position) {
    return position == 0 ? 0 : unit_set(set).variables.entry(position).output_loc;
}

std::vector<int> output_locs(int set, int count) {
    std::vector<int> locs;
    locs.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 1; i <= count; ++i) locs.push_back(output_loc(set, i));
    return locs;
}

int truncated_code(double value) {
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // NaN passes through clamp and has no int value, so it goes first. Clamping precedes the cast
    // because an out-of-range cast is undefined: 3e9 gives 2147483647, -2.7 gives -2.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::trunc(std::clamp(value, kLow, kHigh)));
}

int code_at(int loc) { return truncated_code(value_at(loc)); }

bool read_next_case(int set) {
    int end_flag = 0;
    read_case(set, end_flag);
    return end_flag != 0;
}

}  // namespace kalv::core
