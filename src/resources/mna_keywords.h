// The keywords of the MNA option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 10> MnaKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, predictors
    {kWordSetKeyword, 2, 1},       // DEL: DELETE=MD1, MD2 (predictors)
    {kWordSetKeyword, 2, 3},       // P: PRINT=DI, CODE
    {kIntegerListKeyword, 1, 10},  // MAXD: dependent code capacity
    {kIntegerListKeyword, 1, 0},   // DEPV: DEPVAR=, dependent variable
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kWordSetKeyword, 2, 1},       // DDEL: DDELETE=MD1, MD2 (dependent)
    {kFlagKeyword, 0, 0},          // RESI: RESIDUALS
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kIntegerListKeyword, 1, 99},  // MAXC: predictor code capacity
}};

inline constexpr std::array<std::string_view, 10> MnaKeywordNames = {
    "V", "DEL", "P", "MAXD", "DEPV", "WT", "DDEL", "RESI", "R", "MAXC",
};

inline constexpr std::array<std::string_view, 4> MnaKeywordWords = {"MD1", "MD2", "DI", "CODE"};

inline constexpr std::array<int, 4> MnaKeywordCodes = {1, 1, 1, 1};

inline constexpr OptionKeywordTable MnaKeywordTable{MnaKeywordSpecs, MnaKeywordNames, MnaKeywordWords,
                                                    MnaKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kMnaPredictorsSlot = 1;       // start, count
inline constexpr int kMnaDeleteSlot = 3;           // MD1, MD2
inline constexpr int kMnaPrintSlot = 5;            // DI, CODE
inline constexpr int kMnaDependentCodesSlot = 7;   // integer position, number given
inline constexpr int kMnaDependentSlot = 9;
inline constexpr int kMnaWeightSlot = 11;
inline constexpr int kMnaDependentDeleteSlot = 13;  // MD1, MD2
inline constexpr int kMnaResidualsSlot = 15;
inline constexpr int kMnaRecodeSlot = 16;
inline constexpr int kMnaPredictorCodesSlot = 18;

}  // namespace kalv::resources
