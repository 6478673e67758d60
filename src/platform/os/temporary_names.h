// The names of the temporaries a staged output is written in,
// "<target>.kalvnew-<machine>-<pid>-XXXXXX", and what they tell: whose they
// are, and whether that writer still runs here.
#pragma once

#include <sys/types.h>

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

// What a temporary's name says after "<target>.kalvnew-": "<tag>-<pid>-"
// and six random characters (an older form had no tag).
struct TemporaryName {
    std::string_view tag;  // empty: the older form, or no temporary's name
    pid_t writer = 0;      // 0: not a temporary's name
};
TemporaryName read_temporary_name(std::string_view rest);

// True while the process runs here: one that cannot be signalled but exists
// (another user's) counts, one that has ended but is not yet reaped (a
// zombie) does not.
bool runs_here(pid_t pid);

// True when the file at `path` is a temporary that a process of this
// machine still running writes or holds, this one's above all: its writer
// still needs it.
bool is_live_temporary(std::string_view path);

}  // namespace kalv::platform
