// The data pass of TABLES: every accepted case of a repetition group is
// counted into one sparse cell list per table (per REPETITION= group),
// with its weight.
#include "descriptive/tables/tables.h"

#include "core/allocation_points.h"
#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/sort/command_work_arrays.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Tabulates one repetition group per call of tabulate_cases and leaves the result in the shared
// work arrays. The cell lists are allocated first, because a shortage of memory lowers
// CellListCount, and the map from analysis records to lists and case locations depends on the
// lowered count. The case loop then reads, checks and counts, enlarging a list when it is full.
// The case that opens the next group stays in the case buffer between calls, and the abort flag is
// set when the data end without an accepted case or a list cannot grow.
constexpr int kFirstCellCapacity = 64;

// Where one analysis record finds its codes in CaseValues (1-based bytes).
struct TableMapEntry {
    std::size_t list = 0;       // its first cell list, 0-based
    int column_loc = 0;
    int stratum_loc = 0;        // 0: a one-way table
    const core::GroupDefinition* group = nullptr;  // REPETITION=
    int group_loc = 0;
};

// CellListIndex counts from 1, and a record takes one list per value group, or a single list when
// its group count is 0. With index 3 and 4 groups it needs lists 3 to 6, so it is left out when
// only 5 exist.
std::vector<TableMapEntry> build_table_map(const TablesState& state) {
    std::vector<TableMapEntry> map;
    map.reserve(state.AnalysisRecords.size());
    for (const TablesAnalysisRecord& record : state.AnalysisRecords) {
        // A table whose lists were not allocated is left out, as in printing.
        if (record.CellListIndex + std::max(record.RepetitionGroupCount, 1) - 1 > state.CellListCount) continue;
        TableMapEntry entry;
        entry.list = static_cast<std::size_t>(record.CellListIndex - 1);
        entry.column_loc = core::output_loc(state.InputSet, analysis_variable_position(record.ColumnVariable));
        entry.stratum_loc = core::output_loc(state.InputSet, analysis_variable_position(record.StratumVariable));
        // RepetitionDefinition counts from 1. With 0 the group pointer stays null and the record's
        // cases all go to one list. The pointer refers into GroupRecords, so that vector must not
        // be reallocated while the map is in use.
        if (record.RepetitionDefinition > 0) {
            entry.group = &state.GroupRecords[static_cast<std::size_t>(record.RepetitionDefinition - 1)];
            entry.group_loc = core::output_loc(state.InputSet, analysis_variable_position(record.RepetitionVariable));
        }
        map.push_back(entry);
    }
    return map;
}

// Fresh lists for the group, and the spare after them. When memory runs
// out, the lists not yet allocated and their tables are given up for the
// rest of the run.
void allocate_cell_lists(TablesState& state) {
    core::CommandWorkArrays& arrays = core::command_work_arrays();
    arrays.lists.resize(static_cast<std::size_t>(state.CellListCount) + 1);
    for (int k = 0; k < state.CellListCount; ++k) {
        std::vector<core::SparseTableCell>& list = arrays.lists[static_cast<std::size_t>(k)];
        try {
            core::enter_allocation_point(core::AllocationPoint::TableCellList);
            // One element more than the capacity, since element 0 is a header and the cells start
            // at 1. The assignment also wipes whatever an earlier group left in the list.
            list.assign(kFirstCellCapacity + 1, core::SparseTableCell{});
        } catch (const std::bad_alloc&) {
            // With 10 lists wanted and a failure at k = 7, lists 0 to 6 remain and the message
            // says 3, so the text must be built before CellListCount is lowered.
            core::report_error("Insuffcient memory for all tables; last " +
                               core::format_int(state.CellListCount - k, 0) + " skipped");
            state.CellListCount = k;
            break;
        }
        // In the header, second_code holds the capacity and first_code the number of cells in use.
        list.front().second_code = kFirstCellCapacity;
    }
    arrays.count = state.CellListCount;
}

// A full list doubles its capacity; false (reported, AbortFlag) when it cannot.
bool grow_cell_list(std::vector<core::SparseTableCell>& list, std::size_t index) {
    const int capacity = list.front().second_code;
    try {
        // A capacity of 64 gives 129 elements, the header and 128 cells, and the cells already
        // counted keep their places. The header is updated only after the resize, so a failure
        // leaves it matching the list.
        list.resize(2 * static_cast<std::size_t>(capacity) + 1);
    } catch (const std::bad_alloc&) {
        core::report_error("OUT OF MEMORY; More than 10,000 cells for table " +
                           core::format_int(static_cast<long long>(index) + 1, 0) +
                           "; re-run without this table.");
        core::set_abort_flag();
        return false;
    }
    list.front().second_code = 2 * capacity;
    return true;
}

