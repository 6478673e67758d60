// The three EXPORT writers. Each case is built in one line buffer and
// written with one call.
#include "datamgmt/export/export.h"

#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

constexpr std::size_t kSasNameLength = 8;
// Compared with the line length after an item has been added, so a line may grow longer than this
// by its last item.
constexpr std::size_t kFormatLineEnd = 110;  // a FORMAT item beginning past it starts a new line

// What the writers need to know of one variable, copied after the layout is settled. `loc` counts
// columns from 1, and a negative `number` marks a variable listed with R instead of V.
struct ExportField {
    std::string name;  // without trailing blanks
    int number = 0;
    int loc = 0;
    int width = 0;
    int ndec = 0;
    bool text = false;
};

// Must run after lay_out, since it copies the output locations and widths as they stand. The order
// of the set is kept, and the position in the result is what later links a field to its SAS name.
std::vector<ExportField> export_fields(int set) {
    const core::UnitSetBlock& block = core::unit_set(set);
    std::vector<ExportField> fields;
    for (int i = 1; i <= block.variable_count; ++i) {
        const core::VariableEntry& entry = block.variables.entry(i);
        ExportField field;
        const auto at = static_cast<std::size_t>(i - 1);
        // Variable entries are counted from 1 but names from 0. A variable without a stored name
        // gets an empty one.
        field.name = at < block.variables.names.size() ? std::string(core::trim_right(block.variables.names[at])) : "";
        field.number = entry.number;
        field.loc = entry.output_loc;
        field.width = entry.output_width;
        // A negative number of decimals is treated as none.
        field.ndec = std::max(entry.output_ndec, 0);
        field.text = entry.output_type == core::kAlphabetic;
        fields.push_back(std::move(field));
    }
    return fields;
}

// Reads the next case; false at the end of the data or after a failure.
bool next_case(int set) {
    int end = 0;
    core::read_case(set, end);
    // Both endings look alike to the writers' loops; whoever needs to know whether reading failed
    // has to ask core::aborted().
    return end == 0 && !core::aborted();
}

bool write_line(core::LogicalFile& output, std::string_view line) {
    core::write_record(output, line, static_cast<int>(line.size()));
    return !core::aborted();
}

// Text already as long as `width` or longer is returned whole, never cut.
std::string right_justified(std::string_view text, std::size_t width) {
    std::string result(text.size() < width ? width - text.size() : 0, ' ');
    result += text;
    return result;
}

// Makes a text fit for a SAS string between apostrophes, where an apostrophe is written twice:
// O'NEIL becomes O''NEIL.
std::string doubled(std::string_view text, char character) {
    std::string result;
    for (char c : text) {
        result += c;
        if (c == character) result += c;
    }
    return result;
}

// SAS does not distinguish case in names, so AGE and Age would clash. The casts are needed because
// std::toupper is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Cuts, replaces and prefixes in that order, then cuts again because the prefix can add a ninth
// character. "2ND.VALUE" is cut to "2ND.VALU", becomes "2ND_VALU", then "_2ND_VALU", and ends as
// "_2ND_VAL". Uniqueness is not its concern; sas_names sees to that.
std::string sas_name(std::string_view name) {
    std::string result(name.substr(0, std::min(name.find_first_of(" '"), name.size())));
    if (result.size() > kSasNameLength) result.resize(kSasNameLength);
    // Reached by an empty name and by one that begins with a blank or an apostrophe.
    if (result.empty()) return "NONAME";
    for (char& c : result)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') c = '_';
    if (std::isdigit(static_cast<unsigned char>(result.front())) != 0) result.insert(0, 1, '_');
    if (result.size() > kSasNameLength) result.resize(kSasNameLength);
    return result;
}

// The DATA step's name: DATAIN's file name without its folder and extension.
std::string data_step_name(std::string_view file) {
    std::string_view name = core::trim(file);
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Only the last extension goes, and a leading point is not taken for one: "/data/heart.v2.dat"
    // gives "heart.v2" and then "heart_v2", while ".profile" keeps its text and becomes
    // "_profile".
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return sas_name(name);
}

// (A9,I7,'-',I4,I3) with the name right-justified, '$' in column 11 for text
// and a point before the decimals; cut after column 21 without decimals.
std::string input_line(const std::string& name, const ExportField& field) {
    char numbers[32];
    // The second number is the last column of the field, inclusive: location 17 with width 16
    // prints as 17-  32.
    std::snprintf(numbers, sizeof numbers, "%7d-%4d%3d", field.loc, field.loc + field.width - 1, field.ndec);
    std::string line = right_justified(name, 9) + numbers;
    // Index 10 is column 11, inside the blank left part of the location, which stays free for
    // locations of up to five digits.
    if (field.text) line[10] = '$';
    if (field.text || field.ndec < 1) {
        line.resize(21);
        return line;
    }
    // The decimals fill indexes 21 to 23, right-justified. Two decimals stand as "  2" and become
    // " .2"; twelve stand as " 12", so the point moves one place left and gives ".12".
    line[line[22] == ' ' ? 22 : 21] = '.';
    return line;
}

