// Between the cell lists and the printed tables: the sorted codes of a table
// with their value labels, and the heading printed above it, which for
// COMBINE names every combined analysis and merges their labels.
#include "descriptive/tables/tables.h"

#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Turns a list of filled cells into the sorted codes and labels of a DenseTable, then decides on a
// page break and prints the heading. Both steps work on the shared TablesState, where
// CurrentAnalysis and the two positions name the table at hand. collect_table_codes must come
// before combine_tables, because the combined heading fills blank labels by the codes already
// collected. That heading also moves CurrentAnalysis, the positions and NextRecord on through the
// combined records.
constexpr std::size_t kNameColumn = 21;        // a single table's variable names
constexpr std::size_t kStratumColumn = 40;     // COMBINE's stratum identifiers
constexpr int kCombinedIdentifierWidth = 7;
constexpr int kStratumIdentifierWidth = 6;

// The labels of the codes for a variable, 16 characters each, one more for the totals.
std::vector<std::string> code_labels(int variable, const std::vector<int>& codes) {
    // The lookup works on copies of the codes and their count, so the table's own codes stay as
    // they are.
    std::vector<int> asked = codes;
    std::vector<std::string> labels;
    int count = static_cast<int>(asked.size());
    if (count > 0) core::get_code_labels(tables_state().InputSet, variable, count, asked, labels);
    // Makes the size codes plus one whatever the lookup returned, so index k is valid for code k
    // and the totals entry exists even without codes.
    labels.resize(codes.size() + 1);
    for (std::string& label : labels) label = core::format_text(label, kTableLabelLength);
    return labels;
}

// Blank labels take those another variable gives the same codes.
void merge_labels(std::vector<std::string>& labels, int variable, const std::vector<int>& codes) {
    // The first variable to label a code wins: if two variables label code 3, the earlier text
    // stays. The loop covers the codes alone, so the totals entry is untouched.
    const std::vector<std::string> more = code_labels(variable, codes);
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (core::trim(labels[k]).empty()) labels[k] = more[k];
}

// Columns count from 1, so column 21 pads to 20 characters and the next text starts at 21. A
// longer line is not cut; the text then follows it directly.
std::string padded_to(std::string line, std::size_t column) {
    line.resize(std::max(line.size(), column - 1), ' ');
    return line;
}

void print_single_table_heading(const TablesAnalysisRecord& analysis, bool stratified) {
    const TablesState& state = tables_state();
    // "0VARIABLE    V1", the name from position 21.
    std::string identifier = core::format_variable_number(analysis.ColumnVariable, 0, false);
    std::string line =
        padded_to("0VARIABLE    " + identifier, kNameColumn) + analysis_variable_name(state.ColumnPosition);
    // The first 13 characters, the 0 and the word VARIABLE with its blanks, are dropped when no
    // stratum line follows. The new 0 in front puts the identifier at position 2 and the name at
    // 9.
    if (!stratified || analysis.ConcatenateTables) {
        core::print_line("0" + line.substr(13));
        return;
    }
    core::print_line(line);
    identifier = core::format_variable_number(analysis.StratumVariable, 0, false);
    // The words in front are 13 characters long here too, so both identifiers start at position 14
    // and both names at 21.
    core::print_line(padded_to(" Strata(row) " + identifier, kNameColumn) +
                     analysis_variable_name(state.StratumPosition));
}

// The names come from the positions in the state and not from the record, so ColumnPosition and
// StratumPosition must already belong to the analysis passed in.
std::string combined_line(const TablesAnalysisRecord& analysis) {
    const TablesState& state = tables_state();
    std::string line = core::format_variable_number(analysis.ColumnVariable, kCombinedIdentifierWidth, true) +
                       " " + analysis_variable_name(state.ColumnPosition);
    if (analysis.StratumVariable == 0) return line;
    return padded_to(line, kStratumColumn) +
           core::format_variable_number(analysis.StratumVariable, kStratumIdentifierWidth, true) + " " +
           analysis_variable_name(state.StratumPosition);
}

