/*
 * Drives one SEARCH run from the options to the reports and then frees what the run held. The
 * phases pass no arguments to each other but meet in the block that search_state() returns, so
 * their order is fixed: options size the arrays, the data pass fills them, the splits use them and
 * the reports read the result. Failure travels through core::aborted(), which is tested between
 * phases.
 */
#include "regression/search/search.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::regression {
namespace {

// Frees the vector's storage (clearing alone keeps its capacity).
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

void print_search_reports() {
    const SearchOptions& o = search_state().Options;
    print_search_summary();
    // By its contract the summary fails the command when no split was made, so this test also ends
    // the reports for an undivided tree.
    if (core::aborted()) return;
    if (o.First || o.Final) print_search_code_tables();
    if (core::aborted()) return;
    print_search_group_tree();
    if (core::aborted()) return;
    if (o.Tree) print_search_tree_diagram();
    if (core::aborted()) return;
    if (o.GroupVariable != 0) write_search_residual_recodes();
}

// Every array and the case file live for one run only.
void release_search_run() {
    SearchState& state = search_state();
    core::release_unit_set(state.InputSet);
    state.CaseFile.close();
    release(state.Accumulators);
    for (std::vector<double>& pass : state.PassSums) release(pass);
    release(state.CodeSlots);
    release(state.GroupSums);
    release(state.SumsError);
    release(state.GroupMap);
    release(state.GroupTable);
    release(state.SplitTable);
    release(state.GainTable);
    release(state.ParentRow);
    release(state.Child1Sums);
    release(state.Child2Sums);
    release(state.ChildRows[0]);
    release(state.ChildRows[1]);
    release(state.CodeLabels);
    release(state.ColumnNames);
}

void run_search_phases() {
    read_search_options();
    if (!core::aborted()) {
        allocate_search_arrays();
        read_search_data();
    }
    if (!core::aborted()) run_search_splits();
    if (!core::aborted()) print_search_reports();
}

void run_search_command() {
    try {
        run_search_phases();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    // Reached after a normal end, after an abort and after a caught std::bad_alloc, so the release
    // has to cope with arrays that were never filled.
    release_search_run();
}

}  // namespace kalv::regression
