// LISTDATA's listing (column groups that fit the line, one pass over the data
// per group) and the check that alphabetic values stay distinct in the 8
// characters RECODE compares.
#include "datamgmt/listdata/listdata.h"

#include "core/allocation_points.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Also the stride of the wrapped names: the lines of the n-th name in a group start at index (n -
// 1) * 4 of the pieces.
constexpr int kNameLines = 4;
constexpr int kFirstColumn = 12;      // where the first variable's field starts
constexpr int kGroupStart = 13;       // the case number's columns, before any field
constexpr int kRecodeCompared = 8;    // characters RECODE compares of a text value
constexpr int kKeptValueLength = 64;
constexpr std::size_t kFirstValueCapacity = 100;  // values per variable; grows by half

// Counts the digits without a sign; 0 counts as one digit.
int digits(int number) { return static_cast<int>(std::to_string(std::abs(number)).size()); }

// Writes `text` into `line` from 1-based column `column`, growing it as needed.
void put(std::string& line, int column, std::string_view text) {
    // The column must be at least 1. Existing text is overwritten, not pushed to the right,
    // because the replaced length equals the new length.
    const auto at = static_cast<std::size_t>(column - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

// A numeric column holding the missing or the invalid value.
bool holds_missing_value(std::string_view field) {
    const std::string_view number = core::trim(field);
    // A blank field is not a missing value, and neither is text that fails to parse; such fields
    // are left as they are.
    if (number.empty()) return false;
    bool error = false;
    const double value = core::parse_real_text(number, error);
    return !error && (value == core::MissingValue || value == core::InvalidValue);
}

// Blanks become zeros; a minus sign moves to the field's first column.
void fill_leading_zeros(std::string& field) {
    // The sign is remembered during the loop and written last: "  -12" becomes "00012" and then
    // "-0012". A minus already in the first column stays there.
    bool negative = false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == ' ') field[i] = '0';
        if (field[i] == '-' && i > 0) {
            field[i] = '0';
            negative = true;
        }
    }
    if (negative) field[0] = '-';
}

// A binary real in its column as a character real would show it, or in
// exponent form when its whole part is too wide.
std::string real_field(double value, int width, int decimals) {
    // The conversion takes its input as field bytes, so the double is laid out as the 8
    // little-endian bytes of a binary real.
    std::array<char, 8> bytes{};
    core::store_little_endian(bytes.data(), std::bit_cast<std::uint64_t>(value));
    std::string field(static_cast<std::size_t>(width), ' ');
    const int result = core::convert_field_value(std::string_view(bytes.data(), bytes.size()), 1, 8, 0,
                                                 core::kBinaryReal, field, 1, width, decimals, core::kCharacterReal);
    // Asterisks mark a value that did not fit, so a successful result alone is not enough to
    // accept the field.
    if (result == 0 && field.find('*') == std::string::npos) return field;
    // Infinity and NaN have no exponent form to fall back on, so they fill the column with
    // asterisks.
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
    // Tries the most decimals first and takes the first form that fits; a width of 10 tries 4, 3,
    // 2, 1 and 0. Below width 6 the loop does not run, and the converted field is returned as it
    // stands.
    for (int d = width - 6; d >= 0; --d) {
        field = core::format_scaled_exponent(value, width, d);
        if (field.find('*') == std::string::npos) return field;
    }
    return field;
}

// Splits the selected variables into groups that fit the line and reads the data once for each
// group. run picks the group and calls list_group, which builds the heading, skips to the first
// case and prints one case_line per listed case. The case counters live in the module data and are
// reset for each pass. The unit set and variable count are taken at construction, so the options
// must have been read by then.
class Listing {
public:
    explicit Listing(ListdataModuleData& data)
        : data_(data), table_(core::unit_set(data.UnitSet).variables), count_(data.VariableCount) {}

    void run();

private:
    // Variable positions are 1-based throughout the class; the vectors behind name and
    // listed_width are 0-based, hence the i - 1 there.
    const core::VariableEntry& entry(int i) const { return table_.entry(i); }
    std::string name(int i) const {
        return static_cast<std::size_t>(i) <= table_.names.size() ? table_.names[static_cast<std::size_t>(i - 1)] : "";
    }
    // The listing column, which for a binary real differs from its 8 bytes.
    int listed_width(int i) const {
        const auto k = static_cast<std::size_t>(i - 1);
        return k < data_.Columns.size() ? data_.Columns[k] : entry(i).output_width;
    }
    // The gap belongs to the field and stands to the left of the value. The cap keeps a single
    // very wide variable on the line: with a line width of 132 no field takes more than 119
    // columns.
    int field_width(int i) const { return std::min(data_.ColumnGap + listed_width(i), data_.LineWidth - 13); }

