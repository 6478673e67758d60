/*
 * Hashes a file's bytes to a 64-bit number and converts that number to and from the fixed
 * 17-character text kept beside a module. The writer and the parser must change together, as the
 * parser refuses any other length, capitals or a missing newline.
 */
#include "platform/modules/module_digest.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace kalv::platform {

std::uint64_t fnv1a(std::uint64_t state, std::string_view bytes) {
    for (const char byte : bytes) {
        // Without the cast a byte from 0x80 up could be negative and, widened, flip the upper 56
        // bits too.
        state ^= static_cast<unsigned char>(byte);
        state *= 0x100000001b3ULL;
    }
    return state;
}

std::optional<std::uint64_t> digest_of_file(int fd) {
    std::array<char, 1 << 16> buffer;
    std::uint64_t digest = kFnvStart;
    for (off_t offset = 0;;) {
        // Reads by offset, so it starts at byte 0 even when the caller has moved the descriptor's
        // own position to the end.
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return digest;
        digest = fnv1a(digest, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        offset += got;
    }
}

std::string digest_text(std::uint64_t digest) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the right: 0x1f puts f last and 1 before it, and the leading zeros stay.
    for (auto place = text.rbegin(); place != text.rend(); ++place, digest >>= 4) *place = kDigits[digest & 0xf];
    return text + '\n';
}

std::optional<std::uint64_t> parse_digest_text(std::string_view text) {
    if (text.size() != 17 || text.back() != '\n') return std::nullopt;
    std::uint64_t digest = 0;
    for (const char digit : text.substr(0, 16)) {
        int value = 0;
        if (digit >= '0' && digit <= '9') {
            value = digit - '0';
        } else if (digit >= 'a' && digit <= 'f') {
            value = digit - 'a' + 10;
        } else {
            return std::nullopt;
        }
        digest = digest << 4 | static_cast<std::uint64_t>(value);
    }
    return digest;
}

}  // namespace kalv::platform
