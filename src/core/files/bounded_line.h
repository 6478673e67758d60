// Reading a text line without holding more of it than its reader keeps, so
// that memory never follows the longest line of a file.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace kalv::core {

// Reads the next line of `in` (ending in LF or CR LF, or at the end of the
// input) without its ending into the first `length` characters of `buffer`,
// keeping at most `limit` characters; the rest of a longer line is skipped
// and `cut` is set. The buffer is a work area of limit + 3 characters that a
// caller keeps between calls. False at the end of the input or after a read
// failure (in.bad()).
bool read_bounded_line(std::istream& in, std::string& buffer, std::size_t limit, std::size_t& length,
                       bool& cut);

}  // namespace kalv::core
