// The keywords of the DISCRIM option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 17> DiscrimKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                          // V: VARS=, analysis variables
    {kIntegerListKeyword, 1, 0},                           // WT: weight variable
    {kWordSetKeyword, 6, 1},                               // P: PRINT=DI, CODE, SSCP, T, MEAN, COV
    {kIntegerListKeyword, 1, 0},                           // R: RECODE=
    {kCategoryListKeyword, 0, 0},                          // GROU: GROUP=(...)
    {kRealListKeyword, 1, real_keyword_default(0.025f)},   // AIN: probability to enter
    {kRealListKeyword, 1, real_keyword_default(0.025f)},   // AOUT: probability to remove
    {kRealListKeyword, 1, real_keyword_default(0.0f)},     // FIN: F to enter
    {kRealListKeyword, 1, real_keyword_default(0.0f)},     // FOUT: F to remove
    {kFlagKeyword, 2, 0},                                  // STEP, STEP=FORWARD or BACKWARD
    {kAlternativeKeyword, 2, 1},                           // FORW
    {kAlternativeKeyword, 0, 2},                           // BACK
    {kRealListKeyword, 1, real_keyword_default(1.0f)},     // LEVE: multicollinearity threshold
    {kIntegerListKeyword, 1, 0},                           // REPV: REPVAR=
    {kFlagKeyword, 0, 0},                                  // SCOR: SCORES
    {kAlternativeKeyword, 2, 1},                           // EQUA: equal group sizes
    {kAlternativeKeyword, 0, 2},                           // PROP: observed group sizes
}};

inline constexpr std::array<std::string_view, 17> DiscrimKeywordNames = {
    "V", "WT", "P", "R", "GROU", "AIN", "AOUT", "FIN", "FOUT", "STEP", "FORW", "BACK", "LEVE", "REPV", "SCOR",
    "EQUA", "PROP",
};

inline constexpr std::array<std::string_view, 6> DiscrimKeywordWords = {"DI", "CODE", "SSCP", "T", "MEAN", "COV"};

inline constexpr std::array<int, 6> DiscrimKeywordCodes = {1, 1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable DiscrimKeywordTable{
    DiscrimKeywordSpecs, DiscrimKeywordNames, DiscrimKeywordWords, DiscrimKeywordCodes};

// Keyword numbers (1-based, for OptionValues::first_slot and named).
inline constexpr int kDiscrimVarsKeyword = 1;
inline constexpr int kDiscrimWeightKeyword = 2;
inline constexpr int kDiscrimPrintKeyword = 3;    // DI, CODE, SSCP, T, MEAN, COV in consecutive slots
inline constexpr int kDiscrimRecodeKeyword = 4;
inline constexpr int kDiscrimGroupKeyword = 5;    // variable, number of groups
inline constexpr int kDiscrimAinKeyword = 6;
inline constexpr int kDiscrimAoutKeyword = 7;
inline constexpr int kDiscrimFinKeyword = 8;
inline constexpr int kDiscrimFoutKeyword = 9;
inline constexpr int kDiscrimStepKeyword = 10;
inline constexpr int kDiscrimDirectionKeyword = 11;  // 1 forward, 2 backward
inline constexpr int kDiscrimLevelKeyword = 13;
inline constexpr int kDiscrimRepvarKeyword = 14;
inline constexpr int kDiscrimScoresKeyword = 15;
inline constexpr int kDiscrimPriorsKeyword = 16;     // 1 equal, 2 proportional

}  // namespace kalv::resources
