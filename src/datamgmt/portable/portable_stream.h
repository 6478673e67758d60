// The character stream of an SPSS portable file and its number and string
// syntax. The file is read as one stream: each line without its CR/LF,
// padded with blanks to 80 characters (writers drop trailing blanks).
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {

// How a read ended: a value, the end of the stream inside it, or text that
// does not follow the syntax (or a number out of range).
enum class PortableRead { Ok, End, Invalid };

class PortableStream {
public:
    static constexpr std::size_t kLineLength = 80;

    explicit PortableStream(std::string_view file);
    // The file read from `in` in parts; `size_hint` its size, when known.
    PortableStream(std::istream& in, std::size_t size_hint);

    // The next character; false at the end of the stream.
    bool next_char(char& c);
    // Moves past the first occurrence of `text` from the current position;
    // false (and no move) when there is none.
    bool skip_past(std::string_view text);
    // After blanks: true when the stream has ended or a 'Z' follows, which
    // ends the data where a value would begin (the 'Z' is not consumed).
    bool at_data_end();
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return text_.size() - at_; }

    // A real: blanks, an optional '-', then "*" and one character (system
    // missing: InvalidValue), or whole digits, an optional '.' and fraction
    // digits, an optional exponent ('+' or '-' and base-30 digits), and '/'.
    // The value is rounded once; a value beyond a double is InvalidValue.
    PortableRead read_real(double& value);
    // A real that is whole and fits 32 bits.
    PortableRead read_integer(int& value);
    // A length (0 to what is left of the stream, else Invalid) and that
    // many characters.
    PortableRead read_string(std::string& value);

private:
    // Appends the lines of `bytes`; without `at_end` an unfinished last line
    // is left. Returns the bytes used.
    std::size_t take_lines(std::string_view bytes, bool at_end);

    std::string text_;
    std::size_t at_ = 0;
    std::size_t content_end_ = 0;   // after the file's last character, before its padding
    bool last_was_number_ = false;  // the last real read was finite, not system missing
};

// The header of a portable file, up to its first variable record.
struct PortableHeader {
    std::string date;     // " on dd-mm-yyyy."
    std::string product;  // tag '1'
    std::string author;   // tag '2'; empty when absent
    std::string weight;   // tag '6'; empty when absent
    int variable_count = 0;
};

// Reads the signature, the date and the header records: '1' first, then
// '2', '3' and '6' in any order around the required '4' (variable count)
// and its "5B/" precision record, up to the first '7', which is consumed.
PortableRead read_portable_header(PortableStream& stream, PortableHeader& header);

// What a print format code makes of a variable.
enum class PortableKind { Text, Numeric, Date, Unknown };
PortableKind portable_format_kind(int code);

// One variable record (tag '7') and the missing-value and label records
// after it.
struct PortableVariable {
    int width = 0;  // 0 numeric, else the string width
    std::string name;
    int format_code = 0;
    int format_width = 0;
    int format_decimals = 0;
    int write_decimals = 0;
    std::vector<std::string> text_missing;  // '8' on a text variable
    // A numeric missing-value record: '8' the value lo (= hi), '9' LO THRU
    // hi, 'A' lo THRU HI, 'B' lo THRU hi.
    struct Missing {
        char tag;
        double lo;
        double hi;
    };
    std::vector<Missing> missing;  // in the file's order
    std::string label;          // 'C'
};

// Reads a variable record after its tag '7' and the records that belong to
// it; `next` gets the tag after them ('7', 'D', 'E' or 'F'). A name of
// length 0 gives Invalid with `empty_name` set.
PortableRead read_portable_variable(PortableStream& stream, PortableVariable& variable, char& next,
                                    bool& empty_name);

// A value-label record (tag 'D'): the variables it names, by their
// position among the variables read (names not found are left out), and
// its labels; the values of text variables are kept as text.
struct PortableLabels {
    std::vector<int> variables;  // 0-based positions
    struct Label {
        double value = 0.0;
        std::string text_value;
        std::string label;
    };
    std::vector<Label> labels;
};
PortableRead read_portable_labels(PortableStream& stream, const std::vector<PortableVariable>& variables,
                                  PortableLabels& labels);

// A date value (seconds since 14 October 1582) as month/day/year
// right-justified in 10 characters; blank when system missing or beyond the
// calendar.
std::string portable_date_text(double seconds);

// A whole number that a dictionary's codes (MD1, MD2, value labels) can hold.
bool holdable_code(double v);

// True when v is one of the variable's declared numeric missing values.
bool is_declared_missing(const PortableVariable& variable, double v);

// The codes a dictionary can hold of a variable's declared missing values:
// MD1 one exact value, MD2 a threshold (at or above it when above 0, at or
// below it otherwise). `smallest` and `largest` are the extremes of the
// variable's data values that are not declared missing (none: `any` false);
// a threshold that would make such a value missing is not kept. A variable
// that is not `numeric` in the dictionary (a date) keeps no codes.
struct PortableMissingCodes {
    bool has_md1 = false;
    double md1 = 0.0;
    bool has_md2 = false;
    double md2 = 0.0;
    std::vector<std::string> not_kept;  // the declared values the codes do not cover, as text
};
PortableMissingCodes choose_missing_codes(const PortableVariable& variable, bool any, double smallest,
                                          double largest, bool numeric = true);

// The value of mantissa × 30^power, rounded once where a double can hold
// both factors exactly.
double portable_scaled_value(unsigned long long mantissa, long long power);

}  // namespace kalv::datamgmt
