/*
 * Turns a labelled CSV layout into a fixed-width dictionary and data file. The header rows are
 * read top to bottom into one list of variables, which is then numbered, laid out in the record
 * and written, and guides the conversion of the data lines. The steps share the current line and
 * its field positions; a first data line met while looking for optional header rows is kept for
 * the data step. A step that fails returns false, which ends the run before DICTOUT becomes
 * DICTIN.
 */
#include "datamgmt/import/spreadsheet_csv.h"

#include "core/cases/field_values.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "datamgmt/common/dictionary_output.h"
#include "datamgmt/import/text_lines.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kalv::datamgmt {
namespace {

using core::DelimitedField;

constexpr std::string_view kInvalidFile = "Invalid Kalvenstat Excel CSV file";
constexpr char kQuote = '"';
constexpr int kMaxVariableNumber = 99999;  // the dictionary's five columns
constexpr std::size_t kSheetNameLength = 24;
// The size of the double that store_real writes. It equals the default width of
// SpreadsheetVariable, which F fields keep outside FIXDICT, so the two must change together.
constexpr int kNumberWidth = 8;
constexpr int kDefaultTextWidth = 24;
constexpr int kSheetMaxDecimals = 15;
constexpr int kFirstLabelSequence = 10;
// Compared with cases times record length: 100 cases of 100 bytes give 10000 and no hint, 101
// cases give 10100 and the hint.
constexpr long long kSheetTransHintSize = 10001;

// The result points into `line` and goes stale when the line is read anew. An index past the last
// field gives an empty view, so a short row reads as blank fields.
std::string_view field_at(const std::string& line, const std::vector<DelimitedField>& fields,
                          std::size_t k) {
    if (k >= fields.size()) return {};
    return std::string_view(line).substr(static_cast<std::size_t>(fields[k].start - 1),
                                         static_cast<std::size_t>(fields[k].length));
}

bool is_blank(std::string_view text) { return core::trim(text).empty(); }

// The number of a cell; R and Python write exponents in lower case.
bool parse_cell(std::string_view text, double& value) {
    bool error = false;
    value = core::parse_real_text(core::to_upper(text), error);
    return !error;
}

// The integer part of a code cell; false when it is no number or out of range.
bool parse_code(std::string_view text, int& code) {
    double value = 0.0;
    if (!parse_cell(text, value)) return false;
    // Cutting the fraction before the range test accepts 2147483647.5 as 2147483647, and -1.9
    // becomes -1. NaN fails the comparisons, so the negated test stops it before the cast.
    const double whole = std::trunc(value);
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()))
        return false;
    code = static_cast<int>(whole);
    return true;
}

// Writes the lowest byte first by shifting, whatever the byte order of the host: 1.0 becomes six
// zero bytes, then F0 and 3F. The caller provides kNumberWidth bytes at `field`.
void store_real(char* field, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < kNumberWidth; ++i) {
        field[i] = static_cast<char>(bits & 0xFFu);
        bits >>= 8;
    }
}

class Converter {
public:
    explicit Converter(int header_record_length) : header_record_length_(header_record_length) {}

    void run() {
        core::print_command_files();
        fixdict_ = core::trim(core::session_state().CurrentCommandName) == "FIXDICT";
        // Room for the row label, MaxVariables values and one more, so that too_many can see the
        // excess: a limit of 100 gives 102 fields.
        capacity_ = core::session_settings().MaxVariables + 2;
        if (!lines_.open("EXCELDAT")) return;
        if (!lines_.next(line_)) {
            if (!core::aborted()) refuse(kInvalidFile);
            return;
        }
        if (!read_header() || !number_variables() || !lay_out()) return;
        if (!write_dictionary()) return;
        if (!fixdict_ && !write_data()) return;
        lines_.close();
        core::assign_file("EXCELDAT", "");
        core::reassign_unit_file("DICTOUT", "DICTIN");
    }

private:
    void refuse(std::string_view message) {
        core::report_error(message);
        core::set_abort_flag();
        lines_.close();
    }

