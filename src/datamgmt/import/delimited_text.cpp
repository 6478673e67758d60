// import_delimited_text: one pass over the file, each line split once and
// converted field by field into the output record; the dictionary follows the
// data, so that it can carry the decimals measured in the data.
#include "datamgmt/import/import.h"

#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/cases/usual_fields.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "datamgmt/common/dictionary_output.h"
#include "datamgmt/import/spreadsheet_csv.h"
#include "datamgmt/import/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kalv::datamgmt {
namespace {

using core::DelimitedField;

// An unconvertible or empty number is stored as InvalidValue, read from this.
constexpr std::string_view kInvalidText = "1600000000";
constexpr std::string_view kDictionaryId = "IMP";
constexpr int kMaxDecimals = 15;
constexpr std::size_t kNameLength = 24;
constexpr long long kTransHintSize = 10000;  // hinted above this many bytes
constexpr int kNoDecimals = -1;              // the decimals row left it empty

// One output variable on its way from layout to dictionary: lay_out fills in name, type, loc and
// width, read_case raises measured as it stores values, and finish writes the entry. loc is the
// 1-based column in the record, so code that indexes record_ subtracts 1.
struct ImportVariable {
    std::string name;
    char type = core::kBinaryReal;
    int loc = 0;
    int width = 0;
    int measured = 0;              // decimals met in the data
    int decimals = kNoDecimals;    // from the decimals row
};

// The decimals a number's text needs: digits after the point less the
// exponent, 0 to 15 (1.5E2 needs none, 1E-05 five).
int measured_decimals(std::string_view text) {
    // The scan stops at an upper-case E or D only, so a lower-case exponent letter has to be
    // raised before the call, as read_case does. For 1.25E-3 it counts two digits after the point,
    // reads the exponent -3, and 2 - (-3) gives 5.
    std::size_t exponent_at = 0;
    long long digits = 0;
    bool after_point = false;
    for (; exponent_at < text.size() && text[exponent_at] != 'E' && text[exponent_at] != 'D'; ++exponent_at) {
        const char c = text[exponent_at];
        if (c == '.') after_point = true;
        else if (after_point && c >= '0' && c <= '9') ++digits;
    }
    long long exponent = 0;
    if (exponent_at < text.size()) {
        bool error = false;
        const int value = core::parse_variable_number(core::trim(text.substr(exponent_at + 1)), error);
        // An exponent that does not parse counts as 0, and the digits after the point decide
        // alone.
        if (!error) exponent = value;
    }
    // Clamped before the cast, since the exponent can be far out of range: 1E-300 would ask for
    // 300 places and gets 15, 1E20 would give -20 and gets 0.
    return static_cast<int>(std::clamp(digits - exponent, 0LL, static_cast<long long>(kMaxDecimals)));
}

// Text: the characters after its first point, at most 15.
int text_decimals(std::string_view text) {
    // Goes by position alone, so what follows the point need not be digits: "A1.250" gives 3, and
    // a point in last place gives 0.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return 0;
    return static_cast<int>(std::min<std::size_t>(text.size() - point - 1, kMaxDecimals));
}

// Holds what outlives a single line. line_ is the one input buffer: fields_ keeps 1-based
// positions in it, and a view from field() is good only until the next next_line() or split().
// count_ is 0 until the first split line fixes the number of variables; a decimals row can still
// raise it, a later data line cannot. record_ is sized once by lay_out and then overwritten in
// place for each case.
class DelimitedReader {
public:
    explicit DelimitedReader(ImportModuleData& data)
        : data_(data), separator_(1, data.Separator), capacity_(core::session_settings().MaxVariables + 1) {}
    ~DelimitedReader() { core::close_logical_file(output_, "DELETE"); }  // kept files are closed already
    DelimitedReader(const DelimitedReader&) = delete;
    DelimitedReader& operator=(const DelimitedReader&) = delete;

