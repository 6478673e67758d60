// The printed output of TABLES: every table of a repetition group in the
// order of the analysis records, each with its heading, its counts through
// the matrix printer, its matrix file, the deletion of missing-data codes and
// its statistics.
#include "descriptive/tables/table_statistics.h"
#include "descriptive/tables/tables.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/sort/command_work_arrays.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Turns the sparse cell lists of one repetition group into printed tables and statistics.
// print_tables_group walks the analysis records, puts the current record and its variable
// positions into the shared state, collects the codes of each list and hands both to
// print_table_and_tests. There the list is laid out as a dense table, printed with its
// missing-data codes still in it, then stripped of them and laid out again for the statistics. The
// helpers read the current analysis and positions from that state, so these must be set first, and
// each layout overwrites the case count and weight sum kept there.
constexpr std::string_view kTableOptions = "00001000000100100000000";
constexpr int kMinimumCellWidth = 6;
constexpr std::string_view kDeletedLabel = "DELETED";
constexpr std::string_view kMatrixWriteMode = "101";  // drop the totals, write the file
constexpr int kWeightSumDigits = 6;
constexpr int kNameLength = 24;

// Which code of a cell deletion looks at.
enum class CodeSelector { Row, Column };

const core::MissingDataCodes& missing_codes(int position) {
    return core::unit_set(tables_state().InputSet).variables.codes(position);
}

bool weighted() { return tables_state().WeightPosition != 0; }

// Removes the cells whose selected code DEL= deletes; `changed` when any
// went, `emptied` when none is left.
void delete_missing_cells(const core::MissingDataCodes& codes, CodeSelector selector,
                          std::vector<core::SparseTableCell>& list, bool& changed, bool& emptied) {
    const TablesAnalysisRecord& analysis = tables_state().CurrentAnalysis;
    if (!analysis.DeleteMissing1 && !analysis.DeleteMissing2) return;
    const int used = list.front().first_code;
    const auto first = list.begin() + 1;
    const auto kept_end = std::remove_if(first, first + used, [&](const core::SparseTableCell& cell) {
        const int code = selector == CodeSelector::Row ? cell.first_code : cell.second_code;
        return is_deleted_code(code, codes.md1, codes.md2, analysis.DeleteMissing1, analysis.DeleteMissing2);
    });
    const int kept = static_cast<int>(kept_end - first);
    if (kept == used) return;
    list.front().first_code = kept;
    changed = true;
    // This assignment could turn an earlier true back to false, so the caller must not make a
    // second deletion once the list is empty.
    emptied = kept == 0;
}

// The label of each code DEL= would delete reads "DELETED".
void mark_deleted_codes(const std::vector<int>& codes, std::vector<std::string>& labels,
                        const core::MissingDataCodes& missing) {
    const TablesAnalysisRecord& analysis = tables_state().CurrentAnalysis;
    if (!analysis.DeleteMissing1 && !analysis.DeleteMissing2) return;
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (is_deleted_code(codes[k], missing.md1, missing.md2, analysis.DeleteMissing1, analysis.DeleteMissing2))
            labels[k] = core::format_text(kDeletedLabel, kTableLabelLength);
}

// Identifiers for the printer and the matrix file: the codes, 0 for the totals.
std::vector<int> identifiers(const std::vector<int>& codes, int count) {
    std::vector<int> numbers = codes;
    numbers.resize(static_cast<std::size_t>(count) + 1, 0);
    return numbers;
}

std::string table_options(const TablesAnalysisRecord& analysis, bool stratified) {
    std::string options(kTableOptions);
    // Option positions count from 1, so position 9 is the character at index 8. Options are only
    // switched on here; those already set in kTableOptions stay on.
    const auto set = [&options](int position) { options[static_cast<std::size_t>(position - 1)] = '1'; };
    if (analysis.SuppressRowCodes) set(9);
    if (analysis.SuppressColumnCodes) set(10);
    // The grid is requested only for a cross-tabulation, even if the analysis asks for it on a
    // one-way table.
    if (analysis.PrintGrid && stratified) set(4);
    if (analysis.SingleSpace) set(13);
    if (!stratified) set(11);
    if (analysis.RowPercents) set(1);
    if (analysis.ColumnPercents) set(2);
    if (analysis.TotalPercents) set(3);
    return options;
}

