// import_portable_file: IMPORT's reader of SPSS portable files. The header
// and variable records are printed and checked, the data pass writes
// DATAOUT, and the dictionary follows the data, since the missing-value codes
// it can keep depend on the values met.
#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "datamgmt/import/import.h"
#include "datamgmt/import/text_lines.h"
#include "datamgmt/portable/portable_stream.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

namespace kalv::datamgmt {
namespace {

// Converts a portable file into fixed-length data records and a matching dictionary in a single
// forward pass. run_file and run_bytes differ only in where the stream gets its bytes; both go
// through begin and then convert, which runs the steps in their required order. variables_ carries
// the state between them: the variable and label records fill it, lay_out adds the locations,
// read_value the value ranges, and write_dictionary reads the result. A step that fails returns
// false, which ends the chain.
constexpr std::string_view kRefusal = "Not an SPSS PC PORT file or unknown code found in file";
constexpr std::string_view kPrematureEnd = "Premature end of file.";
constexpr std::size_t kNameLength = 24;
constexpr std::size_t kShortName = 8;  // a longer label may replace the name
constexpr int kDateWidth = 10;
// Multiplied by MaxVariables this bounds the total number of labels, not those of one variable:
// with room for 500 variables the limit is 15500, however they are spread.
constexpr int kLabelsPerVariable = 31;
constexpr int kMaxDecimals = 15;
constexpr int kFirstLabelSequence = 10;
constexpr int kTextLabelCode = 99;  // a text value that is no whole number

// What one file variable becomes.
struct ImportedVariable {
    PortableVariable file;       // as the file has it; labels find it by file.name
    // Settled by describe from both the width and the format; the later steps go by this, not by
    // the format code.
    PortableKind kind = PortableKind::Numeric;
    std::string name;            // the dictionary's
    int loc = 0;
    int width = 0;
    int ndec = 0;
    std::vector<core::DictionaryLabel> labels;
    // Until this is true, smallest and largest mean nothing. It stays false for text and date
    // variables, whose values are not ranged.
    bool any = false;            // a value not declared missing was met
    double smallest = 0.0;
    double largest = 0.0;
};

// The cut to 24 characters comes before the trim, so surrounding blanks count towards the limit.
// "AGE GROUP" becomes "Age group"; a blank name becomes empty, hence the test before the first
// letter is raised.
std::string dictionary_name(std::string_view name) {
    std::string result(core::trim(name.substr(0, std::min(name.size(), kNameLength))));
    core::lowercase_text(result);
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

// Serves one import: variables_ and label_count_ are filled but never reset, so each import needs
// a new reader. It owns the open DATAOUT and cannot be copied, since two destructors would then
// close the same file.
class PortableReader {
public:
    explicit PortableReader(ImportModuleData& data) : data_(data) {}
    ~PortableReader() { core::close_logical_file(output_, "DELETE"); }  // kept files are closed already
    PortableReader(const PortableReader&) = delete;
    PortableReader& operator=(const PortableReader&) = delete;

    // The file DATAIN names, read in parts.
    void run_file() {
        if (!begin()) return;
        const std::string input = core::find_assigned_file("DATAIN");
        const std::string path = platform::resolve_existing_path(input);
        // The refusal comes before the file is opened and returns without a message from here.
        if (core::refuse_other_than_plain_input("DATAIN", input, path)) return;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            fail("Cannot read " + input);
            return;
        }
        // A negative size is raised to 0, since converted to size_t it would turn into an enormous
        // length.
        PortableStream stream(file, static_cast<std::size_t>(std::max(platform::file_size(path), 0LL)));
        // Tests for a read error met while the stream was being set up. bad() does not react to a
        // plain end of file, which a short input may reach already.
        if (file.bad()) {
            fail("Cannot read " + input);
            return;
        }
        convert(stream);
    }

    // The bytes of the file DATAIN names, read already.
    void run_bytes(std::string_view bytes) {
        if (!begin()) return;
        PortableStream stream(bytes);
        convert(stream);
    }

private:
    // Clears the results of an earlier import, so that a failed one does not show old counts.
    // VariableCount stays 0 until the dictionary has been kept.
    bool begin() {
        data_.VariableCount = 0;
        data_.RecordLength = 0;
        data_.RecordCount = 0;
        return assign_outputs();
    }

    void convert(PortableStream& stream) {
        // The order is fixed: the stream only moves forward, and the record length is known only
        // after all variable records are read. DATAOUT is opened as the last act of lay_out, so a
        // failure before that leaves no output to remove.
        if (!read_header(stream) || !read_variables(stream) || !lay_out()) return;
        if (!read_data(stream)) {
            core::close_logical_file(output_, "DELETE");
            return;
        }
        core::close_logical_file(output_, "KEEP");
        // Closing can fail too; no dictionary is then written for data that were not kept.
        if (core::aborted()) return;
        write_dictionary();
    }

    // The result is always false, so that a caller can report, abort and leave in one return
    // statement.
    bool fail(std::string_view message) {
        core::report_error(message);
        core::set_abort_flag();
        return false;
    }
    // Only a premature end has its own text; every other unsuccessful read gets the general
    // refusal.
    bool fail(PortableRead read) { return fail(read == PortableRead::End ? kPrematureEnd : kRefusal); }
    // The capacity messages are boxes of their own.
    bool fail_capacity(const std::string& message) {
        platform::message_box("ERROR", message, platform::BoxIcon::Error, platform::BoxButtons::Ok);
        core::set_abort_flag();
        return false;
    }

    // DICTOUT and DATAOUT get the input's name in the data directory.
    bool assign_outputs() {
        const std::string input = core::find_assigned_file("DATAIN");
        // Only the part after the last slash names the outputs: /data/survey.por passes on
        // survey.por. A name without a slash is used whole.
        const std::size_t slash = input.rfind('/');
        const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
        core::assign_file("DICTOUT", import_output_name(name, "DIC"));
        if (core::aborted()) return false;
        core::assign_file("DATAOUT", import_output_name(name, "DAT"));
        note_outputs_named_after_input();
        // The comparison with the input has to wait until both outputs are assigned.
        return !core::aborted() && !refuse_output_as_input();
    }

    bool read_header(PortableStream& stream) {
        PortableHeader header;
        if (const PortableRead read = read_portable_header(stream, header); read != PortableRead::Ok) return fail(read);
        core::print_line("0SPSS portable file was created by " + header.product + header.date);
        // The cut counts the nine characters of the prefix, so 80 characters of the author remain.
        // The weight line below is cut to 80 in all, which leaves 62 for the name.
        if (!header.author.empty()) core::print_line(("0Author: " + header.author).substr(0, 89));
        core::print_line("0File contains " + std::to_string(header.variable_count) + " variables.");
        if (!header.weight.empty()) core::print_line(("0Weight variable: " + header.weight).substr(0, 80));
        return true;
    }

    // The variable records (the first '7' is read), then value labels and
    // documents up to the data's 'F'.
    bool read_variables(PortableStream& stream) {
        const int capacity = core::session_settings().MaxVariables;
        char next = '7';
        while (next == '7') {
            // Tested before the record is read: with room for 500 variables, the 501st record
            // fails and exactly 500 pass. The cast avoids comparing signed with unsigned.
            if (variables_.size() >= static_cast<std::size_t>(capacity))
                return fail_capacity("More than " + std::to_string(capacity) + " variables found; increase MAXV");
            ImportedVariable variable;
            // Kept apart from the read result because an empty name has a message of its own; it
            // is therefore tested first.
            bool empty_name = false;
            const PortableRead read = read_portable_variable(stream, variable.file, next, empty_name);
            if (empty_name) {
                core::print_line(" INVALID NAME LENGTH: NV=" + std::to_string(variables_.size()));
                core::set_abort_flag();
                return false;
            }
            if (read != PortableRead::Ok) return fail(read);
            // describe runs before the variable is added, which is why it counts the current one
            // as size() + 1.
            if (!describe(variable)) return false;
            variables_.push_back(std::move(variable));
        }
        // Label records (D) and documents (E) may repeat and alternate until F; each round handles
        // one and then reads the tag of the next.
        while (next != 'F') {
            const PortableRead read = next == 'D' ? read_labels(stream) : skip_documents(stream);
            // Must come before the test of the read result: read_labels returns Ok after a
            // capacity failure, which it has already reported, and only the abort flag tells.
            if (core::aborted()) return false;
            if (read != PortableRead::Ok) return fail(read);
            if (!stream.next_char(next)) return fail(kPrematureEnd);
            if (next != 'D' && next != 'E' && next != 'F') return fail(kRefusal);
        }
        return true;
    }

    // The dictionary's view of a variable. The file's width says how its
    // values are written (a string, else a number), the format what a number means.
    bool describe(ImportedVariable& variable) {
        const PortableVariable& file = variable.file;
        const PortableKind kind = portable_format_kind(file.format_code);
        if (kind == PortableKind::Unknown) {
            return fail("Unrecognized variable type (" + std::to_string(variables_.size() + 1) + "); can't import");
        }
        // A width above 0 wins over the format: a 12-character string with a date format is
        // imported as text. A date format counts only for a number.
        variable.kind = file.width > 0 ? PortableKind::Text : (kind == PortableKind::Date ? kind : PortableKind::Numeric);
        // The label replaces the name only when the option is on and the label has more than eight
        // characters without its trailing blanks: "Household income" is taken, "Income" is not.
        const bool long_name = data_.LongNames && core::trim_right(file.label).size() > kShortName;
        variable.name = dictionary_name(long_name ? file.label : file.name);
        switch (variable.kind) {
            case PortableKind::Text:
                // read_value cuts each value to this same width, so the data and the dictionary
                // agree.
                variable.width = std::min(file.width, core::kMaxDictionaryWidth);
                if (variable.width < file.width)
                    core::print_line(" Note: " + variable.name + " is cut to " + std::to_string(variable.width) +
                                     " characters");
                break;
            case PortableKind::Date: variable.width = kDateWidth; break;
            default:
                // store_real goes by this width: 8 bytes hold a double, anything else is written
                // as a float.
                variable.width = data_.RealWidth;
                // The larger of the print and write decimals is taken, then held within 0 to 15: 2
                // and 4 give 4, 18 gives 15.
                variable.ndec = std::clamp(std::max(file.format_decimals, file.write_decimals), 0, kMaxDecimals);
                break;
        }
        return true;
    }

    PortableRead read_labels(PortableStream& stream) {
        // The label reader gets copies in the order of variables_, so the indexes it returns fit
        // variables_ directly. Leaving out or reordering entries here would attach labels to the
        // wrong variables.
        std::vector<PortableVariable> files;
        files.reserve(variables_.size());
        for (const ImportedVariable& v : variables_) files.push_back(v.file);
        PortableLabels record;
        const PortableRead read = read_portable_labels(stream, files, record);
        if (read != PortableRead::Ok) return read;
        // Multiplied as long long, so a large MaxVariables cannot overflow the product.
        const long long capacity = static_cast<long long>(kLabelsPerVariable) * core::session_settings().MaxVariables;
        for (const int index : record.variables) {
            ImportedVariable& variable = variables_[static_cast<std::size_t>(index)];
            for (const PortableLabels::Label& label : record.labels) {
                int code = 0;
                if (variable.file.width > 0) {
                    bool error = false;
                    // A text value of digits keeps its number, so "7" padded with blanks gives
                    // code 7. All texts that do not parse share code 99, so several labels of one
                    // variable may carry it.
                    code = core::parse_variable_number(core::trim(label.text_value), error);
                    if (error) code = kTextLabelCode;
                } else if (holdable_code(label.value)) {
                    code = static_cast<int>(label.value);
                } else {
                    continue;  // no code of the dictionary holds it
                }
                // Counts once per variable and label: a record with 10 labels for 5 variables adds
                // 50. Labels passed over above do not count.
                if (++label_count_ > capacity) {
                    fail_capacity("More than " + std::to_string(capacity) +
                                  " (31*MAX_VAR) labels found; increase maximum number of variables");
                    // Ok here means only that the stream was read properly; the abort flag set by
                    // fail_capacity is what stops the import.
                    return PortableRead::Ok;
                }
                variable.labels.push_back({code, label.label});
            }
        }
        return PortableRead::Ok;
    }

    // Documents: a count and that many lines, not kept.
    static PortableRead skip_documents(PortableStream& stream) {
        // The lines must be read although they are dropped, since the next tag follows the last of
        // them. A count of 0 reads none, a negative one is invalid.
        int count = 0;
        PortableRead read = stream.read_integer(count);
        if (read != PortableRead::Ok) return read;
        if (count < 0) return PortableRead::Invalid;
        std::string line;
        for (int i = 0; i < count; ++i)
            if ((read = stream.read_string(line)) != PortableRead::Ok) return read;
        return PortableRead::Ok;
    }

    bool lay_out() {
        // Locations count from 1 and fields follow each other without gaps: widths 4, 10 and 8
        // give locations 1, 5 and 15 and a length of 22. The sum is long long so that many wide
        // strings cannot overflow it.
        long long loc = 1;
        for (ImportedVariable& variable : variables_) {
            // The limit keeps the conversion to int in range. A location cut this way is never
            // used, because the total then exceeds the maximum and the import is refused below.
            variable.loc = static_cast<int>(std::min<long long>(loc, core::kMaxRecordLength + 1));
            loc += variable.width;
        }
        if (loc - 1 > core::kMaxRecordLength)
            return fail_capacity("Data records longer than " + std::to_string(core::kMaxRecordLength) +
                                 "; import fewer variables");
        data_.RecordLength = static_cast<int>(loc - 1);
        // One buffer serves every case; read_value overwrites the fields in place, at offset loc -
        // 1.
        record_.assign(static_cast<std::size_t>(data_.RecordLength), ' ');
        return open_held_output("DATAOUT", output_, data_.RecordLength);
    }

    void store_real(const ImportedVariable& variable, double value) {
        char* field = record_.data() + (variable.loc - 1);
        // Width 8 keeps the double bit for bit. Otherwise the value is rounded to single
        // precision, and a finite one beyond its range, such as 1e39 against about 3.4e38, becomes
        // InvalidValue; infinities and NaN skip that replacement.
        if (variable.width == 8) {
            core::store_little_endian(field, std::bit_cast<std::uint64_t>(value));
            return;
        }
        // Beyond single precision: no value.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) value = core::InvalidValue;
        core::store_little_endian(field, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    }

    PortableRead read_value(PortableStream& stream, ImportedVariable& variable) {
        if (variable.kind == PortableKind::Text) {
            const PortableRead read = stream.read_string(text_);
            if (read != PortableRead::Ok) return read;
            const auto width = static_cast<std::size_t>(variable.width);
            // A longer string is cut and a shorter one padded: "AB" in a field of five becomes AB
            // and three blanks. Without the padding, the rest of the previous case's value would
            // remain in the shared record.
            const std::size_t kept = std::min(text_.size(), width);
            char* field = record_.data() + (variable.loc - 1);
            std::copy_n(text_.data(), kept, field);
            std::fill_n(field + kept, width - kept, ' ');
            return PortableRead::Ok;
        }
        double value = 0.0;
        const PortableRead read = stream.read_real(value);
        if (read != PortableRead::Ok) return read;
        if (variable.kind == PortableKind::Date) {
            const std::string date = portable_date_text(value);
            // Ten characters are copied without a look at the length, so portable_date_text must
            // deliver at least that many.
            std::copy_n(date.data(), kDateWidth, record_.data() + (variable.loc - 1));
            return PortableRead::Ok;
        }
        // The range covers valid values only: after 3, a declared missing 9 and 5 it runs from 3
        // to 5. The first valid value sets both ends, so the initial zeros never widen it.
        if (value != core::InvalidValue && !is_declared_missing(variable.file, value)) {
            variable.smallest = variable.any ? std::min(variable.smallest, value) : value;
            variable.largest = variable.any ? std::max(variable.largest, value) : value;
            variable.any = true;
        }
        // Missing values are stored like all others; they are left out of the range, not of the
        // data.
        store_real(variable, value);
        return PortableRead::Ok;
    }

    // Cases until the data end where a case would begin.
    bool read_data(PortableStream& stream) {
        // The end is accepted only between cases. If the data stop inside one, read_value returns
        // a failure and the incomplete record is not written.
        while (!stream.at_data_end()) {
            for (ImportedVariable& variable : variables_) {
                const PortableRead read = read_value(stream, variable);
                if (read != PortableRead::Ok) return fail(read);
            }
            core::write_record(output_, record_, data_.RecordLength);
            if (core::aborted()) return false;
            // Counted after the write has succeeded, so RecordCount matches the records written.
            ++data_.RecordCount;
            core::report_read_progress(data_.RecordCount);
        }
        return true;
    }

    void write_dictionary() {
        core::LogicalFile dictionary;
        if (!open_held_output("DICTOUT", dictionary, core::kDictionaryRecordLength)) return;
        core::write_record(dictionary, core::format_dictionary_header_record(0), core::kDictionaryRecordLength);
        for (std::size_t i = 0; i < variables_.size() && !core::aborted(); ++i) {
            const ImportedVariable& v = variables_[i];
            const bool numeric = v.kind == PortableKind::Numeric;
            // This needs the final range, which is why no dictionary record can be written before
            // the last case is read.
            const PortableMissingCodes codes = choose_missing_codes(v.file, v.any, v.smallest, v.largest, numeric);
            for (const std::string& value : codes.not_kept)
                core::print_line(" Note: missing value " + value + " of " + v.name + " is not kept");
            // Variables are numbered from 1 in file order; the label records below repeat this
            // number to name their variable.
            const int number = static_cast<int>(i) + 1;
            // The values go by position, so their order must match the members of
            // DictionaryVariable. A code that was not chosen is filled with MissingValue for the
            // first and InvalidValue for the second.
            const core::DictionaryVariable record{
                number,
                v.loc,
                v.width,
                v.ndec,
                numeric ? core::kBinaryReal : core::kAlphabetic,
                0,
                static_cast<int>(codes.has_md1 ? codes.md1 : core::MissingValue),
                static_cast<int>(codes.has_md2 ? codes.md2 : core::InvalidValue),
                "",
                v.name};
            core::write_record(dictionary, core::format_dictionary_variable_record(record),
                               core::kDictionaryRecordLength);
            int sequence = kFirstLabelSequence;
            // Two labels share a record and the sequence rises by 10: five labels make records 10,
            // 20 and 30, the last with one label.
            for (std::size_t at = 0; at < v.labels.size() && !core::aborted(); at += 2, sequence += 10) {
                const std::size_t pairs = std::min<std::size_t>(2, v.labels.size() - at);
                core::write_record(dictionary,
                                   core::format_dictionary_label_record(
                                       number, number, std::span(v.labels).subspan(at, pairs), sequence),
                                   core::kDictionaryRecordLength);
            }
        }
        core::close_logical_file(dictionary, core::aborted() ? "DELETE" : "KEEP");
        // Set last, so a count above 0 means that the dictionary was completed and kept.
        if (!core::aborted()) data_.VariableCount = static_cast<int>(variables_.size());
    }

    ImportModuleData& data_;
    // Kept in file order: the position gives the dictionary number, the place in the record and
    // the order in which a case's values are read.
    std::vector<ImportedVariable> variables_;
    // Runs over all label records of the file, not per record or variable.
    long long label_count_ = 0;
    std::string record_;
    // Holds the string being read; a member, so its storage can be reused from value to value.
    std::string text_;
    // Open from lay_out until convert closes it; the destructor covers every other way out.
    core::LogicalFile output_;
};

}  // namespace

// The temporary reader lives to the end of this statement, so its destructor closes up only after
// run_file has returned.
void import_portable_file() { PortableReader(import_module_data()).run_file(); }

// The reader and its stream are gone when this returns, so the bytes need to stay valid only
// during the call.
void import_portable_bytes(std::string_view bytes) { PortableReader(import_module_data()).run_bytes(bytes); }

}  // namespace kalv::datamgmt