// COMBINE: one line per combined analysis, reading their records.
void print_combined_heading(DenseTable& table) {
    TablesState& state = tables_state();
    const bool stratified = state.CurrentAnalysis.StratumVariable != 0;
    // The 12 characters and 28 blanks put the strata title at position 41, over the identifier
    // field that starts at 40.
    core::print_line(std::string("0  Variables") + (stratified ? core::blanks(28) + "Strata Variables" : ""));
    // Copied before the loop, because CurrentAnalysis is replaced inside it.
    const int combined = state.CurrentAnalysis.TablesCombined;
    for (int k = 1; k <= combined; ++k) {
        core::print_line(combined_line(state.CurrentAnalysis));
        // Leaves before moving on, so CurrentAnalysis stays on the last combined record and
        // NextRecord on the one after it. For 3 combined tables, 3 lines are printed and 2 further
        // records taken.
        if (k == combined) break;
        // The next record must exist and be part of a combination; otherwise the heading stops and
        // the run is aborted before a record of another analysis is used.
        if (state.NextRecord >= state.AnalysisRecords.size() ||
            state.AnalysisRecords[state.NextRecord].TablesCombined < 2) {
            core::print_line(" ***** COMBINATION ERROR");
            core::set_abort_flag();
            return;
        }
        // Overwrites the analysis in place, so references to CurrentAnalysis held by the caller
        // now show the next one.
        state.CurrentAnalysis = state.AnalysisRecords[state.NextRecord++];
        const TablesAnalysisRecord& analysis = state.CurrentAnalysis;
        state.ColumnPosition = analysis_variable_position(analysis.ColumnVariable);
        merge_labels(table.ColumnLabels, analysis.ColumnVariable, table.ColumnCodes);
        state.StratumPosition = analysis_variable_position(analysis.StratumVariable);
        if (analysis.StratumVariable != 0) merge_labels(table.RowLabels, analysis.StratumVariable, table.RowCodes);
    }
}

}  // namespace

int collect_table_codes(const std::vector<core::SparseTableCell>& list, DenseTable& table) {
    TablesState& state = tables_state();
    const TablesAnalysisRecord& analysis = state.CurrentAnalysis;
    // Element 0 is not a cell: its first_code holds the number of cells, which follow at 1 to
    // used.
    const int used = list.empty() ? 0 : list.front().first_code;
    table.RowCodes.clear();
    table.ColumnCodes.clear();
    // The single blank label is the one for the totals, present even when the list is empty or has
    // too many codes.
    table.RowLabels.assign(1, core::blanks(kTableLabelLength));
    table.ColumnLabels.assign(1, core::blanks(kTableLabelLength));
    table.RowCount = 0;
    table.ColumnCount = 0;
    if (used == 0) return kEmptyCellList;

    if (state.StratumPosition != 0) {
        for (int k = 1; k <= used; ++k) {
            const core::SparseTableCell& cell = list[static_cast<std::size_t>(k)];
            // Codes repeat from cell to cell but are kept once, in order: cells (1,2), (1,5) and
            // (3,2) give rows 1,3 and columns 2,5.
            core::find_or_insert_sorted_int(table.RowCodes, cell.first_code, true);
            core::find_or_insert_sorted_int(table.ColumnCodes, cell.second_code, true);
            // Reaching the maximum is already too many: with a maximum of 10, 9 codes pass, so the
            // labels with their totals entry still fit in 10. RowCount and ColumnCount are still 0
            // on this return.
            if (static_cast<int>(table.RowCodes.size()) >= state.MaxRowCodes ||
                static_cast<int>(table.ColumnCodes.size()) >= state.MaxColumnCodes)
                return kTooManyCodes;
        }
        table.RowCount = static_cast<int>(table.RowCodes.size());
        table.RowLabels = code_labels(analysis.StratumVariable, table.RowCodes);
        // A concatenated table prints no stratum line in its heading, so the variable's name
        // stands in for missing row labels.
        if (analysis.ConcatenateTables) {
            const std::string name =
                core::format_text(analysis_variable_name(state.StratumPosition), kTableLabelLength);
            for (int i = 0; i < table.RowCount; ++i) {
                std::string& label = table.RowLabels[static_cast<std::size_t>(i)];
                if (core::trim(label).empty()) label = name;
            }
        }
    } else {
        if (used >= state.MaxColumnCodes) return kTooManyCodes;
        table.RowCount = 1;
        // Without a stratum each cell is a column of its own, taken over without sorting, so the
        // list must already be in code order. RowCodes stays empty although RowCount is 1.
        for (int k = 1; k <= used; ++k) table.ColumnCodes.push_back(list[static_cast<std::size_t>(k)].second_code);
    }
    table.ColumnCount = static_cast<int>(table.ColumnCodes.size());
    table.ColumnLabels = code_labels(analysis.ColumnVariable, table.ColumnCodes);
    return kCodesCollected;
}

