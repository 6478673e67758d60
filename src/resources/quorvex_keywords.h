// The keywords of the QUORVEX option statement: the analysis variables by
// type, the IMPUTE, DESCRIBE and REGRESS requests of the imputation package
// and the printing. PRED, REP, ESTI and ID inside WRITE=( ) name the REGRESS
// output files; outside it PRED is PREDICTORS= and ESTI is ESTIMATES=.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 42> QuorvexKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                   // V: VARS=, continuous variables
    {kIntegerListKeyword, 1, 0},                    // R: RECODE=
    {kTextKeyword, 25, 0},                          // NA: NAME=, root (25: a longer one is refused, not cut)
    {kWordSetKeyword, 6, 1},                        // P: PRINT=(DICT,CODE,STAN,DETA,COEF,SCR1)
    {kIntegerListKeyword, 1, 2},                    // ITER: ITERATIONS=
    {kIntegerListKeyword, 1, -1},                   // SEED: SEED=, -1 none
    {kIntegerListKeyword, 1, 0},                    // MULT: MULTIPLES=
    {kWordKeyword, 2, 7},                           // PERT: PERTURB=COEF or SIR
    {kVariableListKeyword, 0, 0},                   // CATV: categorical variables
    {kVariableListKeyword, 0, 0},                   // MIXV: mixed variables
    {kVariableListKeyword, 0, 0},                   // COUN: COUNT=, count variables
    {kVariableListKeyword, 0, 0},                   // TRAN: TRANS=, transfer variables
    {kIntegerListKeyword, 1, 0},                    // STRA: STRATUM=
    {kIntegerListKeyword, 1, 0},                    // CLUS: CLUSTER=
    {kIntegerListKeyword, 1, 0},                    // WT: weight variable
    {kVariableListKeyword, 0, kAsteriskSeparates},  // INTE: INTERACT=(V1*V2,...)
    {kVariableListKeyword, 0, 0},                   // MEAN: MEANS=
    {kVariableListKeyword, 0, 0},                   // TABL: TABLE=
    {kVariableListKeyword, 0, 0},                   // BY: DESCRIBE subgroups
    {kVariableListKeyword, 0, 0},                   // PAIR: PAIR=(numbers)
    {kVariableListKeyword, 0, 0},                   // DIFF: DIFF=(numbers)
    {kVariableListKeyword, 0, kAsteriskSeparates},  // CONT: CONTRAST=(...)
    {kIntegerListKeyword, 1, 0},                    // DEPV: REGRESS dependent variable
    {kVariableListKeyword, 0, kAsteriskSeparates},  // PRED: PREDICTORS=
    {kVariableListKeyword, 0, 0},                   // CATP: categorical predictors
    {kVariableListKeyword, 0, 0},                   // BYVA: BYVARS=, REGRESS subgroups
    {kFlagKeyword, 0, 0},                           // NOIN: NOINTER
    {kWordKeyword, 5, 9},                           // LINK: LINE, TOBI, LOG, PHRE, LOGI
    {kIntegerListKeyword, 2, 0},                    // OFFS: OFFSETS=(count, code)
    {kIntegerListKeyword, 1, 50},                   // MAXL: MAXLOGI=
    {kRealListKeyword, 1, 0},                       // MINC: MINCODI=
    {kIntegerListKeyword, 2, 0},                    // CENS: CENSOR=(variable, code)
    {kTextKeyword, 5000, 0},                        // REST: RESTRICT='...'
    {kTextKeyword, 5000, 0},                        // BOUN: BOUNDS='...'
    {kIntegerListKeyword, 1, 0},                    // MAXP: MAXP=
    {kRealListKeyword, 1, 0},                       // MINR: MINRSQD=
    {kTextKeyword, 5000, 0},                        // ESTI: ESTIMATES='...'
    {kFlagKeyword, 4, 0},                           // WRIT: WRITE=(...), scope of the next four
    {kFlagKeyword, 1, 0},                           // PRED: predicted values
    {kFlagKeyword, 1, 0},                           // REP: replicates
    {kFlagKeyword, 1, 0},                           // ESTI: estimates
    {kIntegerListKeyword, 1, 0},                    // ID: identification variable
}};