    void build_heading(int first, int last);
    bool print_heading();
    // Reads one case; false at the end of the data or on failure.
    bool read_one();
    std::string case_line(int first, int last) const;
    bool list_group(int first, int last, bool& data_ended);

    ListdataModuleData& data_;
    core::VariableTable& table_;
    int count_;
    int lines_per_case_ = 1;
    bool recoding_ = false;
    std::vector<std::string> heading_;
    int heading_length_ = 0;
};

void Listing::build_heading(int first, int last) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back(name(i));
    std::vector<std::string> pieces;
    const int lw = data_.LabelWidth;
    // At least one name line is kept even when there are no names, because RECORD has to stand on
    // the last one.
    const int used = std::max(core::wrap_label_lines(pieces, kNameLines, names, lw, lw, false, false), 1);
    heading_.assign(static_cast<std::size_t>(used) + 1, "   ?");
    heading_[0] = "-  ?";
    put(heading_[static_cast<std::size_t>(used)], 1, "    RECORD");
    int start = kFirstColumn;
    for (int i = first; i <= last; ++i) {
        const int w = listed_width(i);
        const int width = field_width(i);
        const int end = start + width - 1;
        put(heading_[0], start, core::format_variable_number(entry(i).number, width, true));
        // Lines the name up with the right edge of the value. With gap 2, start 12, column width
        // 10 and label width 4, values fill columns 14 to 23 and the name starts at 20. When the
        // label is wider than the column, the name starts where the value does.
        const int column = data_.ColumnGap + start + std::max(0, w - lw);
        for (int j = 1; j <= used; ++j) {
            const std::string& piece = pieces[static_cast<std::size_t>((i - first) * kNameLines + j - 1)];
            std::string text = "`" + piece;
            // The text starts one column before the name and must not run into the next field. For
            // start 12, gap 2, width 3 and an 8-character name, it would fill columns 13 to 21;
            // the field ends at 16, so four characters remain.
            if (column - 1 + static_cast<int>(text.size()) - 1 > end)
                text.resize(static_cast<std::size_t>(std::max(end - column + 2, 0)));
            put(heading_[static_cast<std::size_t>(j)], column - 1, text);
        }
        start = end + 1;
    }
    // Every heading line gets the same length, at most the line width.
    heading_length_ = std::min(start - 1, data_.LineWidth);
    for (std::string& line : heading_) line.resize(static_cast<std::size_t>(heading_length_), ' ');
}

bool Listing::print_heading() {
    for (const std::string& line : heading_) {
        core::print_line(line);
        if (core::run_status().CancelFlag) return false;
    }
    return true;
}

bool Listing::read_one() {
    int end = 0;
    core::read_case(data_.UnitSet, end);
    if (core::aborted() || end != 0) return false;
    // Counted only after a successful read, so the count doubles as the number of the current
    // case.
    ++data_.CasesRead;
    return true;
}

std::string Listing::case_line(int first, int last) const {
    // The first 11 columns hold the carriage control in column 1 and the case number in columns 2
    // to 9.
    std::string line(static_cast<std::size_t>(kFirstColumn - 1), ' ');
    line[0] = data_.CarriageControl;
    put(line, 2, core::format_int(data_.CasesRead, 8));
    int start = kFirstColumn;
    for (int i = first; i <= last; ++i) {
        const core::VariableEntry& e = entry(i);
        const int column = start + data_.ColumnGap;
        const bool text = e.output_type == core::kAlphabetic;
        std::string field;
        if (e.output_type == core::kBinaryReal) {
            const double value = core::case_values().real_at(e.output_loc);
            // A binary real is tested as a number, before it is rounded to its column width. The
            // blanks it then becomes are not taken for a missing value by the text test below.
            const bool missing = value == core::MissingValue || value == core::InvalidValue;
            field = missing ? core::blanks(listed_width(i)) : real_field(value, listed_width(i), e.output_ndec);
        } else {
            field = core::case_values().text(e.output_loc, e.output_width);
        }
        if (text) {
            // With a recode set in use, a text value containing a null character is listed as
            // blanks.
            if (recoding_ && field.find('\0') != std::string::npos) field.assign(field.size(), ' ');
        } else {
            if (holds_missing_value(field)) field.assign(field.size(), ' ');
            if (data_.LeadingZeros) fill_leading_zeros(field);
        }
        put(line, column, field);
        start += field_width(i);
    }
    // The heading is limited to the same width, so headings and case lines end alike.
    if (static_cast<int>(line.size()) > data_.LineWidth) line.resize(static_cast<std::size_t>(data_.LineWidth));
    return line;
}

