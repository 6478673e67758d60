#include "core/listing/matrix_printer.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kalv::core {
namespace {

constexpr char kFieldMark = '`';
constexpr int kMissingCode = 1500000000;
constexpr int kInvalidCode = 1600000000;
constexpr int kCompositeBase = 100000;  // V/R identifiers above it hold a code part
constexpr int kMaxLabelLines = 10;      // a label has at most 10 words
constexpr int kDefaultPageWidth = 256;  // before the output window is configured
constexpr std::string_view kDeletedLabel = "DELETED";

// Width of the integer part of x with sign and thousands separators.
int numeric_field_width(double x) {
    static constexpr std::array<std::pair<double, int>, 10> kLimits{{
        {10.0, 2}, {100.0, 3}, {1e3, 4}, {1e4, 6}, {1e5, 7},
        {1e6, 8}, {1e7, 10}, {1e8, 11}, {1e9, 12}, {1e10, 14},
    }};
    x = std::fabs(x);
    for (const auto& [limit, width] : kLimits)
        if (x < limit) return width;
    return 15;
}

std::string right_aligned(std::string_view text, int width) {
    if (static_cast<int>(text.size()) >= width) return std::string(text);
    return blanks(width - static_cast<int>(text.size())) + std::string(text);
}

std::string centred(std::string_view text, int width) {
    std::string field = blanks(width);
    center_text_in_field(field, text, ' ');
    return field;
}

// The text padded or cut to the width.
std::string fitted(std::string_view text, int width) {
    const auto size = static_cast<std::size_t>(std::max(width, 0));
    std::string field(text.substr(0, size));
    field.resize(size, ' ');
    return field;
}

// Puts text right-aligned into the end of field, cutting its left part if need be.
void place_right(std::string& field, std::string_view text) {
    if (text.size() > field.size()) text = text.substr(text.size() - field.size());
    field.replace(field.size() - text.size(), text.size(), text);
}

// A number with 0 decimals: printed without its point.
std::string integer_field(double value, int width) {
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(std::max(width, 1)), '*');
    std::string text = format_fixed(value, 0, 0);
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    if (static_cast<int>(text.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return right_aligned(text, width);
}

// Exponent form with one digit before the point: 1.00000E+10.
std::string scientific_field(double value, int width, int decimals) {
    return format_scaled_exponent(value, width, decimals);
}

// "V12", "R3"; with the composite form 123456 gives "V1-23456".
std::string variable_identifier(int number, bool composite) {
    if (composite && std::llabs(number) >= kCompositeBase)
        return format_variable_number(number / kCompositeBase, 0, false) + "-" +
               std::to_string(std::llabs(number) % kCompositeBase);
    return format_variable_number(number, 0, false);
}

bool is_sentinel_code(int number) { return number == kMissingCode || number == kInvalidCode; }

class OptionWord {
public:
    explicit OptionWord(std::string_view word) : word_(word) {}
    char digit(int position) const {
        return position >= 1 && position <= static_cast<int>(word_.size()) ? word_[position - 1]
                                                                           : '0';
    }
    bool on(int position) const { return digit(position) == '1'; }
    int count(int position) const {
        const char c = digit(position);
        return c >= '1' && c <= '9' ? c - '0' : 0;
    }

private:
    std::string_view word_;
};

enum class PercentKind { Row, Column, Total };

// One call of print_matrix: the decoded options, widths, totals and blocks.
class MatrixPrinter {
public:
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

    double at(int row, int column) const {
        const std::size_t index =
            static_cast<std::size_t>(column) * static_cast<std::size_t>(leading_dimension_) +
            static_cast<std::size_t>(row);
        return index < matrix_.size() ? matrix_[index] : 0.0;
    }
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
    int row_number(int row) const {
        return row < static_cast<int>(row_numbers_.size())
                   ? row_numbers_[static_cast<std::size_t>(row)]
                   : 0;
    }
    // Column identifiers follow the group identifiers.
    int column_number(int column) const {
        const int index = group_levels_ + column;
        return index < static_cast<int>(column_numbers_.size())
                   ? column_numbers_[static_cast<std::size_t>(index)]
                   : 0;
    }
    bool is_total_row(int row) const { return total_row_ && row == rows_ - 1; }
    bool is_total_column(int column) const { return total_column_ && column == columns_ - 1; }

    // ---- blocks and rows --------------------------------------------------
    std::vector<std::pair<int, int>> make_blocks() const;
    bool row_is_skipped(int row) const;
    int last_shown_column(int row) const {
        return lower_triangle_ ? std::min(row, block_last_) : block_last_;
    }
    bool shows_revised_column(int last_shown) const {
        return revised_ && last_shown == columns_ - 1;
    }
    int percent_line_count() const;
    bool separator_follows(int row) const;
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
    bool single_spacing_ = true, zero_as_empty_ = false, one_row_layout_ = false;
    bool lower_triangle_ = false, relaxed_keeping_ = false, centre_identifiers_ = false;
    bool bare_labels_ = false, longest_label_width_ = false, group_labels_present_ = false;
    char row_identifier_mode_ = '0', column_identifier_mode_ = '0';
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
    double largest_value_ = 0.0;
    char separator_ = kFieldMark;
    std::vector<bool> integer_columns_;

    // Totals without the deleted rows and columns.
    std::vector<double> revised_row_totals_, revised_column_totals_;
    double revised_grand_total_ = 0.0;

    // The current block and heading state.
    int block_first_ = 0, block_last_ = -1;
    int group_counter_ = 0;
    bool continued_ = false;
    bool headed_once_ = false;
    bool rule_was_last_ = false;
};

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

    group_labels_present_ = group_size_ > 0 && !column_group_labels().empty();
    if (group_labels_present_) grid_ = true;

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
    revised_ = option.on(12) && total_row_ && total_column_ && any_deleted;
}

void MatrixPrinter::set_widths() {
    int declared = 0;
    for (const std::string& label : row_labels_)
        declared = std::max(declared, static_cast<int>(label.size()));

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
    if (row_identifier_mode_ != '1' && !one_row_layout_) {
        double largest = rows_;
        if (row_identifier_mode_ != '2') {
            largest = 0.0;
            for (int i = 0; i < rows_; ++i)
                largest = std::max(largest, std::fabs(static_cast<double>(row_number(i))));
        }
        identifier_width_ = numeric_field_width(largest) + 2;
    }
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
    int column_width = numeric_field_width(std::max(largest_value_, largest_number));
    if (decimals_ > 0) column_width += decimals_ + 1;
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
    per_block = std::max(per_block, 1);  // long labels must not stop the printing
    if (group_size_ > 0)
        per_block = per_block <= group_size_ ? group_size_ : per_block - per_block % group_size_;

    std::vector<std::pair<int, int>> blocks;
    for (int first = 0; first < columns_; first += per_block)
        blocks.emplace_back(first, std::min(first + per_block, columns_) - 1);
    // The "Revised" column needs room after the total column.
    if (revised_ && !blocks.empty()) {
        auto& last = blocks.back();
        if (last.second - last.first + 1 == per_block && per_block > 1) {
            --last.second;
            blocks.emplace_back(columns_ - 1, columns_ - 1);
        }
    }
    return blocks;
}

bool MatrixPrinter::row_is_skipped(int row) const {
    if (lower_triangle_ && row < block_first_) return true;
    // The one-row layout prints its frequency row; a totals row below it
    // still serves the total column and the revised totals.
    if (one_row_layout_ && row > 0) return true;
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
    return !single_spacing_ || (grid_ && compact_total_);
}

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

// ---- heading ----------------------------------------------------------------

std::string MatrixPrinter::column_heading_area(const std::vector<std::string>& items,
                                               const std::string& revised_item) const {
    std::string area = " ";
    for (int j = block_first_; j <= block_last_; ++j) {
        area += items[static_cast<std::size_t>(j - block_first_)];
        if (j == columns_ - 1 && revised_) {
            area += kFieldMark;
            area += revised_item;
        }
        area += separator_;
    }
    return area;
}

std::string MatrixPrinter::column_identifier(int column) const {
    const int width = column_width_;
    if (is_total_column(column)) return right_aligned(" Total", width);
    const int number = column_identifier_mode_ == '2' ? column + 1 : column_number(column);
    if (zero_as_empty_ && number == 0) return right_aligned("?", width);
    if (is_sentinel_code(number)) return centred("MISSING DATA", width);
    if (identifiers_vr_) {
        const std::string text = variable_identifier(number, true);
        return centre_identifiers_ ? centred(text, width) : right_aligned(text, width);
    }
    std::string field = format_int(number, width);
    insert_thousands_separators(field);
    return field;
}

std::string MatrixPrinter::grid_rule_line() const {
    std::string prefix = blanks(prefix_width_);
    if (group_size_ > 0 && group_identifier_width_ > 0) {
        std::string identifiers;
        for (int k = 0; k < group_levels_ && k < static_cast<int>(column_numbers_.size()); ++k)
            identifiers += format_variable_number(column_numbers_[static_cast<std::size_t>(k)],
                                                  group_identifier_width_, true);
        prefix.replace(0, std::min(identifiers.size(), prefix.size()),
                       identifiers.substr(0, prefix.size()));
    }
    std::string line = " " + prefix + " ";
    const std::string cell = std::string(static_cast<std::size_t>(column_width_), '_') + "|";
    for (int j = block_first_; j <= block_last_; ++j) {
        line += cell;
        if (j == columns_ - 1 && revised_) line += cell;
    }
    return line;
}

// The lines of a block's heading after the title, each with its carriage control.
std::vector<std::string> MatrixPrinter::heading_lines() {
    std::vector<std::string> lines;
    const int width = column_width_;

    if (group_labels_present_) {
        std::string line = blanks(prefix_width_);
        for (int k = 0; k < group_levels_ && 2 * k + 1 < prefix_width_; ++k)
            line[static_cast<std::size_t>(2 * k + 1)] = '?';
        line += ' ';
        const std::vector<std::string>& labels = column_group_labels();
        const int groups = (block_last_ - block_first_ + 1) / group_size_;
        for (int k = 0; k < groups; ++k) {
            const int index = group_counter_ + k;
            std::string text(index < static_cast<int>(labels.size())
                                 ? trim(labels[static_cast<std::size_t>(index)])
                                 : "");
            for (int c = 1; c < group_size_; ++c) text += " ?";
            line += centred(text, group_size_ * (width + 1));
        }
        lines.push_back(line);
    }

    if (column_identifier_mode_ != '1') {
        // Empty label and identifier fields for the CSV copy.
        std::string prefix = blanks(prefix_width_);
        if (one_row_layout_) {
            prefix.replace(0, std::min<std::size_t>(4, prefix.size()),
                           std::string_view("Code").substr(0, prefix.size()));
        } else {
            if (prefix_width_ >= 2) prefix[1] = '?';
            if (row_identifier_mode_ != '1') {
                const int position = std::min(4, prefix_width_ - 1);
                if (position > 1) prefix[static_cast<std::size_t>(position)] = '?';
            }
        }
        std::vector<std::string> items;
        for (int j = block_first_; j <= block_last_; ++j) items.push_back(column_identifier(j));
        lines.push_back(prefix + column_heading_area(items, right_aligned("Revised", width)));
    }

    std::vector<std::string> labels;
    bool any_label = false;
    for (int j = block_first_; j <= block_last_; ++j) {
        labels.emplace_back(column_label(j));
        any_label = any_label || !trim(labels.back()).empty();
    }
    if (any_label) {
        std::vector<std::string> wrapped;
        const int used =
            wrap_label_lines(wrapped, kMaxLabelLines, labels, width, width, false, false);
        for (int k = 0; k < used; ++k) {
            std::vector<std::string> items;
            for (std::size_t j = 0; j < labels.size(); ++j)
                items.push_back(wrapped[j * kMaxLabelLines + static_cast<std::size_t>(k)]);
            lines.push_back(blanks(prefix_width_) + column_heading_area(items, blanks(width)));
        }
    }

    // Empty fields left at the end of the last heading line are dropped.
    if (!lines.empty()) {
        std::string& last = lines.back();
        last.resize(trim_right(last).size());
        for (int k = 0; k < 2 && !last.empty() && last.back() == '?'; ++k)
            last.resize(trim_right(last.substr(0, last.size() - 1)).size());
        if (last.size() + 1 <= 2) lines.pop_back();
    }

    for (std::size_t k = 0; k < lines.size(); ++k) lines[k].insert(lines[k].begin(), ' ');
    if (!lines.empty()) {
        const bool title_printed = !heading_free_;
        const std::string_view title =
            trim_right(title_.starts_with('\\') ? title_.substr(1) : title_);
        if (!title_printed || static_cast<int>(title.size()) >= label_width_)
            lines.front()[0] = '0';
    }
    if (grid_) lines.push_back(grid_rule_line());
    return lines;
}

void MatrixPrinter::print_title() {
    std::string_view title = title_;
    char control = '0';
    if (title.starts_with('\\')) {
        control = '-';
        title.remove_prefix(1);
    }
    std::string text(trim_right(title));
    if (continued_) {
        if (rows_ == 1)
            text.clear();
        else if (!text.empty() && text.back() != '.')
            text += " - continued";
    }
    if (trim(text).empty())
        print_line(" ");
    else
        print_line(std::string(1, control) + text);
}

void MatrixPrinter::print_heading(bool force_new_page) {
    const bool rule_only = no_full_heading_ || (heading_free_ && headed_once_);
    std::vector<std::string> lines;
    int count = 0;
    if (rule_only) {
        count = 1;
    } else {
        lines = heading_lines();
        if (!heading_free_) {
            const std::string_view title = trim(title_);
            count += title.empty() ? 1 : (title_.starts_with('\\') ? 3 : 2);
        }
        for (const std::string& line : lines) count += line[0] == '0' ? 2 : 1;
    }

    // Keep the block together on a page as far as it goes.
    int rows_counted = 0;
    for (int i = 0; i < rows_; ++i) {
        if (relaxed_keeping_ && rows_counted == 2) break;
        if (row_is_skipped(i)) continue;
        count += row_line_count(i);
        ++rows_counted;
    }
    const int page_length = session_settings().PageLength;
    if (force_new_page || (page_length > 0 && listing_state().LineCount + count >= page_length)) {
        start_new_page();
        if (run_status().CancelFlag) return;
    }

    if (rule_only) {
        print_line(" " + std::string(static_cast<std::size_t>(block_line_width()), '_'));
    } else {
        if (!heading_free_) print_title();
        for (const std::string& line : lines) print_line(line);
    }
    rule_was_last_ = grid_ && !rule_only;
    headed_once_ = true;
    continued_ = true;
}

// ---- rows -------------------------------------------------------------------

std::string MatrixPrinter::row_prefix(int row) const {
    std::string label;
    if (one_row_layout_) {
        label = fitted("Frequency ", label_width_);
    } else {
        const std::string text = fitted(row_label(row), label_width_);
        if (heading_free_)
            label = "\"" + text + ":\"";
        else if (bare_labels_)
            label = text;
        else
            label = "\"" + text + "\"";
    }
    if (identifier_width_ == 0) return label;

    const int position = row_identifier_mode_ == '2' ? row + 1 : row_number(row);
    std::string identifier;
    if (row_identifier_mode_ == '1') {
        identifier.clear();
    } else if (zero_as_empty_ && position == 0) {
        identifier = "?";
    } else if (is_sentinel_code(position)) {
        identifier = std::string(1, kFieldMark) + "MISSING DATA";
    } else if (row_identifiers_vr_) {
        identifier = variable_identifier(position, identifiers_vr_);
    } else {
        identifier = format_int(position, identifier_width_);
        insert_thousands_separators(identifier);
    }
    return label + right_aligned(identifier, identifier_width_);
}

// The label and identifier columns of a total, "Revised" or percentage line:
// the tail ends where the identifier field ends.
std::string MatrixPrinter::tail_prefix(std::string_view tail, bool title_in_label) const {
    std::string prefix = blanks(prefix_width_);
    const int head = prefix_width_ - static_cast<int>(tail.size());
    if (head > 0) {
        if (title_in_label) {
            std::string label = blanks(head - 1);
            const std::string_view title =
                trim(title_.starts_with('\\') ? title_.substr(1) : title_);
            place_right(label, title.substr(0, label.size()));
            prefix.replace(0, label.size(), label);
            prefix[static_cast<std::size_t>(head - 1)] = kFieldMark;
        } else {
            prefix[0] = '?';
        }
    }
    place_right(prefix, tail);
    return prefix;
}

std::string MatrixPrinter::value_field(double value, int column) const {
    std::string field;
    const bool integer = column >= 0 && integer_columns_[static_cast<std::size_t>(column)];
    if (integer || (decimals_ == 0 && !exponent_form_))
        field = integer_field(value, column_width_);
    else if (exponent_form_)
        field = scientific_field(value, column_width_, exponent_decimals_);
    else
        field = format_fixed(value, column_width_, decimals_);
    insert_thousands_separators(field);
    return field;
}

void MatrixPrinter::print_dash_rule() {
    print_line(" " + blanks(prefix_width_ + 1) +
               std::string(static_cast<std::size_t>(block_line_width() - prefix_width_ - 1), '-'));
}

void MatrixPrinter::print_separator_line() {
    print_line(grid_ ? grid_rule_line() : " ");
    rule_was_last_ = grid_;
}

void MatrixPrinter::print_row(int row) {
    const bool total = is_total_row(row);
    const int last_shown = last_shown_column(row);
    char separator = separator_;
    std::string line;
    if (total) {
        if (single_spacing_ && (compact_total_ || group_size_ > 0)) print_dash_rule();
        line += compact_total_ ? ' ' : '0';
        std::string tail = "  Total";
        if (group_size_ > 0) {
            tail = "    ALL";
            for (int k = 1; k < group_levels_; ++k) tail.insert(0, " ?");
        }
        line += tail_prefix(tail, heading_free_);
        if (separator != kFieldMark) separator = ' ';
    } else {
        line += ' ';
        line += row_prefix(row);
    }
    for (int j = block_first_; j <= last_shown; ++j) {
        line += separator;
        line += value_field(at(row, j), j);
    }
    if (last_shown == columns_ - 1) {
        if (revised_) {
            line += kFieldMark;
            line += value_field(revised_row_totals_[static_cast<std::size_t>(row)], -1);
        }
        line += separator;
    }
    print_line(line);
    rule_was_last_ = false;

    if (one_row_layout_) {
        if (percent_line_count() > 0) print_percent_line(row, PercentKind::Row);
    } else {
        if (row_percent_) print_percent_line(row, PercentKind::Row);
        if (column_percent_) print_percent_line(row, PercentKind::Column);
        if (total_percent_) print_percent_line(row, PercentKind::Total);
    }

    if (total && revised_) {
        const int page_length = session_settings().PageLength;
        if (page_length > 0 && listing_state().LineCount + 1 > page_length) {
            start_new_page();
            if (run_status().CancelFlag) return;
        }
        print_revised_row();
    }
    if (separator_follows(row)) print_separator_line();
}

void MatrixPrinter::print_revised_row() {
    const char separator = separator_ == kFieldMark ? kFieldMark : ' ';
    std::string line = " " + tail_prefix("Revised", false);
    for (int j = block_first_; j <= block_last_; ++j) {
        line += separator;
        line += value_field(revised_column_totals_[static_cast<std::size_t>(j)], j);
    }
    if (block_last_ == columns_ - 1) {
        line += kFieldMark;
        line += value_field(revised_grand_total_, -1);
        line += separator;
    }
    print_line(line);
}

double MatrixPrinter::row_base(int row) const {
    if (total_column_)
        return revised_ ? revised_row_totals_[static_cast<std::size_t>(row)]
                        : at(row, columns_ - 1);
    double sum = 0.0;
    for (int j = 0; j < columns_; ++j) sum += at(row, j);
    return sum;
}

double MatrixPrinter::column_base(int column) const {
    if (total_row_)
        return revised_ ? revised_column_totals_[static_cast<std::size_t>(column)]
                        : at(rows_ - 1, column);
    double sum = 0.0;
    for (int i = 0; i < rows_; ++i) sum += at(i, column);
    return sum;
}

double MatrixPrinter::grand_base() const {
    if (total_column_) return revised_ ? revised_grand_total_ : at(rows_ - 1, columns_ - 1);
    if (total_row_) {
        double sum = 0.0;
        for (int j = 0; j < columns_; ++j) sum += at(rows_ - 1, j);
        return sum;
    }
    return largest_value_;
}

void MatrixPrinter::print_percent_line(int row, PercentKind kind) {
    std::string prefix;
    if (one_row_layout_) {
        prefix = fitted("Percent", prefix_width_);
    } else {
        std::string_view label = kind == PercentKind::Row      ? "? ROW %"
                                 : kind == PercentKind::Column ? "? COL %"
                                                               : "? TOT %";
        if (kind == PercentKind::Total && rows_ == 1) label = "Percent";
        prefix = blanks(prefix_width_);
        place_right(prefix, label);
    }
    const char separator = is_total_row(row) ? kFieldMark : separator_;
    const int last_shown = last_shown_column(row);
    const double line_base =
        kind == PercentKind::Row || one_row_layout_ ? row_base(row) : grand_base();

    std::string line = " " + prefix;
    for (int j = block_first_; j <= last_shown; ++j) {
        const double base =
            kind == PercentKind::Column && !one_row_layout_ ? column_base(j) : line_base;
        double percent = base > 0.0 ? 100.0 * at(row, j) / base : 0.0;
        if (std::fabs(percent) < 0.005) percent = 0.0;
        line += separator;
        line += format_fixed(percent, column_width_, 2);
    }
    if (last_shown == columns_ - 1) {
        if (revised_) {
            line += kFieldMark;
            line += blanks(column_width_);
        }
        line += separator;
    }
    print_line(line);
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
            if (page_length > 0 && listing_state().LineCount + row_line_count(i) > page_length) {
                print_heading(true);
                if (run_status().CancelFlag) break;
            }
            print_row(i);
            if (run_status().CancelFlag) break;
        }
        if (grid_ && !rule_was_last_ && !run_status().CancelFlag) print_separator_line();
        if (run_status().CancelFlag) {
            set_abort_flag();
            return;
        }
        if (group_size_ > 0) group_counter_ += (last - first + 1) / group_size_;
    }
    if (run_status().CancelFlag) set_abort_flag();
}

}  // namespace

std::vector<std::string>& column_group_labels() {
    static std::vector<std::string> labels;
    return labels;
}

void print_matrix(std::span<const double> matrix, int row_count, int column_count,
                  int leading_dimension, std::span<const int> row_numbers,
                  std::span<const int> column_numbers, int minimum_width, int decimals,
                  PrintMatrixOptions options, std::string_view title,
                  std::span<const std::string> row_labels,
                  std::span<const std::string> column_labels) {
    MatrixPrinter(matrix, row_count, column_count, leading_dimension, row_numbers, column_numbers,
                  minimum_width, decimals, options, title, row_labels, column_labels)
        .print();
}

}  // namespace kalv::core
