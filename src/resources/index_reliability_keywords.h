// The keywords of the INDEX_RELIABILITY statements: the run-wide statement
// (input, printing, deletion, reversed items) and one statement per analysis.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 6> ReliabilityGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},   // 1 M: MATRIX=, 0 raw data
    {kWordSetKeyword, 2, 1},       // 2 P: PRINT=(COR,COV)
    {kVariableListKeyword, 0, 0},  // 3 REV: REVERSE=, items scored the other way
    {kWordKeyword, 2, 3},          // 4 DEL: DELETE=PAIR (1) or CASE (2)
    {kIntegerListKeyword, 1, 0},   // 5 R: RECODE=
    {kIntegerListKeyword, 1, 0},   // 6 WT: weight variable
}};

inline constexpr std::array<std::string_view, 6> ReliabilityGeneralKeywordNames = {
    "M", "P", "REV", "DEL", "R", "WT",
};

inline constexpr std::array<std::string_view, 4> ReliabilityGeneralKeywordWords = {"COR", "COV", "PAIR", "CASE"};
inline constexpr std::array<int, 4> ReliabilityGeneralKeywordCodes = {1, 1, 1, 2};

inline constexpr OptionKeywordTable ReliabilityGeneralKeywordTable{
    ReliabilityGeneralKeywordSpecs, ReliabilityGeneralKeywordNames, ReliabilityGeneralKeywordWords,
    ReliabilityGeneralKeywordCodes};

// Keyword numbers of the run-wide statement.
inline constexpr int kReliabilityMatrix = 1;
inline constexpr int kReliabilityPrint = 2;
inline constexpr int kReliabilityReverse = 3;
inline constexpr int kReliabilityDelete = 4;
inline constexpr int kReliabilityRecode = 5;
inline constexpr int kReliabilityWeight = 6;

inline constexpr std::array<OptionKeywordSpec, 10> ReliabilityAnalysisKeywordSpecs = {{
    {kIntegerListKeyword, 1, 2},                 // 1 MIN: step minimum
    {kIntegerListKeyword, 1, 0},                 // 2 CV: criterion variable
    {kTextKeyword, 60, 0},                       // 3 NA: NAME=, the scale name
    {kVariableListKeyword, 0, kSlashSeparates},  // 4 V: VARS=, list1/list2 for COMPOSITE
    {kAlternativeKeyword, 6, 1},                 // 5 ALPH (the default)
    {kAlternativeKeyword, 0, 2},                 // 6 ITEM
    {kAlternativeKeyword, 0, 3},                 // 7 COMP
    {kAlternativeKeyword, 0, 4},                 // 8 CRIT
    {kAlternativeKeyword, 0, 5},                 // 9 STEP
    {kAlternativeKeyword, 0, 6},                 // 10 SCOT
}};

inline constexpr std::array<std::string_view, 10> ReliabilityAnalysisKeywordNames = {
    "MIN", "CV", "NA", "V", "ALPH", "ITEM", "COMP", "CRIT", "STEP", "SCOT",
};

inline constexpr std::array<std::string_view, 0> ReliabilityAnalysisKeywordWords = {};
inline constexpr std::array<int, 0> ReliabilityAnalysisKeywordCodes = {};

inline constexpr OptionKeywordTable ReliabilityAnalysisKeywordTable{
    ReliabilityAnalysisKeywordSpecs, ReliabilityAnalysisKeywordNames, ReliabilityAnalysisKeywordWords,
    ReliabilityAnalysisKeywordCodes};

// Keyword numbers of an analysis statement.
inline constexpr int kReliabilityMinimum = 1;
inline constexpr int kReliabilityCriterion = 2;
inline constexpr int kReliabilityName = 3;
inline constexpr int kReliabilityItems = 4;
inline constexpr int kReliabilityKind = 5;

// The words of the kinds 1 to 6, as the dialog logs them.
inline constexpr std::array<std::string_view, 6> ReliabilityKindWords = {"ALPH", "ITEM", "COMP", "CRIT", "STEP", "SCOT"};

}  // namespace kalv::resources
