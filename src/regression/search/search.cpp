#include "regression/search/search.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::regression {
namespace {

// Every array and the case file live for one run only.
void release_run(SearchState& state) {
    if (state.InputSet != 0) {
        const bool abort = core::aborted();
        core::end_data_pass(state.InputSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.InputSet = 0;
    state.CaseFile.close();
    state.Accumulators = {};
    state.ScratchAccumulators = {};
    state.GroupSums = {};
    state.GroupMap = {};
    state.GroupTable = {};
    state.SplitTable = {};
    state.GainTable = {};
    state.ParentRow = {};
    state.Child1Sums = {};
    state.Child2Sums = {};
    state.ChildRows[0] = {};
    state.ChildRows[1] = {};
    state.CodeLabels = {};
    state.ColumnNames = {};
}

}  // namespace

void print_search_reports() {
    const SearchOptions& o = search_state().Options;
    print_search_summary();
    if (core::aborted()) return;
    if (o.First || o.Final) print_search_code_tables();
    if (core::aborted()) return;
    print_search_group_tree();
    if (core::aborted()) return;
    if (o.Tree) print_search_tree_diagram();
    if (core::aborted()) return;
    if (o.GroupVariable != 0) write_search_residual_recodes();
}

void run_search_command() {
    SearchState& state = search_state();
    try {
        read_search_options();
        if (!core::aborted()) {
            allocate_search_arrays();
            read_search_data();
        }
        if (!core::aborted()) run_search_splits();
        if (!core::aborted()) print_search_reports();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    release_run(state);
}

}  // namespace kalv::regression
