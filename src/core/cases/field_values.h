// Field values: the one converter between field layouts, its text parsers,
// and the sentinels that mark missing and invalid values everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kalv::core {

inline constexpr double MissingValue = 1500000000.0;  // a missing value
inline constexpr double InvalidValue = 1600000000.0;  // a value that cannot be read

// Integer output (I, C) refuses values above this, not only above 2^31 - 1.
inline constexpr double kLargestIntegerOutput = 2147000000.0;

// Character fields wider than this are written as a number this wide
// followed by blanks.
inline constexpr int kMaxTextNumberWidth = 29;

// Storage types of a data field.
inline constexpr char kBinaryInteger = 'I';
inline constexpr char kBinaryReal = 'F';
inline constexpr char kCharacterInteger = 'C';
inline constexpr char kCharacterReal = 'D';
inline constexpr char kAlphabetic = 'A';

// A decimal text with an optional point and exponent; InvalidValue and
// `error` set when it cannot be read; blank gives 0.
double parse_real_text(std::string_view text, bool& error);

// A decimal integer text; InvalidValue and `error` set when it cannot be read.
std::int64_t parse_int64_text(std::string_view text, bool& error);

// The number in a C, D, I or F field, as convert_field_value reads it; false
// when it cannot be read (and for A fields).
bool read_field_number(std::string_view field, int decimals, char type, double& value);

// A value as a 32-bit integer output without decimals (I or C) takes it:
// truncated toward zero; false when it is not finite or out of range.
bool integer_output_value(double value, std::int32_t& result);

// The value in exponent form ("1.0E+20", "-2.5E-07"), right-justified in
// the field's first 29 columns with blanks after: for a number too wide for
// a D field's fixed-point form. With every digit of its shortest exact text
// when they fit (Whole), else rounded to as many as fit (Rounded); NotWritten,
// the field untouched, when not even one digit fits or it is not finite.
enum class ExponentForm { Whole, Rounded, NotWritten };
ExponentForm write_real_in_exponent_form(double value, char* field, int width);

// Converts the field at input_start (1-based) of `record` into the field at
// output_start of `output`. Returns 0 on success, -1 on failure (the output
// field is then not written, except asterisks of a too narrow C field).
int convert_field_value(std::string_view record, int input_start, int input_width,
                        int input_decimals, char input_type, std::span<char> output,
                        int output_start, int output_width, int output_decimals, char output_type);

}  // namespace kalv::core