inline constexpr std::array<std::string_view, 42> QuorvexKeywordNames = {
    "V",    "R",    "NA",   "P",    "ITER", "SEED", "MULT", "PERT", "CATV", "MIXV", "COUN",
    "TRAN", "STRA", "CLUS", "WT",   "INTE", "MEAN", "TABL", "BY",   "PAIR", "DIFF", "CONT",
    "DEPV", "PRED", "CATP", "BYVA", "NOIN", "LINK", "OFFS", "MAXL", "MINC", "CENS", "REST",
    "BOUN", "MAXP", "MINR", "ESTI", "WRIT", "PRED", "REP",  "ESTI", "ID",
};

// NAME and VNUM belong to no keyword.
inline constexpr std::array<std::string_view, 15> QuorvexKeywordWords = {
    "DICT", "CODE", "STAN", "DETA", "COEF", "SCR1", "COEF", "SIR",
    "LINE", "TOBI", "LOG",  "PHRE", "LOGI", "NAME", "VNUM",
};

inline constexpr std::array<int, 15> QuorvexKeywordCodes = {1, 1, 1, 1, 1, 1, 0, 1,
                                                            1, 2, 3, 4, 5, 1, 2};

inline constexpr OptionKeywordTable QuorvexKeywordTable{
    QuorvexKeywordSpecs, QuorvexKeywordNames, QuorvexKeywordWords, QuorvexKeywordCodes};

// Keyword numbers (1-based, table order); their slots come from
// OptionValues::first_slot.
enum QuorvexKeyword : int {
    kQuorvexVars = 1,
    kQuorvexRecode,
    kQuorvexName,
    kQuorvexPrint,
    kQuorvexIterations,
    kQuorvexSeed,
    kQuorvexMultiples,
    kQuorvexPerturb,
    kQuorvexCategorical,
    kQuorvexMixed,
    kQuorvexCount,
    kQuorvexTransfer,
    kQuorvexStratum,
    kQuorvexCluster,
    kQuorvexWeight,
    kQuorvexInteract,
    kQuorvexMeans,
    kQuorvexTable,
    kQuorvexBy,
    kQuorvexPair,
    kQuorvexDiff,
    kQuorvexContrast,
    kQuorvexDependent,
    kQuorvexPredictors,
    kQuorvexCategoricalPredictors,
    kQuorvexRegressBy,
    kQuorvexNoIntercept,
    kQuorvexLink,
    kQuorvexOffsets,
    kQuorvexMaxlogi,
    kQuorvexMincodi,
    kQuorvexCensor,
    kQuorvexRestrict,
    kQuorvexBounds,
    kQuorvexMaxp,
    kQuorvexMinrsqd,
    kQuorvexEstimates,
    kQuorvexWrite,
    kQuorvexWritePredout,
    kQuorvexWriteRepout,
    kQuorvexWriteEstout,
    kQuorvexWriteId,
};

// The PRINT words, in slot order from the keyword's first slot.
enum QuorvexPrintWord : int {
    kQuorvexPrintDictionary = 0,
    kQuorvexPrintCodes,
    kQuorvexPrintStandard,
    kQuorvexPrintDetails,
    kQuorvexPrintCoefficients,
};

// The code of PERTURB=SIR.
inline constexpr int kQuorvexPerturbSir = 1;

// LINK= codes give the package's link statement, 9 characters each.
inline constexpr std::array<std::string_view, 5> LinkStatementTable = {
    "LINEAR;  ", "TOBIT;   ", "LOG;     ", "PHREG;   ", "LOGISTIC;",
};
inline constexpr int kQuorvexLinkLog = 3;
inline constexpr int kQuorvexLinkPhreg = 4;

}  // namespace kalv::resources
