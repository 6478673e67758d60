// The keywords of the CANCORR option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 5> CancorrKeywordSpecs = {{
    {kVariableListKeyword, 0, kSlashSeparates | kColonPairs},  // V: VARS=, partition 1 / partition 2
    {kIntegerListKeyword, 1, 0},                               // M: MATRIX=, 0 raw data
    {kWordKeyword, 2, 1},                                      // DEL: DELETE=PAIR or CASE
    {kIntegerListKeyword, 1, 0},                               // R: RECODE=
    {kIntegerListKeyword, 1, 0},                               // WT: weight variable
}};

inline constexpr std::array<std::string_view, 5> CancorrKeywordNames = {"V", "M", "DEL", "R", "WT"};

inline constexpr std::array<std::string_view, 2> CancorrKeywordWords = {"PAIR", "CASE"};

inline constexpr std::array<int, 2> CancorrKeywordCodes = {1, 2};

inline constexpr OptionKeywordTable CancorrKeywordTable{
    CancorrKeywordSpecs, CancorrKeywordNames, CancorrKeywordWords, CancorrKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kCancorrVariablesSlot = 1;  // start, count, colon count, slash count
inline constexpr int kCancorrMatrixSlot = 5;     // integer position, number given
inline constexpr int kCancorrDeleteSlot = 7;     // 1 pair-wise, 2 case-wise
inline constexpr int kCancorrRecodeSlot = 8;
inline constexpr int kCancorrWeightSlot = 10;

}  // namespace kalv::resources
