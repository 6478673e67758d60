/*
 * Prints one summary page that compares a reported group of values with a reference group. A
 * counts table for the non-transfer variables comes first, then a block for each of them with
 * reported values: statistics for numbers, frequencies for codes. Both kinds of block build three
 * columns, the third merged from the first two, and pass their cells through the same row builder.
 * The groups are only read; names, types, codes and the case count come from the run in progress,
 * so the code tables must be complete before the call.
 */
#include "impute/procedure/summary_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "impute/procedure/code_tables.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/text.h"

namespace impute::procedure {
namespace {

using runtime::ensure_listing_lines;
using runtime::format_text;
using runtime::print_listing_line;

constexpr int kColumn = 18;
// A frequency cell is 11 characters of count and 7 of percentage, which together fill kColumn.
constexpr int kFrequencyWidth = 11;
// Eight characters hold the heading "Variable", the statistic labels and a character code of full
// length.
constexpr std::size_t kLeastNameWidth = 8;

// One of a table's three columns: the reference group, the reported group, both.
struct Column {
    double minimum = 0.0;
    double maximum = 0.0;
    MomentSums sums;
};

Column column_of(const StatisticGroups& groups, int group, int variable) {
    const std::int64_t at = groups.at(group, variable);
    return {groups.minimum[at], groups.maximum[at], groups.moments(at)};
}

Column combined(const Column& a, const Column& b) {
    return {std::min(a.minimum, b.minimum), std::max(a.maximum, b.maximum), merge_moment_sums(a.sums, b.sums)};
}

// Divides by the count, so callers must skip empty columns. For 1001, 1002 and 1006 the origin is
// 1001 and the deviation sum 6, giving 1001 + 6 / 3 = 1003.
double mean_of(const Column& c) {
    return c.sums.origin + c.sums.deviation_sum / static_cast<double>(c.sums.count);
}

// The sample formula with divisor n - 1; a single value gives 0. For 1001, 1002 and 1006 the
// squares sum to 26, so 26 - 36 / 3 = 14, and the result is the root of 14 / 2, about 2.65.
double standard_deviation(const Column& c) {
    const MomentSums& s = c.sums;
    if (s.count <= 1) return 0.0;
    const double difference = s.deviation_squares - s.deviation_sum * s.deviation_sum / static_cast<double>(s.count);
    // Rounding can leave a tiny negative difference when the values are nearly equal; it counts as
    // 0 and does not reach the square root.
    return difference > 0.0 ? std::sqrt(difference / static_cast<double>(s.count - 1)) : 0.0;
}

// The non-transfer model variables are listed.
bool listed(int variable) { return (impute_run().control.type_words[variable] & kTransferBit) == 0; }

int name_width() {
    const ImputeRun& run = impute_run();
    std::size_t width = kLeastNameWidth;
    for (int v = 0; v < run.parameters.model_variable_count; ++v) {
        if (listed(v)) width = std::max(width, std::strlen(run.control.name_of(v)));
    }
    return static_cast<int>(width);
}

// Indices are 0-based and printed from 1. A title appears where it tells tables apart: multiple 2
// of 5 without implicates gives "Imputation 3", while a single imputation without implicates gives
// an empty string, which the caller takes as no title line.
std::string title_of(int multiple, int implicate) {
    const RunParameters& p = impute_run().parameters;
    if (p.multiples > 0 && p.implicates > 0) {
        if (implicate < 0) return format_text("Imputation %d", multiple + 1);
        return format_text("Imputation %d, implicate %d", multiple + 1, implicate + 1);
    }
    if (p.multiples >= 2) return format_text("Imputation %d", multiple + 1);
    if (p.multiples == 0 && p.implicates >= 2) return format_text("Implicate %d", implicate + 1);
    return "";
}

// A row: the label right-aligned in width, then per column its cell, or
// blanks for a column without values; the row ends before a combined column
// without values.
std::string row_of(int width, const char* label, const Column (&columns)[3], const std::string (&cells)[3]) {
    // The width is a minimum: a longer label is kept whole and pushes the cells to the right.
    std::string row = format_text("%*s", width, label);
    for (int k = 0; k < 3; ++k) {
        if (columns[k].sums.count > 0) {
            row += cells[k];
        } else if (k < 2) {
            row.append(kColumn, ' ');
        }
    }
    return row;
}

std::string number_cell(double value) { return format_text("%*g", kColumn, value); }

struct Table {
    const StatisticGroups& groups;
    int reference;
    int reported;
    int width;
    const char* reported_heading;  // "Imputed" or "Synthesized"
};

void print_counts(const Table& t, const std::string& header) {
    const ImputeRun& run = impute_run();
    for (int v = 0; v < run.parameters.model_variable_count; ++v) {
        if (!listed(v)) continue;
        // A true result means the heading has to be printed again before the row.
        if (ensure_listing_lines(1)) print_listing_line(header, 1);
        const long reference = t.groups.counts[t.groups.at(t.reference, v)];
        const long reported = t.groups.counts[t.groups.at(t.reported, v)];
        // The third figure is the excess of both counts over the cases read. With 100 cases, 80
        // observed and 25 reported values, 5 cases are counted in both groups.
        print_listing_line(format_text("%-*s%*ld%*ld%*ld", t.width, run.control.name_of(v), kColumn, reference,
                                       kColumn, reported, kColumn, reference + reported - run.case_count),
                           1);
    }
}

std::string block_title(int variable) { return std::string("Variable ") + impute_run().control.name_of(variable); }

std::string block_header(const Table& t) {
    return format_text("%*s%*s%*s%*s", t.width, " ", kColumn, "Observed", kColumn, t.reported_heading, kColumn,
                       "Combined");
}

void print_numeric_block(const Table& t, int variable) {
    const Column a = column_of(t.groups, t.reference, variable);
    const Column b = column_of(t.groups, t.reported, variable);
    const Column columns[3] = {a, b, combined(a, b)};
    // Eight lines keep the block together: the title at spacing 2, the heading and five
    // statistics. The request is an argument of the print call, so it is settled before the title
    // goes out.
    print_listing_line(block_title(variable), ensure_listing_lines(8) ? 1 : 2);
    print_listing_line(block_header(t), 1);
    struct Statistic {
        const char* label;
        std::string (*cell)(const Column&);
    };
    // The lambdas capture nothing and so convert to plain function pointers. They are called for
    // columns with values, which the mean's division relies on.
    static const Statistic kStatistics[] = {
        {"Number", [](const Column& c) { return format_text("%*ld", kColumn, c.sums.count); }},
        {"Minimum", [](const Column& c) { return number_cell(c.minimum); }},
        {"Maximum", [](const Column& c) { return number_cell(c.maximum); }},
        {"Mean", [](const Column& c) { return number_cell(mean_of(c)); }},
        {"Std Dev", [](const Column& c) { return number_cell(standard_deviation(c)); }},
    };
    for (const Statistic& statistic : kStatistics) {
        std::string cells[3];
        for (int k = 0; k < 3; ++k) {
            if (columns[k].sums.count > 0) cells[k] = statistic.cell(columns[k]);
        }
        print_listing_line(row_of(t.width, statistic.label, columns, cells), 1);
    }
}

void print_categorical_block(const Table& t, int variable) {
    const ImputeRun& run = impute_run();
    const Column a = column_of(t.groups, t.reference, variable);
    const Column b = column_of(t.groups, t.reported, variable);
    const Column columns[3] = {a, b, combined(a, b)};
    const std::string title = block_title(variable);
    const std::string header = block_header(t);
    // Five lines are the title at spacing 2, two heading lines and the first code's row, so the
    // headings do not stand alone at the end of a page. Later rows ask for their own line.
    print_listing_line(title, ensure_listing_lines(5) ? 1 : 2);
    print_listing_line(header, 1);
    print_listing_line(format_text("%*s%*s%*s%*s", t.width, "Code", kColumn, "Freq    Per", kColumn, "Freq    Per",
                                   kColumn, "Freq    Per"),
                       1);

    const int first = run.code_offsets[variable];
    std::vector<int> codes(static_cast<std::size_t>(run.category_counts[variable]));
    // Positions in the code tables are sorted, not the codes themselves: the tables keep their
    // order, and each position still finds its frequencies in both groups.
    for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = first + static_cast<int>(k);
    const bool character = has_character_codes(variable);
    std::sort(codes.begin(), codes.end(), [character](int x, int y) {
        return (character ? compare_string_codes(x, y) : compare_double_codes(x, y)) < 0;
    });

    const auto print_row = [&](const std::string& row) {
        if (ensure_listing_lines(1)) {
            print_listing_line(title, 1);
            print_listing_line(header, 1);
        }
        print_listing_line(row, 1);
    };
    for (int code : codes) {
        const long frequencies[2] = {t.groups.frequencies[t.groups.code_at(t.reference, code)],
                                     t.groups.frequencies[t.groups.code_at(t.reported, code)]};
        const long counts[3] = {frequencies[0], frequencies[1], frequencies[0] + frequencies[1]};
        std::string cells[3];
        for (int k = 0; k < 3; ++k) {
            // An empty column has no percentage, and its count would be a zero divisor. Otherwise
            // a code held by 30 of 120 values prints 30 and 25.00.
            if (columns[k].sums.count <= 0) continue;
            cells[k] = format_text("%*ld%7.2f", kFrequencyWidth, counts[k],
                                   100.0 * static_cast<double>(counts[k]) / static_cast<double>(columns[k].sums.count));
        }
        const CodeValue& value = run.code_values[code];
        // The precision of 8 ends the read after the code's bytes, so they need no terminator.
        // Both forms pad the label to the table's width, which is why row_of gets width 0 below.
        const std::string label = character ? format_text("%*.8s", t.width, reinterpret_cast<const char*>(value.bytes))
                                            : format_text("%*g", t.width, value.number());
        print_row(row_of(0, label.c_str(), columns, cells));
    }
    std::string totals[3];
    // Filled for empty columns too; row_of leaves those cells out.
    for (int k = 0; k < 3; ++k) totals[k] = format_text("%*ld 100.00", kFrequencyWidth, columns[k].sums.count);
    print_row(row_of(t.width, "Total", columns, totals));
}

}  // namespace

MomentSums merge_moment_sums(const MomentSums& a, const MomentSums& b) {
    // An empty cell has no first value, so its origin must not enter the shift; the other cell is
    // returned as it is.
    if (a.count == 0) return b;
    if (b.count == 0) return a;
    // b's deviations taken about a's origin: d + shift.
    const double shift = b.origin - a.origin;
    const double n = static_cast<double>(b.count);
    // With 10, 12 in a and 15, 16 in b, the shift is 5. The sum becomes 2 + (1 + 2 * 5) = 13 and
    // the squares 4 + (1 + 5 * (2 + 10)) = 65, the same as taking all four values about 10.
    return {a.count + b.count, a.origin, a.deviation_sum + (b.deviation_sum + n * shift),
            a.deviation_squares + (b.deviation_squares + shift * (2.0 * b.deviation_sum + n * shift))};
}

int compare_double_codes(int a, int b) {
    const double x = impute_run().code_values[a].number();
    const double y = impute_run().code_values[b].number();
    return x < y ? -1 : x > y ? 1 : 0;
}

int compare_string_codes(int a, int b) {
    const int order = std::memcmp(impute_run().code_values[a].bytes, impute_run().code_values[b].bytes, 8);
    // memcmp defines only the sign of its result, so it is reduced to -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void print_summary_tables(const StatisticGroups& groups, int reference, int reported, int multiple, int implicate) {
    const ImputeRun& run = impute_run();
    runtime::print_page_header();
    const std::string title = title_of(multiple, implicate);
    if (!title.empty()) print_listing_line(title, 1);
    const Table table{groups, reference, reported, name_width(), implicate >= 0 ? "Synthesized" : "Imputed"};
    const std::string header = format_text("%-*s%*s%*s%*s", table.width, "Variable", kColumn, "Observed", kColumn,
                                           table.reported_heading, kColumn, "Double counted");
    // The heading is set off by spacing 2 when a title stands above it.
    print_listing_line(header, title.empty() ? 1 : 2);
    print_counts(table, header);
    for (int v = 0; v < run.parameters.model_variable_count; ++v) {
        // A variable without reported values keeps its row in the counts table but gets no block.
        // Within a block, therefore, only the reference column can be empty.
        if (!listed(v) || groups.counts[groups.at(reported, v)] == 0) continue;
        if (holds_numbers(run.control.type_words[v])) {
            print_numeric_block(table, v);
        } else {
            print_categorical_block(table, v);
        }
    }
}

}  // namespace impute::procedure
