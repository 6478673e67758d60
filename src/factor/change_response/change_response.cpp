// CHANGE_RESPONSE's driver: the options, the two turnover tables and the
// pattern read and printed with the time periods and dichotomies, then the
// analyses in turn.
#include "factor/change_response/change_response.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::factor {
namespace {

// Read as full squares with both triangles, and from the file assigned to
// the unit even when the session holds a matrix of that number (another
// command's matrix 1 is not table 1).
constexpr std::string_view kReadOptions = "02 F";
// print_value_list breaks its lines after this many values: a list of nine prints as one line of
// seven and one of two.
constexpr int kValuesPerLine = 7;
constexpr std::size_t kPrintedRows = 99;  // of a dichotomy, on its one line

// Returns false in every case, so a caller can report, set the abort flag and leave in one return
// statement. An empty message sets the flag without reporting anything, which is how the cancel
// checks below use it.
bool end_abnormally(std::string_view message) {
    if (!message.empty()) core::report_error(message);
    core::set_abort_flag();
    return false;
}

using core::cancelled;

// Matrix `number` of the unit: its rows, columns and values by columns.
struct ReadMatrix {
    // Rows is also the stride of values: element (2, 3) of a matrix with 3 rows sits at (3 - 1) *
    // 3 + 2 - 1 = 7. Indices are 1-based and unchecked, so callers compare the dimensions before
    // reading elements.
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
    std::string title;
    double operator()(int i, int j) const { return values[static_cast<std::size_t>((j - 1) * rows + i - 1)]; }
};

// Returns false once the abort flag is set, leaving matrix as it was. Otherwise a matrix with too
// few values is cut to its complete columns: 4 rows with 10 values become 10 / 4 = 2 columns,
// which the dimension tests in read_tables then reject.
bool read_matrix(std::string_view unit, int number, ReadMatrix& matrix) {
    core::MatrixContents contents;
    core::read_matrix_file(unit, number, kReadOptions, contents, false);
    if (core::aborted()) return false;
    matrix.rows = contents.row_count;
    // A column count of 0 is taken to mean a square matrix, so the row count stands in for it.
    matrix.columns = contents.column_count != 0 ? contents.column_count : contents.row_count;
    matrix.values = std::move(contents.values);
    matrix.title = std::move(contents.title);
    // Work arrays are sized from what was read, never from what was asked.
    if (matrix.values.size() < static_cast<std::size_t>(matrix.rows) * static_cast<std::size_t>(matrix.columns))
        matrix.columns = matrix.rows == 0 ? 0 : static_cast<int>(matrix.values.size()) / matrix.rows;
    return true;
}

// The counts with their row, column and grand totals.
void fill_table(const ReadMatrix& matrix, int n, TransitionTable& table) {
    table.n = n;
    // The table needs room for the totals, so its stride is n + 1 while the matrix read has stride
    // n. The cells are therefore copied by index; a block copy would shift each column after the
    // first.
    table.cells.assign(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) table.at(i, j) = matrix(i, j);
    add_table_totals(table.cells, n);
}

// The first row outside 1..n or given twice in the list, or 0.
int invalid_row(const std::vector<int>& rows, int n) {
    // Sized n + 1 so that a 1-based row number indexes it directly, with slot 0 unused. With n = 3
    // the list 1, 3, 1 returns 1 at its third entry.
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
    for (const int row : rows) {
        if (row < 1 || row > n || seen[static_cast<std::size_t>(row)]) return row;
        seen[static_cast<std::size_t>(row)] = true;
    }
    return 0;
}

// Table 1 fixes n, and the dichotomies, table 2 and the pattern are then checked against it, so
// table 1 has to be read first. One ReadMatrix serves all three reads; what is needed from it must
// be copied into input before the next read replaces it.
bool read_tables(const ChangeResponseModuleData& data, ChangeResponseInput& input) {
    ReadMatrix matrix;
    if (!read_matrix("TABLE1", data.table1_matrix, matrix)) return false;
    if (matrix.rows != matrix.columns) return end_abnormally("Table 1 is not square");
    const int n = matrix.rows;
    for (std::size_t k = 0; k < data.dichotomies.size(); ++k)
        if (const int row = invalid_row(data.dichotomies[k], n); row != 0)
            return end_abnormally("Invalid row " + core::format_int(row, 0) + " in dichotomy " +
                                  core::format_int(static_cast<long long>(k) + 1, 0));
    fill_table(matrix, n, input.table1);
    input.table1_title = std::string(core::trim_right(matrix.title));

    if (!read_matrix("TABLE2", data.table2_matrix, matrix)) return false;
    if (matrix.rows != n || matrix.columns != n) return end_abnormally("Table 2 does ot match table 1");
    fill_table(matrix, n, input.table2);
    input.table2_title = std::string(core::trim_right(matrix.title));

    if (!read_matrix("PATTERN", data.pattern_matrix, matrix)) return false;
    if (matrix.rows != n || matrix.columns != n) return end_abnormally("Pattern matrix does not match tables");
    // The pattern has no totals, so its stride is n, unlike the n + 1 of the two tables.
    input.pattern.assign(static_cast<std::size_t>(n * n), 0.0);
    // Truncated toward zero, kept as a real: no value is converted to int.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) input.pattern[static_cast<std::size_t>((j - 1) * n + i - 1)] = std::trunc(matrix(i, j));
    input.pattern_title = std::string(core::trim_right(matrix.title));
    return true;
}

// A leading '\' gives the title two blank lines ahead.
void print_table(const TransitionTable& table, const std::string& title) {
    const int size = table.n + 1;
    core::print_matrix(table.cells, size, size, size, {}, {}, 6, 3, "00001000220010000000000", "\\" + title, {},
                       {});
}

}  // namespace

