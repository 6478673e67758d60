// The keywords of the LIFETABLE option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 8> LifetableKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // DCOD: DCODES=, duration codes
    {kVariableListKeyword, 0, 0},  // TCOD: TCODES=, termination codes, lost and continued last
    {kIntegerListKeyword, 1, 0},   // DVAR: duration variable
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kIntegerListKeyword, 1, 0},   // TVAR: termination variable
    {kWordSetKeyword, 4, 1},       // P: PRINT=DI, CODE, MAT, CATE
    {kIntegerListKeyword, 1, 0},   // REPV: REPVAR=
}};

inline constexpr std::array<std::string_view, 8> LifetableKeywordNames = {
    "DCOD", "TCOD", "DVAR", "R", "WT", "TVAR", "P", "REPV",
};

inline constexpr std::array<std::string_view, 4> LifetableKeywordWords = {
    "DI", "CODE", "MAT", "CATE",
};

inline constexpr std::array<int, 4> LifetableKeywordCodes = {1, 1, 1, 1};

inline constexpr OptionKeywordTable LifetableKeywordTable{
    LifetableKeywordSpecs, LifetableKeywordNames, LifetableKeywordWords, LifetableKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kLifetableDurationCodesSlot = 1;     // start, count
inline constexpr int kLifetableTerminationCodesSlot = 3;  // start, count
inline constexpr int kLifetableDurationVariableSlot = 5;  // integer position, number given
inline constexpr int kLifetableRecodeSlot = 7;
inline constexpr int kLifetableWeightSlot = 9;
inline constexpr int kLifetableTerminationVariableSlot = 11;
inline constexpr int kLifetablePrintSlot = 13;            // DI, CODE, MAT, CATE
inline constexpr int kLifetableRepvarSlot = 17;

}  // namespace kalv::resources