    void run() {
        data_.VariableCount = 0;
        if (!lines_.open("DATAIN")) return;
        bool have = next_line();
        // Tested on the first non-blank line, before that line is taken as names, decimals or
        // data. DATAIN is closed before the converter is called.
        if (have && is_spreadsheet_csv(line_)) {
            data_.SpreadsheetFlag = true;
            lines_.close();
            convert_excel_csv(0);
            return;
        }
        // assign_files gave EXCELDAT the input file as well, in case it was a template; for plain
        // delimited text that assignment is withdrawn.
        core::assign_file("EXCELDAT", "");
        if (have && data_.NamesRow) {
            if (!split()) return finish(false);
            count_ = fields_.size();
            names_.resize(count_);
            // Copied, because field() points into line_, which the next next_line() overwrites.
            for (std::size_t i = 0; i < count_; ++i) names_[i] = std::string(field(i).substr(0, kNameLength));
            have = next_line();
        }
        if (have && data_.DecimalsRow) {
            if (!split()) return finish(false);
            // The longer of the two rows sets the count: three names above four decimals give four
            // variables, and lay_out calls the last one "Variable 4".
            count_ = std::max(count_, fields_.size());
            decimals_.assign(count_, kNoDecimals);
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                const std::string_view text = core::trim(field(i));
                if (text.empty()) continue;
                bool error = false;
                const int value = core::parse_variable_number(text, error);
                // Three cases stay apart: an empty cell keeps kNoDecimals, so that finish uses the
                // measured decimals; text that is no number gives 0; a number is held within 0 to
                // 15, so 20 becomes 15 and -2 becomes 0.
                decimals_[i] = error ? 0 : std::clamp(value, 0, kMaxDecimals);
            }
            have = next_line();
        }
        for (; have; have = next_line())
            if (!read_case()) break;
        // The loop ends alike at the end of the file and after a failed case; the abort flag tells
        // the two apart and decides whether the output is kept.
        if (core::aborted()) {
            finish(false);
            return;
        }
        // A file with nothing but its names and decimals rows ends here too. DATAOUT has not been
        // opened by then, since lay_out waits for the first data line.
        if (data_.RecordCount == 0) {
            core::report_error("No data lines in the input file");
            core::set_abort_flag();
            finish(false);
            return;
        }
        finish(true);
    }

private:
    // The next line that is not blank (the line reader drops a byte order mark).
    bool next_line() {
        while (lines_.next(line_)) {
            if (!core::trim(line_).empty()) return true;
        }
        return false;
    }

    // Splits the line; a line ending in a separator has an empty last field.
    bool split() {
        const std::size_t length = core::trim_right(line_).size();
        // The extra separator makes the splitter see the empty field: "1,2," becomes "1,2,," and
        // yields three fields. Blanks after the last separator are cut first, as they would hide
        // it.
        if (length > 0 && line_[length - 1] == data_.Separator) {
            line_.resize(length);
            line_ += data_.Separator;
        }
        core::split_delimited_fields(line_, capacity_, data_.QuoteCharacter, separator_, fields_);
        // capacity_ is one more than MaxVariables, so a line that fills it has too many fields:
        // with a limit of 500, 500 fields pass and 501 are refused.
        if (fields_.size() < static_cast<std::size_t>(capacity_)) return true;
        refuse_too_many_variables();
        return false;
    }

    // i must be below fields_.size(), not just below count_: a short line has fewer fields than
    // there are variables.
    std::string_view field(std::size_t i) const {
        return std::string_view(line_).substr(static_cast<std::size_t>(fields_[i].start - 1),
                                              static_cast<std::size_t>(fields_[i].length));
    }

    bool fail(std::string_view message) {
        core::report_error(message);
        core::set_abort_flag();
        return false;
    }