// The extra row and column hold the totals, so Cells, the identifiers and the labels must all
// reach one past the counts.
void print_dense_table(const DenseTable& table, int decimals, std::string_view options,
                       std::string_view title) {
    core::print_matrix(table.Cells, table.RowCount + 1, table.ColumnCount + 1, table.RowCount + 1,
                       identifiers(table.RowCodes, table.RowCount),
                       identifiers(table.ColumnCodes, table.ColumnCount), kMinimumCellWidth, decimals, options,
                       title, table.RowLabels, table.ColumnLabels);
}

// The case counts of the cells in the table's layout.
void print_unweighted_table(const std::vector<core::SparseTableCell>& list, const DenseTable& table,
                            std::string_view options) {
    TablesState& state = tables_state();
    // build_dense_table overwrites TableWeightSum, here with a sum of counts, so the weighted sum
    // is saved and put back. TableCaseCount needs no such care, as it comes out the same.
    const double weight_sum = state.TableWeightSum;
    // Copies the header and the cells in use. The original list must keep its weights, because the
    // deletion and the statistics still work from it.
    std::vector<core::SparseTableCell> counts(list.begin(), list.begin() + list.front().first_code + 1);
    for (std::size_t k = 1; k < counts.size(); ++k) counts[k].weight_sum = counts[k].count;
    DenseTable unweighted = table;
    build_dense_table(counts, unweighted);
    state.TableWeightSum = weight_sum;
    print_dense_table(unweighted, 0, options, "Unweighted frequencies");
}

// MPUT: a cross-tabulation as matrix n on unit MPUTn, without its totals.
void write_table_matrix(const DenseTable& table) {
    const TablesState& state = tables_state();
    // TableNumber 1 and 2 both give matrix 1, and 3 gives matrix 2.
    const int number = std::max(state.TableNumber - 1, 1);
    core::MatrixContents matrix;
    matrix.row_count = table.RowCount + 1;
    matrix.column_count = table.ColumnCount + 1;
    matrix.row_numbers = identifiers(table.RowCodes, table.RowCount);
    matrix.column_numbers = identifiers(table.ColumnCodes, table.ColumnCount);
    matrix.row_names = table.RowLabels;
    matrix.column_names = table.ColumnLabels;
    matrix.name_length = kTableLabelLength;
    matrix.values = table.Cells;
    matrix.cases = state.TableCaseCount;
    matrix.title = state.CurrentAnalysis.Title;
    core::write_matrix("MPUT" + core::format_int(number, 0), number, kMatrixWriteMode, matrix);
}

void print_table(std::vector<core::SparseTableCell>& list, DenseTable& table) {
    TablesState& state = tables_state();
    TablesAnalysisRecord& analysis = state.CurrentAnalysis;
    const bool stratified = state.StratumPosition != 0;
    // The entry after the last code belongs to the totals and is printed with a blank label.
    table.ColumnLabels[static_cast<std::size_t>(table.ColumnCount)] = core::blanks(kTableLabelLength);
    mark_deleted_codes(table.ColumnCodes, table.ColumnLabels, missing_codes(state.ColumnPosition));
    if (stratified) {
        table.RowLabels[static_cast<std::size_t>(table.RowCount)] = core::blanks(kTableLabelLength);
        mark_deleted_codes(table.RowCodes, table.RowLabels, missing_codes(state.StratumPosition));
    }
    std::string options = table_options(analysis, stratified);
    // For concatenated tables the stratum's name replaces the title, and the column variable is
    // remembered so that the next table with the same column is recognized as a continuation and
    // gets no case count line or title line of its own.
    if (analysis.ConcatenateTables) {
        if (stratified) analysis.Title = core::format_text(analysis_variable_name(state.StratumPosition), kNameLength);
        state.PreviousColumnPosition = state.ColumnPosition;
    }
    print_dense_table(table, state.WeightDecimals, options, analysis.Title);
    if (analysis.MatrixOutput && stratified && !core::aborted()) write_table_matrix(table);
    if (analysis.UnweightedToo && !core::aborted()) {
        // Clears the row, column and total percents at positions 1 to 3, so the second table shows
        // counts alone.
        options.replace(0, 3, "000");
        print_unweighted_table(list, table, options);
    }
}

}  // namespace

