// The keywords of WILDCODE: the general option statement and the code
// rule statements.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kWildcodeMaxIds = 10;
inline constexpr int kWildcodeMaxCodes = 256;
inline constexpr int kWildcodeDefaultMaxErrors = 300;
// The two bounds are the third value of the MIN and MAX entries below. Both fit a 32-bit int,
// which ends near 2.1 billion.
inline constexpr int kWildcodeDefaultMinimum = -1000000000;
inline constexpr int kWildcodeDefaultMaximum = 1000000000;

// Entries pair by position with WildcodeGeneralKeywordNames and with the keyword numbers below, so
// a keyword that is added or moved has to change in all three places.
inline constexpr std::array<OptionKeywordSpec, 4> WildcodeGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},                          // R: RECODE=
    {kWordSetKeyword, 2, 1},                              // P: DI, CODE
    {kVariableListKeyword, kWildcodeMaxIds, 0},           // ID: IDVARS=
    {kIntegerListKeyword, 1, kWildcodeDefaultMaxErrors},  // MAXE: MAXERR=
}};
inline constexpr std::array<std::string_view, 4> WildcodeGeneralKeywordNames = {"R", "P", "ID", "MAXE"};
// The two words belong to P, the only word set in this table, whose entry gives their number as 2;
// the codes run parallel to them.
inline constexpr std::array<std::string_view, 2> WildcodeGeneralKeywordWords = {"DI", "CODE"};
inline constexpr std::array<int, 2> WildcodeGeneralKeywordCodes = {1, 1};
inline constexpr OptionKeywordTable WildcodeGeneralKeywordTable{WildcodeGeneralKeywordSpecs, WildcodeGeneralKeywordNames,
                                                                WildcodeGeneralKeywordWords, WildcodeGeneralKeywordCodes};

// Keyword numbers count from 1 in the order of the entries: MAXE is the element at index 3 and has
// number 4.
inline constexpr int kWildcodeRecodeKeyword = 1;
inline constexpr int kWildcodePrintKeyword = 2;
inline constexpr int kWildcodeIdKeyword = 3;
inline constexpr int kWildcodeMaxErrorsKeyword = 4;

inline constexpr int kWildcodeValidCodes = 1;
inline constexpr int kWildcodeInvalidCodes = -1;

// VALI and INVA are two entries for one choice, told apart by the sign of their third value, 1 or
// -1.
inline constexpr std::array<OptionKeywordSpec, 6> WildcodeSpecificationKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                      // V: VARS=
    {kIntegerListKeyword, kWildcodeMaxCodes, 0},       // CODE: CODES=
    {kIntegerListKeyword, 1, kWildcodeDefaultMinimum},  // MIN
    {kIntegerListKeyword, 1, kWildcodeDefaultMaximum},  // MAX
    {kAlternativeKeyword, 2, kWildcodeValidCodes},     // VALI: the codes are the valid ones (default)
    {kAlternativeKeyword, 0, kWildcodeInvalidCodes},   // INVA: the codes are the invalid ones
}};
inline constexpr std::array<std::string_view, 6> WildcodeSpecificationKeywordNames = {"V",   "CODE", "MIN",
                                                                                      "MAX", "VALI", "INVA"};
// The word and code lists are empty because no entry here is a word set.
inline constexpr OptionKeywordTable WildcodeSpecificationKeywordTable{
    WildcodeSpecificationKeywordSpecs, WildcodeSpecificationKeywordNames, {}, {}};

// Numbered from 1 like the general keywords, but in the order of this second table, so the same
// number means another keyword there.
inline constexpr int kWildcodeVarsKeyword = 1;
inline constexpr int kWildcodeCodesKeyword = 2;
inline constexpr int kWildcodeMinKeyword = 3;
inline constexpr int kWildcodeMaxKeyword = 4;
inline constexpr int kWildcodeValidKeyword = 5;

}  // namespace kalv::resources
