// The keywords of CONCHECK: the general option statement and the condition
// statements.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// The ID limit and the default maximum also appear as literal text in dialog 185.
inline constexpr int kConcheckMaxIds = 10;
inline constexpr int kConcheckDefaultMaxInconsistencies = 99;
inline constexpr int kConcheckNameWidth = 40;

// Rows are matched by position with ConcheckGeneralKeywordNames and with the numbered constants
// below. MAXI, for example, is row 3 here, the third name, and kConcheckMaxKeyword = 3, so a row
// that is moved or inserted must change in all three places.
inline constexpr std::array<OptionKeywordSpec, 5> ConcheckGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},                                   // R: RECODE=, required
    {kVariableListKeyword, kConcheckMaxIds, 0},                    // ID: IDVARS=
    {kIntegerListKeyword, 1, kConcheckDefaultMaxInconsistencies},  // MAXI
    {kWordSetKeyword, 2, 1},                                       // P: DI, CODE
    {kVariableListKeyword, 0, 0},                                  // V: display variables
}};
inline constexpr std::array<std::string_view, 5> ConcheckGeneralKeywordNames = {"R", "ID", "MAXI", "P", "V"};
inline constexpr std::array<std::string_view, 2> ConcheckGeneralKeywordWords = {"DI", "CODE"};
// Parallel to the words above. DI and CODE both have code 1, so the code alone does not tell them
// apart; their position does.
inline constexpr std::array<int, 2> ConcheckGeneralKeywordCodes = {1, 1};
inline constexpr OptionKeywordTable ConcheckGeneralKeywordTable{ConcheckGeneralKeywordSpecs, ConcheckGeneralKeywordNames,
                                                                ConcheckGeneralKeywordWords, ConcheckGeneralKeywordCodes};

// Positions count from 1, so the array index is one less: kConcheckDisplayKeyword, 5, is element 4
// of the specs and names.
inline constexpr int kConcheckRecodeKeyword = 1;
inline constexpr int kConcheckIdKeyword = 2;
inline constexpr int kConcheckMaxKeyword = 3;
inline constexpr int kConcheckPrintKeyword = 4;
inline constexpr int kConcheckDisplayKeyword = 5;

// A separate table with its own numbering: V is keyword 1 here but 5 in the general statement.
inline constexpr std::array<OptionKeywordSpec, 3> ConcheckConditionKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                 // V: variables shown when the condition fires
    {kIntegerListKeyword, 1, 0},                  // TEST: the test variable, e.g. R101
    {kTextKeyword, kConcheckNameWidth, 0},        // NA: NAME=
}};
inline constexpr std::array<std::string_view, 3> ConcheckConditionKeywordNames = {"V", "TEST", "NA"};
// The word and code lists are empty because none of the three keywords takes its value from a list
// of words.
inline constexpr OptionKeywordTable ConcheckConditionKeywordTable{ConcheckConditionKeywordSpecs,
                                                                  ConcheckConditionKeywordNames, {}, {}};

// Use these positions only with the condition table; in the general table 1, 2 and 3 are R, ID and
// MAXI.
inline constexpr int kConcheckVarsKeyword = 1;
inline constexpr int kConcheckTestKeyword = 2;
inline constexpr int kConcheckNameKeyword = 3;

}  // namespace kalv::resources
