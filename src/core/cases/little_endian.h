// Little-endian words of data records and CaseValues, whatever the host's
// byte order: one move on a little-endian host (they run for every value of
// a data pass), assembled byte by byte elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

namespace kalv::core {

template <typename Unsigned>
Unsigned load_little_endian(const char* bytes) {
    Unsigned value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, sizeof value);
    } else {
        for (std::size_t i = sizeof value; i-- > 0;)
            value = static_cast<Unsigned>((value << 8) | static_cast<unsigned char>(bytes[i]));
    }
    return value;
}

template <typename Unsigned>
void store_little_endian(char* bytes, Unsigned value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &value, sizeof value);
    } else {
        for (std::size_t i = 0; i < sizeof value; ++i, value = static_cast<Unsigned>(value >> 8))
            bytes[i] = static_cast<char>(value & 0xFFu);
    }
}

}  // namespace kalv::core
