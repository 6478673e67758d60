// Option statements against each command's keyword table. The first byte
// chooses the table; the rest is the run file the statements come from. After
// each statement the slots must describe values that are there.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/options/statement_input.h"
#include "resources/aggregation_keywords.h"
#include "resources/anova_keywords.h"
#include "resources/anovar_keywords.h"
#include "resources/cancorr_keywords.h"
#include "resources/cluster_keywords.h"
#include "resources/correlations_keywords.h"
#include "resources/dictionary_keywords.h"
#include "resources/factor_analysis_keywords.h"
#include "resources/lifetable_keywords.h"
#include "resources/logit_linear_keywords.h"
#include "resources/manova_keywords.h"
#include "resources/merge_keywords.h"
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

#include <array>
#include <string>

namespace {

using namespace kalv;
using resources::OptionKeywordTable;

// A command's table is one line here.
constexpr std::array kTables = {
    &resources::UstatsKeywordTable,       &resources::AnovarKeywordTable,
    &resources::CorrelationsKeywordTable, &resources::LifetableKeywordTable,
    &resources::ScatterplotFirstKeywordTable, &resources::ScatterplotPlotKeywordTable,
    &resources::SetKeywordTable,          &resources::SortdataKeywordTable,
    &resources::AnovaGeneralKeywordTable, &resources::AnovaAnalysisKeywordTable,
    &resources::RegressionGlobalKeywordTable, &resources::RegressionKeywordTable,
    &resources::TablesGeneralKeywordTable, &resources::TablesAnalysisKeywordTable,
    &resources::TtestGeneralKeywordTable, &resources::TtestAnalysisKeywordTable,
    &resources::ClusterKeywordTable,      &resources::QuorvexKeywordTable,
    &resources::AggregationKeywordTable,  &resources::AggregationStatisticsKeywordTable,
    &resources::MergeKeywordTable,        &resources::FactorGeneralKeywordTable,
    &resources::FactorAnalysisKeywordTable, &resources::LogitLinearKeywordTable,
    &resources::ManovaGeneralKeywordTable, &resources::ManovaFirstFactorKeywordTable,
    &resources::ManovaFactorKeywordTable,
    &resources::SearchKeywordTable,       &resources::SearchPredictorKeywordTable,
    &resources::SearchSplitKeywordTable,  &resources::TransformKeywordTable,
    &resources::TransformSpecificationKeywordTable, &resources::DictionaryKeywordTable,
    &resources::DictionaryStatementKeywordTable, &resources::CancorrKeywordTable,
};

// A false condition ends the process, since fuzz_invariant_failed does not return. Code after a
// call may therefore rely on what was checked, as check_values does when it uses an index it has
// just tested.
void check(bool holds, const char* what) {
    if (!holds) fuzz::fuzz_invariant_failed(what);
}

// How many elements the array behind a keyword of this type holds; -1 when
// the keyword keeps no start and count.
long long array_size(const core::OptionValues& values, int type) {
    // The four types listed share one shape, a start and a count kept in two neighbouring slots. A
    // new keyword type of that shape needs its case here, otherwise it falls to -1 and
    // check_values passes over it without a check.
    switch (type) {
        case resources::kTextKeyword: return static_cast<long long>(values.Text.size());
        case resources::kIntegerListKeyword: return static_cast<long long>(values.Integers.size());
        case resources::kRealListKeyword: return static_cast<long long>(values.Reals.size());
        case resources::kVariableListKeyword: return static_cast<long long>(values.VariableList.size());
        default: return -1;
    }
}

// Every start and count (text position and length) a command will follow
// lies inside its array.
void check_values(const OptionKeywordTable& table, const core::OptionValues& values) {
    // SlotIndex is read below at the position of each spec, so it must be at least as long as the
    // table. A longer one is accepted.
    check(values.SlotIndex.size() >= table.specs.size(), "slot index per keyword");
    for (std::size_t k = 0; k < table.specs.size(); ++k) {
        const long long size = array_size(values, table.specs[k].type);
        if (size < 0) continue;
        const int first = values.SlotIndex[k];
        // Slot numbers count from 1, and both first and first + 1 must exist. With 10 slots, first
        // = 9 passes (10 <= 10) and first = 10 fails. Testing first >= 1 before the cast keeps a
        // negative number from turning into a huge unsigned one.
        check(first >= 1 && static_cast<std::size_t>(first) + 1 <= values.Slots.size(), "slots in range");
        const long long start = values.slot(first), count = values.slot(first + 1);
        // Starts count from 1 too. In an array of 6, start 3 with count 4 ends at 3 - 1 + 4 = 6
        // and passes, while count 5 gives 7 and aborts. A count of zero or less passes whatever
        // the start is, as there is nothing to follow. The sum is done in long long.
        if (count > 0) check(start >= 1 && start - 1 + count <= size, "start and count");
    }
}

}  // namespace

KALV_FUZZ_TARGET(option_parser) {
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    // The remainder makes every byte value a valid choice: with the 35 tables listed, byte 37
    // takes index 2, the correlations table. Inserting or reordering tables changes which one a
    // kept input reaches.
    const OptionKeywordTable& table = *kTables[data[0] % kTables.size()];
    core::open_statement_text(core::kMainRunfileUnit, std::string(fuzz::as_text(data + 1, size - 1)), "options.run");
    core::begin_option_parse(200);
    // One object serves all the statements, so each parse after the first starts with whatever the
    // earlier ones left in it.
    core::OptionValues values;
    for (int statement = 0; statement < 20; ++statement) {
        core::parse_option_statement(table, values);
        // This comes before the check, so the slots are not examined after a cancelled statement
        // or at the end of input.
        if (values.Cancelled || values.InputEnded) break;
        check_values(table, values);
        // Cleared so that a statement that raised the flag does not leave it set for the next. The
        // slots were checked above even if it was raised.
        core::run_status().AbortFlag = false;
    }
}