void add_table_totals(std::vector<double>& cells, int n) {
    const auto at = [&cells, n](int i, int j) -> double& {
        return cells[static_cast<std::size_t>((j - 1) * (n + 1) + i - 1)];
    };
    // The totals are accumulated in place, so whatever row and column n + 1 held must be cleared
    // first. Running k to n + 1 clears the corner cell too.
    for (int k = 1; k <= n + 1; ++k) {
        at(k, n + 1) = 0.0;
        at(n + 1, k) = 0.0;
    }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            // Each cell is added three times: to its row total, its column total and the grand
            // total. Rows (10, 5) and (3, 2) give row totals 15 and 5, column totals 13 and 7, and
            // 20 in the corner.
            at(i, n + 1) += at(i, j);
            at(n + 1, j) += at(i, j);
            at(n + 1, n + 1) += at(i, j);
        }
}

void print_value_list(std::string_view heading, const std::vector<double>& values) {
    core::print_line("0" + std::string(heading));
    // A blank line before the first line of values, none before the others.
    std::string line = "0";
    for (std::size_t k = 0; k < values.size(); ++k) {
        line += core::format_fixed(values[k], 10, 4);
        // The second condition flushes a last line that is not full. An empty list prints its
        // heading alone.
        if ((k + 1) % kValuesPerLine == 0 || k + 1 == values.size()) {
            core::print_line(line);
            line = " ";
        }
    }
}

// Truncation in read_tables decides the borderline cells: 0.7 was stored as 0 and forbids the
// transition, while -1.2 was stored as -1 and allows it.
bool allows_transition(const ChangeResponseInput& input, int i, int j) {
    return input.pattern[static_cast<std::size_t>((j - 1) * input.table1.n + i - 1)] != 0.0;
}

bool read_change_response_input(const ChangeResponseModuleData& data, ChangeResponseInput& input) {
    if (!read_tables(data, input)) return false;
    const int n = input.table1.n;
    print_table(input.table1, input.table1_title.empty() ? "TABLE 1" : input.table1_title);
    if (cancelled()) return end_abnormally("");
    print_table(input.table2, input.table2_title.empty() ? "TABLE 2" : input.table2_title);
    if (cancelled()) return end_abnormally("");
    core::print_matrix(input.pattern, n, n, n, {}, {}, 6, 0, "00000000220010000000000",
                       "\\POSITIVE TRANSITION PATTERN MATRIX " + input.pattern_title, {}, {});
    if (cancelled()) return end_abnormally("");

    print_value_list("Transition time periods:", data.time_periods);
    print_value_list("Transition time periods for projections:", data.projection_times);
    if (core::listing_state().LineCount + 5 >= core::session_settings().PageLength) core::start_new_page();
    core::print_line("0Dichotomies");
    for (std::size_t k = 0; k < data.dichotomies.size(); ++k) {
        std::string line = core::format_int(static_cast<long long>(k) + 1, 4) + ": ";
        const std::vector<int>& rows = data.dichotomies[k];
        // Rows past the limit are left off the listing but stay in the dichotomy that is analysed.
        for (std::size_t r = 0; r < std::min<std::size_t>(rows.size(), kPrintedRows); ++r)
            line += core::format_int(rows[r], 0) + " ";
        core::print_line(line);
    }
    // Tested after the printing, so the user sees the tables that are being refused. The code that
    // follows can count on n being 2 or more.
    if (n < 2) return end_abnormally("Tables need at least two categories");
    return true;
}

