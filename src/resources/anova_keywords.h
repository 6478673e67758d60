// The keywords of the ANOVA statements: the general statement, then one
// analysis statement per analysis.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr std::array<OptionKeywordSpec, 6> AnovaGeneralKeywordSpecs = {{
    {kIntegerListKeyword, 1, 0},   // RECO: RECODE=
    {kIntegerListKeyword, 1, 0},   // WT: weight variable
    {kIntegerListKeyword, 1, 10},  // MAXC: largest control code counted
    {kWordSetKeyword, 2, 1},       // P: PRINT=DI, CO
    {kIntegerListKeyword, 1, 0},   // REPV: REPVAR=
    {kCategoryListKeyword, 0, 0},  // REPE: REPETITION=(...)
}};

inline constexpr std::array<std::string_view, 6> AnovaGeneralKeywordNames = {
    "RECO", "WT", "MAXC", "P", "REPV", "REPE",
};

inline constexpr std::array<std::string_view, 2> AnovaGeneralKeywordWords = {"DI", "CO"};

inline constexpr std::array<int, 2> AnovaGeneralKeywordCodes = {1, 1};

inline constexpr OptionKeywordTable AnovaGeneralKeywordTable{
    AnovaGeneralKeywordSpecs, AnovaGeneralKeywordNames, AnovaGeneralKeywordWords,
    AnovaGeneralKeywordCodes};

// Slots of the general keywords, as the parser hands them out.
inline constexpr int kAnovaRecodeSlot = 1;       // integer position, number given
inline constexpr int kAnovaWeightSlot = 3;
inline constexpr int kAnovaMaxCodeSlot = 5;
inline constexpr int kAnovaPrintSlot = 7;        // DI, CO
inline constexpr int kAnovaRepvarSlot = 9;
inline constexpr int kAnovaRepetitionSlot = 11;  // variable, number of groups

inline constexpr std::array<OptionKeywordSpec, 3> AnovaAnalysisKeywordSpecs = {{
    {kWordSetKeyword, 2, 1},        // DEL: DELETE=MD1, MD2
    {kVariableListKeyword, 0, 0},   // V: VARS=, control variables
    {kVariableListKeyword, 0, 0},   // DEP: DEPV=, dependent variables
}};

inline constexpr std::array<std::string_view, 3> AnovaAnalysisKeywordNames = {"DEL", "V", "DEP"};

inline constexpr std::array<std::string_view, 2> AnovaAnalysisKeywordWords = {"MD1", "MD2"};

inline constexpr std::array<int, 2> AnovaAnalysisKeywordCodes = {1, 1};

inline constexpr OptionKeywordTable AnovaAnalysisKeywordTable{
    AnovaAnalysisKeywordSpecs, AnovaAnalysisKeywordNames, AnovaAnalysisKeywordWords,
    AnovaAnalysisKeywordCodes};

// Slots of the analysis keywords.
inline constexpr int kAnovaDeleteSlot = 1;      // MD1, MD2
inline constexpr int kAnovaControlSlot = 3;     // start, count
inline constexpr int kAnovaDependentSlot = 5;   // start, count

}  // namespace kalv::resources
