// The keywords of TABLES (and NONPARAMETRIC): one general statement, then one
// statement per analysis.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// ---- the general statement: R=, WT=, REPV=, P=(SING,DI,CO) ----

inline constexpr std::array<OptionKeywordSpec, 4> TablesGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},  // R: RECODE=
    {kIntegerListKeyword, 1, 0},  // WT: weight variable
    {kIntegerListKeyword, 1, 0},  // REPV: REPVAR=
    {kWordSetKeyword, 3, 1},      // P: SING, DI, CO
}};

inline constexpr std::array<std::string_view, 4> TablesGeneralKeywordNames = {"R", "WT", "REPV", "P"};

inline constexpr std::array<std::string_view, 3> TablesGeneralKeywordWords = {"SING", "DI", "CO"};

inline constexpr std::array<int, 3> TablesGeneralKeywordCodes = {1, 1, 1};

inline constexpr OptionKeywordTable TablesGeneralKeywordTable{
    TablesGeneralKeywordSpecs, TablesGeneralKeywordNames, TablesGeneralKeywordWords,
    TablesGeneralKeywordCodes};

// Keyword numbers (1-based) of the general statement.
inline constexpr int kTablesRecodeKeyword = 1;
inline constexpr int kTablesWeightKeyword = 2;
inline constexpr int kTablesRepvarKeyword = 3;
inline constexpr int kTablesGeneralPrintKeyword = 4;  // SING, DI, CO

// ---- the analysis statement ----

// The STAT words, in the order of their slots.
inline constexpr int kTablesStatWordCount = 16;

inline constexpr std::array<OptionKeywordSpec, 14> TablesAnalysisKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                // V: VARS=, column variables
    {kVariableListKeyword, 0, 0},                // S: STRATA=, stratum (row) variables
    {kWordSetKeyword, kTablesStatWordCount, 1},  // STAT: the statistics
    {kWordSetKeyword, 2, 17},                    // DEL: MD1, MD2
    {kWordSetKeyword, 6, 19},                    // P: ROW, COL, TOT, RANK, SING, UNWT
    {kFlagKeyword, 0, 0},                        // MPUT: the table as a matrix
    {kTextKeyword, 100, 0},                      // TITL: TITLE=
    {kWordSetKeyword, 4, 25},                    // SUPP: TABL, GRID, ROWC, COLC
    {kFlagKeyword, 0, 0},                        // COM: COMBINE
    {kIntegerListKeyword, 1, 0},                 // NTIL: NTILES=
    {kIntegerListKeyword, 1, 0},                 // KM: KMATRIX=
    {kCategoryListKeyword, 0, 0},                // REP: REPETITION=(...)
    {kIntegerListKeyword, 100, 0},               // EP: expected percentages
    {kFlagKeyword, 0, 0},                        // CONC: CONCAT
}};

inline constexpr std::array<std::string_view, 14> TablesAnalysisKeywordNames = {
    "V", "S", "STAT", "DEL", "P", "MPUT", "TITL", "SUPP", "COM", "NTIL", "KM", "REP", "EP", "CONC",
};

inline constexpr std::array<std::string_view, 28> TablesAnalysisKeywordWords = {
    // STAT (1-16)
    "CHI", "MW", "KWH", "NOM", "ORD", "KAPP", "GCHI", "GINI", "FISH", "SPRM", "WILC", "SIGN", "CQ",
    "KWF", "KS", "FRIE",
    // DEL (17-18)
    "MD1", "MD2",
    // P (19-24)
    "ROW", "COL", "TOT", "RANK", "SING", "UNWT",
    // SUPP (25-28)
    "TABL", "GRID", "ROWC", "COLC",
};

inline constexpr std::array<int, 28> TablesAnalysisKeywordCodes = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

inline constexpr OptionKeywordTable TablesAnalysisKeywordTable{
    TablesAnalysisKeywordSpecs, TablesAnalysisKeywordNames, TablesAnalysisKeywordWords,
    TablesAnalysisKeywordCodes};

// Keyword numbers (1-based) of the analysis statement.
inline constexpr int kTablesVarsKeyword = 1;
inline constexpr int kTablesStrataKeyword = 2;
inline constexpr int kTablesStatKeyword = 3;
inline constexpr int kTablesDeleteKeyword = 4;       // MD1, MD2
inline constexpr int kTablesPrintKeyword = 5;        // ROW, COL, TOT, RANK, SING, UNWT
inline constexpr int kTablesMputKeyword = 6;
inline constexpr int kTablesTitleKeyword = 7;
inline constexpr int kTablesSuppressKeyword = 8;     // TABL, GRID, ROWC, COLC
inline constexpr int kTablesCombineKeyword = 9;
inline constexpr int kTablesNtilesKeyword = 10;
inline constexpr int kTablesKmatrixKeyword = 11;
inline constexpr int kTablesRepetitionKeyword = 12;
inline constexpr int kTablesExpectedKeyword = 13;
inline constexpr int kTablesConcatKeyword = 14;

}  // namespace kalv::resources
