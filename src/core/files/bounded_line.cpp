#include "core/files/bounded_line.h"

#include <algorithm>
#include <limits>

namespace kalv::core {

bool read_bounded_line(std::istream& in, std::string& buffer, std::size_t limit, std::size_t& length,
                       bool& cut) {
    // Room for the limit, a CR and one more character: enough to tell a cut.
    if (buffer.size() != limit + 3) buffer.resize(limit + 3);
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    auto stored = static_cast<std::size_t>(in.gcount());
    length = 0;
    cut = false;
    if (in.bad() || (in.fail() && stored == 0)) return false;
    const bool whole = !in.fail() || in.eof();  // failbit alone: the buffer filled first
    if (whole && !in.eof()) --stored;           // the LF was counted, not stored
    if (!whole) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (stored > 0 && buffer[stored - 1] == '\r') --stored;
    cut = !whole || stored > limit;
    length = std::min(stored, limit);
    return true;
}

}  // namespace kalv::core
