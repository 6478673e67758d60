// The keywords of the ANOVAR option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 6> AnovarKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, condition variables
    {kIntegerListKeyword, 1, 0},   // RECO: RECODE=
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kWordSetKeyword, 2, 1},       // P: PRINT=DI, CO
    {kIntegerListKeyword, 1, 0},   // REPV: REPVAR=
    {kCategoryListKeyword, 0, 0},  // REPE: REPETITION=(...)
}};

inline constexpr std::array<std::string_view, 6> AnovarKeywordNames = {
    "V", "RECO", "WT", "P", "REPV", "REPE",
};

inline constexpr std::array<std::string_view, 2> AnovarKeywordWords = {"DI", "CO"};

inline constexpr std::array<int, 2> AnovarKeywordCodes = {1, 1};

inline constexpr OptionKeywordTable AnovarKeywordTable{
    AnovarKeywordSpecs, AnovarKeywordNames, AnovarKeywordWords, AnovarKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kAnovarVariablesSlot = 1;   // start, count
inline constexpr int kAnovarRecodeSlot = 3;      // integer position, number given
inline constexpr int kAnovarWeightSlot = 5;
inline constexpr int kAnovarPrintSlot = 7;       // DI, CO
inline constexpr int kAnovarRepvarSlot = 9;
inline constexpr int kAnovarRepetitionSlot = 11; // variable, number of groups

}  // namespace kalv::resources
