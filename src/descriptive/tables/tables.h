// TABLES and NONPARAMETRIC, one command with two names: frequency tables and
// cross-tabulations of integer codes, a column variable against an optional
// stratum (row) variable, for each analysis, repetition group and REPVAR=
// run, each table followed by the test statistics its analysis asks for.
#pragma once

#include "core/options/group_definitions.h"
#include "core/sort/sort.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kalv::descriptive {

// The REPVAR code before the first run; also the row code of every cell of a
// one-way table.
inline constexpr int kNoTablesCode = -1500000000;
inline constexpr int kInitialCodeCapacity = 20;
inline constexpr int kTableLabelLength = 16;
inline constexpr int kTablesTitleLength = 100;
inline constexpr int kMaxExpectedPercents = 100;

// The statistics an analysis may ask for, in the order of their flags.
enum class TableTest {
    ChiSquare, CochranQ, FisherExact, Friedman, Gini, GoodnessOfFit, Kappa, KolmogorovSmirnov,
    KendallW, KruskalWallis, MannWhitney, Nominal, Ordinal, Sign, Spearman, Wilcoxon,
};
inline constexpr std::size_t kTableTestCount = 16;

// One table of an analysis statement, in writing order.
struct TablesAnalysisRecord {
    int CellListIndex = 0;         // the analysis number: the table's first cell list
    int ColumnVariable = 0;        // VARS=, as written
    int StratumVariable = 0;       // STRATA=; 0 for a one-way table
    int NtileCount = 0;
    int TablesCombined = 1;        // COMBINE: the tables of the statement
    int RepetitionDefinition = 0;  // 1-based among the group records; 0 without REPETITION=
    int RepetitionVariable = 0;
    int RepetitionGroupCount = 0;
    int KappaMatrixNumber = 0;
    std::array<bool, kTableTestCount> Tests{};
    bool RowPercents = false;
    bool ColumnPercents = false;
    bool TotalPercents = false;
    bool PrintRanks = false;
    bool NewPagePerTable = false;  // the general statement's P=SING, in every record
    bool UnweightedToo = false;
    bool SuppressRowCodes = false;
    bool SuppressColumnCodes = false;
    bool PrintTable = true;
    bool PrintGrid = true;
    bool DeleteMissing1 = false;
    bool DeleteMissing2 = false;
    bool CombineTables = false;
    bool SingleSpace = false;
    bool ConcatenateTables = false;
    std::string Title;                  // at most 100 characters
    std::vector<int> ExpectedPercents;  // EP=, at most 100
    bool MatrixOutput = false;

    bool test(TableTest t) const { return Tests[static_cast<std::size_t>(t)]; }
    void set_test(TableTest t, bool on) { Tests[static_cast<std::size_t>(t)] = on; }
};

// The table a statistic receives: nr + 1 rows by nc + 1 columns of weighted
// frequencies, stored by columns, with the row totals in column nc + 1, the
// column totals in row nr + 1 and N in the corner. A one-way table has one
// row, and only row 1 (with N at (1, nc + 1)) is filled.
struct DenseTable {
    int RowCount = 0;                       // nr
    int ColumnCount = 0;                    // nc
    std::vector<double> Cells;
    std::vector<int> RowCodes;              // nr ascending codes; none for a one-way table
    std::vector<int> ColumnCodes;           // nc ascending codes
    std::vector<std::string> RowLabels;     // 16 characters each, nr + 1 (the last: totals)
    std::vector<std::string> ColumnLabels;  // 16 characters each, nc + 1

    // Element (i, j), 1-based.
    double& at(int i, int j) {
        return Cells[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(RowCount + 1) +
                     static_cast<std::size_t>(i - 1)];
    }
    double at(int i, int j) const { return const_cast<DenseTable&>(*this).at(i, j); }
    // nr x nc cells, all 0.
    void reshape(int rows, int columns);
    // Fills the totals row, the totals column and the corner from the cells.
    void fill_totals();
};

