// The keywords of the T-TEST statements: the general statement, then one
// analysis statement per analysis.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 5> TtestGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kWordSetKeyword, 2, 1},       // P: PRINT=DI, CO
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kCategoryListKeyword, 0, 0},  // REPE: REPETITION=(...)
    {kIntegerListKeyword, 1, 0},   // REPV: REPVAR=
}};

inline constexpr std::array<std::string_view, 5> TtestGeneralKeywordNames = {
    "WT", "P", "R", "REPE", "REPV",
};

inline constexpr std::array<std::string_view, 2> TtestGeneralKeywordWords = {"DI", "CO"};

inline constexpr std::array<int, 2> TtestGeneralKeywordCodes = {1, 1};

inline constexpr OptionKeywordTable TtestGeneralKeywordTable{
    TtestGeneralKeywordSpecs, TtestGeneralKeywordNames, TtestGeneralKeywordWords,
    TtestGeneralKeywordCodes};

// Slots of the general keywords, as the parser hands them out.
inline constexpr int kTtestWeightSlot = 1;      // integer position, number given
inline constexpr int kTtestPrintSlot = 3;       // DI, CO
inline constexpr int kTtestRecodeSlot = 5;
inline constexpr int kTtestRepetitionSlot = 7;  // variable, number of groups
inline constexpr int kTtestRepvarSlot = 9;

inline constexpr std::array<OptionKeywordSpec, 6> TtestAnalysisKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                     // V: VARS=, analysed variables
    {kRealListKeyword, 1, real_keyword_default(0.0f)},  // MEAN: hypothesized mean
    {kIntegerListKeyword, 1, 0},                      // GROU: GROUP=, group variable
    {kFlagKeyword, 0, 0},                             // TAB: TABULAR
    {kIntegerListKeyword, 1, 1},                      // G1: group 1 code
    {kIntegerListKeyword, 1, 2},                      // G2: group 2 code
}};

inline constexpr std::array<std::string_view, 6> TtestAnalysisKeywordNames = {
    "V", "MEAN", "GROU", "TAB", "G1", "G2",
};

inline constexpr OptionKeywordTable TtestAnalysisKeywordTable{
    TtestAnalysisKeywordSpecs, TtestAnalysisKeywordNames, {}, {}};

// Slots of the analysis keywords.
inline constexpr int kTtestVariablesSlot = 1;  // start, count
inline constexpr int kTtestMeanSlot = 3;       // real position, number given
inline constexpr int kTtestGroupSlot = 5;
inline constexpr int kTtestTabularSlot = 7;
inline constexpr int kTtestGroup1Slot = 8;
inline constexpr int kTtestGroup2Slot = 10;

}  // namespace kalv::resources
