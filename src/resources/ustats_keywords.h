// The keywords of the USTATS option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 9> UstatsKeywordSpecs = {{
    {kVariableListKeyword, 0, kSlashSeparates},  // V: VARS=, group variables / analysis variables
    {kIntegerListKeyword, 1, 0},                 // WT: weight variable
    {kWordSetKeyword, 2, 1},                     // P: PRINT=DICT, CODES
    {kIntegerListKeyword, 1, 0},                 // REPV: REPVAR=
    {kIntegerListKeyword, 1, 0},                 // R: RECODE=
    {kIntegerListKeyword, 1, 3},                 // ND: NDEC=, decimals
    {kCategoryListKeyword, 0, 0},                // REPE: REPETITION=(...)
    {kFlagKeyword, 0, 0},                        // ZSCO: ZSCORES
    {kWordSetKeyword, 8, 3},                     // STAT: statistics of USTATS_GROUPED
}};

inline constexpr std::array<std::string_view, 9> UstatsKeywordNames = {
    "V", "WT", "P", "REPV", "R", "ND", "REPE", "ZSCO", "STAT",
};

inline constexpr std::array<std::string_view, 10> UstatsKeywordWords = {
    "DI", "CODE", "SUM", "MEAN", "SDEV", "SKEW", "KURT", "COFV", "RANG", "N",
};

inline constexpr std::array<int, 10> UstatsKeywordCodes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable UstatsKeywordTable{
    UstatsKeywordSpecs, UstatsKeywordNames, UstatsKeywordWords, UstatsKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kUstatsVariablesSlot = 1;   // start, count, slash count
inline constexpr int kUstatsWeightSlot = 4;      // integer position, number given
inline constexpr int kUstatsPrintSlot = 6;       // DI, CODE
inline constexpr int kUstatsRepvarSlot = 8;
inline constexpr int kUstatsRecodeSlot = 10;
inline constexpr int kUstatsDecimalsSlot = 12;
inline constexpr int kUstatsRepetitionSlot = 14; // variable, number of groups
inline constexpr int kUstatsZscoresSlot = 16;
inline constexpr int kUstatsStatisticsSlot = 17; // SUM ... N

}  // namespace kalv::resources
