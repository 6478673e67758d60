// The keywords of the REGRESSION statements: the global statement (input,
// weight, printing) and one statement per regression.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 6> RegressionGlobalKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},  // R: RECODE=
    {kIntegerListKeyword, 1, 0},  // WT: weight variable
    {kIntegerListKeyword, 1, 0},  // M: MATRIX=, above 0 the input is a matrix
    {kFlagKeyword, 0, 0},         // CAT: a dummy-variable description follows
    {kWordSetKeyword, 8, 1},      // P: PRINT=DI ... DW
    {kIntegerListKeyword, 1, 0},  // REPV: REPVAR=
}};

inline constexpr std::array<std::string_view, 6> RegressionGlobalKeywordNames = {
    "R", "WT", "M", "CAT", "P", "REPV",
};

inline constexpr std::array<std::string_view, 8> RegressionGlobalKeywordWords = {
    "DI", "CODE", "U", "XP", "MO", "COR", "BC", "DW",
};

inline constexpr std::array<int, 8> RegressionGlobalKeywordCodes = {1, 1, 1, 1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable RegressionGlobalKeywordTable{
    RegressionGlobalKeywordSpecs, RegressionGlobalKeywordNames, RegressionGlobalKeywordWords,
    RegressionGlobalKeywordCodes};

// Slots of the global keywords.
inline constexpr int kRegressionRecodeSlot = 1;   // integer position, number given
inline constexpr int kRegressionWeightSlot = 3;
inline constexpr int kRegressionMatrixSlot = 5;
inline constexpr int kRegressionCategorySlot = 7;
inline constexpr int kRegressionPrintSlot = 8;    // DI, CODE, U, XP, MO, COR, BC, DW
inline constexpr int kRegressionRepvarSlot = 16;

// The PRINT words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 8> RegressionPrintWords = RegressionGlobalKeywordWords;

inline constexpr std::array<OptionKeywordSpec, 12> RegressionKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, predictors
    {kVariableListKeyword, 0, 0},  // FORC: FORCE=, forced predictors of a step-wise regression
    {kIntegerListKeyword, 1, 0},   // DEP: DEPV=, dependent variable
    {kFlagKeyword, 0, 0},          // ZE: ZERO, zero intercept
    {kFlagKeyword, 0, 0},          // RES: RESIDUALS
    {kRealListKeyword, 1, 0},      // FIN: F to enter
    {kRealListKeyword, 1, 0},      // FOUT: F to remove
    {kRealListKeyword, 1, 0},      // AIN: probability to enter
    {kRealListKeyword, 1, 0},      // AOUT: probability to remove
    {kFlagKeyword, 2, 0},          // STEP, STEP=FLEV or STEP=PROB
    {kAlternativeKeyword, 2, 1},   // FLEV: F-level criteria, the default
    {kAlternativeKeyword, 0, 2},   // PROB: probability criteria
}};

inline constexpr std::array<std::string_view, 12> RegressionKeywordNames = {
    "V", "FORC", "DEP", "ZE", "RES", "FIN", "FOUT", "AIN", "AOUT", "STEP", "FLEV", "PROB",
};

// The table has no value words.
inline constexpr std::array<std::string_view, 0> RegressionKeywordWords = {};
inline constexpr std::array<int, 0> RegressionKeywordCodes = {};

inline constexpr OptionKeywordTable RegressionKeywordTable{
    RegressionKeywordSpecs, RegressionKeywordNames, RegressionKeywordWords,
    RegressionKeywordCodes};

// Slots of the regression keywords.
inline constexpr int kRegressionPredictorsSlot = 1;  // start, count
inline constexpr int kRegressionForcedSlot = 3;      // start, count
inline constexpr int kRegressionDependentSlot = 5;   // integer position, number given
inline constexpr int kRegressionZeroSlot = 7;
inline constexpr int kRegressionResidualsSlot = 8;
inline constexpr int kRegressionFinSlot = 9;         // real position, number given
inline constexpr int kRegressionFoutSlot = 11;
inline constexpr int kRegressionAinSlot = 13;
inline constexpr int kRegressionAoutSlot = 15;
inline constexpr int kRegressionStepSlot = 17;
inline constexpr int kRegressionCriterionSlot = 18;  // 1 F-level, 2 probability

}  // namespace kalv::resources
