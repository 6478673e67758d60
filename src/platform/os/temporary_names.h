// The names of the temporaries a staged output is written in,
// "<target>.kalvnew-<machine>-<pid>-XXXXXX", and what they tell: whose they
// are, and whether that writer still runs here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalv::platform {

inline constexpr std::string_view kTemporaryInfix = ".kalvnew-";
inline constexpr std::size_t kRandomLength = 6;
inline constexpr std::string_view kRandomLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

// This machine as its temporaries name it: the host's name, its boot and
// the process-id namespace, folded into twelve hexadecimal digits. A process
// id means something only where this tag is the same.
const std::string& machine_tag();

// Whose a temporary is, from what its name says after "<target>.kalvnew-":
// "<tag>-<pid>-" and six random characters (an older form had no tag).
enum class TemporaryWriter {
    Unknown,  // not a temporary's name, the older form, or another machine's
    Running,  // a process of this machine that still runs, this one above all
    Ended,    // a process of this machine that has ended (a zombie too)
};
TemporaryWriter temporary_writer(std::string_view rest);

// True when the file at `path` is a temporary that a process of this
// machine still running writes or holds, this one's above all: its writer
// still needs it.
bool is_live_temporary(std::string_view path);

}  // namespace kalv::platform
