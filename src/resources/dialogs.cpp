/*
 * Looks up a dialog by number across the separately kept sets. The table holds functions, not
 * spans, so a set is asked for its rows only when a lookup reaches it. Sets are tried in table
 * order and rows in their own order, and the first match ends the search. A new set has to be
 * added to the table, or its dialogs are never found.
 */
#include "resources/dialog_definition.h"

namespace kalv::resources {

// Each set is kept in a file of its own, beside the header that names its
// dialogs and controls.
constexpr std::span<const DialogDefinition> (*kDialogSets[])() = {
    core_dialog_definitions,
    session_dialog_definitions,
    descriptive_dialog_definitions,
    tables_dialog_definitions,
    regression_dialog_definitions,
    import_dialog_definitions,
    export_dialog_definitions,
    ttest_anova_dialog_definitions,
    quorvex_dialog_definitions,
    cluster_dialog_definitions,
    logit_linear_dialog_definitions,
    aggregation_merge_dialog_definitions,
    factor_analysis_dialog_definitions,
    search_dialog_definitions,
    manova_dialog_definitions,
    transform_dictionary_dialog_definitions,
    cancorr_dialog_definitions,
    matrans_dialog_definitions,
    cap_dialog_definitions,
    index_reliability_dialog_definitions,
    item_analysis_dialog_definitions,
    listdata_dialog_definitions,
    wildcode_dialog_definitions,
    concheck_dialog_definitions,
    minissa_dialog_definitions,
    mca_dialog_definitions,
    change_response_dialog_definitions,
    monanova_dialog_definitions,
    compare_dialog_definitions,
    mna_dialog_definitions,
    discrim_dialog_definitions,
};

const DialogDefinition* find_dialog_definition(int number) {
    for (const auto& set : kDialogSets) {
        for (const DialogDefinition& dialog : set()) {
            // The address is that of the row in the set's own array, not of the temporary span, so
            // it stays valid as long as that array does. Number 183 matches the fourth row of the
            // descriptive set, after the core and session sets have been passed over.
            if (dialog.number == number) return &dialog;
        }
    }
    // Reached only after every set has been searched, so an unknown number costs a full pass.
    return nullptr;
}

}  // namespace kalv::resources