// A text of width 12 gives "$12.", a number of width 16 gives "16.2" with two decimals and "16."
// without any. The point is required in a SAS format, even with nothing after it.
std::string format_text(const ExportField& field) {
    if (field.text) return "$" + std::to_string(field.width) + ".";
    return std::to_string(field.width) + "." + (field.ndec > 0 ? std::to_string(field.ndec) : "");
}

// The most characters a field of this width takes in a CSV line: a text
// value whole, each quote character doubled, between quotes.
std::size_t csv_field_room(std::size_t width, bool text) { return text ? 2 * width + 2 : width; }

constexpr std::uint64_t kBlankBytes = 0x2020202020202020ull;

// Copies instead of casting the pointer, so the text may start at any address. Eight bytes are
// read, and the caller must make sure that they exist.
std::uint64_t load_word(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The high bit of each byte of the word that is not a blank.
std::uint64_t non_blank_bytes(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The XOR turns blanks into zero bytes. Adding 0x7F to the low seven bits then raises the high
    // bit of any byte where they are not zero, and the sum is at most 0xFE, so nothing carries
    // into the next byte. For '5', 0x35 becomes 0x15, then 0x94, leaving 0x80; a blank gives 0x7F,
    // leaving 0.
    const std::uint64_t x = word ^ kBlankBytes;
    return (((x & kLow7) + kLow7) | x) & ~kLow7;
}

// A number's characters without its blanks. The usual number text, blanks
// and then the number to the field's end, is found and moved a word at a
// time; any other goes character by character (each copied, the position
// moving past those that are not blanks).
[[gnu::always_inline]] inline char* put_csv_number(char* out, std::string_view value) {
    const char* p = value.data();
    const std::size_t size = value.size();
    // Two words of eight bytes cover the whole text only in this range: a shorter text would be
    // read beyond its bounds, and a longer one would have a middle that neither word sees.
    if (size >= 8 && size <= 16) {
        // Bit 8i + 7 for each byte i that is not a blank, in two words that
        // may overlap.
        const std::uint64_t head = non_blank_bytes(load_word(p));
        const std::uint64_t tail = non_blank_bytes(load_word(p + size - 8));
        // Counting trailing zero bits finds the first character because the first byte is loaded
        // as the lowest one, as on little-endian machines. With twelve blanks before "12.5", head
        // is 0, the lowest bit in tail is 39, and first is 8 + 39 / 8 = 12. The extra top bit
        // keeps the count defined when the text is entirely blank.
        const std::size_t first = head != 0 ? static_cast<std::size_t>(std::countr_zero(head)) / 8
                                            : size - 8 + static_cast<std::size_t>(std::countr_zero(tail | (1ull << 63))) / 8;
        // Every byte from `first` to the end not a blank: the tail's bytes
        // from there, and the head's.
        const std::size_t tail_from = first > size - 8 ? first - (size - 8) : 0;
        // The masks select the bytes that have to be non-blank. With size 10 and first 3, tail
        // covers bytes 2 to 9 and is tested from its byte 1, while head is tested from its byte 3.
        const std::uint64_t tail_wanted = ~0ull << (8 * tail_from) & 0x8080808080808080ull;
        const std::uint64_t head_wanted = first < 8 ? ~0ull << (8 * first) & 0x8080808080808080ull : 0;
        // A blank inside or after the number fails this test, as does an entirely blank text, and
        // the loop at the end handles them.
        if (first < size && (tail & tail_wanted) == tail_wanted && (head & head_wanted) == head_wanted) {
            const std::size_t length = size - first;
            // Two moves that may overlap.
            if (length >= 8) {
                // Lengths of 8 to 16 are covered by the first eight and the last eight bytes. The
                // same idea serves 4 to 7 below: for length 7 the two moves of four bytes share
                // one byte, which both write with the same value.
                std::memcpy(out, p + first, 8);
                std::memcpy(out + length - 8, p + size - 8, 8);
            } else if (length >= 4) {
                std::memcpy(out, p + first, 4);
                std::memcpy(out + length - 4, p + size - 4, 4);
            } else {
                for (std::size_t i = 0; i < length; ++i) out[i] = p[first + i];
            }
            return out + length;
        }
    }
    for (const char c : value) {
        *out = c;
        // The character is stored in either case and the position moves only if it is to be kept,
        // so a blank is overwritten by what follows. Storing thus never goes beyond the value's
        // own width.
        out += c != ' ' ? 1 : 0;
    }
    return out;
}

// A field at `out`: a text value between quote characters, each one in it
// written twice; a number without its blanks. Returns the end.
[[gnu::always_inline]] inline char* put_csv_field(char* out, std::string_view value, bool text, char quote) {
    // The caller must have reserved csv_field_room characters at `out`, since nothing is checked
    // here.
    if (!text) return put_csv_number(out, value);
    *out++ = quote;
    for (const char c : value) {
        *out++ = c;
        // With '"' as the quote, the value A"B is written as "A""B". Blanks in a text value are
        // kept.
        if (c == quote) *out++ = c;
    }
    *out++ = quote;
    return out;
}

}  // namespace

