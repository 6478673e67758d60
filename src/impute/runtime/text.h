// Blank-padded tokens and printf-style lines of the engine.
#pragma once

#include <string>
#include <string_view>

namespace impute::runtime {

// Copies at most max_length characters of source (all of it when max_length
// is below 1), stopping at the first control character. Modes: 0 as is,
// 1 trailing blanks dropped, 2 leading and trailing blanks dropped, 3 as 2
// upper-cased; any other mode copies nothing. source nullptr copies in place.
// destination must hold the characters examined and a NUL, which always ends
// it. Returns the number of characters kept.
int copy_token(char* destination, const char* source, int max_length, int mode);
// The same into a string.
std::string copy_token(std::string_view source, int max_length, int mode);

// The text with each byte outside printable ASCII (blank to '~') shown as '?'.
std::string printable_text(std::string_view text);

// printf into a string. The engine never changes the C locale, so numbers
// always use '.'.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace impute::runtime
