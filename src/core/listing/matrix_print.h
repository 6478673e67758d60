// Inside the matrix printer: one call of print_matrix, shared by its layout
// and block loop (matrix_printer.cpp) and the lines it prints
// (matrix_lines.cpp).
#pragma once

#include "core/listing/matrix_printer.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::core::matrix_print {

// Parts the fields without showing in print. The printing code also compares separator_ with it to
// tell an invisible separator from a visible one, which total rows do not use.
inline constexpr char kFieldMark = '`';

// Reads an option word by position, counted from 1. A position outside the word reads as '0', so a
// short word leaves its remaining options off. It only views the characters, which must outlive
// it.
class OptionWord {
public:
    explicit OptionWord(std::string_view word) : word_(word) {}
    char digit(int position) const {
        return position >= 1 && position <= static_cast<int>(word_.size()) ? word_[position - 1]
                                                                           : '0';
    }
    // Only '1' switches an option on; other characters, such as the '2' of an identifier mode,
    // have to be read with digit().
    bool on(int position) const { return digit(position) == '1'; }
    // A digit as a number, '7' giving 7; anything that is not a digit counts as 0.
    int count(int position) const {
        const char c = digit(position);
        return c >= '1' && c <= '9' ? c - '0' : 0;
    }

private:
    std::string_view word_;
};

// What a cell is a percentage of: its row's base, its column's base or the grand base.
enum class PercentKind { Row, Column, Total };

// One call of print_matrix: the decoded options, widths, totals and blocks.
class MatrixPrinter {
public:
    // The matrix, numbers, title and labels are kept as views, not copies, so the caller's data
    // must stay alive and unchanged until print() is done. A leading dimension below the row count
    // is raised to it, and negative decimals count as 0.
    MatrixPrinter(std::span<const double> matrix, int row_count, int column_count,
                  int leading_dimension, std::span<const int> row_numbers,
                  std::span<const int> column_numbers, int minimum_width, int decimals,
                  PrintMatrixOptions options, std::string_view title,
                  std::span<const std::string> row_labels,
                  std::span<const std::string> column_labels)
        : matrix_(matrix),
          rows_(row_count),
          columns_(column_count),
          leading_dimension_(std::max(leading_dimension, row_count)),
          row_numbers_(row_numbers),
          column_numbers_(column_numbers),
          minimum_width_(minimum_width),
          decimals_(std::max(decimals, 0)),
          title_(title),
          row_labels_(row_labels),
          column_labels_(column_labels) {
        decode(OptionWord(options));
        set_widths();
        set_revised_totals();
    }

    void print();

private:
    // ---- setting up -------------------------------------------------------
    void decode(const OptionWord& option);
    void set_widths();
    void set_revised_totals();

    // The matrix is stored column after column, leading_dimension_ entries apart: with 10, row 2
    // of column 3 is entry 3 * 10 + 2 = 32. A cell past the end of the data reads as 0.
    double at(int row, int column) const {
        const std::size_t index =
            static_cast<std::size_t>(column) * static_cast<std::size_t>(leading_dimension_) +
            static_cast<std::size_t>(row);
        return index < matrix_.size() ? matrix_[index] : 0.0;
    }
    // The caller may give fewer labels than rows; the others are empty.
    std::string_view row_label(int row) const {
        return row < static_cast<int>(row_labels_.size())
                   ? std::string_view(row_labels_[static_cast<std::size_t>(row)])
                   : std::string_view();
    }
    std::string_view column_label(int column) const {
        return column < static_cast<int>(column_labels_.size())
                   ? std::string_view(column_labels_[static_cast<std::size_t>(column)])
                   : std::string_view();
    }
    // A row without a number reads as 0, which zero_as_empty_ turns into an empty field.
    int row_number(int row) const {
        return row < static_cast<int>(row_numbers_.size())
                   ? row_numbers_[static_cast<std::size_t>(row)]
                   : 0;
    }
    // Column identifiers follow the group identifiers.
    int column_number(int column) const {
        // With two group levels, entries 0 and 1 belong to the groups and column 0 has entry 2.
        const int index = group_levels_ + column;
        return index < static_cast<int>(column_numbers_.size())
                   ? column_numbers_[static_cast<std::size_t>(index)]
                   : 0;
    }
    // The totals are part of the caller's matrix, as its last row and last column, and rows_ and
    // columns_ include them.
    bool is_total_row(int row) const { return total_row_ && row == rows_ - 1; }
    bool is_total_column(int column) const { return total_column_ && column == columns_ - 1; }

