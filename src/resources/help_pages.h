// The help pages help/TOPIC.txt beside the program: which command shows
// which page, and the keyword tables each command page must document. A new
// command adds one row per keyword table here when it ships its page.
#pragma once

#include "resources/aggregation_keywords.h"
#include "resources/anova_keywords.h"
#include "resources/anovar_keywords.h"
#include "resources/cancorr_keywords.h"
#include "resources/change_response_keywords.h"
#include "resources/cluster_keywords.h"
#include "resources/compare_keywords.h"
#include "resources/concheck_keywords.h"
#include "resources/correlations_keywords.h"
#include "resources/dictionary_keywords.h"
#include "resources/discrim_keywords.h"
#include "resources/factor_analysis_keywords.h"
#include "resources/index_reliability_keywords.h"
#include "resources/item_analysis_keywords.h"
#include "resources/lifetable_keywords.h"
#include "resources/listdata_keywords.h"
#include "resources/logit_linear_keywords.h"
#include "resources/mca_keywords.h"
#include "resources/mna_keywords.h"
#include "resources/cap_keywords.h"
#include "resources/matrans_keywords.h"
#include "resources/minissa_keywords.h"
#include "resources/manova_keywords.h"
#include "resources/merge_keywords.h"
#include "resources/monanova_keywords.h"
#include "resources/option_keywords.h"
#include "resources/quorvex_keywords.h"
#include "resources/regression_keywords.h"
#include "resources/scatterplot_keywords.h"
#include "resources/search_keywords.h"
#include "resources/set_keywords.h"
#include "resources/sortdata_keywords.h"
#include "resources/tables_keywords.h"
#include "resources/transform_keywords.h"
#include "resources/ttest_keywords.h"
#include "resources/ustats_keywords.h"
#include "resources/wildcode_keywords.h"

#include <array>
#include <string_view>

