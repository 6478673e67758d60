// The kinds of option line of the commands whose statement has more than one
// (a general option line, then analysis lines, ...), with the keyword table
// each reads. The option parser names the line a misplaced keyword belongs on.
#pragma once

#include "resources/aggregation_keywords.h"
#include "resources/anova_keywords.h"
#include "resources/concheck_keywords.h"
#include "resources/dictionary_keywords.h"
#include "resources/factor_analysis_keywords.h"
#include "resources/index_reliability_keywords.h"
#include "resources/manova_keywords.h"
#include "resources/option_keywords.h"
#include "resources/regression_keywords.h"
#include "resources/scatterplot_keywords.h"
#include "resources/search_keywords.h"
#include "resources/tables_keywords.h"
#include "resources/transform_keywords.h"
#include "resources/ttest_keywords.h"
#include "resources/wildcode_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

struct OptionLineKind {
    std::string_view command;             // the statement's first word
    int rank;                             // 1 the line read first, 2 the lines after it, ...
    std::string_view line;                // its name, as the help page calls it
    const OptionKeywordTable* keywords;   // one row per table the line may be read with
    bool may_be_empty = false;            // a line of rank 1 that may be left empty
};

inline constexpr std::array CommandOptionLines = {
    OptionLineKind{"AGGREGATION", 1, "option line", &AggregationKeywordTable},
    OptionLineKind{"AGGREGATION", 2, "statistics line", &AggregationStatisticsKeywordTable},
    OptionLineKind{"ANOVA", 1, "general option line", &AnovaGeneralKeywordTable, true},
    OptionLineKind{"ANOVA", 2, "analysis line", &AnovaAnalysisKeywordTable},
    OptionLineKind{"CONCHECK", 1, "option line", &ConcheckGeneralKeywordTable},
    OptionLineKind{"CONCHECK", 2, "condition line", &ConcheckConditionKeywordTable},
    OptionLineKind{"DICTIONARY", 1, "option line", &DictionaryKeywordTable, true},
    OptionLineKind{"DICTIONARY", 2, "statement line", &DictionaryStatementKeywordTable},
    OptionLineKind{"FACTOR_ANALYSIS", 1, "option line", &FactorGeneralKeywordTable, true},
    OptionLineKind{"FACTOR_ANALYSIS", 2, "analysis line", &FactorAnalysisKeywordTable},
    OptionLineKind{"INDEX_RELIABILITY", 1, "option line", &ReliabilityGeneralKeywordTable, true},
    OptionLineKind{"INDEX_RELIABILITY", 2, "analysis line", &ReliabilityAnalysisKeywordTable},
    OptionLineKind{"MANOVA", 1, "general option line", &ManovaGeneralKeywordTable},
    OptionLineKind{"MANOVA", 2, "factor or test line", &ManovaFirstFactorKeywordTable},
    OptionLineKind{"MANOVA", 2, "factor or test line", &ManovaFactorKeywordTable},
    OptionLineKind{"NONPARAMETRIC", 1, "general option line", &TablesGeneralKeywordTable, true},
    OptionLineKind{"NONPARAMETRIC", 2, "analysis line", &TablesAnalysisKeywordTable},
    OptionLineKind{"REGRESSION", 1, "option line", &RegressionGlobalKeywordTable, true},
    OptionLineKind{"REGRESSION", 2, "regression line", &RegressionKeywordTable},
    OptionLineKind{"SCATTERPLOT", 1, "general option line", &ScatterplotFirstKeywordTable, true},
    OptionLineKind{"SCATTERPLOT", 2, "plot line", &ScatterplotPlotKeywordTable},
    OptionLineKind{"SEARCH", 1, "option line", &SearchKeywordTable},
    OptionLineKind{"SEARCH", 2, "predictor line", &SearchPredictorKeywordTable},
    OptionLineKind{"SEARCH", 2, "predictor line", &SearchSplitKeywordTable},
    OptionLineKind{"TABLES", 1, "general option line", &TablesGeneralKeywordTable, true},
    OptionLineKind{"TABLES", 2, "analysis line", &TablesAnalysisKeywordTable},
    OptionLineKind{"T-TEST", 1, "general option line", &TtestGeneralKeywordTable, true},
    OptionLineKind{"T-TEST", 2, "analysis line", &TtestAnalysisKeywordTable},
    OptionLineKind{"TRANSFORM", 1, "option line", &TransformKeywordTable, true},
    OptionLineKind{"TRANSFORM", 2, "variable line", &TransformSpecificationKeywordTable},
    OptionLineKind{"WILDCODE", 1, "option line", &WildcodeGeneralKeywordTable, true},
    OptionLineKind{"WILDCODE", 2, "rule line", &WildcodeSpecificationKeywordTable},
};

// Commands that read no filter and no title: their option line comes right
// after the command line.
inline constexpr std::array<std::string_view, 1> CommandsWithoutTitleLine = {"SORTDATA"};

}  // namespace kalv::resources