// Prints the heading and leaves the cells alone; the merging done here is that of labels.
void combine_tables(DenseTable& table, int repetition_group) {
    TablesState& state = tables_state();
    const TablesAnalysisRecord& analysis = state.CurrentAnalysis;
    const int percents = (analysis.RowPercents ? 1 : 0) + (analysis.ColumnPercents ? 1 : 0) +
                         (analysis.TotalPercents ? 1 : 0);
    // Two of the three percents give 4, or 3 with single spacing.
    const int l = percents + 2 - (analysis.SingleSpace ? 1 : 0);
    // One table with a title and no weight gives 14; without a title 12.
    const int h = analysis.TablesCombined + 13 + (state.WeightPosition != 0 ? 1 : 0) -
                  (core::trim(analysis.Title).empty() ? 2 : 0);
    const int line_count = core::listing_state().LineCount;
    const int page_length = core::session_settings().PageLength;
    // Both sums must reach the page length. With length 60, 40 lines used, 8 rows, l 3 and h 12
    // they are 63 and 58, so the table stays on the page. The second sum leaves the rows out, so a
    // long table does not force a new page by its length alone.
    if ((table.RowCount + l + h + line_count >= page_length && h + 2 * l + line_count >= page_length) ||
        analysis.NewPagePerTable)
        core::start_new_page();
    // Tested after the page change, so a cancellation during it stops the heading.
    if (core::run_status().CancelFlag) return;
    // The strata of one column variable run on under a single heading; a new one is printed when
    // the column changes.
    if (analysis.ConcatenateTables && state.ColumnPosition == state.PreviousColumnPosition) return;

    // A lone table without repetition gets no number, and TableNumber moves on only when a number
    // is printed.
    if (state.TableCount > 1 || analysis.RepetitionGroupCount > 0) {
        core::print_line("-ANALYSIS " + core::format_int(state.TableNumber, 0));
        ++state.TableNumber;
        if (analysis.RepetitionGroupCount > 0) {
            // RepetitionDefinition counts from 1 and is above 0 whenever there are groups, so the
            // index is valid.
            const core::GroupDefinition& group =
                state.GroupRecords[static_cast<std::size_t>(analysis.RepetitionDefinition - 1)];
            core::print_repetition_count(analysis.RepetitionVariable, repetition_group, -1,
                                         core::get_group_label(repetition_group, group));
        }
    }
    // COMBINE with a single table also comes here with 1 and gets the plain heading. The combined
    // heading has to be the last step, since it changes the record that analysis refers to.
    if (analysis.TablesCombined < 2)
        print_single_table_heading(analysis, analysis.StratumVariable != 0);
    else
        print_combined_heading(table);
}

}  // namespace kalv::descriptive
