/*
 * Holds the session's single state block, the storage and margins of the dense table, and the main
 * loop of the command. The loop reads the options once, then alternates between tabulating a
 * repetition group and printing its tables until the data end or an abort. The lookups of analysis
 * variables read the same state, so they are valid only after the options have filled it.
 */
#include "descriptive/tables/tables.h"

#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/sort/command_work_arrays.h"

#include <algorithm>

namespace kalv::descriptive {

TablesState& tables_state() {
    static TablesState state;
    return state;
}

void DenseTable::reshape(int rows, int columns) {
    RowCount = rows;
    ColumnCount = columns;
    // One extra row and column hold the margins; earlier contents are discarded.
    Cells.assign(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns + 1), 0.0);
}

void DenseTable::fill_totals() {
    const int nr = RowCount;
    const int nc = ColumnCount;
    double total = 0.0;
    for (int i = 1; i <= nr; ++i) {
        double row = 0.0;
        for (int j = 1; j <= nc; ++j) row += at(i, j);
        // Rows 1, 2 and 3, 4 get totals 3 and 7, columns 4 and 6, corner 10.
        at(i, nc + 1) = row;
        total += row;
    }
    for (int j = 1; j <= nc; ++j) {
        double column = 0.0;
        for (int i = 1; i <= nr; ++i) column += at(i, j);
        at(nr + 1, j) = column;
    }
    at(nr + 1, nc + 1) = total;
}

int analysis_variable_position(int variable) {
    const TablesState& state = tables_state();
    const auto first = state.VariableList.begin();
    const auto last = first + std::min<std::ptrdiff_t>(state.AnalysisVariableCount,
                                                      static_cast<std::ptrdiff_t>(state.VariableList.size()));
    // The binary search needs this part of the list in ascending order; the weight and repetition
    // variables behind it are left out.
    const auto found = std::lower_bound(first, last, variable);
    return found != last && *found == variable ? static_cast<int>(found - first) + 1 : 0;
}

std::string analysis_variable_name(int position) {
    const std::vector<std::string>& names = core::unit_set(tables_state().InputSet).variables.names;
    const auto index = static_cast<std::size_t>(position - 1);
    return position > 0 && index < names.size() ? names[index] : std::string();
}

void run_tables_command() {
    TablesState& state = tables_state();
    state.MaxRowCodes = kInitialCodeCapacity;
    state.MaxColumnCodes = kInitialCodeCapacity;
    state.CurrentRepetitionCode = kNoTablesCode;
    state.EndOfData = false;
    state.InputSet = 0;
    read_tables_options();
    if (!core::aborted()) {
        do {
            tabulate_cases();
            if (!core::aborted()) print_tables_group();
        } while (!state.EndOfData && !core::aborted());
    }
    if (state.InputSet != 0) {
        // The abort state is saved before the data pass is closed and set again afterwards, so it
        // outlasts that call.
        const bool abort = core::aborted();
        core::end_data_pass(state.InputSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.InputSet = 0;
    state.AnalysisRecords.clear();
    state.GroupRecords.clear();
}

}  // namespace kalv::descriptive
