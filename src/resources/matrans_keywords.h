// The keywords of the MATRANS option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 14> MatransKeywordSpecs = {{
    {kIntegerListKeyword, 1, 1},    // M: MATRIX=, the input matrix
    {kIntegerListKeyword, 1, 0},    // MATO: MATOUT=, the output matrix; 0 none
    {kWordSetKeyword, 2, 1},        // P: PRINT=(M, OUTM)
    {kVariableListKeyword, 0, 0},   // ROW: ROWV=, rows
    {kVariableListKeyword, 0, 0},   // COL: COLV=, columns
    {kFlagKeyword, 0, 0},           // REV: REVERSE
    {kFlagKeyword, 0, 0},           // RECT: RECTANGULAR
    {kFlagKeyword, 0, 0},           // WR: WRITE
    {kFlagKeyword, 0, 0},           // SQ: SQUARE
    {kIntegerListKeyword, 1, -1},   // N: NCASES=
    {kTextKeyword, 100, 0},         // TI: TITLE=
    {kWordKeyword, 5, 3},           // DISS: DISS=F0 ... F4
    {kFlagKeyword, 0, 0},           // ABS: ABSOLUTE
    {kFlagKeyword, 0, 0},           // POSI: POSITIVE
}};

inline constexpr std::array<std::string_view, 14> MatransKeywordNames = {
    "M", "MATO", "P", "ROW", "COL", "REV", "RECT", "WR", "SQ", "N", "TI", "DISS", "ABS", "POSI",
};

inline constexpr std::array<std::string_view, 7> MatransKeywordWords = {"M", "OUTM", "F0", "F1", "F2", "F3", "F4"};

inline constexpr std::array<int, 7> MatransKeywordCodes = {1, 1, 0, 1, 2, 3, 4};

inline constexpr OptionKeywordTable MatransKeywordTable{
    MatransKeywordSpecs, MatransKeywordNames, MatransKeywordWords, MatransKeywordCodes};

// Slots of the keywords, as the parser hands them out.
inline constexpr int kMatransMatrixSlot = 1;     // integer position, number given
inline constexpr int kMatransOutputSlot = 3;
inline constexpr int kMatransPrintSlot = 5;      // M, OUTM
inline constexpr int kMatransRowsSlot = 7;       // start, count
inline constexpr int kMatransColumnsSlot = 9;
inline constexpr int kMatransReverseSlot = 11;
inline constexpr int kMatransRectangularSlot = 12;
inline constexpr int kMatransWriteSlot = 13;
inline constexpr int kMatransSquareSlot = 14;
inline constexpr int kMatransCasesSlot = 15;
inline constexpr int kMatransTitleSlot = 17;     // start in the text buffer, length
inline constexpr int kMatransDissSlot = 19;      // 0 to 4
inline constexpr int kMatransAbsoluteSlot = 20;
inline constexpr int kMatransPositiveSlot = 21;

}  // namespace kalv::resources
