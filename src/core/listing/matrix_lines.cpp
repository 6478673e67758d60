// The lines of the matrix printer: the title, the heading of a column block,
// the rows, totals, percentage lines and rules.
#include "core/listing/matrix_print.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalv::core::matrix_print {
namespace {

// Row and column numbers equal to either of these two codes print as "MISSING DATA" instead of as
// numbers; is_sentinel_code tests for both.
constexpr int kMissingCode = 1500000000;
constexpr int kInvalidCode = 1600000000;
constexpr int kCompositeBase = 100000;  // V/R identifiers above it hold a code part
constexpr int kMaxLabelLines = 10;      // a label has at most 10 words

// Text as wide as the field or wider comes back whole, so the result can exceed the width. A
// caller that needs a fixed width must check first, as integer_field does.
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
    // A negative width counts as 0; cast as it stands it would become a huge size.
    const auto size = static_cast<std::size_t>(std::max(width, 0));
    std::string field(text.substr(0, size));
    field.resize(size, ' ');
    return field;
}

// Puts text right-aligned into the end of field, cutting its left part if need be.
void place_right(std::string& field, std::string_view text) {
    // The end of the text survives the cut: "  Total" placed in a field of 5 leaves "Total".
    if (text.size() > field.size()) text = text.substr(text.size() - field.size());
    field.replace(field.size() - text.size(), text.size(), text);
}

// A number with 0 decimals: printed without its point.
std::string integer_field(double value, int width) {
    // Infinity and NaN have no digits to print, so they fill the field with asterisks, at least
    // one even when the width is 0.
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(std::max(width, 1)), '*');
    std::string text = format_fixed(value, 0, 0);
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A small negative value such as -0.3 rounds to "-0"; the sign is dropped so that it reads as
    // a plain zero.
    if (text == "-0") text = "0";
    // A number too wide for its column becomes asterisks rather than losing digits: 1234 in a
    // width of 3 gives "***".
    if (static_cast<int>(text.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return right_aligned(text, width);
}

// Exponent form with one digit before the point: 1.00000E+10.
std::string scientific_field(double value, int width, int decimals) {
    // A three-digit exponent takes a decimal's place rather than the E's
    // (3.50E-198, not 3.499-198).
    std::string field = format_scaled_exponent(value, width, decimals);
    // The field stands unless its E was squeezed out. With 0 decimals it stands too, since the
    // precision below would be -1, which printf takes as not given and replaces by six digits.
    if (decimals == 0 || !std::isfinite(value) || field.find('E') != std::string::npos) return field;
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*E", decimals - 1, value);
    return right_aligned(text.data(), width);
}

// "V12", "R3"; with the composite form 123456 gives "V1-23456".
std::string variable_identifier(int number, bool composite) {
    // The division keeps the sign in the first part, and llabs keeps a second minus out of the
    // code part. The code part is not padded with zeros: 100005 gives "V1-5".
    if (composite && std::llabs(number) >= kCompositeBase)
        return format_variable_number(number / kCompositeBase, 0, false) + "-" +
               std::to_string(std::llabs(number) % kCompositeBase);
    return format_variable_number(number, 0, false);
}

bool is_sentinel_code(int number) { return number == kMissingCode || number == kInvalidCode; }

}  // namespace

// ---- heading ----------------------------------------------------------------

std::string MatrixPrinter::column_heading_area(const std::vector<std::string>& items,
                                               const std::string& revised_item) const {
    // The leading blank stands where a row has the separator before its first value, so each item
    // lies exactly over its column of values.
    std::string area = " ";
    for (int j = block_first_; j <= block_last_; ++j) {
        // items holds the current block's columns only and is indexed from block_first_, so it
        // needs one entry for each column of the block.
        area += items[static_cast<std::size_t>(j - block_first_)];
        // The "Revised" column follows the matrix's last column, so only the block that ends there
        // gets it. print_row adds it under the same condition, which keeps heading and rows
        // aligned.
        if (j == columns_ - 1 && revised_) {
            area += kFieldMark;
            area += revised_item;
        }
        area += separator_;
    }
    return area;
}

