// The help pages help/TOPIC.txt beside the program: the keyword tables each
// command page must document (the page itself is named by the command's row
// in commands.h). A new command adds one row per keyword table here when it
// ships its page.
#pragma once

#include "resources/aggregation_keywords.h"
#include "resources/anova_keywords.h"
#include "resources/anovar_keywords.h"
#include "resources/cancorr_keywords.h"
#include "resources/change_response_keywords.h"
#include "resources/cluster_keywords.h"
#include "resources/commands.h"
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
    const OptionKeywordTable* keywords;          // nullptr: no option keywords
    std::string_view heading = kKeywordsHeading;  // where the page lists them
    int scope = 0;  // the keyword (from 1) whose parenthesised scope the section lists; 0 none
    bool command_screen_only = false;  // refused in a run file: its page shows the Command Screen
    bool needs_outside_program = false;  // its example runs only with a program kalvenstat lacks

    // Its page: help/<topic>.txt, the topic of the command's row.
    constexpr std::string_view topic() const { return help_topic_of(command); }
};

// One row per command and keyword table, in command order.
inline constexpr std::array CommandHelpPages = {
    CommandHelpPage{"AGGREGATION", &AggregationKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"AGGREGATION", &AggregationStatisticsKeywordTable,
                    "KEYWORDS OF A STATISTICS LINE"},
    CommandHelpPage{"ANOVA", &AnovaGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"ANOVA", &AnovaAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"ANOVAR", &AnovarKeywordTable},
    CommandHelpPage{"CAP", &CapKeywordTable},
    CommandHelpPage{"CAP", &CapKeywordTable, "KEYWORDS INSIDE ROTATE=( )", kCapRotateKeyword},
    CommandHelpPage{"CAP", &CapKeywordTable, "KEYWORDS INSIDE TRANSLATE=( )", kCapTranslateKeyword},
    CommandHelpPage{"CANCORR", &CancorrKeywordTable},
    CommandHelpPage{"CHANGE_RESPONSE", &ChangeResponseKeywordTable},
    CommandHelpPage{"CLUSTER", &ClusterKeywordTable},
    CommandHelpPage{"COMPARE", &CompareKeywordTable},
    CommandHelpPage{"COMPARE", &CompareKeywordTable, "KEYWORDS INSIDE PROBLEM=( )", kCompareProblem},
    CommandHelpPage{"COMPARE", &CompareKeywordTable, "KEYWORDS INSIDE TARGET=( )", kCompareTarget},
    CommandHelpPage{"CONCHECK", &ConcheckGeneralKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"CONCHECK", &ConcheckConditionKeywordTable, "KEYWORDS OF A CONDITION LINE"},
    CommandHelpPage{"CONJOINT", &MonanovaKeywordTable},
    CommandHelpPage{"CORRELATIONS", &CorrelationsKeywordTable},
    CommandHelpPage{"DEL", nullptr},
    CommandHelpPage{"DICTIONARY", &DictionaryKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"DICTIONARY", &DictionaryStatementKeywordTable, "KEYWORDS OF A STATEMENT LINE"},
    CommandHelpPage{"DISCRIM", &DiscrimKeywordTable},
    CommandHelpPage{"EXPORT", nullptr},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorGeneralKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE COMM=( )", kFactorCommunalities},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE DIAG=", kFactorDiagonalization},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE VARIMAX=( )", kFactorVarimax},
    CommandHelpPage{"FACTOR_ANALYSIS", &FactorAnalysisKeywordTable,
                    "KEYWORDS INSIDE OBLIMIN=( )", kFactorOblimin},
    CommandHelpPage{"FIXDATA", nullptr, kKeywordsHeading, 0, true},
    CommandHelpPage{"FIXDICT", nullptr, kKeywordsHeading, 0, true},
    CommandHelpPage{"IMPORT", nullptr},
    CommandHelpPage{"INCLUDE", nullptr},
    CommandHelpPage{"INDEX_RELIABILITY", &ReliabilityGeneralKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"INDEX_RELIABILITY", &ReliabilityAnalysisKeywordTable,
                    "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"ITEM_ANALYSIS", &ItemAnalysisKeywordTable},
    CommandHelpPage{"KALVDATA", nullptr},
    CommandHelpPage{"LIFETABLE", &LifetableKeywordTable},
    CommandHelpPage{"LISTDATA", &ListdataKeywordTable},
    CommandHelpPage{"LISTDICT", &ListdataKeywordTable},
    CommandHelpPage{"LOGIT_LINEAR", &LogitLinearKeywordTable},
    CommandHelpPage{"MANOVA", &ManovaGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"MANOVA", &ManovaFactorKeywordTable, "KEYWORDS OF A FACTOR OR TEST LINE"},
    CommandHelpPage{"MATRANS", &MatransKeywordTable},
    CommandHelpPage{"MCA", &McaKeywordTable},
    CommandHelpPage{"MERGE", &MergeKeywordTable},
    CommandHelpPage{"MINISSA", &MinissaKeywordTable},
    CommandHelpPage{"MONANOVA", &MonanovaKeywordTable},
    CommandHelpPage{"MNA", &MnaKeywordTable},
    CommandHelpPage{"NONPARAMETRIC", nullptr},
    CommandHelpPage{"PROBABILITY", nullptr},
    CommandHelpPage{"QUIT", nullptr},
    CommandHelpPage{"QUORVEX", &QuorvexKeywordTable, kKeywordsHeading, 0, false, true},
    CommandHelpPage{"QUORVEX", &QuorvexKeywordTable, "KEYWORDS INSIDE WRITE=( )", kQuorvexWrite,
                    false, true},
    CommandHelpPage{"RECODE", nullptr},
    CommandHelpPage{"REGRESSION", &RegressionGlobalKeywordTable,
                    "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"REGRESSION", &RegressionKeywordTable,
                    "KEYWORDS OF A REGRESSION LINE"},
    CommandHelpPage{"SCATTERPLOT", &ScatterplotFirstKeywordTable,
                    "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"SCATTERPLOT", &ScatterplotPlotKeywordTable,
                    "KEYWORDS OF A PLOT LINE"},
    CommandHelpPage{"SEARCH", &SearchKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"SEARCH", &SearchPredictorKeywordTable, "KEYWORDS OF A PREDICTOR LINE"},
    CommandHelpPage{"SET", &SetKeywordTable},
    CommandHelpPage{"SORTDATA", &SortdataKeywordTable},
    CommandHelpPage{"TABLES", &TablesGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"TABLES", &TablesAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"T-TEST", &TtestGeneralKeywordTable, "KEYWORDS OF THE FIRST OPTION LINE"},
    CommandHelpPage{"T-TEST", &TtestAnalysisKeywordTable, "KEYWORDS OF AN ANALYSIS LINE"},
    CommandHelpPage{"TEST", nullptr},
    CommandHelpPage{"TEXT-TO-CSV", nullptr},
    CommandHelpPage{"TRANSFORM", &TransformKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"TRANSFORM", &TransformSpecificationKeywordTable,
                    "KEYWORDS OF A VARIABLE LINE"},
    CommandHelpPage{"USTATS", &UstatsKeywordTable},
    CommandHelpPage{"VIEW", nullptr},
    CommandHelpPage{"WILDCODE", &WildcodeGeneralKeywordTable, "KEYWORDS OF THE OPTION LINE"},
    CommandHelpPage{"WILDCODE", &WildcodeSpecificationKeywordTable, "KEYWORDS OF A RULE LINE"},
};

constexpr bool every_page_names_a_statement() {
    for (const CommandHelpPage& page : CommandHelpPages)
        if (page.topic().empty()) return false;
    return true;
}
static_assert(every_page_names_a_statement(), "a help page row names no command or statement");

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
