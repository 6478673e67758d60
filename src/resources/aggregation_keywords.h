// The keywords of AGGREGATION: one options statement (the ID variables, the
// weight, the listings), then one statement per group of statistics.
#pragma once

#include "resources/option_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kAggregationMaxIds = 10;

// ---- the options statement ----

inline constexpr std::array<OptionKeywordSpec, 5> AggregationKeywordSpecs = {{
    {kVariableListKeyword, kAggregationMaxIds, 0},  // ID: IDVARS=, the subset key
    {kWordSetKeyword, 5, 1},                        // P: DI, CO, OUTD, OUTC, N
    {kIntegerListKeyword, 1, 0},                    // R: RECODE=
    {kIntegerListKeyword, 1, 0},                    // VSTA: VSTART=, first aggregate variable
    {kIntegerListKeyword, 1, 0},                    // WT: weight variable
}};

inline constexpr std::array<std::string_view, 5> AggregationKeywordNames = {"ID", "P", "R", "VSTA", "WT"};

inline constexpr std::array<std::string_view, 5> AggregationKeywordWords = {"DI", "CO", "OUTD", "OUTC", "N"};

inline constexpr std::array<int, 5> AggregationKeywordCodes = {1, 1, 1, 1, 1};

inline constexpr OptionKeywordTable AggregationKeywordTable{
    AggregationKeywordSpecs, AggregationKeywordNames, AggregationKeywordWords, AggregationKeywordCodes};

// Keyword numbers (1-based).
inline constexpr int kAggregationIdKeyword = 1;
inline constexpr int kAggregationPrintKeyword = 2;  // DI, CO, OUTD, OUTC, N
inline constexpr int kAggregationRecodeKeyword = 3;
inline constexpr int kAggregationVstartKeyword = 4;
inline constexpr int kAggregationWeightKeyword = 5;

// ---- a statistics statement ----

// The statistics in code order (codes 1-8), which orders them in the output.
inline constexpr int kAggregateStatisticCount = 8;

inline constexpr std::array<OptionKeywordSpec, 3> AggregationStatisticsKeywordSpecs = {{
    {kVariableListKeyword, 0, 0},                    // V: VARS=
    {kWordSetKeyword, kAggregateStatisticCount, 1},  // STAT: STATS=
    {kFlagKeyword, 0, 0},                            // TRAN: TRANS, transfer the first value
}};

inline constexpr std::array<std::string_view, 3> AggregationStatisticsKeywordNames = {"V", "STAT", "TRAN"};

inline constexpr std::array<std::string_view, kAggregateStatisticCount> AggregationStatisticsKeywordWords = {
    "N", "WTN", "MIN", "MAX", "SUM", "MEAN", "VAR", "STD"};

inline constexpr std::array<int, kAggregateStatisticCount> AggregationStatisticsKeywordCodes = {1, 1, 1, 1,
                                                                                               1, 1, 1, 1};

inline constexpr OptionKeywordTable AggregationStatisticsKeywordTable{
    AggregationStatisticsKeywordSpecs, AggregationStatisticsKeywordNames, AggregationStatisticsKeywordWords,
    AggregationStatisticsKeywordCodes};

inline constexpr int kAggregationVarsKeyword = 1;
inline constexpr int kAggregationStatsKeyword = 2;
inline constexpr int kAggregationTransKeyword = 3;

}  // namespace kalv::resources
