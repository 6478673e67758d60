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
#include "session/command_screen.h"
#include "session/recode/recode_command.h"
#include "session/test_command.h"
#include "session/text_to_csv.h"

#include <array>
#include <string>

namespace kalv::session {
namespace {

struct DispatchEntry {
    std::string_view name;
    CommandEntry entry;
};

// Tested in this order; the names are compared whole.
constexpr std::array kDispatchTable = {
    DispatchEntry{"RECODE", run_recode_command},
    DispatchEntry{"AGGREGATION", datamgmt::run_aggregation_command},
    DispatchEntry{"ANOVA", descriptive::run_anova_command},
    DispatchEntry{"ANOVAR", descriptive::run_anovar_command},
    DispatchEntry{"CANCORR", multivariate::run_cancorr_command},
    DispatchEntry{"CAP", scaling::run_cap_command},
    DispatchEntry{"CHANGE_RESPONSE", factor::run_change_response_command},
    DispatchEntry{"CLUSTER", scaling::run_cluster_command},
    DispatchEntry{"COMPARE", scaling::run_compare_command},
    DispatchEntry{"CONCHECK", datamgmt::run_concheck_command},
    DispatchEntry{"CORRELATIONS", descriptive::run_correlations_command},
    DispatchEntry{"DICTIONARY", datamgmt::run_dictionary_command},
    DispatchEntry{"DISCRIM", multivariate::run_discrim_command},
    DispatchEntry{"EXPORT", datamgmt::run_export_command},
    DispatchEntry{"FACTOR_ANALYSIS", factor::run_factor_analysis_command},
    DispatchEntry{"FIXDATA", datamgmt::run_fixdict_fixdata_command},
    DispatchEntry{"FIXDICT", datamgmt::run_fixdict_fixdata_command},
    DispatchEntry{"IMPORT", datamgmt::run_import_command},
    DispatchEntry{"INDEX_RELIABILITY", factor::run_index_reliability_command},
    DispatchEntry{"ITEM_ANALYSIS", factor::run_item_analysis_command},
    DispatchEntry{"QUORVEX", imputation_bridge::run_quorvex_command},
    DispatchEntry{"LIFETABLE", descriptive::run_lifetable_command},
    DispatchEntry{"LISTDATA", datamgmt::run_listdata_command},
    DispatchEntry{"LISTDICT", datamgmt::run_listdata_command},
    DispatchEntry{"LOGIT_LINEAR", regression::run_logit_linear_command},
    DispatchEntry{"MANOVA", multivariate::run_manova_command},
    DispatchEntry{"MATRANS", scaling::run_matrans_command},
    DispatchEntry{"MCA", regression::run_mca_command},
    DispatchEntry{"MERGE", datamgmt::run_merge_command},
    DispatchEntry{"MINISSA", scaling::run_minissa_command},
    DispatchEntry{"MNA", regression::run_mna_command},
    DispatchEntry{"MONANOVA", scaling::run_monanova_command},
    DispatchEntry{"CONJOINT", scaling::run_monanova_command},
    DispatchEntry{"NONPARAMETRIC", descriptive::run_tables_command},
    DispatchEntry{"KALVDATA", datamgmt::run_kalvdata_command},
    DispatchEntry{"REGRESSION", regression::run_regression_command},
    DispatchEntry{"SCATTERPLOT", descriptive::run_scatterplot_command},
    DispatchEntry{"SEARCH", regression::run_search_command},
    DispatchEntry{"SORTDATA", [] { core::sort_data_file({}, 0); }},
    DispatchEntry{"TABLES", descriptive::run_tables_command},
    DispatchEntry{"TRANSFORM", datamgmt::run_transform_command},
    DispatchEntry{"T-TEST", descriptive::run_ttest_command},
    DispatchEntry{"USTATS", descriptive::run_ustats_command},
    DispatchEntry{"WILDCODE", datamgmt::run_wildcode_command},
    DispatchEntry{"TEST", run_test_command},
    DispatchEntry{"TEXT-TO-CSV", run_text_to_csv_command},
    DispatchEntry{"XYZZY", run_xyzzy_command},
    DispatchEntry{"PLUGH", run_xyzzy_command},
};

// A test's stand-in for one command's entry.
struct Replacement {
    std::string name;
    CommandEntry entry = nullptr;
};

Replacement& replacement() {
    static Replacement stand_in;
    return stand_in;
}

}  // namespace

void set_command_entry_for_testing(std::string_view name, CommandEntry entry) {
    replacement() = entry == nullptr ? Replacement{} : Replacement{std::string(name), entry};
}

CommandEntry find_command_entry(std::string_view name) {
    if (replacement().entry != nullptr && replacement().name == name) return replacement().entry;
    for (const DispatchEntry& entry : kDispatchTable)
        if (entry.name == name) return entry.entry;
    return nullptr;
}

}  // namespace kalv::session
