/*
 * Tells from a staged output's file name whether the process writing it may still be at work. The
 * text after the infix is split into tag, process id and random letters, and the tag is compared
 * with this machine's own before the id is looked up, since an id from elsewhere could match an
 * unrelated process here. Where the name can't settle it, the file's modification time decides.
 */
#include "platform/os/temporary_names.h"

#include "platform/os/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace kalv::platform {
namespace {

constexpr std::size_t kMachineTagLength = 12;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// The whole text must be a positive number: "12x", an empty text or one too large for pid_t gives
// 0. This also keeps 0 and negative ids, which kill(2) takes as process groups, out of runs_here.
pid_t number_of(std::string_view digits) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    return error != std::errc() || end != digits.data() + digits.size() || pid <= 0 ? 0 : pid;
}

// What a temporary's name says: its machine's tag (empty in the older form,
// or when it is no temporary's name) and its writer (0: no temporary's name).
struct TemporaryName {
    // A view into the text that was parsed, valid only as long as that text.
    std::string_view tag;
    pid_t writer = 0;
};

TemporaryName read_temporary_name(std::string_view rest) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dash = rest.find('-', start);
        parts.push_back(rest.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // "4711-x7k2qp" gives two parts and "0123456789ab-4711-x7k2qp" three; neither the tag nor the
    // random letters can hold a dash.
    if (parts.size() < 2 || parts.size() > 3) return {};
    const std::string_view random = parts.back();
    if (random.size() != kRandomLength || random.find_first_not_of(kRandomLetters) != std::string_view::npos) return {};
    if (parts.size() == 2) return {{}, number_of(parts[0])};
    if (parts[0].size() != kMachineTagLength || parts[0].find_first_not_of(kHexDigits) != std::string_view::npos)
        return {};
    return {parts[0], number_of(parts[1])};
}

// True while the process runs here: one that cannot be signalled but exists
// (another user's) counts, one that has ended but is not yet reaped (a
// zombie) does not.
bool runs_here(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    const std::optional<ProcessStatus> status = process_status(pid);
    // Without a readable status the process counts as running, so its temporary is kept.
    return !status || !status->ended();
}

}  // namespace

const std::string& machine_tag() {
    static const std::string tag = [] {
        std::string facts;
        if (utsname names {}; ::uname(&names) == 0) facts += names.nodename;
        facts += '\n';
        std::string boot;
        std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
        // The line breaks keep neighbouring facts apart; one that can't be read stays blank.
        facts += boot + '\n';
        if (struct stat space {}; ::stat("/proc/self/ns/pid", &space) == 0)
            facts += std::to_string(space.st_dev) + ":" + std::to_string(space.st_ino);
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const char c : facts) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        std::string text;
        // Takes the lowest four bits first, so the tag holds the low 48 bits of the hash.
        for (std::size_t i = 0; i < kMachineTagLength; ++i, hash >>= 4) text += kHexDigits[hash & 15];
        return text;
    }();
    return tag;
}

TemporaryWriter temporary_writer(std::string_view rest) {
    const TemporaryName temporary = read_temporary_name(rest);
    // The older form says nothing of its machine; this program never writes it.
    if (temporary.writer == 0 || temporary.tag != machine_tag()) return TemporaryWriter::Unknown;
    return temporary.writer == ::getpid() || runs_here(temporary.writer) ? TemporaryWriter::Running
                                                                         : TemporaryWriter::Ended;
}

bool written_lately(std::string_view path) {
    constexpr std::time_t kUntouchedSeconds = 60 * 60;
    struct stat status {};
    // A modification time in the future gives a negative age and counts as lately; a file that
    // can't be examined does not.
    return ::lstat(std::string(path).c_str(), &status) == 0 && std::time(nullptr) - status.st_mtime < kUntouchedSeconds;
}

bool is_live_temporary(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);  // npos + 1: all of it
    // The last infix counts, as the target's own name may contain one.
    const std::size_t infix = name.rfind(kTemporaryInfix);
    if (infix == std::string_view::npos || infix == 0) return false;
    switch (temporary_writer(name.substr(infix + kTemporaryInfix.size()))) {
        case TemporaryWriter::Running: return true;
        case TemporaryWriter::Ended: return false;
        case TemporaryWriter::Unknown: return written_lately(path);
    }
    return false;
}

}  // namespace kalv::platform