// One pass over the data for variables first..last; false when the listing
// must stop (cancel or failure).
bool Listing::list_group(int first, int last, bool& data_ended) {
    // Each pass counts from zero, so the totals that run prints are those of the last pass, not a
    // sum over the groups.
    data_.CasesRead = 0;
    data_.LinesListed = 0;
    build_heading(first, last);
    data_ended = false;
    const auto reached_last = [this]() { return data_.CasesRead >= data_.LastCase; };

    // Reads past the cases before the first one: a first case of 5 reads four. Data that ends here
    // is a normal end and returns true, without a heading; an abort returns false.
    for (int i = 1; i < data_.FirstCase; ++i) {
        if (reached_last()) return true;
        if (!read_one()) {
            data_ended = !core::aborted();
            return data_ended;
        }
    }
    const core::SessionSettings& settings = core::session_settings();
    // Five lines are the tallest heading: the numbers plus four name lines.
    if (settings.PageBreaks && core::listing_state().LineCount + 5 >= settings.PageLength) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return false;
    }
    if (!print_heading()) return false;

    bool first_case = true;
    while (!reached_last()) {
        // The first listed case takes one read and each later one takes Increment reads, of which
        // only the last is printed. From case 1 with increment 3, cases 1, 4 and 7 are listed.
        const int reads = first_case ? 1 : data_.Increment;
        first_case = false;
        for (int r = 0; r < reads; ++r) {
            // The last case can fall among the skipped ones. With increment 3 and last case 5,
            // cases 1 and 4 are listed, case 5 is read, and the pass stops with 5 read and 2
            // listed.
            if (r > 0 && reached_last()) return true;
            if (!read_one()) {
                data_ended = !core::aborted();
                return data_ended;
            }
        }
        const std::string line = case_line(first, last);
        // A double-spaced case needs two lines. The test comes before printing, so a case that
        // does not fit goes below a fresh heading on the new page.
        if (settings.PageBreaks && core::listing_state().LineCount + lines_per_case_ >= settings.PageLength) {
            core::start_new_page();
            if (core::run_status().CancelFlag) return false;
            if (!print_heading()) return false;
        }
        core::print_line(line);
        if (core::run_status().CancelFlag) {
            core::set_abort_flag();
            return false;
        }
        ++data_.LinesListed;
    }
    return true;
}

void Listing::run() {
    lines_per_case_ = data_.DoubleSpaced ? 2 : 1;
    recoding_ = data_.RecodeSetNumber > 0;
    data_.ColumnGap = 2;
    // One gap serves all columns and is as wide as the neediest variable requires, so that its
    // number fits above a narrow column. Number 1234 over a column of width 1 gives 2 + 4 + 1 - 1
    // = 6; columns wide enough keep the gap at 2.
    for (int i = 1; i <= count_; ++i)
        data_.ColumnGap = std::max(data_.ColumnGap, 2 + digits(entry(i).number) + 1 - listed_width(i));

    int first = 1;
    while (first <= count_) {
        int last = first;
        // A group always takes its first variable, however wide, so the outer loop always
        // advances. Others join while the total stays below the line width: at width 132 with gap
        // 2 and columns of 8, the total grows from 23 by tens to 123, which makes 11 variables.
        int total = kGroupStart + listed_width(first) + data_.ColumnGap;
        while (last < count_ && total + listed_width(last + 1) + data_.ColumnGap < data_.LineWidth) {
            ++last;
            total += listed_width(last) + data_.ColumnGap;
        }
        bool data_ended = false;
        if (!list_group(first, last, data_ended)) return;
        // If no case was read, the remaining groups are not tried.
        if (data_.CasesRead > 0 && last < count_) {
            if (core::listing_state().OutputUnit == core::kWindowUnit && core::show_more_dialog() == core::kCancelButton) {
                core::set_cancelled();
                return;
            }
            core::print_line("0Beginning pass for next group of variables...");
            // A pass that stopped at the last requested case has not reached the end of the data,
            // so it is ended here before the next group reads from the start.
            if (!data_ended) core::end_data_pass(data_.UnitSet, 0);
            first = last + 1;
            continue;
        }
        break;
    }
    core::print_line("0" + core::format_int(data_.CasesRead, 8) + " CASES READ\\" +
                     core::format_int(data_.LinesListed, 9) + " CASES LISTED");
}

}  // namespace