// With both codes selected the general missing-data test decides. With one selected, the two
// sentinel values are deleted as well, whichever code it is.
bool is_deleted_code(int code, int md1, int md2, bool delete_md1, bool delete_md2) {
    if (!delete_md1 && !delete_md2) return false;
    if (delete_md1 && delete_md2) return core::is_md_missing(code, md1, md2);
    const bool sentinel = code == static_cast<int>(core::MissingValue) || code == static_cast<int>(core::InvalidValue);
    if (delete_md1) return sentinel || code == md1;
    // The second code is a limit, not a single value: 9 deletes 9 and above, -1 deletes -1 and
    // below, and 0 deletes 0 and all negative codes.
    return sentinel || (md2 > 0 ? code >= md2 : code <= md2);
}

// The table must arrive with the counts and column codes of this same list. A cross-tabulation
// needs the cells grouped by row code and the column codes ascending. With column codes 2 and 5,
// the cells (1,2), (1,5), (3,2) land in row 1 column 1, row 1 column 2 and row 2 column 1.
void build_dense_table(const std::vector<core::SparseTableCell>& list, DenseTable& table) {
    TablesState& state = tables_state();
    table.reshape(table.RowCount, table.ColumnCount);
    state.TableCaseCount = 0;
    state.TableWeightSum = 0.0;
    const int used = list.front().first_code;
    const bool stratified = state.StratumPosition != 0;
    int row = 0;
    for (int k = 1; k <= used; ++k) {
        const core::SparseTableCell& cell = list[static_cast<std::size_t>(k)];
        int column = k;
        if (stratified) {
            // A new row starts wherever the row code differs from that of the cell before, so
            // cells of one row code that were not adjacent would be spread over several rows.
            if (k == 1 || cell.first_code != list[static_cast<std::size_t>(k - 1)].first_code) ++row;
            // The binary search gives a 0-based position, while the table is addressed from 1. It
            // expects each cell's code to be among the column codes.
            column = static_cast<int>(std::lower_bound(table.ColumnCodes.begin(), table.ColumnCodes.end(),
                                                       cell.second_code) -
                                      table.ColumnCodes.begin()) + 1;
        } else {
            row = 1;
        }
        table.at(row, column) = cell.weight_sum;
        state.TableCaseCount += cell.count;
        state.TableWeightSum += cell.weight_sum;
    }
    if (stratified) {
        table.fill_totals();
    } else {
        // A one-way table has just one row to total, and its sum goes into the column after the
        // last code.
        table.at(1, table.ColumnCount + 1) = state.TableWeightSum;
    }
}