    // Reads and splits the next line; false at the end or after a failure.
    bool next_row(int capacity) {
        if (!lines_.next(line_)) return false;
        core::split_delimited_fields(line_, capacity, kQuote, std::string_view(&separator_, 1), fields_);
        return true;
    }

    // The text of the first field, without its quotes.
    std::string_view row_label() const { return field_at(line_, fields_, 0); }
    std::string_view cell(std::size_t variable) const { return field_at(line_, fields_, variable + 1); }

    // The next header row, which must begin with `label`.
    bool header_row(std::string_view label) {
        // A missing row is refused as a bad layout, while a read failure keeps its own message.
        // The label test heeds case and looks at the beginning only, so VARIABLE passes for VARI.
        if (!next_row(capacity_)) {
            if (!core::aborted()) refuse(kInvalidFile);
            return false;
        }
        if (!row_label().starts_with(label)) {
            refuse(kInvalidFile);
            return false;
        }
        return true;
    }

    // Called after a variable is added, so the limit itself still passes.
    // refuse_too_many_variables knows nothing of lines_, hence the close here.
    bool too_many(std::size_t count) {
        if (count <= static_cast<std::size_t>(core::session_settings().MaxVariables)) return false;
        refuse_too_many_variables();
        lines_.close();
        return true;
    }

    // The VARI row, or NAME when VARI gives no number, fixes the length of variables_; later rows
    // are matched to it by position. Views from cell die with the next row, so what must last is
    // copied.
    bool read_header() {
        if (!header_row("VARI")) return false;
        for (std::size_t k = 0; k + 1 < fields_.size(); ++k) {
            std::string_view text = core::trim(cell(k));
            if (text.empty()) break;
            if (text.front() == 'V') text.remove_prefix(1);
            double value = 0.0;
            // The bound is one above the greatest number because the cast cuts the fraction:
            // 99999.5 becomes 99999, while 100000 ends the list. A 0 is accepted here and replaced
            // in number_variables.
            if (!parse_cell(text, value) || !(value >= 0.0 && value < kMaxVariableNumber + 1.0)) break;
            variables_.emplace_back();
            variables_.back().number = static_cast<int>(value);
            if (too_many(variables_.size())) return false;
        }

        if (!header_row("NAME")) return false;
        if (!variables_.empty()) {
            for (std::size_t k = 0; k < variables_.size(); ++k) {
                const std::string_view text = cell(k);
                variables_[k].name = is_blank(text) ? "Variable V" + std::to_string(k + 1)
                                                    : std::string(text.substr(0, kSheetNameLength));
            }
        } else {
            // Without numbers the names define the variables, numbered from 1.
            for (std::size_t k = 0; k + 1 < fields_.size() && !is_blank(cell(k)); ++k) {
                variables_.emplace_back();
                variables_.back().number = static_cast<int>(k) + 1;
                variables_.back().name = std::string(cell(k).substr(0, kSheetNameLength));
                if (too_many(variables_.size())) return false;
            }
        }
        if (variables_.empty()) {
            refuse("No variable numbers or names found");
            return false;
        }

        if (!header_row("TYPE")) return false;
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            const std::string_view text = cell(k);
            if (text.empty()) continue;
            const char type = core::to_upper(text.substr(0, 1))[0];
            // FIXDICT takes the letter as given. Elsewhere a letter other than the alphabetic and
            // character integer ones leaves the default F.
            if (fixdict_ || type == core::kAlphabetic || type == core::kCharacterInteger)
                variables_[k].type = type;
        }

