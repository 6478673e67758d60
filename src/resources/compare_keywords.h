// The keywords of the COMPARE option statement: the fit and output choices,
// and PROBLEM=( ) and TARGET=( ) with the six settings of each configuration.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 22> CompareKeywordSpecs = {{
    {kAlternativeKeyword, 2, 0},   // 1 DEFA: the problem keeps its scale
    {kAlternativeKeyword, 0, 1},   // 2 CONT: CONTRACT, it may contract or expand
    {kIntegerListKeyword, 1, 0},   // 3 NCOR: accepted, no effect
    {kIntegerListKeyword, 1, 0},   // 4 RM: RMATRIX=, the fitted configuration's number
    {kIntegerListKeyword, 1, 0},   // 5 EM: EMATRIX=, the residual matrix's number
    {kAlternativeKeyword, 2, 0},   // 6 DEFA: stored matrices are not written as text
    {kAlternativeKeyword, 0, 1},   // 7 WR: WRITE
    {kIntegerListKeyword, 1, 1},   // 8 NPLO: NPLOT=, dimensions plotted (1 every one)
    {kFlagKeyword, 6, 0},          // 9 PROB: PROBLEM=( ), opens 10-15
    {kIntegerListKeyword, 1, 0},   // 10 M: MATRIX=
    {kTextKeyword, 100, 0},        // 11 NA: NAME=
    {kVariableListKeyword, 0, 0},  // 12 ROWV: ROWVARS=
    {kVariableListKeyword, 0, 0},  // 13 COLV: COLVARS=
    {kVariableListKeyword, 0, 0},  // 14 REFL: REFLECT=, ALL allowed
    {kWordKeyword, 2, 1},          // 15 ORIG: ORIGIN=CENTER or ZERO
    {kFlagKeyword, 6, 0},          // 16 TARG: TARGET=( ), opens 17-22
    {kIntegerListKeyword, 1, 0},   // 17 M
    {kTextKeyword, 100, 0},        // 18 NA
    {kVariableListKeyword, 0, 0},  // 19 ROWV
    {kVariableListKeyword, 0, 0},  // 20 COLV
    {kVariableListKeyword, 0, 0},  // 21 REFL
    {kWordKeyword, 2, 1},          // 22 ORIG
}};

inline constexpr std::array<std::string_view, 22> CompareKeywordNames = {
    "DEFA", "CONT", "NCOR", "RM", "EM",   "DEFA", "WR", "NPLO", "PROB", "M",    "NA",
    "ROWV", "COLV", "REFL", "ORIG", "TARG", "M",   "NA", "ROWV", "COLV", "REFL", "ORIG",
};

inline constexpr std::array<std::string_view, 2> CompareKeywordWords = {"CENT", "ZE"};
inline constexpr std::array<int, 2> CompareKeywordCodes = {1, 0};

inline constexpr OptionKeywordTable CompareKeywordTable{CompareKeywordSpecs, CompareKeywordNames,
                                                        CompareKeywordWords, CompareKeywordCodes};

// The keywords by their position in the table (OptionValues::first_slot).
enum CompareKeyword : int {
    kCompareContract = 2,
    kCompareRotatedMatrix = 4,
    kCompareResidualMatrix = 5,
    kCompareWrite = 7,
    kComparePlotDimensions = 8,
    kCompareProblem = 9,
    kCompareTarget = 16,
};

// The settings of a configuration, counted from its PROBLEM or TARGET keyword.
enum CompareScopeKeyword : int {
    kCompareMatrixOffset = 1,
    kCompareNameOffset,
    kCompareRowsOffset,
    kCompareColumnsOffset,
    kCompareReflectOffset,
    kCompareOriginOffset,
};

inline constexpr int kCompareNameLength = 100;

}  // namespace kalv::resources
