// The keywords of the MCA option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 11> McaKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, predictors
    {kIntegerListKeyword, 1, 0},   // DEPV: DEPVAR=, dependent variable
    {kIntegerListKeyword, 1, 99},  // MAXC: code capacity
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kIntegerListKeyword, 1, 25},  // MAXI: maximum iterations
    {kRealListKeyword, 1, 0},      // CRIT: CRITERION=, 0 means .005
    {kWordKeyword, 4, 1},          // TEST: NONE, %MEAN, CUTOFF, %RATIO
    {kWordSetKeyword, 4, 5},       // P: PRINT=DI, CODE, TABL, TRAC
    {kFlagKeyword, 0, 0},          // RESI: RESIDUALS
    {kWordSetKeyword, 2, 9},       // DEL: DELETE=MD1, MD2 (predictors)
}};

inline constexpr std::array<std::string_view, 11> McaKeywordNames = {
    "V", "DEPV", "MAXC", "R", "WT", "MAXI", "CRIT", "TEST", "P", "RESI", "DEL",
};

inline constexpr std::array<std::string_view, 10> McaKeywordWords = {
    "NONE", "%MEA", "CUTO", "%RAT",     // TEST
    "DI",   "CODE", "TABL", "TRAC",     // P
    "MD1",  "MD2",                      // DEL
};

inline constexpr std::array<int, 10> McaKeywordCodes = {4, 1, 2, 3, 1, 1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable McaKeywordTable{McaKeywordSpecs, McaKeywordNames, McaKeywordWords,
                                                    McaKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kMcaPredictorsSlot = 1;      // start, count
inline constexpr int kMcaDependentSlot = 3;       // integer position, number given
inline constexpr int kMcaCodeCapacitySlot = 5;
inline constexpr int kMcaRecodeSlot = 7;
inline constexpr int kMcaWeightSlot = 9;
inline constexpr int kMcaIterationsSlot = 11;
inline constexpr int kMcaCriterionSlot = 13;      // real position, number given
inline constexpr int kMcaTestSlot = 15;           // 1 %MEAN, 2 CUTOFF, 3 %RATIO, 4 NONE
inline constexpr int kMcaPrintSlot = 16;          // DI, CODE, TABL, TRAC
inline constexpr int kMcaResidualsSlot = 20;
inline constexpr int kMcaDeleteSlot = 21;         // MD1, MD2

}  // namespace kalv::resources
