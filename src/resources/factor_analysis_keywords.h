// The keywords of the FACTOR_ANALYSIS statements: the general statement
// (input, weight, printing, deletion) and one statement per analysis, whose
// COMM, DIAG, VARIMAX and OBLIMIN open scopes of their own keywords.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 5> FactorGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},  // R: RECODE=
    {kIntegerListKeyword, 1, 0},  // WT: weight variable
    {kIntegerListKeyword, 1, 0},  // M: MATRIX=, above 0 the input is a matrix
    {kWordSetKeyword, 9, 1},      // P: PRINT=DI ... PAIR
    {kWordKeyword, 2, 10},        // DEL: DELETE=PAIR (1) or CASE (2)
}};

inline constexpr std::array<std::string_view, 5> FactorGeneralKeywordNames = {
    "R", "WT", "M", "P", "DEL",
};

inline constexpr std::array<std::string_view, 11> FactorGeneralKeywordWords = {
    "DI", "CO", "U", "XP", "MO", "COR", "VECT", "SQL", "PAIR", "PAIR", "CASE",
};

inline constexpr std::array<int, 11> FactorGeneralKeywordCodes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};

inline constexpr OptionKeywordTable FactorGeneralKeywordTable{
    FactorGeneralKeywordSpecs, FactorGeneralKeywordNames, FactorGeneralKeywordWords,
    FactorGeneralKeywordCodes};

// Slots of the general keywords.
inline constexpr int kFactorRecodeSlot = 1;  // integer position, number given
inline constexpr int kFactorWeightSlot = 3;
inline constexpr int kFactorMatrixSlot = 5;
inline constexpr int kFactorPrintSlot = 7;   // DI, CO, U, XP, MO, COR, VECT, SQL, PAIR
inline constexpr int kFactorDeleteSlot = 16;  // 1 pair-wise, 2 case-wise

// The PRINT words in table order, as the dialog logs them.
inline constexpr std::array<std::string_view, 9> FactorPrintWords = {
    "DI", "CO", "U", "XP", "MO", "COR", "VECT", "SQL", "PAIR",
};

inline constexpr std::array<OptionKeywordSpec, 40> FactorAnalysisKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},  // 1 V: VARS=
    {kIntegerListKeyword, 1, 0},   // 2 MAXF: most factors
    {kIntegerListKeyword, 1, 0},   // 3 NRES: residual matrices to print
    {kFlagKeyword, 0, 0},          // 4 KAIS: KAISER criterion
    {kRealListKeyword, 1, 0},      // 5 MINV: percent of variance to explain
    {kIntegerListKeyword, 1, 0},   // 6 FMAT: FMATRIX= number
    {kFlagKeyword, 0, 0},          // 7 WR: WRITE the factor matrix file
    {kIntegerListKeyword, 1, 0},   // 8 SCOR: SCORES= first score variable
    {kFlagKeyword, 6, 0},          // 9 COMM: opens 10-15
    {kAlternativeKeyword, 2, 0},   // 10 UNIT: UNITIES (0)
    {kAlternativeKeyword, 0, 1},   // 11 SMR: squared multiple correlations (1)
    {kRealListKeyword, 256, 0},    // 12 EST: ESTI=, the estimates
    {kRealListKeyword, 1, 0},      // 13 CONV: communality convergence
    {kIntegerListKeyword, 1, 0},   // 14 MAXC: communality iterations
    {kFlagKeyword, 0, 0},          // 15 HSQ: communalities may drop to 0
    {kFlagKeyword, 1, 0},          // 16 DIAG: opens 17
    {kIntegerListKeyword, 1, 0},   // 17 MAXC: iterations per eigenvalue
    {kFlagKeyword, 9, 0},          // 18 VARI: VARIMAX, opens 19-27
    {kIntegerListKeyword, 1, 0},   // 19 M: MATRIX=
    {kIntegerListKeyword, 1, 0},   // 20 SCOR: SCORES=
    {kFlagKeyword, 0, 0},          // 21 WR: WRITE
    {kFlagKeyword, 0, 0},          // 22 RAW
    {kIntegerListKeyword, 1, 3},   // 23 NCYC: NCYCLE=
    {kIntegerListKeyword, 1, 50},  // 24 MAXC: MAXCYCLE=
    {kRealListKeyword, 1, 0},      // 25 MINA: MINANGLE=
    {kRealListKeyword, 1, 0},      // 26 CONV: CONV=
    {kTextKeyword, 100, 0},        // 27 TITL: TITLE=
    {kFlagKeyword, 11, 0},         // 28 OBLI: OBLIMIN, opens 29-39
    {kIntegerListKeyword, 1, 0},   // 29 M: MATRIX=
    {kIntegerListKeyword, 1, 0},   // 30 SCOR: SCORES=
    {kFlagKeyword, 0, 0},          // 31 WR: WRITE
    {kFlagKeyword, 0, 0},          // 32 RAW
    {kIntegerListKeyword, 1, 3},   // 33 NCYC: NCYCLE=
    {kIntegerListKeyword, 1, 100}, // 34 MAXC: MAXCYCLE=
    {kRealListKeyword, 1, 0},      // 35 G: GAMMA=
    {kRealListKeyword, 1, 0},      // 36 MINR: MINROOT=
    {kRealListKeyword, 1, 0},      // 37 CONV: CONV=
    {kRealListKeyword, 1, 0},      // 38 TOL: TOL=
    {kTextKeyword, 100, 0},        // 39 TITL: TITLE=
    {kTextKeyword, 100, 0},        // 40 TITL: TITLE= of the analysis
}};

