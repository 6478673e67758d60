/*
 * Unfolds a portable data file into one long text of padded lines and decodes it with a single
 * forward cursor. Base-30 numbers are the ground layer: integers are checked reals, and strings
 * are an integer length followed by that many characters. The record functions share the cursor,
 * so they must run in file order, header, variables, labels, each starting just behind its own
 * tag. A read gives Ok, End when the text runs out, or Invalid when it breaks the format. The
 * other functions hold no state: they sort format codes, squeeze declared missing values into two
 * codes, and write dates.
 */
#include "datamgmt/portable/portable_stream.h"

#include "core/cases/field_values.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalv::datamgmt {
namespace {

// Below 2^53 each whole number converts to a double without rounding.
constexpr unsigned long long kExactMantissa = 1ULL << 53;
// While the mantissa is below 2^59, mantissa * 30 + 29 stays below 2^64, so one more digit cannot
// overflow it.
constexpr unsigned long long kMantissaLimit = 1ULL << 59;  // further digits only scale
// 30^13 is 2^13 * 15^13, and 15^13 still fits in 53 bits; 15^14 does not.
constexpr long long kExactPower = 13;                       // 30^13 is a double exactly
constexpr long long kPowerLimit = 100000;                   // far beyond any double

// Digits run from 0 to 9 and then A (10) to T (29). The -1 for other characters is what ends the
// digit loops in read_real.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'T') return c - 'A' + 10;
    return -1;
}

// Each partial product is exact as long as power is at most kExactPower, the only range it is
// called with.
double power_of_30(long long power) {
    double result = 1.0;
    for (long long i = 0; i < power; ++i) result *= 30.0;
    return result;
}

}  // namespace

// Computes mantissa * 30^power. In the first branch both operands are exact, so the result is
// rounded just once. A negative power divides, because 1/30 has no exact binary form: mantissa 15
// with power -1 gives 15 / 30 = 0.5.
double portable_scaled_value(unsigned long long mantissa, long long power) {
    // Without this, zero with a huge power would multiply 0 by infinity and give NaN.
    if (mantissa == 0) return 0.0;
    if (mantissa < kExactMantissa && power >= -kExactPower && power <= kExactPower) {
        const auto m = static_cast<double>(mantissa);
        return power >= 0 ? m * power_of_30(power) : m / power_of_30(-power);
    }
    const long double value = static_cast<long double>(mantissa) * std::pow(30.0L, static_cast<long double>(power));
    return static_cast<double>(value);
}

// The whole file is at hand, so a last line without a line end is taken too.
PortableStream::PortableStream(std::string_view file) {
    text_.reserve(file.size() + kLineLength);
    take_lines(file, true);
}

PortableStream::PortableStream(std::istream& in, std::size_t size_hint) {
    // Lines of 80 characters lose 2 to their CR LF: the padded text is rarely larger.
    text_.reserve(size_hint + kLineLength);
    // Parts of at most a megabyte; a small file is read in one part of its size.
    const std::size_t chunk = std::clamp<std::size_t>(size_hint + 1, 4096, 1 << 20);
    // Holds the bytes of a line whose end has not been read yet, carried over to the next part.
    std::string pending;
    for (;;) {
        const std::size_t kept = pending.size();
        pending.resize(kept + chunk);
        in.read(pending.data() + kept, static_cast<std::streamsize>(chunk));
        pending.resize(kept + static_cast<std::size_t>(in.gcount()));
        // A read that falls short sets the fail state. Asking for one byte more than the hint
        // makes that happen at once: a file of 5000 bytes is asked for 5001, delivers 5000 and is
        // done in one pass.
        const bool at_end = !in;
        pending.erase(0, take_lines(pending, at_end));
        if (at_end) return;
    }
}