        if (!header_row("MD1")) return false;
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            int& md1 = variables_[k].md1;
            // Blank and bad codes both end as MissingValue, but the bad ones are counted.
            // convert_spreadsheet_row stores this code for an empty or unreadable number.
            md1 = static_cast<int>(core::MissingValue);
            if (!is_blank(cell(k)) && !parse_code(cell(k), md1)) {
                md1 = static_cast<int>(core::MissingValue);
                ++md1_errors_;
            }
        }

        if (!header_row("MD2")) return false;
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            int& md2 = variables_[k].md2;
            if (is_blank(cell(k))) {
                md2 = static_cast<int>(core::MissingValue);
            } else if (!parse_code(cell(k), md2)) {
                // Unlike MD1, a bad MD2 differs from a blank one: it gets InvalidValue, the blank
                // one MissingValue.
                md2 = static_cast<int>(core::InvalidValue);
                ++md2_errors_;
            }
        }

        if (!header_row("NDEC")) return false;
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            if (is_blank(cell(k))) continue;
            bool error = false;
            const int ndec = core::parse_variable_number(core::trim(cell(k)), error);
            // More decimals than a field can scale by are an error too.
            if (error || ndec < 0 || ndec > kSheetMaxDecimals) {
                ++ndec_errors_;
            } else {
                variables_[k].ndec = ndec;
            }
        }

        if (!header_row("WIDTH")) return false;
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            SpreadsheetVariable& variable = variables_[k];
            // Outside FIXDICT an F field is stored as an 8-byte real whatever this row says, so
            // its width is not read.
            if (!fixdict_ && variable.type == 'F') continue;
            const std::string_view text = k + 1 < fields_.size() ? core::trim(cell(k)) : "24";
            bool error = false;
            const int width = core::parse_variable_number(text, error);
            // An unreadable or out-of-range width becomes 24, so lay_out can count on a width of
            // at least 1.
            variable.width = error || width < 1 || width > core::kMaxDictionaryWidth ? kDefaultTextWidth : width;
        }

        // An optional LOC row (FIXDICT keeps the locations of the dictionary
        // it corrects, whose data stay as they are; other modes skip it),
        // then an optional LABELS row; any other line is the first data line.
        pending_data_ = next_row(capacity_);
        // False from next_row may be the plain end of the file, which is allowed here and gives no
        // cases; the abort flag tells a failure apart.
        if (core::aborted()) return false;
        if (pending_data_ && row_label().starts_with("LOC")) {
            if (fixdict_) given_locs_ = read_locations();
            pending_data_ = next_row(capacity_);
            if (core::aborted()) return false;
        }
        // Seven characters leave room for one character before the word, so LABELS and XLABELS
        // both match.
        if (pending_data_ && row_label().substr(0, 7).find("LABELS") != std::string_view::npos) {
            labels_.resize(variables_.size());
            for (std::size_t k = 0; k < variables_.size(); ++k) labels_[k] = std::string(cell(k));
            // This line is used up, so write_data reads the first case itself. Without a LABELS
            // row, line_ and fields_ must stay untouched until then.
            pending_data_ = false;
        }
        return true;
    }

    // Each variable's location from the LOC row; 0 (the running location)
    // for a blank, non-numeric or below-1 field.
    std::vector<int> read_locations() const {
        std::vector<int> locs(variables_.size(), 0);
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            bool error = false;
            const int loc = core::parse_variable_number(core::trim(cell(k)), error);
            if (!error && loc >= 1 && loc <= core::kMaxRecordLength) locs[k] = loc;
        }
        return locs;
    }

    // A first number 0 is 1, any other 0 the number before it plus one. A
    // number met twice is refused before anything is written.
    bool number_variables() {
        int previous = 0;
        for (SpreadsheetVariable& variable : variables_) {
            // Numbers 0, 0, 5, 0 become 1, 2, 5, 6. A filled-in number can meet a given one: 2, 1,
            // 0 becomes 2, 1, 2 and V2 is refused.
            if (variable.number == 0) variable.number = previous + 1;
            previous = variable.number;
        }
        std::vector<int> sorted;
        sorted.reserve(variables_.size());
        for (const SpreadsheetVariable& variable : variables_) sorted.push_back(variable.number);
        // Must come before the sort, after which the test would always hold. write_dictionary
        // sorts DICTOUT when this is false.
        ascending_ = std::is_sorted(sorted.begin(), sorted.end());
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice == sorted.end()) return true;
        refuse("Duplicate variable number: V" + std::to_string(*twice));
        return false;
    }

    // Places fields in file order: widths 8, 24 and 3 give locations 1, 9 and 33 and a record of
    // 35 bytes. A location given to FIXDICT wins, but the running location still advances by the
    // widths alone, so the length check uses the furthest byte reached and not the sum.
    bool lay_out() {
        long long loc = 1;
        long long end = 0;  // the last byte any field reaches
        for (std::size_t k = 0; k < variables_.size(); ++k) {
            SpreadsheetVariable& variable = variables_[k];
            const int given = k < given_locs_.size() ? given_locs_[k] : 0;
            // The sum is held to one past the limit, so the cast cannot overflow and `end` still
            // exceeds kMaxRecordLength for the check below.
            variable.loc = given > 0 ? given : static_cast<int>(std::min<long long>(loc, core::kMaxRecordLength + 1));
            end = std::max(end, static_cast<long long>(variable.loc) + variable.width - 1);
            loc += variable.width;
        }
        if (!record_length_fits(end)) {
            lines_.close();
            return false;
        }
        record_length_ = static_cast<int>(loc - 1);
        return true;
    }

    bool write_dictionary() {
        core::LogicalFile dictionary;
        if (!open_held_output("DICTOUT", dictionary, core::kDictionaryRecordLength)) {
            lines_.close();
            return false;
        }
        core::write_record(dictionary, core::format_dictionary_header_record(header_record_length_),
                           core::kDictionaryRecordLength);
        for (std::size_t k = 0; k < variables_.size() && !core::aborted(); ++k) {
            const SpreadsheetVariable& v = variables_[k];
            const core::DictionaryVariable record{v.number, v.loc, v.width, v.ndec, v.type, 0,
                                                  v.md1,    v.md2, "CSV",   v.name};
            core::write_record(dictionary, core::format_dictionary_variable_record(record),
                               core::kDictionaryRecordLength);
            // labels_ is empty without a LABELS row, hence the size test. The label records follow
            // their variable's record, and their sequence starts afresh for each variable.
            if (k < labels_.size() && !is_blank(labels_[k]) && !core::aborted()) {
                int sequence = kFirstLabelSequence;
                core::parse_labels_string(dictionary, labels_[k], v.number, 0, sequence);
            }
        }
        // Noted before the close, which can fail too: `written` chooses between KEEP and DELETE,
        // and the later tests catch a failure in closing or sorting.
        const bool written = !core::aborted();
        core::close_logical_file(dictionary, written ? "KEEP" : "DELETE");
        if (written && !core::aborted() && !ascending_) core::sort_dictionary_file("DICTOUT");
        if (!core::aborted()) return true;
        lines_.close();
        return false;
    }

    // True when the line holds no value for any variable.
    bool ends_data() const {
        // A line with nothing but a label has no value to test and so ends the data. The pending
        // first line was split with the larger capacity_; min keeps its surplus fields out of the
        // test.
        const std::size_t values = std::min(fields_.size(), variables_.size() + 1);
        for (std::size_t k = 1; k < values; ++k)
            if (!is_blank(field_at(line_, fields_, k))) return false;
        return true;
    }

    bool write_data() {
        core::LogicalFile data;
        if (!open_held_output("DATAOUT", data, record_length_)) {
            lines_.close();
            return false;
        }
        // One buffer serves all cases, so convert_spreadsheet_row must fill every field again for
        // each case.
        std::string record(static_cast<std::size_t>(record_length_), ' ');
        const int capacity = static_cast<int>(variables_.size()) + 1;
        long long cases = 0;
        long long missing = 0;
        // With pending_data_ set, the first case is already in line_, and the || keeps next_row
        // from reading past it.
        for (bool have = pending_data_ || next_row(capacity); have && !ends_data();
             have = next_row(capacity)) {
            convert_spreadsheet_row(line_, fields_, variables_, record, missing);
            core::write_record(data, record, record_length_);
            if (core::aborted()) break;
            ++cases;
            core::report_read_progress(cases);
        }
        // The loop also ends when next_row fails, which looks the same there as the end of the
        // file; the flag decides whether the data are kept.
        if (core::aborted()) {
            core::close_logical_file(data, "DELETE");
            lines_.close();
            return false;
        }
        core::close_logical_file(data, "KEEP");
        if (core::aborted()) return false;

        // The leading 0 is a carriage control character, like the one LISTDATA uses for double
        // spacing, not a digit of the count.
        core::print_line("0" + std::to_string(variables_.size()) + " variables and " + std::to_string(cases) +
                         " cases");
        if (missing >= 1)
            core::print_line("0" + std::to_string(missing) + " missing or bad data found; set to MD1 code.");
        if (ndec_errors_ >= 1)
            core::print_line("0" + std::to_string(ndec_errors_) +
                             " errors in display decimal places requested; set to 0.");
        if (md1_errors_ + md2_errors_ >= 1)
            core::print_line("0" + std::to_string(md1_errors_) + " errors in MD1 and " +
                             std::to_string(md2_errors_) + " errors in MD2 values found; set to default MD codes.");
        core::reassign_unit_file("DATAOUT", "DATAIN");
        if (core::aborted()) return false;
        if (cases * record_length_ >= kSheetTransHintSize)
            core::print_line("0***** Use TRANS to change variable types and field widths to character numeric "
                             "or integer to save up to " +
                             megabytes_to_save(cases, record_length_) + "MB and run time.");
        return true;
    }

    int header_record_length_;
    bool fixdict_ = false;
    char separator_ = core::session_state().CsvDelimiter;
    int capacity_ = 0;
    TextLineReader lines_;
    std::string line_;
    // Positions within line_, valid for the line they were split from.
    std::vector<DelimitedField> fields_;
    std::vector<SpreadsheetVariable> variables_;
    std::vector<std::string> labels_;
    std::vector<int> given_locs_;  // FIXDICT's LOC row; empty without one
    bool pending_data_ = false;  // line_ holds the first data line
    bool ascending_ = true;
    int record_length_ = 0;
    int ndec_errors_ = 0;
    int md1_errors_ = 0;
    int md2_errors_ = 0;
};

}  // namespace