void print_table_and_tests(std::vector<core::SparseTableCell>& list, DenseTable& table) {
    TablesState& state = tables_state();
    TablesAnalysisRecord& analysis = state.CurrentAnalysis;
    const bool stratified = state.StratumPosition != 0;
    build_dense_table(list, table);

    // PreviousColumnPosition is set only when a concatenated table is printed, so the first table
    // of a series still gets its heading lines.
    const bool continued_series = analysis.ConcatenateTables && state.ColumnPosition == state.PreviousColumnPosition;
    if (!analysis.UnweightedToo && !continued_series) {
        core::print_line("0Total case count: " + core::format_int(state.TableCaseCount, 0));
        core::print_line("0" + analysis.Title);
    }
    if (analysis.PrintTable) {
        print_table(list, table);
    } else if (weighted()) {
        core::print_line("0Total weight sum: " + core::format_general(state.TableWeightSum, 0, kWeightSumDigits));
    } else {
        core::print_line("0Total sum: " + core::format_int(state.TableCaseCount, 0));
    }
    // Concatenated tables end here: they get neither deletions nor statistics.
    if (analysis.ConcatenateTables || core::aborted()) return;

    bool changed = false;
    bool emptied = false;
    // Runs after printing, so the printed table still shows the codes to be deleted. Columns go
    // first; rows are tried only if cells remain and there is a stratum variable.
    delete_missing_cells(missing_codes(state.ColumnPosition), CodeSelector::Column, list, changed, emptied);
    if (!emptied && stratified)
        delete_missing_cells(missing_codes(state.StratumPosition), CodeSelector::Row, list, changed, emptied);
    if (emptied) {
        core::print_line("0***** No valid data after deletions for missing-data");
        return;
    }
    if (changed) {
        // The codes have to be collected again before the layout. In a one-way table cell k is
        // column k, so after a deletion the old column codes would no longer match the cells.
        collect_table_codes(list, table);
        build_dense_table(list, table);
        if (weighted())
            core::print_line("0Weighted N after deletions for missing-data: " +
                             core::format_general(state.TableWeightSum, 0, kWeightSumDigits));
        if (!analysis.PrintTable)
            core::print_line("0Revised N after deletions for missing-data: " +
                             core::format_int(state.TableCaseCount, 0));
    }
    if (core::aborted()) return;
    TableWork work;
    run_table_statistics(table, analysis, work, table_statistics());
}

void print_tables_group() {
    TablesState& state = tables_state();
    std::vector<std::vector<core::SparseTableCell>>& lists = core::command_work_arrays().lists;
    state.TableNumber = 1;
    state.PreviousColumnPosition = 0;
    DenseTable table;
    for (state.NextRecord = 0; state.NextRecord < state.AnalysisRecords.size();) {
        // This is a copy, so a title changed for a concatenated table does not reach the stored
        // record. The index moves on before the record is processed, because the heading step may
        // take further records.
        state.CurrentAnalysis = state.AnalysisRecords[state.NextRecord++];
        const int groups = std::max(state.CurrentAnalysis.RepetitionGroupCount, 1);
        int list = state.CurrentAnalysis.CellListIndex;
        // The same test as in the data pass: a record without all of its lists was not counted
        // there and must not be printed here.
        if (list + groups - 1 > state.CellListCount) continue;
        for (int group = 1; group <= groups; ++group, ++list) {
            // A COMBINE heading reads the further records of its statement.
            state.ColumnPosition = analysis_variable_position(state.CurrentAnalysis.ColumnVariable);
            state.StratumPosition = analysis_variable_position(state.CurrentAnalysis.StratumVariable);
            std::vector<core::SparseTableCell>& cells = lists[static_cast<std::size_t>(list - 1)];
            int status = collect_table_codes(cells, table);
            // The status does not say which limit was too small, so both rise by half, for example
            // from 100 to 150 to 225, until the codes fit. The raised limits stay in the state for
            // later tables.
            while (status == kTooManyCodes) {
                state.MaxRowCodes += state.MaxRowCodes / 2;
                state.MaxColumnCodes += state.MaxColumnCodes / 2;
                status = collect_table_codes(cells, table);
            }
            // Called for an empty list too, since the status is looked at only afterwards.
            combine_tables(table, group);
            if (core::aborted()) return;
            if (status == kEmptyCellList) {
                core::print_line("0***** No entries for this table");
            } else {
                // Running out of memory costs only this table: the message gives its list number
                // and the loop goes on with the next one.
                try {
                    print_table_and_tests(cells, table);
                } catch (const std::bad_alloc&) {
                    core::print_line("0***** Insufficient memory for analysis " + core::format_int(list, 0));
                }
            }
            // Swapping with an empty temporary releases the list's memory, which clear() would
            // keep, and leaves more for the tables still to come. The data pass allocates the list
            // afresh for the next group.
            std::vector<core::SparseTableCell>().swap(cells);
            if (core::aborted()) return;
        }
    }
}

}  // namespace kalv::descriptive
