// The digest of the window's module: the build writes it into a file beside
// the module, and the program compares it before loading the module. It
// finds a module damaged or changed since it was built (the loader would map
// and run damaged code without a word); it is no guard against one made to
// match on purpose. Shared by the program and the build's digest tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalv::platform {

// The digest file's name: the module's, with this added.
inline constexpr const char* kModuleDigestSuffix = ".digest";

// 64-bit FNV-1a, carried on from `state` (kFnvStart for the first bytes).
inline constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a(std::uint64_t state, std::string_view bytes);

// The digest of everything the open file `fd` holds from its start; nothing
// when a read fails.
std::optional<std::uint64_t> digest_of_file(int fd);

// The digest file's text: 16 lowercase hexadecimal digits and a newline.
std::string digest_text(std::uint64_t digest);

// The digest a digest file's text holds; nothing when the text is anything
// but what digest_text writes.
std::optional<std::uint64_t> parse_digest_text(std::string_view text);

}  // namespace kalv::platform