// The tests run from special to general: the total column first, whatever its number, then zero,
// then the missing codes, and only then an ordinary identifier. Mode '2' numbers the columns by
// position from 1 instead of using the caller's numbers.
std::string MatrixPrinter::column_identifier(int column) const {
    const int width = column_width_;
    if (is_total_column(column)) return right_aligned(" Total", width);
    const int number = column_identifier_mode_ == '2' ? column + 1 : column_number(column);
    // The '?' prints as a blank but keeps the field in the listing copy.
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

// Builds the rule under the heading. With a column width of 5 and two columns the cells read
// "_____|_____|", so each bar falls where a row has the separator after its value. In a grouped
// matrix the identifiers of the group levels, the first entries of column_numbers_, stand in the
// prefix.
std::string MatrixPrinter::grid_rule_line() const {
    std::string prefix = blanks(prefix_width_);
    if (group_size_ > 0 && group_identifier_width_ > 0) {
        std::string identifiers;
        for (int k = 0; k < group_levels_ && k < static_cast<int>(column_numbers_.size()); ++k)
            identifiers += format_variable_number(column_numbers_[static_cast<std::size_t>(k)],
                                                  group_identifier_width_, true);
        // Both lengths are cut to the prefix, so that long identifiers cannot push the cells out
        // of line.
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
    // The lines are built without their carriage control, which is added to all of them near the
    // end; positions in the prefix therefore count from the label column.
    std::vector<std::string> lines;
    const int width = column_width_;

    if (group_labels_present_) {
        std::string line = blanks(prefix_width_);
        // One '?' for each group level, at every second position, marks an empty field in the
        // listing copy and prints as a blank.
        for (int k = 0; k < group_levels_ && 2 * k + 1 < prefix_width_; ++k)
            line[static_cast<std::size_t>(2 * k + 1)] = '?';
        line += ' ';
        const std::vector<std::string>& labels = column_group_labels();
        // Divides by group_size_, so group labels may be present only when the size is above 0.
        // The block should hold whole groups, as a remainder would get no label.
        const int groups = (block_last_ - block_first_ + 1) / group_size_;
        for (int k = 0; k < groups; ++k) {
            // group_counter_ is the index of the block's first group among all group labels. A
            // group beyond the end of the list gets an empty label.
            const int index = group_counter_ + k;
            std::string text(index < static_cast<int>(labels.size())
                                 ? trim(labels[static_cast<std::size_t>(index)])
                                 : "");
            // A label spans group_size_ columns, so one " ?" for each further column gives the
            // copy a field for every one of them.
            for (int c = 1; c < group_size_; ++c) text += " ?";
            // The label is centred over the columns with their separators: three columns of width
            // 7 make a field of 24.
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
                // The second mark stands for the identifier column and moves left in a narrow
                // prefix. At a prefix width of 2 it would fall on the first mark, so it is left
                // out.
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
    // When every label in the block is blank, the label lines are left out altogether.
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
        // At most two marks go, the number an otherwise empty prefix holds for its label and
        // identifier.
        for (int k = 0; k < 2 && !last.empty() && last.back() == '?'; ++k)
            last.resize(trim_right(last.substr(0, last.size() - 1)).size());
        // The 1 added is the carriage control still to come. A line left with one character or
        // none is not worth printing.
        if (last.size() + 1 <= 2) lines.pop_back();
    }

    // Must come after the trimming above and before the '0' below, which overwrites this blank on
    // the first line.
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k].insert(lines[k].begin(), ' ');
    if (!lines.empty()) {
        const bool title_printed = !heading_free_;
        const std::string_view title =
            trim_right(title_.starts_with('\\') ? title_.substr(1) : title_);
        // A title shorter than the label column leaves the space above the columns free, so the
        // heading can follow directly. A longer title, or none, calls for a blank line first.
        if (!title_printed || static_cast<int>(title.size()) >= label_width_)
            lines.front()[0] = '0';
    }
    // Added after the '0' is set, so the rule stays directly under the heading, and a heading that
    // consists of the rule alone gets no blank line.
    if (grid_) lines.push_back(grid_rule_line());
    return lines;
}

// A leading '\' in the title asks for two blank lines before it instead of one. It is turned into
// the carriage control '-', because behind a control character it would no longer be the first
// character of the line.
void MatrixPrinter::print_title() {
    std::string_view title = title_;
    char control = '0';
    if (title.starts_with('\\')) {
        control = '-';
        title.remove_prefix(1);
    }
    std::string text(trim_right(title));
    if (continued_) {
        // On later blocks a matrix of one row drops its title and prints a blank line instead.
        // Otherwise " - continued" is added, except after a title that ends in a point.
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

// Works out how many lines the heading and its rows need, starts a new page if they do not fit,
// and then prints. The heading is reduced to a single rule when full headings are off, or when a
// heading-free matrix has had its first one.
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
            // These counts match print_title: 1 for the blank line of an empty title, 3 for two
            // blank lines and the title, 2 for one blank line and the title. A change there must
            // be made here too.
            count += title.empty() ? 1 : (title_.starts_with('\\') ? 3 : 2);
        }
        for (const std::string& line : lines) count += line[0] == '0' ? 2 : 1;
    }

    // Keep the block together on a page as far as it goes.
    int rows_counted = 0;
    for (int i = 0; i < rows_; ++i) {
        // With relaxed keeping, two printed rows under the heading are enough; the rest may run on
        // to the next page.
        if (relaxed_keeping_ && rows_counted == 2) break;
        if (row_is_skipped(i)) continue;
        count += row_line_count(i);
        ++rows_counted;
    }
    const int page_length = session_settings().PageLength;
    // A page length of 0 or less turns this test off, but a forced page still starts. Reaching the
    // page length counts as full: at length 60 with 50 lines used, 10 more lines start a new page
    // and 9 do not.
    if (force_new_page || (page_length > 0 && listing_state().LineCount + count >= page_length)) {
        start_new_page();
        // On a cancel nothing is printed and the heading flags stay as they were. The caller must
        // look at CancelFlag itself, since nothing is returned.
        if (run_status().CancelFlag) return;
    }

    if (rule_only) {
        print_line(" " + std::string(static_cast<std::size_t>(block_line_width()), '_'));
    } else {
        if (!heading_free_) print_title();
        for (const std::string& line : lines) print_line(line);
    }
    rule_was_last_ = grid_ && !rule_only;
    // Set only once a heading is out: from here on a heading-free matrix prints just the rule, and
    // a title is marked as continued.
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
        // The quotes vanish on the window and in the print file but delimit the label in the
        // listing copy, so the string is longer than its printed form. A heading-free matrix has a
        // colon inside them.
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
    // Mode '1' leaves the identifier blank but keeps its column, so the values stay in line.
    if (row_identifier_mode_ == '1') {
        identifier.clear();
    } else if (zero_as_empty_ && position == 0) {
        identifier = "?";
    } else if (is_sentinel_code(position)) {
        // The field mark separates the words from the label in the listing copy.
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
    // Traced with a prefix of 20 and "  Total": head is 13, the title is right-aligned in the
    // first 12 columns, the field mark takes the 13th and the tail fills the last 7. When nothing
    // is left of head, the tail alone is placed, its left part cut if need be.
    const int head = prefix_width_ - static_cast<int>(tail.size());
    if (head > 0) {
        if (title_in_label) {
            std::string label = blanks(head - 1);
            const std::string_view title =
                trim(title_.starts_with('\\') ? title_.substr(1) : title_);
            // The title is cut at its right end first, so place_right has nothing left to cut and
            // the title's beginning is kept.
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

// A column of -1 stands for a value outside the matrix, such as a revised row total; it belongs to
// no integer column and takes the general format. An integer column prints without decimals even
// when the rest is in exponent form.
std::string MatrixPrinter::value_field(double value, int column) const {
    if (is_empty_cell(value)) return blanks(column_width_);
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
    // block_line_width() must be at least prefix_width_ + 1, or the cast would turn a negative
    // count into a huge one. The dashes begin under the first value, past the prefix and one
    // separator.
    print_line(" " + blanks(prefix_width_ + 1) +
               std::string(static_cast<std::size_t>(block_line_width() - prefix_width_ - 1), '-'));
}

void MatrixPrinter::print_separator_line() {
    print_line(grid_ ? grid_rule_line() : " ");
    rule_was_last_ = grid_;
}

// Prints a row's values and then what belongs under it, in a fixed order: percentage lines, the
// revised totals after the total row, and the separator line.
void MatrixPrinter::print_row(int row) {
    const bool total = is_total_row(row);
    const int last_shown = last_shown_column(row);
    char separator = separator_;
    std::string line;
    if (total) {
        if (single_spacing_ && (compact_total_ || group_size_ > 0)) print_dash_rule();
        // The '0' sets the total off by a blank line; a compact total follows directly.
        line += compact_total_ ? ' ' : '0';
        std::string tail = "  Total";
        if (group_size_ > 0) {
            tail = "    ALL";
            // Each group level after the first adds an empty field for the copy: with three levels
            // the tail is " ? ?    ALL".
            for (int k = 1; k < group_levels_; ++k) tail.insert(0, " ?");
        }
        line += tail_prefix(tail, heading_free_);
        // A visible separator is not carried through the total row; the field mark stays, as it
        // prints as a blank anyway.
        if (separator != kFieldMark) separator = ' ';
    } else {
        line += ' ';
        line += row_prefix(row);
    }
    for (int j = block_first_; j <= last_shown; ++j) {
        line += separator;
        line += value_field(at(row, j), j);
    }
    // A row of a lower triangle that stops before the last column has neither a revised total nor
    // a closing separator.
    if (last_shown == columns_ - 1) {
        if (revised_) {
            line += kFieldMark;
            line += value_field(revised_row_totals_[static_cast<std::size_t>(row)], -1);
        }
        line += separator;
    }
    print_line(line);
    // Cleared before the lines below, because print_separator_line may set it again for this row.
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
        // Only one more line is needed, so it may fill the page exactly: at length 60 it still
        // fits after 59 lines, not after 60. The new page does not repeat the heading.
        if (page_length > 0 && listing_state().LineCount + 1 > page_length) {
            start_new_page();
            if (run_status().CancelFlag) return;
        }
        print_revised_row();
    }
    if (separator_follows(row)) print_separator_line();
}

// Runs through the whole block, without the triangle's limit, and adds the grand total only in the
// block that holds the last column.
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

// With a total column the base is read from it, or from the revised totals. Otherwise the whole
// row is added up, not just the current block, so that percentages agree from block to block.
double MatrixPrinter::row_base(int row) const {
    if (total_column_)
        return revised_ ? revised_row_totals_[static_cast<std::size_t>(row)]
                        : at(row, columns_ - 1);
    double sum = 0.0;
    for (int j = 0; j < columns_; ++j) sum += at(row, j);
    return sum;
}

// As row_base, down the column: the total row or its revised value when there is one, else the sum
// of all rows.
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
    // With a total row but no total column, the grand total is the sum of the column totals.
    if (total_row_) {
        double sum = 0.0;
        for (int j = 0; j < columns_; ++j) sum += at(rows_ - 1, j);
        return sum;
    }
    // Without any totals the percentages are relative to largest_value_, so a cell equal to it
    // shows 100.00.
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
    // Row and total percentages share one base for the line, so it is worked out once; column
    // percentages need their own for each cell. The one-row layout uses the row's base whatever
    // the kind.
    const double line_base =
        kind == PercentKind::Row || one_row_layout_ ? row_base(row) : grand_base();

    std::string line = " " + prefix;
    for (int j = block_first_; j <= last_shown; ++j) {
        const double base =
            kind == PercentKind::Column && !one_row_layout_ ? column_base(j) : line_base;
        // A base of zero or below gives 0 instead of a division by zero or a reversed sign; a cell
        // of 3 on a base of 12 gives 25.00.
        double percent = base > 0.0 ? 100.0 * at(row, j) / base : 0.0;
        // Anything that would round to zero is made exactly 0, so that -0.001 does not print as
        // "-0.00".
        if (std::fabs(percent) < 0.005) percent = 0.0;
        line += separator;
        line += format_fixed(percent, column_width_, 2);
    }
    if (last_shown == columns_ - 1) {
        if (revised_) {
            line += kFieldMark;
            // The revised column has no percentage; the blank field keeps the line as long as the
            // row above it.
            line += blanks(column_width_);
        }
        line += separator;
    }
    print_line(line);
}

}  // namespace kalv::core::matrix_print