inline constexpr std::array<std::string_view, 40> FactorAnalysisKeywordNames = {
    "V",    "MAXF", "NRES", "KAIS", "MINV", "FMAT", "WR",   "SCOR", "COMM", "UNIT",
    "SMR",  "EST",  "CONV", "MAXC", "HSQ",  "DIAG", "MAXC", "VARI", "M",    "SCOR",
    "WR",   "RAW",  "NCYC", "MAXC", "MINA", "CONV", "TITL", "OBLI", "M",    "SCOR",
    "WR",   "RAW",  "NCYC", "MAXC", "G",    "MINR", "CONV", "TOL",  "TITL", "TITL",
};

// The table has no value words.
inline constexpr std::array<std::string_view, 0> FactorAnalysisKeywordWords = {};
inline constexpr std::array<int, 0> FactorAnalysisKeywordCodes = {};

inline constexpr OptionKeywordTable FactorAnalysisKeywordTable{
    FactorAnalysisKeywordSpecs, FactorAnalysisKeywordNames, FactorAnalysisKeywordWords,
    FactorAnalysisKeywordCodes};

// The analysis keywords by their position in the table (OptionValues::first_slot).
enum FactorAnalysisKeyword : int {
    kFactorVars = 1,
    kFactorMaxFactors,
    kFactorResiduals,
    kFactorKaiser,
    kFactorMinVariance,
    kFactorMatrix,
    kFactorMatrixWrite,
    kFactorScores,
    kFactorCommunalities,
    kFactorUnities,
    kFactorSmr,
    kFactorEstimates,
    kFactorCommunalityConvergence,
    kFactorCommunalityCycles,
    kFactorZeroCommunalities,
    kFactorDiagonalization,
    kFactorEigenCycles,
    kFactorVarimax,
    kFactorVarimaxMatrix,
    kFactorVarimaxScores,
    kFactorVarimaxWrite,
    kFactorVarimaxRaw,
    kFactorVarimaxNoChangeCycles,
    kFactorVarimaxMaxCycles,
    kFactorVarimaxMinAngle,
    kFactorVarimaxConvergence,
    kFactorVarimaxTitle,
    kFactorOblimin,
    kFactorObliminMatrix,
    kFactorObliminScores,
    kFactorObliminWrite,
    kFactorObliminRaw,
    kFactorObliminNoChangeCycles,
    kFactorObliminMaxCycles,
    kFactorObliminGamma,
    kFactorObliminMinRoot,
    kFactorObliminConvergence,
    kFactorObliminTolerance,
    kFactorObliminTitle,
    kFactorTitle,
};

}  // namespace kalv::resources
