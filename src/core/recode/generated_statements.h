// Statements of generated recode files (RESIDUAL, SCORES, ZSCORES ...) that
// list many items, as MDATA or NAME do, split so that every line stays short
// enough for any record and any statement reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr std::size_t kGeneratedStatementLength = 120;

// A real constant as generated statements write it: C's "%.9G" (-0 as 0),
// nine digits so that values in large units keep their precision; a term
// whose size (the value times `scale`, the size of what it multiplies) is
// 1E2 or more gets as many digits as read back as the value itself.
std::string format_recode_constant(double value, double scale = 1.0);

// `text`, a real constant written with `digits` significant digits, kept
// unless its term (the value times `scale`) reaches 1E2 and the text does not
// read back as the value: then the shortest "%.nG" that does.
std::string with_round_trip_digits(double value, std::string text, int digits, double scale);

// As many statements `head` items `tail` as the items need, each at most
// kGeneratedStatementLength characters (an item too long for any statement
// stands alone); none for no items.
std::vector<std::string> split_statements(std::string_view head, const std::vector<std::string>& items,
                                          std::string_view separator, std::string_view tail);

}  // namespace kalv::core
