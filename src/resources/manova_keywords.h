// The keywords of the MANOVA statements: one general statement, then factor
// statements and test statements read against one table, of which only the
// first five keywords are active until the first factor has been read.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 11> ManovaGeneralKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},    // V: VARS=, dependent variates
    {kVariableListKeyword, 0, 0},    // COV: COVARS=, covariates
    {kIntegerListKeyword, 1, 0},     // DMAT: DMATRIX=, design matrix number
    {kFlagKeyword, 3, 0},            // ERR: ERROR=(...), scope of the next three
    {kAlternativeKeyword, 1, 1},     // WSS: within-cells error, the default
    {kAlternativeKeyword, 0, 0},     // NOWS: accepted, no effect
    {kIntegerListKeyword, 256, 0},   // AUG: AUGMENT=, estimates added to the error
    {kIntegerListKeyword, 1, 0},     // R: RECODE=
    {kWordSetKeyword, 5, 1},         // P: PRINT=DI, CODE, MEAN, BASI, COR
    {kIntegerListKeyword, 256, 0},   // REOR: REORDER=, basis-row swaps
    {kIntegerListKeyword, 1, 0},     // REPV: REPVAR=
}};

inline constexpr std::array<std::string_view, 11> ManovaGeneralKeywordNames = {
    "V", "COV", "DMAT", "ERR", "WSS", "NOWS", "AUG", "R", "P", "REOR", "REPV",
};

inline constexpr std::array<std::string_view, 5> ManovaPrintWords = {"DI", "CODE", "MEAN", "BASI", "COR"};

inline constexpr std::array<int, 5> ManovaPrintCodes = {1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable ManovaGeneralKeywordTable{
    ManovaGeneralKeywordSpecs, ManovaGeneralKeywordNames, ManovaPrintWords, ManovaPrintCodes};

// Keyword numbers of the general table (1-based, for OptionValues::first_slot).
inline constexpr int kManovaVarsKeyword = 1;
inline constexpr int kManovaCovarsKeyword = 2;
inline constexpr int kManovaDesignKeyword = 3;
inline constexpr int kManovaAugmentKeyword = 7;
inline constexpr int kManovaRecodeKeyword = 8;
inline constexpr int kManovaPrintKeyword = 9;
inline constexpr int kManovaReorderKeyword = 10;
inline constexpr int kManovaRepvarKeyword = 11;

inline constexpr std::array<OptionKeywordSpec, 7> ManovaFactorKeywordSpecs = {{
    {kVariableListKeyword, 2, 0},  // FACT: FACTOR=(variable, maximum code)
    {kFlagKeyword, 3, 0},          // CONT: CONTRAST=(...), scope of the next three
    {kAlternativeKeyword, 2, 1},   // NOM: nominal contrasts, the default
    {kAlternativeKeyword, 0, 2},   // HELM: Helmert contrasts
    {kVariableListKeyword, 1, 0},  // CMAT: CMAT=, the contrast matrix number
    {kIntegerListKeyword, 1, 0},   // DEGF: DEGFR=, degrees of freedom of a test
    {kTextKeyword, 16, 0},         // NA: NAME=, the test's name
}};

inline constexpr std::array<std::string_view, 7> ManovaFactorKeywordNames = {
    "FACT", "CONT", "NOM", "HELM", "CMAT", "DEGF", "NA",
};

// The table has no value words.
inline constexpr std::array<std::string_view, 0> ManovaFactorKeywordWords = {};
inline constexpr std::array<int, 0> ManovaFactorKeywordCodes = {};

inline constexpr OptionKeywordTable ManovaFactorKeywordTable{
    ManovaFactorKeywordSpecs, ManovaFactorKeywordNames, ManovaFactorKeywordWords, ManovaFactorKeywordCodes};

// Before the first factor only FACTOR= and CONTRAST= are active.
inline constexpr OptionKeywordTable ManovaFirstFactorKeywordTable{
    std::span<const OptionKeywordSpec>(ManovaFactorKeywordSpecs).first(5),
    std::span<const std::string_view>(ManovaFactorKeywordNames).first(5), ManovaFactorKeywordWords,
    ManovaFactorKeywordCodes};

// Keyword numbers of the factor and test table.
inline constexpr int kManovaFactorKeyword = 1;
inline constexpr int kManovaContrastKeyword = 3;  // NOMINAL/HELMERT's shared slot
inline constexpr int kManovaCmatKeyword = 5;
inline constexpr int kManovaDegreesKeyword = 6;
inline constexpr int kManovaNameKeyword = 7;

}  // namespace kalv::resources
