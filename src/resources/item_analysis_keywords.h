// The keywords of the ITEM_ANALYSIS option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 5> ItemAnalysisKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // 1 V: VARS=, the items
    {kIntegerListKeyword, 1, 0},   // 2 R: RECODE=
    {kIntegerListKeyword, 1, 0},   // 3 ID: the respondent's identification
    {kWordSetKeyword, 3, 1},       // 4 P: PRINT=(DI,CO,RSUM)
    {kIntegerListKeyword, 1, 0},   // 5 REPV: REPVAR=, one analysis per run of equal values
}};

inline constexpr std::array<std::string_view, 5> ItemAnalysisKeywordNames = {"V", "R", "ID", "P", "REPV"};
inline constexpr std::array<std::string_view, 3> ItemAnalysisKeywordWords = {"DI", "CO", "RSUM"};
inline constexpr std::array<int, 3> ItemAnalysisKeywordCodes = {1, 1, 1};

inline constexpr OptionKeywordTable ItemAnalysisKeywordTable{
    ItemAnalysisKeywordSpecs, ItemAnalysisKeywordNames, ItemAnalysisKeywordWords, ItemAnalysisKeywordCodes};

inline constexpr int kItemVariables = 1;
inline constexpr int kItemRecode = 2;
inline constexpr int kItemId = 3;
inline constexpr int kItemPrint = 4;
inline constexpr int kItemRepetition = 5;

}  // namespace kalv::resources
