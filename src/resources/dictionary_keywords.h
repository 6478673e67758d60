// The keywords of DICTIONARY: the options statement (renumbering, the
// transfer variables, the listings), then one statement per group of
// variables to add or change.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// ---- the options statement ----

inline constexpr std::array<OptionKeywordSpec, 4> DictionaryKeywordSpecs = {{
    {kVariableListKeyword, 0, kColonPairs},  // REN: RENUMBER=, a start or old:new pairs
    {kVariableListKeyword, 0, 0},            // V: VARS=, the transfer variables
    {kFlagKeyword, 0, 0},                    // REF: update reference numbers
    {kWordSetKeyword, 4, 1},                 // P: DI, CODE, OUTD, OUTC
}};
inline constexpr std::array<std::string_view, 4> DictionaryKeywordNames = {"REN", "V", "REF", "P"};
inline constexpr std::array<std::string_view, 4> DictionaryKeywordWords = {"DI", "CODE", "OUTD", "OUTC"};
inline constexpr std::array<int, 4> DictionaryKeywordCodes = {1, 1, 1, 1};

inline constexpr OptionKeywordTable DictionaryKeywordTable{DictionaryKeywordSpecs, DictionaryKeywordNames,
                                                           DictionaryKeywordWords, DictionaryKeywordCodes};

inline constexpr int kDictionaryRenumberKeyword = 1;
inline constexpr int kDictionaryVarsKeyword = 2;
inline constexpr int kDictionaryRefKeyword = 3;
inline constexpr int kDictionaryPrintKeyword = 4;

// ---- a variable statement ----

// The types in code order (codes 1-5): X keeps the type.
inline constexpr std::string_view kDictionaryTypeLetters = "XCAIF";
inline constexpr int kDictionaryNameWidth = 24;
inline constexpr int kDictionaryCodeWidth = 9;
inline constexpr int kDictionaryLabelsWidth = 2000;

inline constexpr std::array<OptionKeywordSpec, 11> DictionaryStatementKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},               // V: VARS=
    {kTextKeyword, kDictionaryNameWidth, 0},    // NA: NAME=
    {kIntegerListKeyword, 1, 0},                // LOC: LOC=
    {kIntegerListKeyword, 1, 0},                // WI: WIDTH=
    {kIntegerListKeyword, 1, 0},                // ND: NDEC=
    {kWordKeyword, 5, 1},                       // TY: TYPE=
    {kTextKeyword, kDictionaryCodeWidth, 0},    // MD1: MD1=
    {kTextKeyword, kDictionaryCodeWidth, 0},    // MD2: MD2=
    {kTextKeyword, 3, 0},                       // ID: ID=
    {kIntegerListKeyword, 1, 0},                // REF: REFNO=
    {kTextKeyword, kDictionaryLabelsWidth, 0},  // L: LABELS=
}};
inline constexpr std::array<std::string_view, 11> DictionaryStatementKeywordNames = {
    "V", "NA", "LOC", "WI", "ND", "TY", "MD1", "MD2", "ID", "REF", "L"};
inline constexpr std::array<std::string_view, 5> DictionaryStatementKeywordWords = {"X", "C", "A", "I", "F"};
inline constexpr std::array<int, 5> DictionaryStatementKeywordCodes = {1, 2, 3, 4, 5};

inline constexpr OptionKeywordTable DictionaryStatementKeywordTable{
    DictionaryStatementKeywordSpecs, DictionaryStatementKeywordNames, DictionaryStatementKeywordWords,
    DictionaryStatementKeywordCodes};

inline constexpr int kDictionaryStatementVarsKeyword = 1;
inline constexpr int kDictionaryNameKeyword = 2;
inline constexpr int kDictionaryLocKeyword = 3;
inline constexpr int kDictionaryWidthKeyword = 4;
inline constexpr int kDictionaryNdecKeyword = 5;
inline constexpr int kDictionaryTypeKeyword = 6;
inline constexpr int kDictionaryMd1Keyword = 7;
inline constexpr int kDictionaryMd2Keyword = 8;
inline constexpr int kDictionaryIdKeyword = 9;
inline constexpr int kDictionaryRefnoKeyword = 10;
inline constexpr int kDictionaryLabelsKeyword = 11;

}  // namespace kalv::resources
