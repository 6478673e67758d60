// The keywords of the LISTDATA and LISTDICT option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 6> ListdataKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, ALL or none for every variable
    {kWordSetKeyword, 4, 1},       // P: DI, CODE, DO, ZER
    {kIntegerListKeyword, 3, 0},   // C: CASES=first,last,increment
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kFlagKeyword, 0, 0},          // CHEC: CHECK, alphabetic values distinct in RECODE
    {kIntegerListKeyword, 1, -1},  // RDEC: decimals of recode variables
}};

inline constexpr std::array<std::string_view, 6> ListdataKeywordNames = {"V", "P", "C", "R", "CHEC", "RDEC"};

inline constexpr std::array<std::string_view, 4> ListdataKeywordWords = {"DI", "CODE", "DO", "ZER"};

inline constexpr std::array<int, 4> ListdataKeywordCodes = {1, 2, 1, 1};

inline constexpr OptionKeywordTable ListdataKeywordTable{ListdataKeywordSpecs, ListdataKeywordNames,
                                                         ListdataKeywordWords, ListdataKeywordCodes};

// Keyword numbers (1-based).
inline constexpr int kListdataVarsKeyword = 1;
inline constexpr int kListdataPrintKeyword = 2;  // DI, CODE, DO, ZER
inline constexpr int kListdataCasesKeyword = 3;
inline constexpr int kListdataRecodeKeyword = 4;
inline constexpr int kListdataCheckKeyword = 5;
inline constexpr int kListdataRdecKeyword = 6;

}  // namespace kalv::resources
