// The keywords of the CORRELATIONS option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 11> CorrelationsKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, analysis variables
    {kWordKeyword, 2, 1},          // DEL: DELETE=PAIR (1) or CASE (2)
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kFlagKeyword, 0, 0},          // WR: WRITE
    {kWordSetKeyword, 9, 3},       // P: PRINT=PAIR ... PART
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kRealListKeyword, 1, 0},      // LEVE: LEVEL=, significance level
    {kIntegerListKeyword, 1, 1},   // MATR: MATRIX=, correlation matrix number
    {kFlagKeyword, 0, 0},          // CW: CWRITE
    {kIntegerListKeyword, 1, 0},   // CM: CMATRIX=, covariance matrix number
    {kIntegerListKeyword, 1, 0},   // REPV: REPVAR=
}};

inline constexpr std::array<std::string_view, 11> CorrelationsKeywordNames = {
    "V", "DEL", "WT", "WR", "P", "R", "LEVE", "MATR", "CW", "CM", "REPV",
};

inline constexpr std::array<std::string_view, 11> CorrelationsKeywordWords = {
    "PAIR", "CASE", "PAIR", "REGR", "XPRO", "DI", "CODE", "N", "COV", "PW", "PART",
};

inline constexpr std::array<int, 11> CorrelationsKeywordCodes = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable CorrelationsKeywordTable{
    CorrelationsKeywordSpecs, CorrelationsKeywordNames, CorrelationsKeywordWords,
    CorrelationsKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kCorrelationsVariablesSlot = 1;  // start, count
inline constexpr int kCorrelationsDeleteSlot = 3;     // 1 pair-wise, 2 case-wise
inline constexpr int kCorrelationsWeightSlot = 4;     // integer position, number given
inline constexpr int kCorrelationsWriteSlot = 6;
inline constexpr int kCorrelationsPrintSlot = 7;      // PAIR, REGR, XPRO, DI, CODE, N, COV, PW, PART
inline constexpr int kCorrelationsRecodeSlot = 16;
inline constexpr int kCorrelationsLevelSlot = 18;     // real position, number given
inline constexpr int kCorrelationsMatrixSlot = 20;
inline constexpr int kCorrelationsCwriteSlot = 22;
inline constexpr int kCorrelationsCmatrixSlot = 23;
inline constexpr int kCorrelationsRepvarSlot = 25;

// Keywords whose giving, not only their value, counts.
inline constexpr int kCorrelationsMatrixKeyword = 8;
inline constexpr int kCorrelationsCmatrixKeyword = 10;

// The PRINT words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 9> CorrelationsPrintWords = {
    "PAIR", "REGR", "XPRO", "DI", "CODE", "N", "COV", "PW", "PART",
};

}  // namespace kalv::resources
