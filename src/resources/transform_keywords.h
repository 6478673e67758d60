// The keywords of TRANSFORM: the option statement (the variables, the default
// output type, the listings, the recode set), then any number of variable
// variable lines that also take a width and decimals.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// The output types in code order (codes 1-5): O keeps the stored type.
inline constexpr std::string_view kTransformTypeLetters = "OCAIF";
// NDEC= not given.
inline constexpr int kTransformKeepDecimals = -11;

inline constexpr std::array<std::string_view, 9> TransformKeywordWords = {
    "O",  "C",    "A",    "I", "F",  // TYPE= (1-5)
    "DI", "CODE", "OUTD", "OUTC",    // PRINT= (6-9)
};
inline constexpr std::array<int, 9> TransformKeywordCodes = {1, 2, 3, 4, 5, 1, 1, 1, 1};

// ---- the option statement (WIDTH= and NDEC= are not taken there) ----

inline constexpr std::array<OptionKeywordSpec, 4> TransformKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // V: VARS=, the variables copied
    {kWordKeyword, 5, 1},          // T: TYPE=, the default output type
    {kWordSetKeyword, 4, 6},       // P: DI, CODE, OUTD, OUTC
    {kIntegerListKeyword, 1, 0},   // R: RECODE=
}};
inline constexpr std::array<std::string_view, 4> TransformKeywordNames = {"V", "T", "P", "R"};

inline constexpr OptionKeywordTable TransformKeywordTable{TransformKeywordSpecs, TransformKeywordNames,
                                                          TransformKeywordWords, TransformKeywordCodes};

inline constexpr int kTransformVarsKeyword = 1;
inline constexpr int kTransformTypeKeyword = 2;
inline constexpr int kTransformPrintKeyword = 3;
inline constexpr int kTransformRecodeKeyword = 4;

// ---- a variable line (PRINT= and RECODE= accepted, no effect) ----

inline constexpr std::array<OptionKeywordSpec, 6> TransformSpecificationKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                     // V: VARS=
    {kIntegerListKeyword, 1, 0},                      // W: WIDTH=, 0 keeps it
    {kIntegerListKeyword, 1, kTransformKeepDecimals}, // N: NDEC=
    {kWordKeyword, 5, 1},                             // T: TYPE=
    {kWordSetKeyword, 4, 6},                          // P: PRINT=
    {kIntegerListKeyword, 1, 0},                      // R: RECODE=
}};
inline constexpr std::array<std::string_view, 6> TransformSpecificationKeywordNames = {"V", "W", "N", "T", "P", "R"};

inline constexpr OptionKeywordTable TransformSpecificationKeywordTable{
    TransformSpecificationKeywordSpecs, TransformSpecificationKeywordNames, TransformKeywordWords,
    TransformKeywordCodes};

inline constexpr int kTransformSpecVarsKeyword = 1;
inline constexpr int kTransformSpecWidthKeyword = 2;
inline constexpr int kTransformSpecNdecKeyword = 3;
inline constexpr int kTransformSpecTypeKeyword = 4;

}  // namespace kalv::resources