bool run_transition_analysis(const ChangeResponseModuleData& data, ChangeResponseInput& input) {
    const RateLimits limits;
    const int n = input.table1.n;
    // These two estimates are printed and then dropped, and a failure to converge here does not
    // stop the run. The analyses below use the rates of the panel.
    for (const auto& [table, label] : {std::pair{&input.table1, "FOR TABLE 1:"}, {&input.table2, "FOR TABLE 2:"}}) {
        print_transition_rates(estimate_transition_rates(*table, input.pattern, limits), label, limits);
        if (cancelled()) return end_abnormally("");
    }
    TransitionTable panel;
    if (!compute_panel_probabilities(input.table1, input.table2, panel)) return end_abnormally("Table 1 is singular");
    if (core::listing_state().LineCount + 10 >= core::session_settings().PageLength) core::start_new_page();
    core::print_matrix(panel.cells, n, n, n + 1, {}, {}, 6, 3, "00000000220010000000000",
                       "\\TRANSITION PROBABILITIES", {}, {});
    const RateEstimate rates = estimate_transition_rates(panel, input.pattern, limits);
    print_transition_rates(rates, "FOR 3-WAVE PANEL:", limits);
    if (cancelled()) return end_abnormally("");
    // A panel that does not settle ends the command normally, with nothing further.
    input.panel_converged = rates.converged;
    // Returning true with panel_converged false lets run_change_response_command stop before the
    // dichotomies without setting the abort flag.
    if (!rates.converged) return true;
    for (std::size_t k = 0; k < data.time_periods.size(); ++k) {
        const double time = data.time_periods[k];
        // The response analysis takes the probabilities of the first two periods. From the third
        // period on they serve the PRINT=ALL listing.
        const std::vector<double> probabilities = compute_transition_probabilities(rates, time, limits);
        if (data.print_all)
            core::print_matrix(probabilities, n, n, n + 1, {}, {}, 6, 3, "00000000220010000000000",
                               "\\TRANSITION PROBABILITIES, TIME = " + core::format_fixed(time, 0, 4), {}, {});
        if (cancelled()) return end_abnormally("");
        // The first two periods are those of table 1 and table 2.
        if (k < 2 && !run_response_analysis(k == 0 ? input.table1 : input.table2, probabilities,
                                             static_cast<int>(k) + 1, data.print_all))
            return false;
    }
    return true;
}

void run_change_response_command() {
    ChangeResponseModuleData& data = change_response_module_data();
    if (!read_change_response_options()) return;
    ChangeResponseInput input;
    if (!read_change_response_input(data, input)) return;
    data.category_count = input.table1.n;
    // Indexing the first two periods relies on read_change_response_options, which accepts no list
    // shorter than two. T values 0.5 and 1 give t1 = 0.5 and d = 0.5.
    const double t1 = data.time_periods[0];
    const double d = data.time_periods[1] - data.time_periods[0];
    // This branch skips run_transition_analysis altogether. The pattern and any dichotomies were
    // read, checked and printed, but do not enter the fit.
    if (data.category_count == 2) {
        // Two categories: category 1 against the other, whatever the lists.
        core::print_line("-PROJECTION");
        analyse_dichotomy(input.table1, input.table2, {1}, data.projection_times, t1, d);
        return;
    }
    if (!run_transition_analysis(data, input) || core::aborted() || !input.panel_converged) return;
    for (std::size_t k = 0; k < data.dichotomies.size(); ++k) {
        if (core::listing_state().LineCount + 5 > core::session_settings().PageLength) core::start_new_page();
        core::print_line("-PROJECTION FOR DICHOTOMY " + core::format_int(static_cast<long long>(k) + 1, 0));
        analyse_dichotomy(input.table1, input.table2, data.dichotomies[k], data.projection_times, t1, d);
        // A cancel during a projection is turned into an abort here, because this function has no
        // result through which to report it.
        if (cancelled()) {
            core::set_abort_flag();
            return;
        }
    }
}

}  // namespace kalv::factor
