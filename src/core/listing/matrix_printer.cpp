/*
 * Lays out a labelled matrix as column blocks that fit the page and prints them block by block.
 * The steps depend on each other: decode turns the option word into flags and marks deleted rows
 * and columns, set_widths derives label, identifier and column widths from those flags, and
 * make_blocks divides the page by those widths. print then walks the blocks, leaving the current
 * column range in block_first_ and block_last_, which the row and width helpers read. Changing a
 * flag after the widths are set would leave the layout inconsistent.
 */
#include "core/listing/matrix_printer.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_print.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kalv::core::matrix_print {
namespace {

constexpr int kDefaultPageWidth = 256;  // before the output window is configured
constexpr std::string_view kDeletedLabel = "DELETED";

// Width of the integer part of x with sign and thousands separators, as x
// prints with `decimals` decimals: 99.9999999 that prints as 100.00000 needs
// the width of 100, whichever side of 100 rounding left it.
int numeric_field_width(double x, int decimals = 0) {
    // Each width includes one place for the sign and the separators needed just below the limit,
    // so 999 takes 4 places and 1,000 takes 6.
    static constexpr std::array<std::pair<double, int>, 10> kLimits{{
        {10.0, 2}, {100.0, 3}, {1e3, 4}, {1e4, 6}, {1e5, 7},
        {1e6, 8}, {1e7, 10}, {1e8, 11}, {1e9, 12}, {1e10, 14},
    }};
    x = std::fabs(x) + 0.5 * std::pow(10.0, -std::max(decimals, 0));
    for (const auto& [limit, width] : kLimits)
        if (x < limit) return width;
    // Beyond: a digit more each tenfold and a separator every three, so that
    // a value too wide for the fixed form reaches the exponent form.
    int digits = 11;
    // The digit cap ends the loop for an infinite x, which would stay at or above every limit. A
    // value of 1e12 leaves with 13 digits and so a width of 13 + 4 + 1 = 18.
    for (double limit = 1e11; x >= limit && digits < 400; limit *= 10.0) ++digits;
    return digits + (digits - 1) / 3 + 1;
}

}  // namespace

void MatrixPrinter::decode(const OptionWord& option) {
    row_percent_ = option.on(1);
    column_percent_ = option.on(2);
    total_percent_ = option.on(3);
    grid_ = option.on(4);
    const bool totals = option.on(5);
    identifiers_vr_ = option.on(6);
    const char compact = option.digit(7);
    compact_total_ = compact == '1' || compact == '3';
    heading_free_ = compact == '2' || compact == '3';
    no_full_heading_ = compact == '3';
    zero_as_empty_ = option.on(8);
    row_identifier_mode_ = option.digit(9);
    column_identifier_mode_ = option.digit(10);
    one_row_layout_ = option.on(11);
    // Both compact forms force single spacing, whatever position 13 asks for.
    single_spacing_ = option.digit(13) != '0' || compact_total_ || heading_free_;
    lower_triangle_ = option.on(14);
    relaxed_keeping_ = option.on(15);
    group_size_ = option.count(16);
    group_levels_ = option.count(17);
    centre_identifiers_ = option.on(18);
    bare_labels_ = option.on(19);
    group_identifier_width_ = option.count(21);
    longest_label_width_ = option.digit(22) == '0';
    row_identifiers_vr_ = option.on(23) || identifiers_vr_;

    // Group labels need a group size as well as labels, and their presence switches the grid on
    // even when position 4 left it off.
    group_labels_present_ = group_size_ > 0 && !column_group_labels().empty();
    if (group_labels_present_) grid_ = true;

    // A single row cannot be its own total, and grouped columns have no total column. Both flags
    // must be settled before the loops below, which use them to leave the totals out of the search
    // for deleted labels.
    total_row_ = totals && rows_ > 1;
    total_column_ = totals && group_size_ == 0;
    deleted_rows_.assign(static_cast<std::size_t>(std::max(rows_, 0)), false);
    deleted_columns_.assign(static_cast<std::size_t>(std::max(columns_, 0)), false);
    bool any_deleted = false;
    for (int i = 0; i < rows_ - (total_row_ ? 1 : 0); ++i) {
        if (trim(row_label(i)) != kDeletedLabel) continue;
        deleted_rows_[static_cast<std::size_t>(i)] = true;
        any_deleted = true;
    }
    for (int j = 0; j < columns_ - (total_column_ ? 1 : 0); ++j) {
        if (trim(column_label(j)) != kDeletedLabel) continue;
        deleted_columns_[static_cast<std::size_t>(j)] = true;
        any_deleted = true;
    }
    // Revised totals are corrections to existing totals, so they need both a total row and a total
    // column, and something deleted to subtract.
    revised_ = option.on(12) && total_row_ && total_column_ && any_deleted;
}

