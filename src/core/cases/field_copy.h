// The copy path of the case reader: a field kept in the layout it is
// stored in moves into CaseValues as it stands, and a character number
// asked for as a character real of another layout is re-laid as text, each
// only where the converter would deliver exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalv::core {

// Digits of a character number that read exactly enough to be copied or
// re-laid as text: a decimal of at most 15 digits is the double nearest to
// it, and that double rounds to the decimals of any field as the digits do.
inline constexpr int kMostRealDigits = 15;

// How a field kept in its layout is checked before it is copied; decided
// once per pass from the layout, so that a record only looks at its bytes.
enum class CopyCheck : unsigned char {
    None,        // never copied: the layout alone rules a copy out
    Always,      // text and 8-byte reals come back as they stand
    Single,      // a 4-byte real, unless a NaN with a payload
    Integer,     // a 4-byte integer, unless above the largest integer output
    TextNumber,  // a C or D number, when in the form the converter writes
    Relaid,      // a C or D number into a D field of another layout, when plain
};

// A requested entry as the conversion step takes it. A field wanted in the
// layout it is stored in may be copied as it stands (`copy`), a character
// number wanted as a character real of another layout re-laid as text;
// most others are a number field read straight into an 8-byte real
// (`direct`); their columns are checked once per pass. The rest go through
// the general converter.
struct ConversionStep {
    int entry = 0;  // in the VariableTable
    CopyCheck copy = CopyCheck::None;
    bool direct = false;
    bool integer = false;  // direct into a 4-byte integer without decimals
    std::size_t input_offset = 0;  // copy, re-laid and direct steps: the field in the record
    std::size_t input_end = 0;
    std::size_t output_offset = 0;  // and its place in CaseValues
    int decimals = 0;
    char type = ' ';
    int text_decimals = 0;      // TextNumber: the digits after the point (none for C)
    std::size_t most_digits = 0;  // and the most digits it may hold
    std::size_t output_width = 0;  // Relaid: the D field and its decimals
    int output_decimals = 0;
};

// The check a field of this layout needs before it is copied (sets the
// step's text-number limits).
CopyCheck copy_check(ConversionStep& step, int width);
// Whether the converter, taking the field into the layout it is stored in,
// gives back exactly its characters, so that a copy delivers what it would.
bool converts_to_itself(const ConversionStep& step, const char* field);
// A plain character number re-laid into its D output as the converter
// writes it; false where only the converter can tell.
bool relay_number(const ConversionStep& step, const char* field, char* out);

// A field's bytes into CaseValues. Fields of up to 16 bytes, the usual
// numbers, move as two words that may overlap: inline, where a call to
// memcpy for each field of a pass would cost more than the move.
template <typename Word>
[[gnu::always_inline]] inline void copy_two_words(char* to, const char* from, std::size_t size) {
    Word head = 0;
    Word tail = 0;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

[[gnu::always_inline]] inline void copy_field(char* to, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
        copy_two_words<std::uint64_t>(to, from, size);
    } else if (size >= 4 && size < 8) {
        copy_two_words<std::uint32_t>(to, from, size);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, size);
    }
}

// Blanks over `size` bytes; up to 16 as two words that may overlap.
inline void fill_blanks(char* to, std::size_t size) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if (size >= 8 && size <= 16) {
        std::memcpy(to, &kBlanks, 8);
        std::memcpy(to + size - 8, &kBlanks, 8);
    } else {
        std::memset(to, ' ', size);
    }
}

}  // namespace kalv::core