    // The first data line lays out the record and opens DATAOUT.
    bool lay_out() {
        // Turns the pairs into one width per column, 0 meaning numeric. Variable 2 with length 10
        // puts 10 at index 1. A pair for a variable beyond count_ is ignored, and of two pairs for
        // one variable the later one counts.
        std::vector<int> text_widths(count_, 0);
        for (int p = 0; p < data_.AlphabeticPairCount; ++p) {
            const int variable = data_.VariableList[static_cast<std::size_t>(2 * p)];
            if (variable >= 1 && static_cast<std::size_t>(variable) <= count_)
                text_widths[static_cast<std::size_t>(variable - 1)] = data_.VariableList[static_cast<std::size_t>(2 * p + 1)];
        }
        variables_.resize(count_);
        // Summed in long long because the limit is tested only after the loop; the stored loc is
        // capped one past the longest record, so its cast cannot overflow. An 8-byte real, a text
        // of 10 and another 8-byte real start at 1, 9 and 19, and the record is 26 long.
        long long loc = 1;
        for (std::size_t i = 0; i < count_; ++i) {
            ImportVariable& variable = variables_[i];
            variable.name = i < names_.size() && !core::trim(names_[i]).empty() ? names_[i]
                                                                                : "Variable " + std::to_string(i + 1);
            variable.type = text_widths[i] > 0 ? core::kAlphabetic : core::kBinaryReal;
            variable.width = text_widths[i] > 0 ? text_widths[i] : data_.RealWidth;
            if (i < decimals_.size()) variable.decimals = decimals_[i];
            variable.loc = static_cast<int>(std::min<long long>(loc, core::kMaxRecordLength + 1));
            loc += variable.width;
        }
        if (!record_length_fits(loc - 1)) return false;
        data_.RecordLength = static_cast<int>(loc - 1);
        record_.assign(static_cast<std::size_t>(data_.RecordLength), ' ');
        return open_held_output("DATAOUT", output_, data_.RecordLength);
    }

    void store_invalid(const ImportVariable& variable) {
        // The marker goes through the same converter as the data, so it comes out in the
        // variable's own real width. This is for numeric variables only; read_case fills a missing
        // text with blanks.
        core::convert_field_value(kInvalidText, 1, static_cast<int>(kInvalidText.size()), 0,
                                  core::kCharacterInteger, record_, variable.loc, variable.width, 0,
                                  core::kBinaryReal);
    }