void MatrixPrinter::set_widths() {
    int declared = 0;
    for (const std::string& label : row_labels_)
        declared = std::max(declared, static_cast<int>(label.size()));

    // The order of these adjustments matters: heading-free output returns to the declared width
    // and drops the group allowance, the percentage minimum still applies after that, and the
    // one-row layout overrides them all. With a longest label of 4 and 3 group levels, the grouped
    // width is max(4, 6) + 1 = 7.
    int width = declared;
    if (longest_label_width_) {
        // Leading blanks are printed, so they count: "  1   2" is 7 wide.
        width = 0;
        for (int i = 0; i < rows_ - (total_row_ ? 1 : 0); ++i)
            width = std::max(width, static_cast<int>(trim_right(row_label(i)).size()));
    }
    if (group_size_ > 0) width = std::max(width, 2 * group_levels_) + 1;
    if (heading_free_) width = declared;
    if (row_percent_ || column_percent_ || total_percent_) width = std::max(width, 7);
    if (one_row_layout_) width = 10;
    label_width_ = width;
    label_display_ = width + (heading_free_ && !one_row_layout_ ? 1 : 0);

    identifier_width_ = 0;
    // Mode 2 prints positions, so the row count is the largest identifier; otherwise the row
    // numbers are searched by magnitude. For 120 positions the field is 4 + 2 = 6 wide.
    if (row_identifier_mode_ != '1' && !one_row_layout_) {
        double largest = rows_;
        if (row_identifier_mode_ != '2') {
            largest = 0.0;
            for (int i = 0; i < rows_; ++i)
                largest = std::max(largest, std::fabs(static_cast<double>(row_number(i))));
        }
        identifier_width_ = numeric_field_width(largest) + 2;
    }
    // Label and identifier columns together get at least 7 places when there is a total row: a
    // label width of 3 raises the identifier width to at least 4.
    if (total_row_) identifier_width_ = std::max(identifier_width_, 7 - label_width_);
    prefix_width_ = label_display_ + identifier_width_;

    // Non-finite cells print as asterisks in the width the finite ones need.
    largest_value_ = 0.0;
    for (int j = 0; j < columns_; ++j)
        for (int i = 0; i < rows_; ++i)
            if (std::isfinite(at(i, j)))
                largest_value_ = std::max(largest_value_, std::fabs(at(i, j)));
    double largest_number = 0.0;
    if (column_identifier_mode_ == '2') {
        largest_number = columns_;
    } else if (column_identifier_mode_ != '1') {
        for (int j = 0; j < columns_; ++j)
            largest_number =
                std::max(largest_number, std::fabs(static_cast<double>(column_number(j))));
    }
    int column_width = std::max(numeric_field_width(largest_value_, decimals_), numeric_field_width(largest_number));
    // Adds the decimals and their point. A largest value of 1234.5 with 2 decimals needs 6 + 3 = 9
    // places.
    if (decimals_ > 0) column_width += decimals_ + 1;
    // This test comes before the minimum width and the labels are applied, so only the size of the
    // numbers can bring on the exponent form. With 2 decimals, 1e12 needs 18 + 3 = 21 places and
    // switches, and the column becomes 2 + 7 = 9 wide.
    exponent_form_ = column_width >= 20;
    if (exponent_form_) {
        exponent_decimals_ = std::min(decimals_, 9);
        column_width = exponent_decimals_ + 7;
    }
    if (total_column_) column_width = std::max(column_width, 7);
    column_width = std::max(column_width, minimum_width_);

    const std::vector<std::string> labels(column_labels_.begin(), column_labels_.end());
    column_width = std::max(column_width, find_longest_label_word(labels));
    int longest = 0;
    for (const std::string& label : labels)
        longest = std::max(longest, static_cast<int>(trim(label).size()));
    // Avoids a label whose last piece is only one or two characters. At width 8, a label of 10
    // widens the column to 10, while one of 17 would leave a single character over (17 % 8 = 1),
    // so the width becomes 9.
    if (longest > column_width) {
        if (longest <= column_width + 2)
            column_width = longest;
        else if (longest % column_width == 1 || longest % column_width == 2)
            ++column_width;
    }
    column_width_ = std::max(column_width, 1);

    bool any_label = false;
    for (const std::string& label : labels) any_label = any_label || !trim(label).empty();
    if (grid_)
        separator_ = '|';
    else if (column_identifier_mode_ != '1' || any_label)
        separator_ = kFieldMark;
    else
        separator_ = ' ';

    integer_columns_.assign(static_cast<std::size_t>(std::max(columns_, 0)), false);
    for (int j = 0; j < columns_; ++j)
        integer_columns_[static_cast<std::size_t>(j)] = trim(column_label(j)) == "N";
}

