// The keywords of the MONANOVA (CONJOINT) option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// Factors given as variable:levels pairs: at most 12 pairs.
inline constexpr int kMonanovaFactorEntries = 24;

inline constexpr std::array<OptionKeywordSpec, 10> MonanovaKeywordSpecs = {{
    {kVariableListKeyword, kMonanovaFactorEntries, kColonPairs},  // V: VARS=, variable:levels pairs
    {kIntegerListKeyword, 1, 50},       // MAXC: largest number of steps
    {kWordSetKeyword, 2, 1},            // P: PRINT=DI, CODE
    {kIntegerListKeyword, 1, 0},        // R: RECODE=
    {kIntegerListKeyword, 1, 0},        // DEPV: dependent variable
    {kRealListKeyword, 1, 0},           // CONV: stress test value (printed only)
    {kRealListKeyword, 1, 0},           // MIN: stress at which the iteration stops
    {kWordKeyword, 3, 3},               // REGR: STAN, PRIM or SECO
    {kIntegerListKeyword, 1, 0},        // REPV: REPVAR=
    {kIntegerListKeyword, 1, 1000000},  // MAXR: MAXRECORDS=, records of one analysis
}};

inline constexpr std::array<std::string_view, 10> MonanovaKeywordNames = {
    "V", "MAXC", "P", "R", "DEPV", "CONV", "MIN", "REGR", "REPV", "MAXR",
};

inline constexpr std::array<std::string_view, 5> MonanovaKeywordWords = {
    "DI", "CODE",            // P
    "STAN", "PRIM", "SECO",  // REGR
};

inline constexpr std::array<int, 5> MonanovaKeywordCodes = {1, 1, 0, 1, 2};

inline constexpr OptionKeywordTable MonanovaKeywordTable{
    MonanovaKeywordSpecs, MonanovaKeywordNames, MonanovaKeywordWords, MonanovaKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kMonanovaFactorSlot = 1;       // start, count, colons
inline constexpr int kMonanovaMaxCyclesSlot = 4;    // integer position, count given
inline constexpr int kMonanovaPrintSlot = 6;        // DI, CODE
inline constexpr int kMonanovaRecodeSlot = 8;
inline constexpr int kMonanovaDependentSlot = 10;
inline constexpr int kMonanovaConvSlot = 12;        // real position, count given
inline constexpr int kMonanovaMinimumSlot = 14;
inline constexpr int kMonanovaRegressionSlot = 16;  // the code: 0, 1 or 2
inline constexpr int kMonanovaRepvarSlot = 17;
inline constexpr int kMonanovaMaxRecordsSlot = 19;

}  // namespace kalv::resources