// The result has the length and order of `names`, so an index fits both lists. Earlier names keep
// their form, and a later one that clashes gives way.
std::vector<std::string> sas_names(const std::vector<std::string>& names) {
    std::vector<std::string> result;
    for (const std::string& name : names) {
        std::string candidate = sas_name(name);
        const auto used = [&result](const std::string& s) {
            return std::any_of(result.begin(), result.end(), [&s](const std::string& u) { return same_name(u, s); });
        };
        // Replaces the end of a name that is taken by a number from 2 upward. WEIGHT_KG1 and
        // WEIGHT_KG2 both shorten to WEIGHT_K, and the second becomes WEIGHT_2. The base is made
        // anew in each round, so numbers do not pile up, and from 10 on it gives up two
        // characters.
        for (int number = 2; used(candidate); ++number) {
            const std::string digits = std::to_string(number);
            std::string base = sas_name(name);
            base.resize(std::min(base.size(), kSasNameLength - digits.size()));
            candidate = base + digits;
        }
        result.push_back(std::move(candidate));
    }
    return result;
}

void append_csv_field(std::string& line, bool first, std::string_view value, bool text, char quote,
                      char separator) {
    const std::size_t at = line.size();
    // Grows the line to the most the field can need, writes through a pointer and cuts the rest
    // off afterwards. The extra character is for the separator: a text of 5 reserves 1 + 12 = 13.
    // `out` is taken after the growth because resizing can move the characters.
    line.resize(at + 1 + csv_field_room(value.size(), text));
    char* out = line.data() + at;
    if (!first) *out++ = separator;
    out = put_csv_field(out, value, text, quote);
    line.resize(static_cast<std::size_t>(out - line.data()));
}

// Lists the locations, writes an optional names row and then one record per case, with the fields
// joined without gaps. The names row is not counted in RecordsWritten.
void write_fixed_export(int set, core::LogicalFile& output) {
    ExportModuleData& data = export_module_data();
    data.RecordsWritten = 0;
    std::vector<ExportField> fields = export_fields(set);
    core::print_line("0Output locations\\" + std::string(31, ' ') + "LOCATION  WIDTH");
    // Counted up from the widths instead of taken from `loc`, since the records below are joined
    // field by field in this same order. Widths of 16 and 5 give locations 1 and 17.
    int location = 1;
    for (const ExportField& field : fields) {
        std::string line = (field.number < 0 ? " R" : " V") + std::to_string(std::abs(field.number));
        line.resize(std::max<std::size_t>(line.size(), 8), ' ');
        std::string name = field.name;
        // Pads a short name and cuts a long one, which keeps the number columns aligned.
        name.resize(24, ' ');
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "%6d%8d", location, field.width);
        core::print_line(line + name + numbers);
        location += field.width;
    }
    if (data.NamesRow) {
        std::string line;
        for (ExportField& field : fields) {
            // Must come before the replacement below, which would otherwise turn NO.1 into NO_1
            // instead of NUM1.
            if (field.name.starts_with("NO.")) field.name.replace(0, 3, "NUM");
            if (!line.empty()) line += data.Separator;
            line += field.name;
        }
        // Can run over the joined line because none of the possible separators is among the
        // characters replaced.
        for (char& c : line)
            if (c == '/' || c == ']' || c == '.' || c == ' ' || c == '(' || c == ')') c = '_';
        if (!write_line(output, line)) return;
    }
    std::string record;
    while (next_case(set)) {
        record.clear();
        for (const ExportField& field : fields) record += core::case_values().text(field.loc, field.width);
        if (!write_line(output, record)) return;
        ++data.RecordsWritten;
    }
}