// A deleted row's total is 0; the others lose the deleted columns, and the
// "Revised" row's column totals lose the deleted rows.
void MatrixPrinter::set_revised_totals() {
    if (!revised_) return;
    const int last_row = rows_ - 1;
    const int last_column = columns_ - 1;
    // Deleted rows and columns keep the 0 assigned here. For the others, a row total of 10 with a
    // 3 in a deleted column becomes 7.
    revised_row_totals_.assign(static_cast<std::size_t>(rows_), 0.0);
    revised_column_totals_.assign(static_cast<std::size_t>(columns_), 0.0);
    for (int i = 0; i < rows_; ++i) {
        if (deleted_rows_[static_cast<std::size_t>(i)]) continue;
        double total = at(i, last_column);
        for (int j = 0; j < last_column; ++j)
            if (deleted_columns_[static_cast<std::size_t>(j)]) total -= at(i, j);
        revised_row_totals_[static_cast<std::size_t>(i)] = total;
    }
    for (int j = 0; j < columns_; ++j) {
        if (deleted_columns_[static_cast<std::size_t>(j)]) continue;
        double total = at(last_row, j);
        for (int i = 0; i < last_row; ++i)
            if (deleted_rows_[static_cast<std::size_t>(i)]) total -= at(i, j);
        revised_column_totals_[static_cast<std::size_t>(j)] = total;
    }
    // Summed anew because the total row's entry has lost only the deleted columns and the total
    // column's entry only the deleted rows. Deleted rows add 0 here.
    revised_grand_total_ = 0.0;
    for (int i = 0; i < last_row; ++i)
        revised_grand_total_ += revised_row_totals_[static_cast<std::size_t>(i)];
}

std::vector<std::pair<int, int>> MatrixPrinter::make_blocks() const {
    const int page_width =
        session_settings().PageWidth > 0 ? session_settings().PageWidth : kDefaultPageWidth;
    // A line is the carriage control, the label and identifier columns, each
    // column with the separator before it and a closing separator: all of it
    // within the page, so that no number is cut at the edge.
    int per_block = (page_width - 2 - prefix_width_) / (column_width_ + 1);
    // With a page width of 80, a prefix of 20 and columns of 8, (80 - 2 - 20) / 9 gives 6 columns.
    per_block = std::max(per_block, 1);  // long labels must not stop the printing
    // Blocks hold whole groups: 10 columns with groups of 4 become 8, and a group wider than the
    // page still stays together.
    if (group_size_ > 0)
        per_block = per_block <= group_size_ ? group_size_ : per_block - per_block % group_size_;

    std::vector<std::pair<int, int>> blocks;
    for (int first = 0; first < columns_; first += per_block)
        blocks.emplace_back(first, std::min(first + per_block, columns_) - 1);
    // The "Revised" column needs room after the total column.
    if (revised_ && !blocks.empty()) {
        // Only a full last block lacks room; its total column then moves to a block of its own, so
        // 6-11 becomes 6-10 and 11-11. Revised totals exclude grouping, so this splits no group.
        auto& last = blocks.back();
        if (last.second - last.first + 1 == per_block && per_block > 1) {
            --last.second;
            blocks.emplace_back(columns_ - 1, columns_ - 1);
        }
    }
    return blocks;
}

