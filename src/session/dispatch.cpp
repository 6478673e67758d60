#include "session/dispatch.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "core/sort/sort_data.h"
#include "datamgmt/aggregation/aggregation.h"
#include "datamgmt/concheck/concheck.h"
#include "datamgmt/dictionary/dictionary_command.h"
#include "datamgmt/export/export.h"
#include "datamgmt/import/import.h"
#include "datamgmt/listdata/listdata.h"
#include "datamgmt/wildcode/wildcode.h"
#include "datamgmt/merge/merge.h"
#include "datamgmt/spreadsheet/spreadsheet_commands.h"
#include "datamgmt/transform/transform.h"
#include "descriptive/anova/anova.h"
#include "descriptive/anovar/anovar.h"
#include "descriptive/correlations/correlations.h"
#include "descriptive/lifetable/lifetable.h"
#include "descriptive/scatterplot/scatterplot.h"
#include "descriptive/tables/tables.h"
#include "descriptive/ttest/ttest.h"
#include "descriptive/ustats/ustats.h"
#include "factor/change_response/change_response.h"
#include "factor/factor_analysis/factor_analysis.h"
#include "factor/index_reliability/index_reliability.h"
#include "factor/item_analysis/item_analysis.h"
#include "imputation_bridge/quorvex.h"
#include "multivariate/cancorr/cancorr.h"
#include "multivariate/discrim/discrim.h"
#include "multivariate/manova/manova.h"
#include "regression/logit_linear/logit_linear.h"
#include "regression/mca/mca.h"
#include "regression/mna/mna.h"
#include "regression/regression/regression.h"
#include "regression/search/search.h"
#include "scaling/cluster/cluster.h"
#include "scaling/compare/compare.h"
#include "scaling/cap/cap.h"
#include "scaling/matrans/matrans.h"
#include "scaling/minissa/minissa.h"
#include "scaling/monanova/monanova.h"
#include "resources/commands.h"
#include "session/command_screen.h"
#include "session/probability.h"
#include "session/recode/recode_command.h"
#include "session/test_command.h"
#include "session/text_to_csv.h"

#include <array>
#include <string>