    bool read_case() {
        if (!split()) return false;
        // Without a names or decimals row the first data line sets the count. A later line may be
        // shorter, its absent fields counting as missing, but a longer one ends the import.
        if (count_ == 0) count_ = fields_.size();
        if (fields_.size() > count_) return fail("Inconsistent number of fields in CSV record lines");
        // RecordCount is 0 only until the first record is written, so the layout is made once.
        // This relies on the count having been zeroed before the run, as run_import_command does.
        if (data_.RecordCount == 0 && !lay_out()) return false;

        for (std::size_t i = 0; i < count_; ++i) {
            ImportVariable& variable = variables_[i];
            // The splitter skips the blanks before a field: only a quoted
            // field can begin with one.
            const std::string_view text = i < fields_.size() ? field(i) : std::string_view();
            // An absent field, an empty one and a quoted run of blanks all count as missing; the
            // trim is needed only when the first character is a blank.
            const bool present = !text.empty() && (text.front() != ' ' || !core::trim(text).empty());
            if (!present) {
                ++data_.MissingCount;
                if (variable.type == core::kAlphabetic) {
                    // After the first case record_ still holds the previous one, so a missing
                    // field has to be overwritten too.
                    std::fill_n(record_.begin() + (variable.loc - 1), variable.width, ' ');
                } else {
                    store_invalid(variable);
                }
                continue;
            }
            const DelimitedField& f = fields_[i];
            char* const out = record_.data() + (variable.loc - 1);
            if (variable.type == core::kAlphabetic) {
                // Cut or padded with blanks to the variable's width, as the converter puts it.
                const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(variable.width));
                std::memcpy(out, text.data(), kept);
                std::memset(out + kept, ' ', static_cast<std::size_t>(variable.width) - kept);
                variable.measured = std::max(variable.measured, text_decimals(text));
                continue;
            }
            // The usual number (digits, a sign, a point) straight into an
            // 8-byte real, as the converter would put it there.
            if (double value = 0.0; variable.width == 8 && core::read_usual_field(text, 0, core::kCharacterReal, value)) {
                core::store_little_endian(out, std::bit_cast<std::uint64_t>(value));
                variable.measured = std::max(variable.measured, measured_decimals(text));
                continue;
            }
            // R and Python write exponents in lower case.
            for (int c = f.start - 1; c < f.start - 1 + f.length; ++c) {
                // Changes line_ in place and keeps its length, so the positions in fields_ stay
                // right. 1.5e-3 becomes 1.5E-3, which measured_decimals needs as well.
                char& letter = line_[static_cast<std::size_t>(c)];
                if (letter == 'e' || letter == 'd') letter = static_cast<char>(letter - 'a' + 'A');
            }
            if (core::convert_field_value(line_, f.start, f.length, 0, core::kCharacterReal, record_, variable.loc,
                                          variable.width, 0, core::kBinaryReal) != 0) {
                // A bad value is marked invalid and counted, but the run goes on. It does not add
                // to MissingCount and leaves measured alone.
                store_invalid(variable);
                ++data_.BadValueCount;
            } else {
                variable.measured = std::max(variable.measured, measured_decimals(field(i)));
            }
        }
        core::write_record(output_, record_, data_.RecordLength);
        // Tested before the count goes up, so a record whose writing aborted is not counted.
        if (core::aborted()) return false;
        ++data_.RecordCount;
        core::report_read_progress(data_.RecordCount);
        return true;
    }

    // Closes the data and, after a complete pass, writes the dictionary.
    void finish(bool complete) {
        lines_.close();
        if (!complete) {
            core::close_logical_file(output_, "DELETE");
            return;
        }
        core::close_logical_file(output_, "KEEP");
        if (core::aborted()) return;
        // Stays at the 0 set by run() until the data file has been closed and kept.
        data_.VariableCount = static_cast<int>(count_);

        core::LogicalFile dictionary;
        if (!open_held_output("DICTOUT", dictionary, core::kDictionaryRecordLength)) return;
        core::write_record(dictionary, core::format_dictionary_header_record(0), core::kDictionaryRecordLength);
        for (std::size_t i = 0; i < count_ && !core::aborted(); ++i) {
            const ImportVariable& v = variables_[i];
            const int number = static_cast<int>(i) + 1;
            // A figure from the decimals row wins, even a 0; otherwise the largest number of
            // decimals met in the column is used, so 1.5 and 2.375 give 3.
            const core::DictionaryVariable record{
                number, v.loc, v.width, v.decimals != kNoDecimals ? v.decimals : v.measured, v.type, number,
                static_cast<int>(core::MissingValue), static_cast<int>(core::InvalidValue),
                std::string(kDictionaryId), v.name};
            core::write_record(dictionary, core::format_dictionary_variable_record(record),
                               core::kDictionaryRecordLength);
        }
        core::close_logical_file(dictionary, core::aborted() ? "DELETE" : "KEEP");
        if (core::aborted()) return;

        // Records of 80 bytes bring the hint from the 126th on, at 10080 bytes; 125 of them make
        // exactly 10000 and do not.
        if (static_cast<long long>(data_.RecordLength) * data_.RecordCount > kTransHintSize) {
            core::print_line(" ");
            core::print_line("0Use TRANS to change variable types and field widths to character numeric or "
                             "integer to save up to " +
                             megabytes_to_save(data_.RecordCount, data_.RecordLength) + "MB and run time.");
        }
    }

    // Refers to the session's module data, so the counts made here are the ones print_summary
    // shows.
    ImportModuleData& data_;
    std::string separator_;
    int capacity_;
    TextLineReader lines_;
    std::string line_;
    std::vector<DelimitedField> fields_;
    std::size_t count_ = 0;
    std::vector<std::string> names_;
    std::vector<int> decimals_;
    std::vector<ImportVariable> variables_;
    std::string record_;
    core::LogicalFile output_;
};

}  // namespace

// The reader is a temporary, so its destructor has run by the time this function returns.
void import_delimited_text() { DelimitedReader(import_module_data()).run(); }

}  // namespace kalv::datamgmt
