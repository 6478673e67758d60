// The keywords of the SORTDATA option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kSortdataKeyCount = 20;  // ID= takes at most this many variables

inline constexpr std::array<OptionKeywordSpec, 1> SortdataKeywordSpecs = {{
    {kVariableListKeyword, kSortdataKeyCount, 0},  // ID: the sort variables, no "/"
}};

inline constexpr std::array<std::string_view, 1> SortdataKeywordNames = {"ID"};

inline constexpr OptionKeywordTable SortdataKeywordTable{SortdataKeywordSpecs, SortdataKeywordNames, {}, {}};

// Slots of the keyword, as the parser hands them out.
inline constexpr int kSortdataIdSlot = 1;  // start, count

}  // namespace kalv::resources
