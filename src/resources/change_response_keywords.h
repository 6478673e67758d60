// The keywords of the CHANGE_RESPONSE option statement: the matrix numbers of
// the two turnover tables and the pattern, the time periods, the projection
// times, PRINT=ALL and up to five dichotomies.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kChangeResponseMaxTimes = 24;
inline constexpr int kChangeResponseMaxDichotomyRows = 200;
inline constexpr int kChangeResponseMaxDichotomies = 5;

inline constexpr std::array<OptionKeywordSpec, 11> ChangeResponseKeywordSpecs = {{
    {kIntegerListKeyword, 1, 1},                                  // 1 TAB1: table 1's matrix number
    {kIntegerListKeyword, 1, 2},                                  // 2 TAB2
    {kIntegerListKeyword, 1, 3},                                  // 3 PAT: the pattern's
    {kRealListKeyword, kChangeResponseMaxTimes, 0},               // 4 T: time periods
    {kRealListKeyword, kChangeResponseMaxTimes, 0},               // 5 TS: projection times
    {kWordSetKeyword, 1, 1},                                      // 6 P: PRINT=ALL
    {kIntegerListKeyword, kChangeResponseMaxDichotomyRows, 0},    // 7 D1
    {kIntegerListKeyword, kChangeResponseMaxDichotomyRows, 0},    // 8 D2
    {kIntegerListKeyword, kChangeResponseMaxDichotomyRows, 0},    // 9 D3
    {kIntegerListKeyword, kChangeResponseMaxDichotomyRows, 0},    // 10 D4
    {kIntegerListKeyword, kChangeResponseMaxDichotomyRows, 0},    // 11 D5
}};

inline constexpr std::array<std::string_view, 11> ChangeResponseKeywordNames = {
    "TAB1", "TAB2", "PAT", "T", "TS", "P", "D1", "D2", "D3", "D4", "D5",
};

inline constexpr std::array<std::string_view, 1> ChangeResponseKeywordWords = {"ALL"};
inline constexpr std::array<int, 1> ChangeResponseKeywordCodes = {1};

inline constexpr OptionKeywordTable ChangeResponseKeywordTable{
    ChangeResponseKeywordSpecs, ChangeResponseKeywordNames, ChangeResponseKeywordWords,
    ChangeResponseKeywordCodes};

// Keyword numbers.
inline constexpr int kChangeResponseTable1 = 1;
inline constexpr int kChangeResponseTable2 = 2;
inline constexpr int kChangeResponsePattern = 3;
inline constexpr int kChangeResponseTimes = 4;
inline constexpr int kChangeResponseProjections = 5;
inline constexpr int kChangeResponsePrint = 6;
inline constexpr int kChangeResponseFirstDichotomy = 7;

}  // namespace kalv::resources