bool is_spreadsheet_csv(std::string_view first_line) {
    std::string_view text = core::trim(first_line);
    if (text.starts_with(kQuote)) text.remove_prefix(1);
    return text.starts_with("To Save");
}

void convert_excel_csv(int header_record_length) {
    Converter(header_record_length).run();
}

// Expects `fields` split from this very line, a record reaching to the end of the last field, and
// F variables 8 bytes wide. Number cells are put in upper case inside `line`, which keeps the
// positions of the other fields.
void convert_spreadsheet_row(std::string& line, const std::vector<DelimitedField>& fields,
                             const std::vector<SpreadsheetVariable>& variables, std::string& record,
                             long long& missing) {
    for (std::size_t k = 0; k < variables.size(); ++k) {
        const SpreadsheetVariable& variable = variables[k];
        char* field = record.data() + (variable.loc - 1);
        const auto width = static_cast<std::size_t>(variable.width);
        const bool present = k + 1 < fields.size();
        const DelimitedField cell = present ? fields[k + 1] : DelimitedField{};
        const auto start = static_cast<std::size_t>(std::max(cell.start - 1, 0));
        const std::string_view text = present ? std::string_view(line).substr(start, static_cast<std::size_t>(cell.length))
                                              : std::string_view();
        const bool empty = is_blank(text);
        if (empty) ++missing;
        if (variable.type == 'F') {
            // Stays MD1 unless a number can be read. An empty cell was counted above and an
            // unreadable one is counted below, so no cell counts twice.
            double value = variable.md1;
            if (!empty) {
                // R and Python write exponents in lower case.
                for (std::size_t i = start; i < start + text.size(); ++i)
                    line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
                bool error = false;
                const double read = core::parse_real_text(std::string_view(line).substr(start, text.size()), error);
                if (error) {
                    ++missing;
                } else {
                    value = read;
                }
            }
            store_real(field, value);
            continue;
        }
        // Clears what the previous case left in the reused record; an empty A or C value then
        // stays blank.
        std::memset(field, ' ', width);
        if (empty) continue;
        // At width 4, Berlin is cut to Berl. At width 5, the C value 42 lands at offset 3 after
        // three blanks, while A text begins at offset 0.
        const std::string_view shown = core::trim_right(text).substr(0, width);
        const std::size_t at = variable.type == core::kCharacterInteger ? width - shown.size() : 0;
        std::memcpy(field + at, shown.data(), shown.size());
    }
}

}  // namespace kalv::datamgmt