// Writes the SAS program first and the data after it. A failure in the program thus ends the
// export before any case is read.
void write_sas_export(int set, core::LogicalFile& output) {
    ExportModuleData& data = export_module_data();
    data.RecordsWritten = 0;
    const std::vector<ExportField> fields = export_fields(set);
    // DATAIN only lends its name to the DATA step; the INFILE statement names DATAOUT, where the
    // records go.
    const std::string data_file = core::get_unit_file("DATAIN");
    if (core::aborted()) return;
    const std::string output_file = core::find_assigned_file("DATAOUT");

    core::LogicalFile program;
    int record_length = core::kMaxRecordLength;
    int recfm = core::kTextRecords;
    core::open_logical_file("SASRUN", program, record_length, recfm, core::kWriteMode | core::kHeldMode);
    if (core::aborted()) return;
    std::vector<std::string> names;
    for (const ExportField& field : fields) names.push_back(field.name);
    names = sas_names(names);

    char lrecl[16];
    std::snprintf(lrecl, sizeof lrecl, "%5d", data.RecordEnd);
    std::vector<std::string> lines = {"DATA " + data_step_name(data_file) + ";",
                                      "INFILE '" + doubled(core::trim(output_file), '\'') + "' LRECL=" + lrecl + ";",
                                      "INPUT"};
    int field_end = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        lines.push_back(input_line(names[i], fields[i]));
        // The last column used by any field, inclusive, which becomes the length of a data record.
        // A field at 17 of width 5 gives 21.
        field_end = std::max(field_end, fields[i].loc + fields[i].width - 1);
    }
    lines.emplace_back(";");
    std::string line = "FORMAT ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += names[i] + " " + format_text(fields[i]);
        // Stops before a blank or a line change is added, so that the closing semicolon directly
        // follows the last item.
        if (i + 1 == fields.size()) break;
        // A following item would begin two columns after the present end, behind one blank. At a
        // length of 108 it would begin at 110 and stays on the line; at 109 the line is closed and
        // the next one starts empty.
        if (line.size() + 2 > kFormatLineEnd) {
            lines.push_back(line);
            line.clear();
        } else {
            line += ' ';
        }
    }
    lines.push_back(line + ";");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = names[i];
        name.resize(kSasNameLength, ' ');
        // The label carries the variable's full name, which the SAS name may have shortened or
        // altered.
        lines.push_back(" LABEL " + name + "='" + doubled(fields[i].name, '\'') + "';");
    }
    lines.emplace_back("RUN;");
    for (const std::string& text : lines)
        if (!write_line(program, text)) break;
    // Closed on either path, and deleted after a failed write so that no half program remains.
    core::close_logical_file(program, core::aborted() ? "DELETE" : "KEEP");
    if (core::aborted()) return;

    std::string record;
    while (next_case(set)) {
        // Copies the case as one block from column 1, gaps included, so that the columns named in
        // the INPUT statement hold in the data file.
        record.assign(core::case_values().text(1, field_end));
        if (!write_line(output, record)) return;
        ++data.RecordsWritten;
    }
}

// Writes an optional row of quoted names, which is not counted, and then one line per case.
void write_csv_export(int set, core::LogicalFile& output) {
    ExportModuleData& data = export_module_data();
    data.RecordsWritten = 0;
    const std::vector<ExportField> fields = export_fields(set);
    if (data.NamesRow) {
        std::string names;
        for (std::size_t i = 0; i < fields.size(); ++i)
            append_csv_field(names, i == 0, fields[i].name, true, data.QuoteCharacter, data.Separator);
        if (!write_line(output, names)) return;
    }
    // Each line is built in place in a buffer long enough for any case.
    std::size_t room = 0;
    // Adds up the worst case once, before the loop, because put_csv_field does not check for room.
    // A number of width 16 and a text of width 5 need 17 + 13 = 30 characters, with one separator
    // reserved per field.
    for (const ExportField& field : fields)
        room += 1 + csv_field_room(static_cast<std::size_t>(std::max(field.width, 0)), field.text);
    std::vector<char> line(room);
    while (next_case(set)) {
        // Starting again at the front reuses the buffer for each case. What an earlier, longer
        // line left behind does no harm, since only the part up to `out` is written.
        char* out = line.data();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) *out++ = data.Separator;
            out = put_csv_field(out, core::case_values().text(fields[i].loc, fields[i].width), fields[i].text,
                                data.QuoteCharacter);
        }
        if (!write_line(output, std::string_view(line.data(), static_cast<std::size_t>(out - line.data())))) return;
        ++data.RecordsWritten;
    }
}

}  // namespace kalv::datamgmt