    // ---- blocks and rows --------------------------------------------------
    std::vector<std::pair<int, int>> make_blocks() const;
    bool row_is_skipped(int row) const;
    // A lower triangle ends at the diagonal: row 2 in a block of columns 0 to 5 stops at column 2.
    // For a row above the block's first column the result lies before block_first_, and a loop
    // over the cells does nothing.
    int last_shown_column(int row) const {
        return lower_triangle_ ? std::min(row, block_last_) : block_last_;
    }
    bool shows_revised_column(int last_shown) const {
        return revised_ && last_shown == columns_ - 1;
    }
    int percent_line_count() const;
    bool separator_follows(int row) const;
    // print_heading adds this up to decide on a page break, so it has to agree with the lines
    // print_row really prints.
    int row_line_count(int row) const;

    // ---- lines ------------------------------------------------------------
    std::vector<std::string> heading_lines();
    void print_heading(bool force_new_page);
    void print_title();
    void print_row(int row);
    void print_percent_line(int row, PercentKind kind);
    void print_revised_row();
    void print_separator_line();
    void print_dash_rule();

    std::string row_prefix(int row) const;
    std::string tail_prefix(std::string_view tail, bool title_in_label) const;
    std::string column_heading_area(const std::vector<std::string>& items,
                                    const std::string& revised_item) const;
    std::string column_identifier(int column) const;
    std::string grid_rule_line() const;
    std::string value_field(double value, int column) const;
    // Leaves out the carriage control column, which the rules put in front themselves.
    int block_line_width() const;

    double row_base(int row) const;
    double column_base(int column) const;
    double grand_base() const;

    std::span<const double> matrix_;
    int rows_;
    int columns_;
    int leading_dimension_;
    std::span<const int> row_numbers_;
    std::span<const int> column_numbers_;
    int minimum_width_;
    int decimals_;
    std::string_view title_;
    std::span<const std::string> row_labels_;
    std::span<const std::string> column_labels_;

    // Decoded options.
    bool row_percent_ = false, column_percent_ = false, total_percent_ = false;
    bool grid_ = false, identifiers_vr_ = false, row_identifiers_vr_ = false;
    bool compact_total_ = false, heading_free_ = false, no_full_heading_ = false;
    // When single_spacing_ is on, a compact or grouped total row gets a dash rule above it.
    bool single_spacing_ = true, zero_as_empty_ = false, one_row_layout_ = false;
    bool lower_triangle_ = false, relaxed_keeping_ = false, centre_identifiers_ = false;
    bool bare_labels_ = false, longest_label_width_ = false, group_labels_present_ = false;
    // '1' prints no identifiers, '2' the position counted from 1, and any other value the caller's
    // numbers.
    char row_identifier_mode_ = '0', column_identifier_mode_ = '0';
    // group_size_ is the number of columns under one group label; group_levels_ is how many
    // entries at the start of column_numbers_ identify the groups.
    int group_size_ = 0, group_levels_ = 0, group_identifier_width_ = 0;
    bool total_row_ = false, total_column_ = false, revised_ = false;
    std::vector<bool> deleted_rows_, deleted_columns_;

    // Widths.
    int label_width_ = 0;    // the label column as the page layout counts it
    int label_display_ = 0;  // as printed (quotes do not print; a colon does)
    int identifier_width_ = 0;
    int prefix_width_ = 0;  // label and identifier columns
    int column_width_ = 0;
    bool exponent_form_ = false;
    int exponent_decimals_ = 0;
    // The base of total percentages when the matrix has neither a total row nor a total column.
    double largest_value_ = 0.0;
    char separator_ = kFieldMark;
    // Indexed by matrix column without a range check in value_field, so it needs an entry for
    // every column.
    std::vector<bool> integer_columns_;

    // Totals without the deleted rows and columns.
    std::vector<double> revised_row_totals_, revised_column_totals_;
    double revised_grand_total_ = 0.0;

    // The current block and heading state.
    int block_first_ = 0, block_last_ = -1;
    // Index of the block's first group label, to be moved on as blocks advance.
    int group_counter_ = 0;
    // Set by the first heading, so that the titles of later ones are marked as continued.
    bool continued_ = false;
    bool headed_once_ = false;
    // True while the last line printed is a grid rule; a row clears it, and a separator line sets
    // it again in a grid.
    bool rule_was_last_ = false;
};

}  // namespace kalv::core::matrix_print