void print_data_listing() {
    Listing listing(listdata_module_data());
    listing.run();
}

// Collects each alphabetic variable's values in a sorted list during one pass, then compares
// neighbours in each list. Whole values are kept rather than their first 8 characters, so that the
// report can show both of the values that clash.
void check_alpha_recode_uniqueness() {
    ListdataModuleData& data = listdata_module_data();
    const core::VariableTable& table = core::unit_set(data.UnitSet).variables;
    const int count = data.VariableCount;
    core::print_line("0Checking alphabetic variables for uniqueness when used in RECODE\\");

    // Without memory for the value lists the check is given up; the listing
    // still follows, from the first case.
    int cases = 0;
    const auto give_up = [&data, &cases]() {
        core::print_line("0Insufficient virtual memory to check uniqueness of alphabetic variables in RECODE");
        if (cases > 0) core::end_data_pass(data.UnitSet, 0);
    };
    std::vector<std::vector<std::string>> values;
    try {
        core::enter_allocation_point(core::AllocationPoint::UniquenessLists);
        // Numeric variables get a list too, which stays empty; that keeps list positions equal to
        // variable positions.
        values.resize(static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i)
            if (table.entry(i).output_type == core::kAlphabetic)
                values[static_cast<std::size_t>(i - 1)].reserve(kFirstValueCapacity);
    } catch (const std::bad_alloc&) {
        give_up();
        return;
    }
    for (;;) {
        int end = 0;
        core::read_case(data.UnitSet, end);
        if (core::aborted() || end != 0) break;
        ++cases;
        for (int i = 1; i <= count; ++i) {
            const core::VariableEntry& entry = table.entry(i);
            if (entry.output_type != core::kAlphabetic) continue;
            const std::string_view field =
                core::case_values().text(entry.output_loc, std::min(entry.output_width, kKeptValueLength));
            std::vector<std::string>& list = values[static_cast<std::size_t>(i - 1)];
            try {
                // Grows a full list by half before the insertion: 100, 150, 225 values. The growth
                // lies inside the try block, so running out of memory here gives up the check
                // instead of ending the command.
                if (list.size() == list.capacity()) {
                    core::enter_allocation_point(core::AllocationPoint::UniquenessLists);
                    list.reserve(list.capacity() + list.capacity() / 2);
                }
                core::find_or_insert_sorted_string(list, field, true, kKeptValueLength);
            } catch (const std::bad_alloc&) {
                give_up();
                return;
            }
        }
    }
    // The read loop ends the same way for an abort and for the end of the data; only the latter
    // goes on to the report.
    if (core::aborted()) return;

    core::print_line("0" + core::format_int(cases, 0) + " CASES READ");
    bool found = false;
    for (int i = 1; i <= count; ++i) {
        const std::vector<std::string>& list = values[static_cast<std::size_t>(i - 1)];
        const std::string name =
            static_cast<std::size_t>(i) <= table.names.size() ? table.names[static_cast<std::size_t>(i - 1)] : "";
        bool variable_shown = false;
        // Sorting puts values with the same first 8 characters next to each other, so comparing
        // neighbours is enough. Three such values give two reports, first with second and second
        // with third.
        for (std::size_t k = 1; k < list.size(); ++k) {
            const std::string& a = list[k - 1];
            const std::string& b = list[k];
            // CALIFORNIA and CALIFORNIAN agree in CALIFORN but differ as a whole, so they are
            // reported.
            if (a.compare(0, kRecodeCompared, b, 0, kRecodeCompared) != 0 || a == b) continue;
            // The variable's heading waits for its first clash, so variables without one print
            // nothing.
            if (!variable_shown) {
                std::string heading = "0 VARIABLE " + core::format_int(table.entry(i).number, 0) + " " + name;
                core::print_line(heading);
                core::print_line(" ");
                variable_shown = true;
            }
            const std::string lead = "      " + a.substr(0, kRecodeCompared) + " IS NOT UNIQUE: ";
            core::print_line(lead + std::string(core::trim_right(a)));
            // Indented by the length of the lead, so the two values stand under each other.
            core::print_line(std::string(lead.size(), ' ') + std::string(core::trim_right(b)));
            found = true;
        }
    }
    if (!found) core::print_line("-All alpha values were unique by the first 8 characters.");
}

}  // namespace kalv::datamgmt