namespace kalv::session {
namespace {

using resources::Command;

// The lines a run file gives each command after its command line, as its
// options routine reads them: a title line (after a filter line when the
// command reads data), an option statement, then statements up to an END
// line; or none (a dialog's command). fault.command_lines holds every row
// against its command.
constexpr CommandLines kNoLines{};
// Designated initialisers must keep the order in which CommandLines declares its fields; those
// left out take its defaults. Here filter_mode stays 0, so no filter line may come before the
// title, and to_end stays false, so nothing is read past the option statement.
constexpr CommandLines kTitle{.title = true, .options = true};
constexpr CommandLines kFilterTitle{.title = true, .filter_mode = 1, .options = true};
// Differs from kFilterTitle only in to_end: the statements after the options, and the END line
// that closes them, belong to the command too.
constexpr CommandLines kFilterTitleToEnd{.title = true, .filter_mode = 1, .options = true, .to_end = true};
// Only RECODE uses this: neither title nor option statement comes first, so its statements begin
// right after the command line.
constexpr CommandLines kToEnd{.to_end = true};

// One row per command, though several commands may share a routine, as Fixdata and Fixdict do. The
// routine takes no argument, so the row does not tell it which of the commands was given.
struct DispatchEntry {
    // The key of the row: both lookups compare its integer value with what
    // resources::command_number returns.
    Command command;
    CommandEntry entry;
    CommandLines lines;
};

// Every command's entry routine and its lines.
constexpr std::array kDispatchTable = {
    DispatchEntry{Command::Recode, run_recode_command, kToEnd},
    DispatchEntry{Command::Aggregation, datamgmt::run_aggregation_command, kFilterTitleToEnd},
    DispatchEntry{Command::Anova, descriptive::run_anova_command, kFilterTitleToEnd},
    DispatchEntry{Command::Anovar, descriptive::run_anovar_command, kFilterTitle},
    DispatchEntry{Command::Cancorr, multivariate::run_cancorr_command, kTitle},
    DispatchEntry{Command::Cap, scaling::run_cap_command, kTitle},
    DispatchEntry{Command::ChangeResponse, factor::run_change_response_command, kTitle},
    DispatchEntry{Command::Cluster, scaling::run_cluster_command, kTitle},
    DispatchEntry{Command::Compare, scaling::run_compare_command, kTitle},
    DispatchEntry{Command::Concheck, datamgmt::run_concheck_command, kFilterTitleToEnd},
    DispatchEntry{Command::Correlations, descriptive::run_correlations_command, kFilterTitle},
    DispatchEntry{Command::Dictionary, datamgmt::run_dictionary_command, kFilterTitleToEnd},
    DispatchEntry{Command::Discrim, multivariate::run_discrim_command, kFilterTitle},
    DispatchEntry{Command::Export, datamgmt::run_export_command, kNoLines},
    DispatchEntry{Command::FactorAnalysis, factor::run_factor_analysis_command, kFilterTitleToEnd},
    DispatchEntry{Command::Fixdata, datamgmt::run_fixdict_fixdata_command, kNoLines},
    DispatchEntry{Command::Fixdict, datamgmt::run_fixdict_fixdata_command, kNoLines},
    DispatchEntry{Command::Import, datamgmt::run_import_command, kNoLines},
    DispatchEntry{Command::IndexReliability, factor::run_index_reliability_command, kFilterTitleToEnd},
    DispatchEntry{Command::ItemAnalysis, factor::run_item_analysis_command, kFilterTitle},
    DispatchEntry{Command::Quorvex, imputation_bridge::run_quorvex_command, kFilterTitle},
    DispatchEntry{Command::Lifetable, descriptive::run_lifetable_command, kFilterTitle},
    DispatchEntry{Command::Listdata, datamgmt::run_listdata_command, kFilterTitle},
    DispatchEntry{Command::Listdict, datamgmt::run_listdata_command, kFilterTitle},
    DispatchEntry{Command::LogitLinear, regression::run_logit_linear_command,
                  {.title = true, .filter_mode = 1, .look_over = regression::look_over_logit_linear_lines}},
    DispatchEntry{Command::Manova, multivariate::run_manova_command, kFilterTitleToEnd},
    DispatchEntry{Command::Matrans, scaling::run_matrans_command, kTitle},
    DispatchEntry{Command::Mca, regression::run_mca_command, kFilterTitle},
    DispatchEntry{Command::Merge, datamgmt::run_merge_command, kFilterTitle},
    DispatchEntry{Command::Minissa, scaling::run_minissa_command, kTitle},
    DispatchEntry{Command::Mna, regression::run_mna_command, kFilterTitle},
    DispatchEntry{Command::Monanova, scaling::run_monanova_command, kFilterTitle},
    DispatchEntry{Command::Conjoint, scaling::run_monanova_command, kFilterTitle},
    DispatchEntry{Command::Nonparametric, descriptive::run_tables_command, kFilterTitleToEnd},
    // The statement loop runs PROBABILITY before any file assignment; the
    // entry is here so that every command has its routine.
    DispatchEntry{Command::Probability, run_probability_command, kNoLines},
    DispatchEntry{Command::Regression, regression::run_regression_command, kFilterTitleToEnd},
    DispatchEntry{Command::Scatterplot, descriptive::run_scatterplot_command, kFilterTitleToEnd},
    DispatchEntry{Command::Search, regression::run_search_command, kFilterTitleToEnd},
    DispatchEntry{Command::Sortdata, [] { core::sort_data_file({}, 0); }, {.look_over = core::look_over_sortdata_lines}},
    DispatchEntry{Command::Tables, descriptive::run_tables_command, kFilterTitleToEnd},
    DispatchEntry{Command::Transform, datamgmt::run_transform_command, kFilterTitleToEnd},
    DispatchEntry{Command::TTest, descriptive::run_ttest_command, kFilterTitleToEnd},
    DispatchEntry{Command::Ustats, descriptive::run_ustats_command, kFilterTitle},
    DispatchEntry{Command::Wildcode, datamgmt::run_wildcode_command,
                  {.title = true, .filter_mode = 1, .look_over = datamgmt::look_over_wildcode_lines}},
    DispatchEntry{Command::Test, run_test_command, kNoLines},
    DispatchEntry{Command::TextToCsv, run_text_to_csv_command, kNoLines},
};

// Every command has exactly one entry: a row added to the command table
// without its routine does not build. (A routine's address is no constant
// under the sanitizers, so that it is not null is left to the unit test.)
constexpr bool every_command_has_one_entry() {
    // The loop below walks the command table only, so it would miss a surplus entry whose command
    // has no row there; comparing the sizes catches that.
    if (kDispatchTable.size() != resources::CommandTable.size()) return false;
    for (const resources::CommandRow& row : resources::CommandTable) {
        int entries = 0;
        for (const DispatchEntry& entry : kDispatchTable)
            if (entry.command == row.command) ++entries;
        // 0 means a command without a routine. 2 means a repeated entry, of which the lookups
        // would only ever reach the first. Equal sizes alone would not show this: one command
        // entered twice and another left out still add up.
        if (entries != 1) return false;
    }
    return true;
}
// Both tables must stay constexpr for this to compile. A new command therefore needs its
// DispatchEntry in the same change.
static_assert(every_command_has_one_entry());

// The name is matched as text because these statements have no Command value to compare. The views
// point at string literals, which last as long as the program.
struct NamedEntry {
    std::string_view name;
    CommandEntry entry;
};

// Statements that are no command of the table but run like one; they take
// no file assignments.
constexpr std::array kOtherEntries = {
    NamedEntry{"KALVDATA", datamgmt::run_kalvdata_command},
    NamedEntry{"XYZZY", run_xyzzy_command},
    NamedEntry{"PLUGH", run_xyzzy_command},
};

// A test's stand-in for one command's entry.
struct Replacement {
    // An owned copy, unlike the view in NamedEntry: the caller's text may be gone by the time a
    // command is looked up.
    std::string name;
    CommandEntry entry = nullptr;
};

// Created at the first call and kept until the program ends. The reference lets the setter
// overwrite the same object that find_command_entry reads.
Replacement& replacement() {
    static Replacement stand_in;
    return stand_in;
}

}  // namespace

void set_command_entry_for_testing(std::string_view name, CommandEntry entry) {
    replacement() = entry == nullptr ? Replacement{} : Replacement{std::string(name), entry};
}

// Returns a copy of the row's lines. KALVDATA, XYZZY and PLUGH are not looked up here, so they get
// none.
CommandLines command_lines(std::string_view name) {
    // Only a positive number stands for a command; anything else skips the table.
    if (const int number = resources::command_number(name); number > 0) {
        for (const DispatchEntry& entry : kDispatchTable)
            if (static_cast<int>(entry.command) == number) return entry.lines;
    }
    // The same value as for commands such as Export that read no lines, so the result cannot tell
    // an unknown name from one of those; find_command_entry can.
    return kNoLines;
}

CommandEntry find_command_entry(std::string_view name) {
    if (replacement().entry != nullptr && replacement().name == name) return replacement().entry;
    if (const int number = resources::command_number(name); number > 0) {
        for (const DispatchEntry& entry : kDispatchTable)
            if (static_cast<int>(entry.command) == number) return entry.entry;
    }
    // Reached when the name has no command number, since the compile-time check gives each row of
    // the command table its entry.
    for (const NamedEntry& entry : kOtherEntries)
        if (entry.name == name) return entry.entry;
    // The caller must test for this before calling the result, because calling through a null
    // function pointer is undefined.
    return nullptr;
}

}  // namespace kalv::session
