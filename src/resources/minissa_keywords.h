// The keywords of the MINISSA option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 21> MinissaKeywordSpecs = {{
    {kIntegerListKeyword, 1, 2},    // MIND: smallest dimensionality, 0 chooses it
    {kIntegerListKeyword, 1, 2},    // MAXD: largest dimensionality
    {kAlternativeKeyword, 2, 1},    // SIM: similarities, the default
    {kAlternativeKeyword, 0, 0},    // DIS: dissimilarities
    {kAlternativeKeyword, 2, 0},    // GLM: Guttman-Lingoes coefficient only
    {kAlternativeKeyword, 0, 1},    // KMIN: continued by Kruskal's stress
    {kAlternativeKeyword, 2, 0},    // EUCL: euclidean distances
    {kAlternativeKeyword, 0, 1},    // CITY: city-block distances
    {kWordKeyword, 2, 1},           // MONO: GLO or LOC
    {kWordKeyword, 3, 3},           // TIES: EQ, LAR or SM
    {kIntegerListKeyword, 1, 0},    // M: data matrix number
    {kIntegerListKeyword, 1, 0},    // CM: input configuration matrix number
    {kIntegerListKeyword, 1, 0},    // AM: additional-points matrix number
    {kRealListKeyword, 1, 0},       // MD: missing-data code
    {kRealListKeyword, 1, 0},       // CUT: tie value
    {kWordSetKeyword, 3, 6},        // P: PRINT=DIST, M, CONF
    {kVariableListKeyword, 0, 0},   // V: VARS=, the points
    {kFlagKeyword, 0, 0},           // WR: WRITE the configuration as text too
    {kIntegerListKeyword, 1, 999},  // OUTM: output configuration matrix number
    {kIntegerListKeyword, 1, 100},  // MAXT: tie-block table capacity
    {kTextKeyword, 100, 0},         // TITL: title of the output matrix
}};

inline constexpr std::array<std::string_view, 21> MinissaKeywordNames = {
    "MIND", "MAXD", "SIM", "DIS", "GLM", "KMIN", "EUCL", "CITY", "MONO", "TIES", "M",
    "CM",   "AM",   "MD",  "CUT", "P",   "V",    "WR",   "OUTM", "MAXT", "TITL",
};

inline constexpr std::array<std::string_view, 8> MinissaKeywordWords = {
    "GLO", "LOC",           // MONO
    "EQ",  "LAR", "SM",     // TIES
    "DIST", "M",  "CONF",   // P
};

inline constexpr std::array<int, 8> MinissaKeywordCodes = {0, 1, 0, -1, -2, 1, 1, 1};

inline constexpr OptionKeywordTable MinissaKeywordTable{
    MinissaKeywordSpecs, MinissaKeywordNames, MinissaKeywordWords, MinissaKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kMinissaMinDimsSlot = 1;       // integer position, number given
inline constexpr int kMinissaMaxDimsSlot = 3;
inline constexpr int kMinissaSimilaritiesSlot = 5;  // 1 similarities, 0 dissimilarities
inline constexpr int kMinissaKruskalSlot = 6;       // 0 GLM, 1 KMIN
inline constexpr int kMinissaCitySlot = 7;          // 0 euclidean, 1 city block
inline constexpr int kMinissaMonotonicitySlot = 8;  // 0 global, 1 local
inline constexpr int kMinissaTiesSlot = 9;          // 0 equal, -1 large, -2 small
inline constexpr int kMinissaDataMatrixSlot = 10;
inline constexpr int kMinissaConfigMatrixSlot = 12;
inline constexpr int kMinissaAddptsMatrixSlot = 14;
inline constexpr int kMinissaMissingSlot = 16;      // real position, number given
inline constexpr int kMinissaCutSlot = 18;
inline constexpr int kMinissaPrintSlot = 20;        // DIST, M, CONF
inline constexpr int kMinissaVariablesSlot = 23;    // start, count (-1 for ALL)
inline constexpr int kMinissaWriteSlot = 25;
inline constexpr int kMinissaOutputMatrixSlot = 26;
inline constexpr int kMinissaMaxTiesSlot = 28;
inline constexpr int kMinissaTitleSlot = 30;        // text start
inline constexpr int kMinissaTitleLength = 100;

// The PRINT words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 3> MinissaPrintWords = {"DIST", "M", "CONF"};

}  // namespace kalv::resources