// Writers count characters as if each line were full, so trailing blanks that were dropped must be
// put back or string lengths would run into the wrong data. Returns the number of bytes used; the
// caller has to pass the rest again in front of the next part.
std::size_t PortableStream::take_lines(std::string_view bytes, bool at_end) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            if (!at_end) break;
            end = bytes.size();
        } else if (!at_end && bytes[end] == '\r' && end + 1 == bytes.size()) {
            break;  // an LF may follow in the next part
        }
        const std::size_t length = end - start;
        text_.append(bytes, start, length);
        // Set before the padding is added, so read_real can tell real characters from the blanks
        // behind the last non-empty line.
        if (length > 0) content_end_ = text_.size();
        // With lines of 80, a line of 75 gets 5 blanks, one of 85 gets 75, a full one none, and an
        // empty one becomes 80 blanks.
        if (length % kLineLength != 0 || length == 0) text_.append(kLineLength - length % kLineLength, ' ');
        // CR LF, LF or CR end one line.
        if (end < bytes.size() && bytes[end] == '\r') ++end;
        // Tested after the CR, so that CR LF counts once. Taken apart, the LF would add a blank
        // line in the middle of the data.
        if (end < bytes.size() && bytes[end] == '\n') ++end;
        start = end;
    }
    return start;
}

bool PortableStream::next_char(char& c) {
    if (at_ >= text_.size()) return false;
    c = text_[at_++];
    return true;
}

// Leaves the cursor behind the match, or where it was if there is none.
bool PortableStream::skip_past(std::string_view text) {
    const std::size_t found = text_.find(text, at_);
    if (found == std::string::npos) return false;
    at_ = found + text.size();
    return true;
}

// Moves past blanks but leaves the Z unread. Blanks before a number do not matter, as read_real
// skips them as well; before a string's characters they would be lost.
bool PortableStream::at_data_end() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    return at_ >= text_.size() || text_[at_] == 'Z';
}

// Reads blanks, an optional minus, digits with an optional fraction, an optional signed exponent
// and a closing slash, all in base 30. "1A/" is 30 + 10 = 40 and "-.F/" is -15/30 = -0.5. A star
// stands for a missing value, which is Ok with InvalidValue.
PortableRead PortableStream::read_real(double& value) {
    char c = ' ';
    do {
        if (!next_char(c)) return PortableRead::End;
    } while (c == ' ');
    // Stays false for a star or a value beyond a double, which read_integer needs to refuse them
    // although the read is Ok.
    last_was_number_ = false;
    const bool negative = c == '-';
    if (negative && !next_char(c)) return PortableRead::End;
    if (c == '*') {
        if (!next_char(c)) return PortableRead::End;
        value = core::InvalidValue;
        return PortableRead::Ok;
    }
    unsigned long long mantissa = 0;
    long long power = 0;
    int digits = 0;
    // Gathers digits as one whole number and keeps the place of the point in power. Once the
    // mantissa is full, further whole digits only raise the power and further fraction digits are
    // dropped.
    const auto add_digit = [&](int d, bool fraction) {
        ++digits;
        if (mantissa < kMantissaLimit) {
            mantissa = mantissa * 30 + static_cast<unsigned>(d);
            if (fraction) --power;
        } else if (!fraction) {
            ++power;
        }
    };
    for (int d; (d = digit_value(c)) >= 0;) {
        add_digit(d, false);
        if (!next_char(c)) return PortableRead::End;
    }
    if (c == '.') {
        if (!next_char(c)) return PortableRead::End;
        for (int d; (d = digit_value(c)) >= 0;) {
            add_digit(d, true);
            if (!next_char(c)) return PortableRead::End;
        }
    }
    // A number cut by the end of the file meets only the last line's padding.
    const auto bad = [this] { return at_ > content_end_ ? PortableRead::End : PortableRead::Invalid; };
    if (digits == 0) return bad();
    if (c == '+' || c == '-') {
        const bool down = c == '-';
        long long exponent = 0;
        int exponent_digits = 0;
        if (!next_char(c)) return PortableRead::End;
        for (int d; (d = digit_value(c)) >= 0;) {
            ++exponent_digits;
            // The exponent stops growing at 99999 * 30 + 29 = 2999999 at most, so a long row of
            // digits cannot overflow it.
            if (exponent < kPowerLimit) exponent = exponent * 30 + d;
            if (!next_char(c)) return PortableRead::End;
        }
        if (exponent_digits == 0) return bad();
        // Adds to the shift from the fraction: "1.F+1/" has mantissa 45 and power -1 + 1 = 0, thus
        // 45.
        power += down ? -exponent : exponent;
    }
    if (c != '/') return bad();
    const double magnitude = portable_scaled_value(mantissa, power);
    // A value too large for a double does not stop the read; it is handed on as InvalidValue.
    last_was_number_ = std::isfinite(magnitude);
    value = last_was_number_ ? (negative ? -magnitude : magnitude) : core::InvalidValue;
    return PortableRead::Ok;
}