bool MatrixPrinter::row_is_skipped(int row) const {
    // A row above the block's first column lies wholly above the diagonal within this block.
    if (lower_triangle_ && row < block_first_) return true;
    // The one-row layout prints its frequency row; a totals row below it
    // still serves the total column and the revised totals.
    if (one_row_layout_ && row > 0) return true;
    // The test covers the whole row, not just the block, so a row of zeros is left out of every
    // block alike. A NaN differs from 0 and keeps its row.
    if (trim(session_state().CurrentCommandName) == "SEARCH") {
        for (int j = 0; j < columns_; ++j)
            if (at(row, j) != 0.0) return false;
        return true;
    }
    return false;
}

int MatrixPrinter::percent_line_count() const {
    const int asked = (row_percent_ ? 1 : 0) + (column_percent_ ? 1 : 0) + (total_percent_ ? 1 : 0);
    return one_row_layout_ ? std::min(asked, 1) : asked;
}

bool MatrixPrinter::separator_follows(int row) const {
    if (is_total_row(row)) return false;
    // A compact total forces single spacing, so the second condition is what gives its grid lines
    // between rows.
    return !single_spacing_ || (grid_ && compact_total_);
}

// print compares this count with the lines left on the page before it prints a row, so it must
// agree with what print_row writes. A total row with three percentages, revised totals, no groups
// and double spacing counts 1 + 3 + 1 + 1 = 6.
int MatrixPrinter::row_line_count(int row) const {
    int lines = 1 + percent_line_count() + (separator_follows(row) ? 1 : 0);
    if (is_total_row(row)) {
        if (!compact_total_) ++lines;
        if (single_spacing_ && (compact_total_ || group_size_ > 0)) ++lines;
        if (revised_) ++lines;
    }
    return lines;
}

int MatrixPrinter::block_line_width() const {
    const int columns =
        block_last_ - block_first_ + 1 + (shows_revised_column(block_last_) ? 1 : 0);
    return prefix_width_ + 1 + columns * (column_width_ + 1);
}

void MatrixPrinter::print() {
    if (rows_ <= 0 || columns_ <= 0) return;
    group_counter_ = group_levels_;
    for (const auto& [first, last] : make_blocks()) {
        block_first_ = first;
        block_last_ = last;
        print_heading(false);
        if (run_status().CancelFlag) break;
        const int page_length = session_settings().PageLength;
        for (int i = 0; i < rows_; ++i) {
            if (row_is_skipped(i)) continue;
            // The page break comes before the row, so that its percentage lines stay with it. A
            // page length of 0 turns paging off.
            if (page_length > 0 && listing_state().LineCount + row_line_count(i) > page_length) {
                print_heading(true);
                if (run_status().CancelFlag) break;
            }
            print_row(i);
            if (run_status().CancelFlag) break;
        }
        if (grid_ && !rule_was_last_ && !run_status().CancelFlag) print_separator_line();
        if (run_status().CancelFlag) {
            // Callers test the abort flag, so a cancellation has to be passed on to it.
            set_abort_flag();
            return;
        }
        // Carries the group numbering into the next block: 8 columns in groups of 4 advance it by
        // 2.
        if (group_size_ > 0) group_counter_ += (last - first + 1) / group_size_;
    }
    if (run_status().CancelFlag) set_abort_flag();
}

}  // namespace kalv::core::matrix_print

namespace kalv::core {

std::vector<std::string>& column_group_labels() {
    // One list shared by the whole program; labels stay in it for later tables until a caller
    // clears them.
    static std::vector<std::string> labels;
    return labels;
}

void print_matrix(std::span<const double> matrix, int row_count, int column_count,
                  int leading_dimension, std::span<const int> row_numbers,
                  std::span<const int> column_numbers, int minimum_width, int decimals,
                  PrintMatrixOptions options, std::string_view title,
                  std::span<const std::string> row_labels,
                  std::span<const std::string> column_labels) {
    matrix_print::MatrixPrinter(matrix, row_count, column_count, leading_dimension, row_numbers,
                                column_numbers, minimum_width, decimals, options, title,
                                row_labels, column_labels)
        .print();
}

}  // namespace kalv::core
