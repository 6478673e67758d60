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

// A temporary last written less than an hour ago: a writer elsewhere
// (another machine on a shared folder) may still be at work on it.
bool written_lately(std::string_view path);

// True when the file at `path` is a temporary whose writer may still need
// it: a process of this machine that still runs (this one above all), or a
// writer this machine can't see (another machine's, or the older form) that
// wrote it lately.
bool is_live_temporary(std::string_view path);

}  // namespace kalv::platform