// The command's private block, kept for the session.
struct TablesState {
    // Options.
    int VariableCapacity = 0;
    int RecodeSetNumber = 0;
    int WeightVariable = 0;       // WT= as given, for the run conditions
    int RepetitionVariable = 0;   // REPVAR= as given
    bool NewPagePerTable = false;
    int ListingLevel = 0;
    int InputSet = 0;
    std::vector<int> VariableList;  // the sorted analysis variables, REPVAR=, WT=
    int AnalysisVariableCount = 0;
    int WeightPosition = 0;       // in VariableList; 0 unweighted
    int RepetitionVariablePosition = 0;
    int WeightDecimals = 0;
    int TableCount = 0;
    int CellListCount = 0;        // the last analysis number
    int NextAnalysisNumber = 1;
    std::vector<TablesAnalysisRecord> AnalysisRecords;  // in writing order
    std::vector<core::GroupDefinition> GroupRecords;    // one per REPETITION= statement

    // The data pass.
    int MaxRowCodes = kInitialCodeCapacity;
    int MaxColumnCodes = kInitialCodeCapacity;
    int CurrentRepetitionCode = kNoTablesCode;
    int PendingRepetitionCode = 0;
    bool EndOfData = false;

    // The table being printed.
    TablesAnalysisRecord CurrentAnalysis;
    std::size_t NextRecord = 0;   // the analysis record read next
    int TableNumber = 1;
    int PreviousColumnPosition = 0;
    int StratumPosition = 0;      // in VariableList; 0 for a one-way table
    int ColumnPosition = 0;
    int TableCaseCount = 0;
    double TableWeightSum = 0.0;
};

TablesState& tables_state();

// One analysis statement or dialog showing before it becomes records.
struct TablesAnalysisRequest {
    std::vector<int> ColumnVariables;
    std::vector<int> StratumVariables;
    TablesAnalysisRecord Record;  // the fields its tables share
    core::GroupDefinition Group;  // REPETITION=, when Record.RepetitionGroupCount > 0
};

// Results of collect_table_codes.
inline constexpr int kCodesCollected = 0;
inline constexpr int kTooManyCodes = 1;
inline constexpr int kEmptyCellList = 3;

// The command entry of TABLES and NONPARAMETRIC.
void run_tables_command();

// Options from the run file or dialog 175, the records, the heading, GETDIC,
// UPDIC and SETDIC; AbortFlag on failure or cancel.
void read_tables_options();

// The options from dialog 175, one showing per analysis.
void read_tables_options_from_dialog();

// Turns one analysis into its records, numbers them, and adds its variables
// to the analysis variables.
void write_analysis_records(TablesAnalysisRequest& request);

// Reads the cases of one repetition group into the cell lists; returns when
// a group with an accepted case has ended, at the end of the data or on
// failure.
void tabulate_cases();

// Prints every table of the group just read and runs its statistics.
void print_tables_group();

// The sorted distinct codes of the cell list with their labels; one of the
// results above. Sets the table's RowCount and ColumnCount.
int collect_table_codes(const std::vector<core::SparseTableCell>& list, DenseTable& table);

// The heading of the table about to be printed: page break, analysis number,
// repetition group, variables; reads the further records of a COMBINE group.
void combine_tables(DenseTable& table, int repetition_group);

// Prints one table from its cell list, deletes the missing-data codes asked
// for and runs the statistics.
void print_table_and_tests(std::vector<core::SparseTableCell>& list, DenseTable& table);

// The weighted frequencies of the cell list, with totals; sets TableCaseCount
// and TableWeightSum.
void build_dense_table(const std::vector<core::SparseTableCell>& list, DenseTable& table);

// Whether DEL= deletes the code, with the variable's missing-data codes.
bool is_deleted_code(int code, int md1, int md2, bool delete_md1, bool delete_md2);

// Whether a weight may count: above 0, not unreadable, and not missing under
// the weight's codes taken as 4-byte reals, as the weight is.
bool is_valid_table_weight(float weight, double md1, double md2);

// 1-based position of a variable among the analysis variables; 0 when absent.
int analysis_variable_position(int variable);

// The name of the analysis variable at a position; empty for none.
std::string analysis_variable_name(int position);

}  // namespace kalv::descriptive
