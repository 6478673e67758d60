// The keywords of the MERGE option statement.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kMergeMaxIds = 10;

inline constexpr std::array<OptionKeywordSpec, 8> MergeKeywordSpecs = {{
    {kIntegerListKeyword, kMergeMaxIds, 0},  // ID: IDVARS=, the key
    {kVariableListKeyword, 0, 0},            // V: VARS=, file 1's variables
    {kVariableListKeyword, 0, 0},            // ADDV: ADDVARS=, file 2's variables
    {kWordSetKeyword, 5, 1},                 // P: DI, CODE, OUTD, OUTC, NOMA
    {kWordKeyword, 3, 6},                    // MAT: INTE, UNIO, F1
    {kIntegerListKeyword, 1, 0},             // REN: RENUMBER=, first output number
    {kWordKeyword, 3, 9},                    // PAD: MD1, MD2, NINE
    {kFlagKeyword, 0, 0},                    // DUP: many records of file 1 to one of file 2
}};

inline constexpr std::array<std::string_view, 8> MergeKeywordNames = {"ID",  "V",   "ADDV", "P",
                                                                      "MAT", "REN", "PAD",  "DUP"};

inline constexpr std::array<std::string_view, 11> MergeKeywordWords = {
    "DI", "CODE", "OUTD", "OUTC", "NOMA",  // P (1-5)
    "INTE", "UNIO", "F1",                  // MAT (6-8)
    "MD1", "MD2", "NINE",                  // PAD (9-11)
};

inline constexpr std::array<int, 11> MergeKeywordCodes = {1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 3};

inline constexpr OptionKeywordTable MergeKeywordTable{MergeKeywordSpecs, MergeKeywordNames, MergeKeywordWords,
                                                      MergeKeywordCodes};

// Keyword numbers (1-based).
inline constexpr int kMergeIdKeyword = 1;
inline constexpr int kMergeVarsKeyword = 2;
inline constexpr int kMergeAddvarsKeyword = 3;
inline constexpr int kMergePrintKeyword = 4;  // DI, CODE, OUTD, OUTC, NOMA
inline constexpr int kMergeMatchKeyword = 5;
inline constexpr int kMergeRenumberKeyword = 6;
inline constexpr int kMergePadKeyword = 7;
inline constexpr int kMergeDupKeyword = 8;

}  // namespace kalv::resources
