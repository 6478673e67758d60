// The keywords of the SEARCH statements: the main statement (analysis,
// dependent variables, limits, printing), then one statement per predictor
// set and one per predefined split.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// ---- the main statement ----

inline constexpr std::array<OptionKeywordSpec, 16> SearchKeywordSpecs = {{
    {kVariableListKeyword, 33, kSlashSeparates},  // DEP: dependent variables, or V/codes
    {kWordSetKeyword, 8, 1},                      // P: DI, CODE, TRAC, FULL, FIRS, FINA, TABL, TREE
    {kIntegerListKeyword, 1, 0},                  // WT: weight variable
    {kIntegerListKeyword, 1, 25},                 // MIN: minimum group size
    {kIntegerListKeyword, 1, 0},                  // COV: covariate
    {kIntegerListKeyword, 1, 0},                  // R: RECODE=
    {kRealListKeyword, 1, 0},                     // SYM: percent given up for symmetry
    {kVariableListKeyword, 32, 0},                // EST: accepted, no effect
    {kVariableListKeyword, 32, 0},                // RESI: residual variables
    {kIntegerListKeyword, 1, 0},                  // G: group variable of the residual file
    {kIntegerListKeyword, 1, 0},                  // ID: printed with outliers
    {kIntegerListKeyword, 1, 25},                 // MAX: maximum number of splits
    {kRealListKeyword, 1, 0},                     // OUTD: outlier distance (5 when not given)
    {kWordKeyword, 5, 9},                         // ANAL: MEAN, REGR, CHI, RANK, TAU
    {kRealListKeyword, 1, 0},                     // EXPL: percent a split must explain (0.8 when not given)
    {kRealListKeyword, 1, 0},                     // NULL: largest probability, percent
}};

inline constexpr std::array<std::string_view, 16> SearchKeywordNames = {
    "DEP", "P", "WT", "MIN", "COV", "R", "SYM", "EST",
    "RESI", "G", "ID", "MAX", "OUTD", "ANAL", "EXPL", "NULL",
};

inline constexpr std::array<std::string_view, 13> SearchKeywordWords = {
    // P (1-8)
    "DI", "CODE", "TRAC", "FULL", "FIRS", "FINA", "TABL", "TREE",
    // ANAL (9-13)
    "MEAN", "REGR", "CHI", "RANK", "TAU",
};

inline constexpr std::array<int, 13> SearchKeywordCodes = {
    1, 1, 1, 1, 1, 1, 1, 1,  // print words: set or not
    1, 2, 3, 4, 5,           // analysis types
};

inline constexpr OptionKeywordTable SearchKeywordTable{SearchKeywordSpecs, SearchKeywordNames,
                                                      SearchKeywordWords, SearchKeywordCodes};

// Slots of the main keywords.
inline constexpr int kSearchDependentSlot = 1;   // start, count, slashes
inline constexpr int kSearchPrintSlot = 4;       // the eight print words
inline constexpr int kSearchWeightSlot = 12;     // integer position, number given
inline constexpr int kSearchMinimumSlot = 14;
inline constexpr int kSearchCovariateSlot = 16;
inline constexpr int kSearchRecodeSlot = 18;
inline constexpr int kSearchSymmetrySlot = 20;   // real position, number given
inline constexpr int kSearchEstimateSlot = 22;   // start, count
inline constexpr int kSearchResidualSlot = 24;   // start, count
inline constexpr int kSearchGroupSlot = 26;
inline constexpr int kSearchIdSlot = 28;
inline constexpr int kSearchMaximumSlot = 30;
inline constexpr int kSearchOutlierSlot = 32;
inline constexpr int kSearchAnalysisSlot = 34;   // 1 MEAN ... 5 TAU
inline constexpr int kSearchExplainedSlot = 35;
inline constexpr int kSearchNullSlot = 37;

// The print words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 8> SearchPrintWords = {
    "DI", "CODE", "TRAC", "FULL", "FIRS", "FINA", "TABL", "TREE",
};

// ---- a predictor set, or a predefined split (G= and its first three keywords) ----

inline constexpr std::array<OptionKeywordSpec, 7> SearchPredictorKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},    // G: the group of a predefined split
    {kVariableListKeyword, 200, 0}, // V: VARS=, the predictors (one for a split)
    {kIntegerListKeyword, 100, 0},  // CO: CODES=, the codes (a split's first child)
    {kAlternativeKeyword, 3, 1},    // M: monotonic, the default
    {kAlternativeKeyword, 0, 2},    // F: free
    {kAlternativeKeyword, 0, 3},    // S: selected, one code against the rest
    {kIntegerListKeyword, 1, 1},    // RANK
}};

inline constexpr std::array<std::string_view, 7> SearchPredictorKeywordNames = {
    "G", "V", "CO", "M", "F", "S", "RANK",
};

// The table has no value words.
inline constexpr std::array<std::string_view, 0> SearchPredictorKeywordWords = {};
inline constexpr std::array<int, 0> SearchPredictorKeywordCodes = {};

inline constexpr OptionKeywordTable SearchPredictorKeywordTable{
    SearchPredictorKeywordSpecs, SearchPredictorKeywordNames, SearchPredictorKeywordWords,
    SearchPredictorKeywordCodes};

// A predefined split after the first takes G, V and CO only.
inline constexpr OptionKeywordTable SearchSplitKeywordTable{
    std::span(SearchPredictorKeywordSpecs).first<3>(), std::span(SearchPredictorKeywordNames).first<3>(),
    SearchPredictorKeywordWords, SearchPredictorKeywordCodes};

// Slots of the predictor keywords.
inline constexpr int kSearchSplitGroupSlot = 1;      // integer position, number given
inline constexpr int kSearchPredictorsSlot = 3;      // start, count
inline constexpr int kSearchCodesSlot = 5;           // integer position, number given
inline constexpr int kSearchPredictorTypeSlot = 7;   // 1 M, 2 F, 3 S
inline constexpr int kSearchRankSlot = 8;

}  // namespace kalv::resources
