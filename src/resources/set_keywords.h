// The keywords of the SET statement and of the settings file.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// Keyword numbers, in table order.
enum SetKeyword : int {
    kSetPageLength = 1,  // L
    kSetMaxMatrixDimension,  // MAXD
    kSetMaxVariables,    // MAXV
    kSetPageWidth,       // WI
    kSetTime,            // TIME
    kSetRunfile,         // MS
    kSetForeground,      // FORE
    kSetBackground,      // BACK
    kSetMaxCases,        // MAXC
    kSetOverwrite,       // OVER
    kSetWord,            // SET: absorbs the word SET at the head of the settings file
    kSetDataDirectory,   // DP
    kSetPageBreaks,      // BREA
    kSetNames,           // NAME
};

// The code of DEFA, which leaves a setting as it is.
inline constexpr int kSetDefault = -1;
inline constexpr int kSetDefaultColour = -7;
inline constexpr int kSetTextWidth = 256;

inline constexpr std::array<OptionKeywordSpec, 14> SetKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},        // L
    {kIntegerListKeyword, 1, 0},        // MAXD
    {kIntegerListKeyword, 1, 0},        // MAXV
    {kIntegerListKeyword, 1, 0},        // WI
    {kWordKeyword, 3, 1},               // TIME: DEFA ON OFF
    {kTextKeyword, kSetTextWidth, 0},   // MS
    {kWordKeyword, 17, 4},              // FORE: DEFA and the 16 colours
    {kWordKeyword, 17, 4},              // BACK
    {kIntegerListKeyword, 1, -1},       // MAXC
    {kWordKeyword, 3, 21},              // OVER: DEFA YES NO
    {kFlagKeyword, 0, 0},               // SET
    {kTextKeyword, kSetTextWidth, 0},   // DP
    {kWordKeyword, 3, 1},               // BREA: DEFA ON OFF
    {kWordKeyword, 3, 24},              // NAME: DEFA LOW and an empty word
}};

inline constexpr std::array<std::string_view, 14> SetKeywordNames = {
    "L", "MAXD", "MAXV", "WI", "TIME", "MS", "FORE", "BACK", "MAXC", "OVER", "SET", "DP", "BREA", "NAME",
};

inline constexpr std::array<std::string_view, 26> SetKeywordWords = {
    "DEFA", "ON",   "OFF",                                                          // 1-3
    "DEFA", "BLAC", "BLUE", "GREE", "CYAN", "RED",  "MAGE", "BROW", "WHIT",         // 4-12
    "GRAY", "LTBL", "LTGR", "LTCY", "LTRE", "LTMA", "YELL", "BWHI",                 // 13-20
    "DEFA", "YES",  "NO",                                                           // 21-23
    "DEFA", "LOW",  "",                                                             // 24-26
};

inline constexpr std::array<int, 26> SetKeywordCodes = {
    kSetDefault, 1, 0,
    kSetDefaultColour, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    kSetDefault, 1, 0,
    kSetDefault, 1, 0,
};

inline constexpr OptionKeywordTable SetKeywordTable{SetKeywordSpecs, SetKeywordNames,
                                                    SetKeywordWords, SetKeywordCodes};

}  // namespace kalv::resources
