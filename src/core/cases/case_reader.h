// The case reader: read_case delivers the next case of an input unit set into
// CaseValues in the layout GETDIC and SETDIC fixed, with the filter applied,
// the recode set run and missing data replaced; end_data_pass closes a pass.
#pragma once

#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr std::size_t kCaseValuesMinimumSize = 64000;

// The current case. Requested entry i occupies its output WIDTH bytes from
// its output LOC, in its output type; numbers are little-endian.
class CaseValuesBuffer {
public:
    CaseValuesBuffer() : bytes_(kCaseValuesMinimumSize, ' ') {}

    std::span<char> bytes() { return bytes_; }
    std::span<const char> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // Grows (never shrinks) to at least `size` bytes, keeping the content.
    void require(std::size_t size);

    // Element i (1-based) of the buffer read as 8-byte reals or 32-bit integers.
    double real(int i) const { return real_at(8 * (i - 1) + 1); }
    void set_real(int i, double value) { set_real_at(8 * (i - 1) + 1, value); }
    std::int32_t integer(int i) const { return integer_at(4 * (i - 1) + 1); }

    // The value whose field starts at byte `loc` (1-based); InvalidValue
    // outside the buffer. Inline: commands call it for every value of a pass.
    double real_at(int loc) const {
        if (loc < 1 || static_cast<std::size_t>(loc) + 7 > bytes_.size()) return InvalidValue;
        return std::bit_cast<double>(load_little_endian<std::uint64_t>(bytes_.data() + (loc - 1)));
    }
    void set_real_at(int loc, double value);
    float single_at(int loc) const;
    std::int32_t integer_at(int loc) const;
    // The `width` bytes from byte `loc`; empty outside the buffer.
    std::string_view text(int loc, int width) const {
        if (loc < 1 || width < 1 || static_cast<std::size_t>(loc - 1) + static_cast<std::size_t>(width) > bytes_.size())
            return {};
        return std::string_view(bytes_.data() + (loc - 1), static_cast<std::size_t>(width));
    }

private:
    std::vector<char> bytes_;
};

// The session's CaseValues (inline, as real_at: reached for every value of a pass).
inline CaseValuesBuffer& case_values() {
    static CaseValuesBuffer buffer;
    return buffer;
}

// Delivers the next case of the set: end_flag 0 with the case in CaseValues,
// or -1 at the end of the data (the pass is then closed; a further call starts
// a new pass). Failures set AbortFlag.
void read_case(int set, int& end_flag);

// Cases delivered so far by the set's current pass (or by its last, once it
// ended): the 0-based number of the next case, as replay_cases counts them.
int delivered_case_count(int set);

// Reads cases first .. first + count - 1 of the current (or last) pass again
// and calls visit() with each in CaseValues, so that a command needs not keep
// a pass's cases to use them twice. Nothing is shown or counted again, and
// the set is left as the pass left it: an open pass with its current case in
// CaseValues (it is read again), the recode set's state and the invalid-data
// count as they were. The pass of a plain file is read again from the same
// file, unchanged; a pass kept under keep_cases_for_replay gives its kept
// cases. False without reading when the cases cannot be had again (a pipe
// whose cases were not asked to be kept); false with AbortFlag when a read
// fails, the cases asked to be kept could not be, the file changed or is
// another, or a stop came.
bool replay_cases(int set, int first, int count, const std::function<void()>& visit);

// A read option, set between getdic and setdic: a pass of a data file that
// cannot be read again (a pipe) keeps the cases it delivers in a scratch
// file (in the data directory, else in the session's own folder), removed
// with the set, so that replay_cases can give them again, and so that a
// later pass of the set gives them instead of opening the pipe again: as
// the file would, the invalid data and MAXCASES reported again at their
// end. Without them a later pass of a pipe is refused before it opens
// anything (a FIFO would wait for a writer that is gone), as is one that
// reads past the cases a pass cut short kept.
void keep_cases_for_replay(int set);

// Once a pass of the set read data that cannot be read again (a pipe),
// whatever would open them again besides a pass (a sort) is refused with the
// reason (AbortFlag); true then.
bool refuse_second_read(int set);

// A read option, set between getdic and setdic: a field that fails to convert
// into a character-real (D) output is delivered as its own characters, left
// adjusted and cut or blank-padded to the output width, instead of blanks.
// It still counts as invalid data. Checking commands use it to show the bad
// value.
void keep_unconverted_text(int set);

// A read option, set between getdic and setdic: a number too wide for the
// fixed-point form of its D output (1E20 in 16 columns) is written in
// exponent form instead of asterisks, whole when all its digits fit the
// field, else rounded to fit. Each kind is counted for the pass.
void write_wide_reals_in_exponent_form(int set);

// The D outputs of the set's current (or last) pass that were too wide for
// their fixed-point form: written whole in exponent form, rounded in it, or
// not at all (asterisks: not a finite number). Counted under
// write_wide_reals_in_exponent_form.
struct WideRealCounts {
    long long exponent_form = 0;
    long long rounded = 0;
    long long not_written = 0;
};
WideRealCounts wide_real_counts(int set);

// Closes the set's pass and reports its invalid data. Level 1 also frees the
// layout (and set 1's recode set), 2 the missing-data codes, 3 the names and
// the dictionary copy, and frees the set.
void end_data_pass(int set, int level);

// Frees a command's input set (level 3) on its way out, failures included:
// an abort raised before stays raised. `set` becomes 0; 0 is left alone.
void release_unit_set(int& set);

// True when v is missing under the codes: v equals md1, or is at or above md2
// when md2 > 0 (at or below it otherwise), or is MissingValue or InvalidValue.
// Inline: data passes test every value.
inline bool is_md_missing(double v, double md1, double md2) {
    if (v == md1 || v == MissingValue || v == InvalidValue) return true;
    return md2 > 0 ? v >= md2 : v <= md2;
}

// A weight a case may carry: above 0 and not missing.
inline bool is_valid_weight(double w, double md1, double md2) { return w > 0 && !is_md_missing(w, md1, md2); }

}  // namespace kalv::core