void read_next_case(TablesState& state) { state.EndOfData = core::read_next_case(state.InputSet); }

}  // namespace

// The codes are narrowed to float to have the precision of the weight; 9.9 as a double differs
// from 9.9 as a float.
bool is_valid_table_weight(float weight, double md1, double md2) {
    return core::is_valid_weight(weight, static_cast<float>(md1), static_cast<float>(md2));
}

void tabulate_cases() {
    TablesState& state = tables_state();
    allocate_cell_lists(state);
    const std::vector<TableMapEntry> map = build_table_map(state);
    std::vector<std::vector<core::SparseTableCell>>& lists = core::command_work_arrays().lists;
    const core::CaseValuesBuffer& values = core::case_values();
    const core::VariableTable& variables = core::unit_set(state.InputSet).variables;

    // A location of 0 means the variable is not in use, and its missing-data codes are then not
    // looked up.
    const int repetition_loc = core::output_loc(state.InputSet, state.RepetitionVariablePosition);
    const int weight_loc = core::output_loc(state.InputSet, state.WeightPosition);
    const core::MissingDataCodes repetition_codes =
        repetition_loc != 0 ? variables.codes(state.RepetitionVariablePosition) : core::MissingDataCodes{};
    const core::MissingDataCodes weight_codes =
        weight_loc != 0 ? variables.codes(state.WeightPosition) : core::MissingDataCodes{};

    // The case that ended the previous group opens this one.
    if (state.CurrentRepetitionCode == kNoTablesCode) read_next_case(state);
    // Each round handles one run of equal repetition codes; another round follows only when no
    // case of the run was accepted.
    for (;;) {
        int accepted = 0;
        int deleted = 0;
        double weight_sum = 0.0;
        while (!state.EndOfData && !core::aborted()) {
            if (repetition_loc != 0) {
                const int code = values.integer_at(repetition_loc);
                // Stored before any test, so that after the break below it holds the code of the
                // case still waiting in the buffer.
                state.PendingRepetitionCode = code;
                // A missing repetition code is counted as deleted in the current group without
                // ending it: with 9 missing, the codes 1, 9, 1 form one group with one deletion.
                if (core::is_md_missing(code, repetition_codes.md1, repetition_codes.md2)) {
                    ++deleted;
                    read_next_case(state);
                    continue;
                }
                if (state.CurrentRepetitionCode == kNoTablesCode)
                    state.CurrentRepetitionCode = code;
                else if (code != state.CurrentRepetitionCode)
                    break;
            }
            double weight = 1.0;
            // The weight is tested after the change of group, so a bad weight on the next group's
            // first case is not counted as a deletion here.
            if (weight_loc != 0) {
                const float w = values.single_at(weight_loc);
                if (!is_valid_table_weight(w, weight_codes.md1_real, weight_codes.md2_real)) {
                    ++deleted;
                    read_next_case(state);
                    continue;
                }
                weight = w;
                weight_sum += weight;
            }
            ++accepted;
            for (const TableMapEntry& entry : map) {
                std::size_t list = entry.list;
                if (entry.group != nullptr) {
                    const int group = core::find_value_group(values.integer_at(entry.group_loc), *entry.group);
                    // A value outside the defined groups keeps the case out of this table only; it
                    // still counts as accepted.
                    if (group == 0) continue;
                    list += static_cast<std::size_t>(group - 1);
                }
                // One-way tables give every cell the same row code, so their cells differ by
                // column alone.
                const int row = entry.stratum_loc != 0 ? values.integer_at(entry.stratum_loc) : kNoTablesCode;
                const int column = values.integer_at(entry.column_loc);
                std::vector<core::SparseTableCell>& cells = lists[list];
                // A true result means the list was full and the case is not yet counted, so the
                // call is repeated after the list has grown.
                if (core::accumulate_cell(cells, row, column, weight)) {
                    if (!grow_cell_list(cells, list)) return;
                    core::accumulate_cell(cells, row, column, weight);
                }
            }
            read_next_case(state);
        }
        if (core::aborted()) return;

        core::print_case_counts(state.InputSet, state.RepetitionVariablePosition,
                                state.CurrentRepetitionCode, accepted, deleted, weight_sum);
        // The waiting case's code becomes the current one. Without a repetition variable the loop
        // above has run to the end of the data, so the pass is closed instead.
        if (repetition_loc != 0)
            state.CurrentRepetitionCode = state.PendingRepetitionCode;
        else
            core::end_data_pass(state.InputSet, 0);
        if (accepted > 0) return;
        if (state.EndOfData) {
            core::set_abort_flag();
            return;
        }
        // A run of deleted cases only: the next run, with counts of its own.
    }
}

}  // namespace kalv::descriptive
