// The keywords of the CLUSTER option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 17> ClusterKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, rows or columns taken from the matrix
    {kWordSetKeyword, 4, 1},       // P: PRINT=TRAC, MAT, DISS, STAN
    {kIntegerListKeyword, 1, 0},   // M: MATRIX=, 0 raw data
    {kWordKeyword, 11, 5},         // TYPE: MAX ... MONO, MAX by default
    {kRealListKeyword, 1, 0},      // MD: MDVAL=, missing data code
    {kWordKeyword, 2, 16},         // DIST: EUCL or CITY
    {kIntegerListKeyword, 1, 2},   // MINC: fewest clusters tried
    {kIntegerListKeyword, 1, 20},  // MAXC: most clusters tried
    {kAlternativeKeyword, 2, 2},   // SIMI: similarities (measurements), the default
    {kAlternativeKeyword, 0, 1},   // DISS: dissimilarities
    {kFlagKeyword, 0, 0},          // STAN: standardize the measurements
    {kFlagKeyword, 0, 0},          // SQ: square the similarities
    {kFlagKeyword, 0, 0},          // ABS: their absolute values
    {kFlagKeyword, 0, 0},          // MAXP: reverse signs to maximize positive entries
    {kWordKeyword, 2, 18},         // DEL: DELETE=PAIR (1) or CASE (2)
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
}};

inline constexpr std::array<std::string_view, 17> ClusterKeywordNames = {
    "V",    "P",    "M",  "TYPE", "MD",  "DIST", "MINC", "MAXC", "SIMI",
    "DISS", "STAN", "SQ", "ABS",  "MAXP", "DEL", "R",    "WT",
};

inline constexpr std::array<std::string_view, 19> ClusterKeywordWords = {
    "TRAC", "MAT",  "DISS", "STAN",                                        // P
    "MAX",  "VECT", "ALPH", "MIN", "CENT", "MEAN", "PAM", "AGGL", "FUZZ",  // TYPE
    "DIVI", "MONO",
    "EUCL", "CITY",  // DIST
    "PAIR", "CASE",  // DEL
};

inline constexpr std::array<int, 19> ClusterKeywordCodes = {
    1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 1, 2,
};

inline constexpr OptionKeywordTable ClusterKeywordTable{
    ClusterKeywordSpecs, ClusterKeywordNames, ClusterKeywordWords, ClusterKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kClusterVariablesSlot = 1;  // start, count (-1 for ALL)
inline constexpr int kClusterPrintSlot = 3;      // TRAC, MAT, DISS, STAN
inline constexpr int kClusterMatrixSlot = 7;     // integer position, number given
inline constexpr int kClusterTypeSlot = 9;       // method code 1-11
inline constexpr int kClusterMissingSlot = 10;   // real position, number given
inline constexpr int kClusterDistanceSlot = 12;  // 1 euclidean, 2 city block
inline constexpr int kClusterMinimumSlot = 13;
inline constexpr int kClusterMaximumSlot = 15;
inline constexpr int kClusterElementsSlot = 17;  // 1 dissimilarities, 2 similarities
inline constexpr int kClusterStandardizeSlot = 18;
inline constexpr int kClusterSquareSlot = 19;
inline constexpr int kClusterAbsoluteSlot = 20;
inline constexpr int kClusterMaximizeSlot = 21;
inline constexpr int kClusterDeleteSlot = 22;    // 1 pair-wise, 2 case-wise
inline constexpr int kClusterRecodeSlot = 23;
inline constexpr int kClusterWeightSlot = 25;

// The PRINT words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 4> ClusterPrintWords = {"TRAC", "MAT", "DISS", "STAN"};

// The TYPE words by method code (index code - 1).
inline constexpr std::array<std::string_view, 11> ClusterTypeWords = {
    "MAX", "VECT", "ALPH", "MIN", "CENT", "MEAN", "PAM", "AGGL", "FUZZ", "DIVI", "MONO",
};

}  // namespace kalv::resources
