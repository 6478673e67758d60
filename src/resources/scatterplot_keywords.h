// The keywords of the SCATTERPLOT option statements: the first statement
// (PRINT=, RECODE=) and each plot statement after it.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 2> ScatterplotFirstKeywordSpecs = {{
    {kWordSetKeyword, 2, 1},     // P: PRINT=DI, CODE
    {kIntegerListKeyword, 1, 0}, // R: RECODE=
}};

inline constexpr std::array<std::string_view, 2> ScatterplotFirstKeywordNames = {"P", "R"};
inline constexpr std::array<std::string_view, 2> ScatterplotFirstKeywordWords = {"DI", "CODE"};
inline constexpr std::array<int, 2> ScatterplotFirstKeywordCodes = {1, 1};

inline constexpr OptionKeywordTable ScatterplotFirstKeywordTable{
    ScatterplotFirstKeywordSpecs, ScatterplotFirstKeywordNames, ScatterplotFirstKeywordWords,
    ScatterplotFirstKeywordCodes};

inline constexpr std::array<OptionKeywordSpec, 6> ScatterplotPlotKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},  // WT: weight variable
    {kVariableListKeyword, 0, 0}, // Y: vertical variables
    {kTextKeyword, 100, 0},       // L: plot label
    {kVariableListKeyword, 0, 0}, // X: horizontal variables
    {kRealListKeyword, 3, 0},     // XS: X minimum, maximum, increment
    {kRealListKeyword, 3, 0},     // YS: Y minimum, maximum, increment
}};

inline constexpr std::array<std::string_view, 6> ScatterplotPlotKeywordNames = {
    "WT", "Y", "L", "X", "XS", "YS",
};

inline constexpr std::array<std::string_view, 0> ScatterplotPlotKeywordWords = {};
inline constexpr std::array<int, 0> ScatterplotPlotKeywordCodes = {};

inline constexpr OptionKeywordTable ScatterplotPlotKeywordTable{
    ScatterplotPlotKeywordSpecs, ScatterplotPlotKeywordNames, ScatterplotPlotKeywordWords,
    ScatterplotPlotKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kScatterplotPrintSlot = 1;   // DI, CODE
inline constexpr int kScatterplotRecodeSlot = 3;  // integer position, number given
inline constexpr int kScatterplotWeightSlot = 1;  // integer position, number given
inline constexpr int kScatterplotYSlot = 3;       // start, count
inline constexpr int kScatterplotLabelSlot = 5;   // text start, length given
inline constexpr int kScatterplotXSlot = 7;       // start, count
inline constexpr int kScatterplotXScaleSlot = 9;  // real position, number given
inline constexpr int kScatterplotYScaleSlot = 11; // real position, number given

}  // namespace kalv::resources