// Leaves value untouched unless the result is Ok. "1.0/" passes as 1, while ".F/" is Invalid.
PortableRead PortableStream::read_integer(int& value) {
    double real = 0.0;
    const PortableRead read = read_real(real);
    if (read != PortableRead::Ok) return read;
    if (!last_was_number_) return PortableRead::Invalid;
    // The range must be tested before the cast, since converting a double outside int is
    // undefined.
    if (real != std::trunc(real) || real < std::numeric_limits<int>::min() || real > std::numeric_limits<int>::max())
        return PortableRead::Invalid;
    value = static_cast<int>(real);
    return PortableRead::Ok;
}

// The length ends with its slash and the characters follow at once: "5/HELLO", or "A/" before ten
// characters. Blanks count as content.
PortableRead PortableStream::read_string(std::string& value) {
    int length = 0;
    const PortableRead read = read_integer(length);
    if (read != PortableRead::Ok) return read;
    // Without this test, assign would silently cut the string at the end of the text.
    if (length < 0 || static_cast<std::size_t>(length) > remaining()) return PortableRead::Invalid;
    value.assign(text_, at_, static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
    return PortableRead::Ok;
}

// Anything before the mark is skipped. On Ok the tag 7 of the first variable has been consumed,
// which is where read_portable_variable expects to start.
PortableRead read_portable_header(PortableStream& stream, PortableHeader& header) {
    header = PortableHeader{};
    if (!stream.skip_past("SPSSPORT")) return PortableRead::Invalid;
    char c = 0;
    if (!stream.next_char(c)) return PortableRead::End;  // the format version
    std::string date;
    std::string time;
    if (const PortableRead read = stream.read_string(date); read != PortableRead::Ok) return read;
    if (const PortableRead read = stream.read_string(time); read != PortableRead::Ok) return read;
    // Guards the substr calls below, which throw when the start lies beyond the string.
    if (date.size() != 8) return PortableRead::Invalid;
    // "19991231" becomes " on 31-12-1999."
    header.date = " on " + date.substr(6, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 4) + ".";
    if (!stream.next_char(c)) return PortableRead::End;
    if (c != '1') return PortableRead::Invalid;
    if (const PortableRead read = stream.read_string(header.product); read != PortableRead::Ok) return read;
    bool count_seen = false;
    // Tags 2, 3 and 6 are optional and may come in any order; tag 4 must come exactly once before
    // the first 7.
    for (;;) {
        if (!stream.next_char(c)) return PortableRead::End;
        std::string ignored;
        PortableRead read = PortableRead::Ok;
        switch (c) {
            case '2': read = stream.read_string(header.author); break;
            case '3': read = stream.read_string(ignored); break;
            case '6': read = stream.read_string(header.weight); break;
            case '4': {
                if (count_seen) return PortableRead::Invalid;
                count_seen = true;
                read = stream.read_integer(header.variable_count);
                if (read != PortableRead::Ok) return read;
                if (header.variable_count < 0) return PortableRead::Invalid;
                // The precision record must follow at once: precision 11.
                for (const char expected : std::string_view("5B/")) {
                    if (!stream.next_char(c)) return PortableRead::End;
                    if (c != expected) return PortableRead::Invalid;
                }
                break;
            }
            case '7': return count_seen ? PortableRead::Ok : PortableRead::Invalid;
            default: return PortableRead::Invalid;
        }
        if (read != PortableRead::Ok) return read;
    }
}

// Codes 13, 14, 18 and 19, and those outside 1 to 41, are Unknown.
PortableKind portable_format_kind(int code) {
    if (code == 1 || code == 2) return PortableKind::Text;
    if ((code >= 3 && code <= 12) || (code >= 15 && code <= 17) || code == 21 || (code >= 25 && code <= 27) ||
        (code >= 31 && code <= 37) || code == 40)
        return PortableKind::Numeric;
    if (code == 20 || (code >= 22 && code <= 24) || (code >= 28 && code <= 30) || code == 38 || code == 39 ||
        code == 41)
        return PortableKind::Date;
    return PortableKind::Unknown;
}

// Starts behind the tag 7. A variable has no end mark, so it ends at the tag of the next record;
// that tag is already consumed and is returned in next, which is set only on Ok.
PortableRead read_portable_variable(PortableStream& stream, PortableVariable& variable, char& next,
                                    bool& empty_name) {
    variable = PortableVariable{};
    empty_name = false;
    PortableRead read = stream.read_integer(variable.width);
    if (read != PortableRead::Ok) return read;
    if (variable.width < 0) return PortableRead::Invalid;
    int name_length = 0;
    if ((read = stream.read_integer(name_length)) != PortableRead::Ok) return read;
    // Gives callers a way to tell an empty name from other Invalid input.
    if (name_length == 0) {
        empty_name = true;
        return PortableRead::Invalid;
    }
    // Ensures that next_char cannot fail in the loop below.
    if (name_length < 0 || static_cast<std::size_t>(name_length) > stream.remaining()) return PortableRead::Invalid;
    for (int i = 0; i < name_length; ++i) {
        char c = 0;
        stream.next_char(c);
        variable.name += c;
    }
    int ignored = 0;
    // Six integers in file order; the two read into ignored only move the cursor.
    for (int* field : {&variable.format_code, &variable.format_width, &variable.format_decimals, &ignored, &ignored,
                       &variable.write_decimals})
        if ((read = stream.read_integer(*field)) != PortableRead::Ok) return read;
    // Width 0 marks a number. It decides whether a tag 8 is followed by a string or a real.
    const bool text = variable.width > 0;
    for (;;) {
        char tag = 0;
        if (!stream.next_char(tag)) return PortableRead::End;
        switch (tag) {
            case '8':
                if (text) {
                    std::string value;
                    if ((read = stream.read_string(value)) != PortableRead::Ok) return read;
                    variable.text_missing.push_back(std::move(value));
                } else {
                    double value = 0.0;
                    if ((read = stream.read_real(value)) != PortableRead::Ok) return read;
                    variable.missing.push_back({tag, value, value});
                }
                break;
            case '9':
            case 'A': {
                double value = 0.0;
                if ((read = stream.read_real(value)) != PortableRead::Ok) return read;
                // The single bound goes into both lo and hi, so later code can use hi for tag 9
                // and lo for tag A.
                variable.missing.push_back({tag, value, value});
                break;
            }
            case 'B': {
                double lo = 0.0;
                double hi = 0.0;
                if ((read = stream.read_real(lo)) != PortableRead::Ok) return read;
                if ((read = stream.read_real(hi)) != PortableRead::Ok) return read;
                variable.missing.push_back({tag, lo, hi});
                break;
            }
            case 'C':
                if ((read = stream.read_string(variable.label)) != PortableRead::Ok) return read;
                break;
            case '7':
            case 'D':
            case 'E':
            case 'F':
                next = tag;
                return PortableRead::Ok;
            default:
                return PortableRead::Invalid;
        }
    }
}

namespace {

// A value beyond a double was read as InvalidValue: its digits are gone.
std::string shortest_text(double v) {
    if (v == core::InvalidValue) return "(beyond a double)";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

// The sign of md2 sets its direction: 9 covers 9 and above, -1 covers -1 and below.
bool on_threshold_side(double v, double md2) { return md2 > 0 ? v >= md2 : v <= md2; }

}  // namespace

// Accepts whole numbers of at most nine characters, the minus included.
bool holdable_code(double v) {
    constexpr double kSmallestCode = -99999999.0;
    constexpr double kLargestCode = 999999999.0;
    return std::isfinite(v) && v != core::InvalidValue && v == std::trunc(v) && v >= kSmallestCode &&
           v <= kLargestCode;
}

// Tag 9 is open downwards, A is open upwards, and B includes both bounds. Missing values of text
// variables are not looked at.
bool is_declared_missing(const PortableVariable& variable, double v) {
    for (const PortableVariable::Missing& m : variable.missing) {
        switch (m.tag) {
            case '8': if (v == m.lo) return true; break;
            case '9': if (v <= m.hi) return true; break;
            case 'A': if (v >= m.lo) return true; break;
            default: if (v >= m.lo && v <= m.hi) return true; break;
        }
    }
    return false;
}

// Fits the declarations into md1, one exact value, and md2, a threshold, then lists in not_kept
// what these two do not cover. smallest and largest are used only if any is true. With 8 and 9
// declared and data from 1 to 5, md1 is 8 and md2 is 9; if the data reached 12, the 9 would go to
// not_kept.
PortableMissingCodes choose_missing_codes(const PortableVariable& variable, bool any, double smallest,
                                          double largest, bool numeric) {
    PortableMissingCodes codes;
    int discrete = 0;
    for (const PortableVariable::Missing& m : variable.missing) {
        if (!numeric) break;
        double candidate = 0.0;
        bool threshold = true;
        switch (m.tag) {
            case '8':
                // The first discrete value may only become md1, the second only md2. A third is
                // never chosen but can still be covered: 7, 8, 9 gives md1 7 and md2 8, which
                // includes 9.
                ++discrete;
                if (discrete == 1) {
                    if (holdable_code(m.lo)) {
                        codes.has_md1 = true;
                        codes.md1 = m.lo;
                    }
                    threshold = false;
                } else {
                    threshold = discrete == 2;
                    candidate = m.lo;
                }
                break;
            // An upper bound above 0 cannot be md2, because a positive md2 covers the values above
            // it.
            case '9': threshold = m.hi <= 0; candidate = m.hi; break;
            case 'A': threshold = m.lo > 0; candidate = m.lo; break;
            default:
                // A closed range keeps only the bound nearer to zero: 97 THRU 99 becomes md2 97. A
                // range across zero, such as -5 THRU 5, has no such bound.
                threshold = m.lo > 0 || m.hi <= 0;
                candidate = m.lo > 0 ? m.lo : m.hi;
                break;
        }
        // The first fitting declaration takes md2; later ones can only be covered by it.
        if (!threshold || codes.has_md2 || !holdable_code(candidate)) continue;
        // A threshold that would make a valid value of the data missing is no code for it.
        if (any && (candidate > 0 ? largest >= candidate : smallest <= candidate)) continue;
        codes.has_md2 = true;
        codes.md2 = candidate;
    }
    // Coverage is tested against the final codes, not against where they came from, so a
    // declaration that was passed over may still be kept.
    for (const PortableVariable::Missing& m : variable.missing) {
        const bool md2 = codes.has_md2;
        bool covered = false;
        std::string text;
        switch (m.tag) {
            case '8':
                covered = (codes.has_md1 && m.lo == codes.md1) || (md2 && on_threshold_side(m.lo, codes.md2));
                text = shortest_text(m.lo);
                break;
            case '9':
                covered = md2 && codes.md2 <= 0 && m.hi <= codes.md2;
                text = "LO THRU " + shortest_text(m.hi);
                break;
            case 'A':
                covered = md2 && codes.md2 > 0 && m.lo >= codes.md2;
                text = shortest_text(m.lo) + " THRU HI";
                break;
            default:
                covered = md2 && (codes.md2 > 0 ? m.lo >= codes.md2 : m.hi <= codes.md2);
                text = shortest_text(m.lo) + " THRU " + shortest_text(m.hi);
                break;
        }
        if (!covered) codes.not_kept.push_back(std::move(text));
    }
    for (const std::string& value : variable.text_missing) codes.not_kept.emplace_back(core::trim_right(value));
    return codes;
}

// Reads the names of the variables concerned, then pairs of value and label. The result holds
// indexes into variables, so it is valid only as long as that order stays the same.
PortableRead read_portable_labels(PortableStream& stream, const std::vector<PortableVariable>& variables,
                                  PortableLabels& labels) {
    labels = PortableLabels{};
    int count = 0;
    PortableRead read = stream.read_integer(count);
    if (read != PortableRead::Ok) return read;
    if (count < 1 || static_cast<std::size_t>(count) > variables.size()) return PortableRead::Invalid;
    bool text = false;
    for (int i = 0; i < count; ++i) {
        std::string name;
        if ((read = stream.read_string(name)) != PortableRead::Ok) return read;
        for (std::size_t v = 0; v < variables.size(); ++v) {
            if (variables[v].name != name) continue;
            // The first variable found decides for the whole set whether values are read as
            // strings or as numbers.
            if (labels.variables.empty()) text = variables[v].width > 0;
            labels.variables.push_back(static_cast<int>(v));
        }
    }
    int label_count = 0;
    if ((read = stream.read_integer(label_count)) != PortableRead::Ok) return read;
    // Each label takes at least four characters: no count beyond what is left.
    if (label_count < 0 || static_cast<std::size_t>(label_count) > stream.remaining() / 4) return PortableRead::Invalid;
    // The test above bounds this allocation: 400 characters left allow at most 100 labels.
    labels.labels.resize(static_cast<std::size_t>(label_count));
    for (PortableLabels::Label& label : labels.labels) {
        read = text ? stream.read_string(label.text_value) : stream.read_real(label.value);
        if (read != PortableRead::Ok) return read;
        if ((read = stream.read_string(label.label)) != PortableRead::Ok) return read;
    }
    return PortableRead::Ok;
}

// Returns at least ten characters, right-aligned, and ten blanks where no date can be shown.
std::string portable_date_text(double seconds) {
    constexpr double kFirstJulianDay = 2299160.0;  // the day number of 14 October 1582
    // Drops the time of day: 86400 seconds give day 2299161, which is 15 October 1582.
    const double day = std::trunc(seconds / 86400.0 + kFirstJulianDay);
    // Keeps the cast to int below within range.
    if (seconds == core::InvalidValue || !std::isfinite(day) || day < 0 || day > 99999999.0) return std::string(10, ' ');
    const core::CalendarDate date = core::convert_julian_day_to_date(static_cast<int>(day));
    std::string text = std::to_string(date.month) + "/" + std::to_string(date.day) + "/" + std::to_string(date.year);
    // A five-digit year can be too wide: "10/15/12345" has 11 characters and is left blank.
    // Shorter texts are filled up, "1/5/1990" with two blanks.
    if (text.size() > 10) return std::string(10, ' ');
    return std::string(10 - text.size(), ' ') + text;
}

}  // namespace kalv::datamgmt
