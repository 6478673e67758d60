// The keywords of the LOGIT_LINEAR option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 19> LogitLinearKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                 // V: VARS=, predictors
    {kVariableListKeyword, 0, 0},                 // MOD: MODEL1=, predictors of MODEL-1
    {kIntegerListKeyword, 1, 0},                  // R: RECODE=
    {kWordSetKeyword, 2, 1},                      // P: PRINT=DICT, CODEBK
    {kFlagKeyword, 0, 0},                         // LOG: LOGIT
    {kFlagKeyword, 0, 0},                         // LIN: LINEAR
    {kFlagKeyword, 0, 0},                         // CAT: category descriptions follow
    {kIntegerListKeyword, 1, 0},                  // SWEI: SWEIGHT=, sample weight
    {kIntegerListKeyword, 1, 0},                  // PWEI: PWEIGHT=, population weight
    {kTextKeyword, 100, 0},                       // MTIT: MTITLE=, title of the MATOUT matrix
    {kWordSetKeyword, 2, 3},                      // DEL: DELETE=MD1, MD2 (predictors)
    {kIntegerListKeyword, 1, 0},                  // M: MATRIX=, initial coefficients from MATIN
    {kFlagKeyword, 0, 0},                         // LSA: likelihood surface analysis
    {kRealListKeyword, 1, real_keyword_default(0.01f)},  // CRI: CRITERION=
    {kIntegerListKeyword, 1, 20},                 // MAXI: maximum iterations
    {kIntegerListKeyword, 1, 0},                  // DEP: DEPV=, dependent variable
    {kFlagKeyword, 0, 0},                         // RES: RESIDUALS
    {kIntegerListKeyword, 1, 0},                  // IMAT: IMATRIX=, coefficients to MATOUT
    {kWordSetKeyword, 2, 3},                      // DDEL: DDELETE=MD1, MD2 (dependent)
}};

inline constexpr std::array<std::string_view, 19> LogitLinearKeywordNames = {
    "V",    "MOD", "R",   "P",   "LOG",  "LIN", "CAT", "SWEI", "PWEI", "MTIT",
    "DEL",  "M",   "LSA", "CRI", "MAXI", "DEP", "RES", "IMAT", "DDEL",
};

inline constexpr std::array<std::string_view, 4> LogitLinearKeywordWords = {
    "DICT", "CODE", "MD1", "MD2",
};

inline constexpr std::array<int, 4> LogitLinearKeywordCodes = {1, 1, 1, 1};

inline constexpr OptionKeywordTable LogitLinearKeywordTable{
    LogitLinearKeywordSpecs, LogitLinearKeywordNames, LogitLinearKeywordWords,
    LogitLinearKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kLogitPredictorsSlot = 1;   // start, count
inline constexpr int kLogitModel1Slot = 3;       // start, count
inline constexpr int kLogitRecodeSlot = 5;       // integer position, number given
inline constexpr int kLogitPrintSlot = 7;        // DICT, CODEBK
inline constexpr int kLogitLogitSlot = 9;
inline constexpr int kLogitLinearSlot = 10;
inline constexpr int kLogitCategorySlot = 11;
inline constexpr int kLogitSampleWeightSlot = 12;
inline constexpr int kLogitPopulationWeightSlot = 14;
inline constexpr int kLogitMatrixTitleSlot = 16;  // text start, length given
inline constexpr int kLogitDeleteSlot = 18;       // MD1, MD2
inline constexpr int kLogitInitialMatrixSlot = 20;
inline constexpr int kLogitSurfaceSlot = 22;
inline constexpr int kLogitCriterionSlot = 23;    // real position, number given
inline constexpr int kLogitIterationsSlot = 25;
inline constexpr int kLogitDependentSlot = 27;
inline constexpr int kLogitResidualsSlot = 29;
inline constexpr int kLogitOutputMatrixSlot = 30;
inline constexpr int kLogitDependentDeleteSlot = 32;  // MD1, MD2

}  // namespace kalv::resources
