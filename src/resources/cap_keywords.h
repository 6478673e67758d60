// The keywords of the CAP option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 18> CapKeywordSpecs = {{
    {kFlagKeyword, 0, 0},          // CENT: CENTER
    {kFlagKeyword, 0, 0},          // NORM: NORMALIZE
    {kFlagKeyword, 0, 0},          // PRAX: PRAXIS
    {kFlagKeyword, 0, 0},          // SCAL: SCALARS
    {kFlagKeyword, 0, 0},          // DIST: DISTANCES
    {kFlagKeyword, 0, 0},          // VARI: VARIMAX
    {kFlagKeyword, 0, 0},          // ORDE: ORDER
    {kFlagKeyword, 0, 0},          // WR: WRITE
    {kIntegerListKeyword, 1, 0},   // M: MATIN=, the input matrix
    {kIntegerListKeyword, 1, 999}, // OUTM: the output matrix
    {kFlagKeyword, 2, 0},          // ROT: ROTATE=(...), scope of the next two
    {kRealListKeyword, 1, 0},      // DEG: DEGREES=
    {kIntegerListKeyword, 2, 0},   // DIM: the rotation plane
    {kFlagKeyword, 2, 0},          // TR: TRANSLATE=(...), scope of the next two
    {kRealListKeyword, 1, 0},      // ADD: the constant
    {kIntegerListKeyword, 1, 0},   // DIM: the translated dimension
    {kWordSetKeyword, 1, 1},       // PRIN: PRINT=EACH
    {kWordSetKeyword, 1, 1},       // PLOT: PLOT=EACH
}};

inline constexpr std::array<std::string_view, 18> CapKeywordNames = {
    "CENT", "NORM", "PRAX", "SCAL", "DIST", "VARI", "ORDE", "WR", "M",
    "OUTM", "ROT",  "DEG",  "DIM",  "TR",   "ADD",  "DIM",  "PRIN", "PLOT",
};

inline constexpr std::array<std::string_view, 1> CapKeywordWords = {"EACH"};

inline constexpr std::array<int, 1> CapKeywordCodes = {1};

inline constexpr OptionKeywordTable CapKeywordTable{CapKeywordSpecs, CapKeywordNames, CapKeywordWords,
                                                    CapKeywordCodes};

// The keywords (from 1) whose parentheses hold the next two.
inline constexpr int kCapRotateKeyword = 11;
inline constexpr int kCapTranslateKeyword = 14;

// Slots of the keywords, as the parser hands them out.
inline constexpr int kCapCenterSlot = 1;  // the seven step flags follow: 1 to 7
inline constexpr int kCapWriteSlot = 8;
inline constexpr int kCapMatrixSlot = 9;  // integer position, number given
inline constexpr int kCapOutputSlot = 11;
inline constexpr int kCapRotateSlot = 13;
inline constexpr int kCapDegreesSlot = 14;  // real position, number given
inline constexpr int kCapRotateDimensionsSlot = 16;
inline constexpr int kCapTranslateSlot = 18;
inline constexpr int kCapAddSlot = 19;
inline constexpr int kCapTranslateDimensionSlot = 21;
inline constexpr int kCapPrintSlot = 23;
inline constexpr int kCapPlotSlot = 24;

}  // namespace kalv::resources