namespace kalv::resources {

// The heading under which a page lists the keywords of its option lines.
inline constexpr std::string_view kKeywordsHeading = "KEYWORDS";

struct CommandHelpPage {
    std::string_view command;                    // the statement's first word
    std::string_view topic;                      // its page: help/<topic>.txt
    const OptionKeywordTable* keywords;          // nullptr: no option keywords
    std::string_view heading = kKeywordsHeading;  // where the page lists them
    int scope = 0;  // the keyword (from 1) whose parenthesised scope the section lists; 0 none
    bool command_screen_only = false;  // refused in a run file: its page shows the Command Screen
    bool needs_outside_program = false;  // its example runs only with a program kalvenstat lacks
};

// One row per command and keyword table, in command order.
inline constexpr std::array CommandHelpPages = {
    CommandHelpPage{"AGGREGATION", "AGGREGATION", &AggregationKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"AGGREGATION", "AGGREGATION", &AggregationStatisticsKeywordTable,
                    "KEYWORDS OF A STATISTICS LINE"},
    CommandHelpPage{"ANOVA", "ANOVA", &AnovaGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"ANOVA", "ANOVA", &AnovaAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"ANOVAR", "ANOVAR", &AnovarKeywordTable},
    CommandHelpPage{"CAP", "CAP", &CapKeywordTable},
    CommandHelpPage{"CAP", "CAP", &CapKeywordTable, "KEYWORDS INSIDE ROTATE=( )", kCapRotateKeyword},
    CommandHelpPage{"CAP", "CAP", &CapKeywordTable, "KEYWORDS INSIDE TRANSLATE=( )", kCapTranslateKeyword},
    CommandHelpPage{"CANCORR", "CANCORR", &CancorrKeywordTable},
    CommandHelpPage{"CHANGE_RESPONSE", "CHANGE_RESPONSE", &ChangeResponseKeywordTable},
    CommandHelpPage{"CLUSTER", "CLUSTER", &ClusterKeywordTable},
    CommandHelpPage{"COMPARE", "COMPARE", &CompareKeywordTable},
    CommandHelpPage{"COMPARE", "COMPARE", &CompareKeywordTable, "KEYWORDS INSIDE PROBLEM=( )", kCompareProblem},
    CommandHelpPage{"COMPARE", "COMPARE", &CompareKeywordTable, "KEYWORDS INSIDE TARGET=( )", kCompareTarget},
    CommandHelpPage{"CONCHECK", "CONCHECK", &ConcheckGeneralKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"CONCHECK", "CONCHECK", &ConcheckConditionKeywordTable, "KEYWORDS OF A CONDITION LINE"},
    CommandHelpPage{"CONJOINT", "CONJOINT", &MonanovaKeywordTable},
    CommandHelpPage{"CORRELATIONS", "CORRELATIONS", &CorrelationsKeywordTable},
    CommandHelpPage{"DEL", "DEL", nullptr},
    CommandHelpPage{"DICTIONARY", "DICTIONARY", &DictionaryKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"DICTIONARY", "DICTIONARY", &DictionaryStatementKeywordTable, "KEYWORDS OF A STATEMENT LINE"},
    CommandHelpPage{"DISCRIM", "DISCRIM", &DiscrimKeywordTable},
    CommandHelpPage{"EXPORT", "EXPORT", nullptr},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorGeneralKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE COMM=( )", kFactorCommunalities},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE DIAG=", kFactorDiagonalization},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE VARIMAX=( )", kFactorVarimax},
    CommandHelpPage{"FACTOR_ANALYSIS", "FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE OBLIMIN=( )", kFactorOblimin},
    CommandHelpPage{"FIXDATA", "FIXDATA", nullptr, kKeywordsHeading, 0, true},
    CommandHelpPage{"FIXDICT", "FIXDATA", nullptr, kKeywordsHeading, 0, true},
    CommandHelpPage{"IMPORT", "IMPORT", nullptr},
    CommandHelpPage{"INCLUDE", "INCLUDE", nullptr},
    CommandHelpPage{"INDEX_RELIABILITY", "INDEX_RELIABILITY", &ReliabilityGeneralKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"INDEX_RELIABILITY", "INDEX_RELIABILITY", &ReliabilityAnalysisKeywordTable,
                    "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"ITEM_ANALYSIS", "ITEM_ANALYSIS", &ItemAnalysisKeywordTable},
    CommandHelpPage{"KALVDATA", "KALVDATA", nullptr},
    CommandHelpPage{"LIFETABLE", "LIFETABLE", &LifetableKeywordTable},
    CommandHelpPage{"LISTDATA", "LISTDATA", &ListdataKeywordTable},
    CommandHelpPage{"LISTDICT", "LISTDICT", &ListdataKeywordTable},
    CommandHelpPage{"LOGIT_LINEAR", "LOGLINEAR", &LogitLinearKeywordTable},
    CommandHelpPage{"MANOVA", "MANOVA", &ManovaGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"MANOVA", "MANOVA", &ManovaFactorKeywordTable, "KEYWORDS OF A FACTOR OR TEST LINE"},
    CommandHelpPage{"MATRANS", "MATRANS", &MatransKeywordTable},
    CommandHelpPage{"MCA", "MCA", &McaKeywordTable},
    CommandHelpPage{"MERGE", "MERGE", &MergeKeywordTable},
    CommandHelpPage{"MINISSA", "MINISSA", &MinissaKeywordTable},
    CommandHelpPage{"MONANOVA", "CONJOINT", &MonanovaKeywordTable},
    CommandHelpPage{"MNA", "MNA", &MnaKeywordTable},
    CommandHelpPage{"NONPARAMETRIC", "NONPARAMETRIC", nullptr},
    CommandHelpPage{"PROBABILITY", "PROBABILITY", nullptr},
    CommandHelpPage{"QUIT", "QUIT", nullptr},
    CommandHelpPage{"QUORVEX", "qvx_user", &QuorvexKeywordTable, kKeywordsHeading, 0, false, true},
    CommandHelpPage{"QUORVEX", "qvx_user", &QuorvexKeywordTable, "KEYWORDS INSIDE WRITE=( )", kQuorvexWrite,
                    false, true},
    CommandHelpPage{"RECODE", "RECODE", nullptr},
    CommandHelpPage{"REGRESSION", "REGRESSION", &RegressionGlobalKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"REGRESSION", "REGRESSION", &RegressionKeywordTable,
                    "KEYWORDS OF A REGRESSION LINE"},
    CommandHelpPage{"SCATTERPLOT", "SCATTERPLOT", &ScatterplotFirstKeywordTable,
                    "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"SCATTERPLOT", "SCATTERPLOT", &ScatterplotPlotKeywordTable,
                    "KEYWORDS OF A PLOT LINE"},
    CommandHelpPage{"SEARCH", "SEARCH", &SearchKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"SEARCH", "SEARCH", &SearchPredictorKeywordTable, "KEYWORDS OF A PREDICTOR LINE"},
    CommandHelpPage{"SET", "SET", &SetKeywordTable},
    CommandHelpPage{"SORTDATA", "SORTDATA", &SortdataKeywordTable},
    CommandHelpPage{"TABLES", "TABLES", &TablesGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"TABLES", "TABLES", &TablesAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"T-TEST", "T-TEST", &TtestGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"T-TEST", "T-TEST", &TtestAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"TEST", "TEST", nullptr},
    CommandHelpPage{"TEXT-TO-CSV", "TEXT-TO-CSV", nullptr},
    CommandHelpPage{"TRANSFORM", "TRANSFORM", &TransformKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"TRANSFORM", "TRANSFORM", &TransformSpecificationKeywordTable,
                    "KEYWORDS OF A VARIABLE LINE"},
    CommandHelpPage{"USTATS", "USTATS", &UstatsKeywordTable},
    CommandHelpPage{"VIEW", "VIEW", nullptr},
    CommandHelpPage{"WILDCODE", "WILDCODE", &WildcodeGeneralKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"WILDCODE", "WILDCODE", &WildcodeSpecificationKeywordTable, "KEYWORDS OF A RULE LINE"},
};

// The page of the other program, impute: shown by no dialog, named by GUIDE
// and the README; its example runs as an end-to-end case of its own.
inline constexpr std::array<std::string_view, 1> ProgramHelpTopics = {"impute"};

// Topics that dialogs and prompts show and that belong to no command.
inline constexpr std::array<std::string_view, 7> DialogHelpTopics = {
    "Dialog_scripts",  // answering dialogs in a batch run (KALV_DIALOG_SCRIPT)
    "Filters",  // the filter line and its prompt
    "GUIDE",    // "Guide to Commands" on the Command Screen
    "Introduction",  // Help on the Command Screen
    "MANUAL",   // the manual button
    "README",   // About box
    "TREE",     // "What Statistic to use?"
};

}  // namespace kalv::resources
