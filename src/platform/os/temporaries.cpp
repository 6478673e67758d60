#include "platform/os/temporaries.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace kalv::platform {
namespace {

constexpr int kMostTemporaries = 64;
constexpr std::size_t kLongestPath = 4096;

// A slot is filled only by whoever moved it from Free to Filling, and read by
// the handler only once it moved it from Noted to Taken: a slot being filled
// or emptied is never read half written.
enum SlotState : int { Free, Filling, Noted, Taken };

struct Slot {
    std::atomic<int> state{Free};
    char path[kLongestPath];
};

Slot temporaries[kMostTemporaries];
Slot folder;

bool fill(Slot& slot, const std::string& path) {
    int expected = Free;
    if (!slot.state.compare_exchange_strong(expected, Filling)) return false;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(Noted, std::memory_order_release);
    return true;
}

void empty(Slot& slot) {
    int expected = Noted;
    if (slot.state.compare_exchange_strong(expected, Filling)) slot.state.store(Free, std::memory_order_release);
}

// The handler's claim on a slot; false when it holds nothing to read.
bool take(Slot& slot) {
    static_assert(std::atomic<int>::is_always_lock_free, "a handler may use only lock-free atomics");
    int expected = Noted;
    return slot.state.compare_exchange_strong(expected, Taken, std::memory_order_acquire);
}

// The entries of a folder as getdents64 gives them (the system's layout).
struct FolderEntry {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// What the folder holds, removed entry by entry, then the folder: system
// calls only, no allocation.
void remove_folder_now(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[8192];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const FolderEntry*>(buffer + at);
                const char* name = buffer + at + offsetof(FolderEntry, name);
                const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
                if (!dots && ::unlinkat(fd, name, 0) != 0) ::unlinkat(fd, name, AT_REMOVEDIR);
                at += entry->length;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

}  // namespace

void note_temporary(const std::string& path) {
    if (path.empty() || path.size() >= kLongestPath) return;
    for (Slot& slot : temporaries)
        if (fill(slot, path)) return;
}

void forget_temporary(const std::string& path) {
    for (Slot& slot : temporaries)
        if (slot.state.load(std::memory_order_acquire) == Noted && path == slot.path) empty(slot);
}

void note_temporary_folder(const std::string& path) {
    if (!path.empty() && path.size() < kLongestPath) fill(folder, path);
}

void forget_temporary_folder() { empty(folder); }

void remove_temporaries_now() {
    for (Slot& slot : temporaries)
        if (take(slot)) ::unlink(slot.path);
    if (take(folder)) remove_folder_now(folder.path);
}

}  // namespace kalv::platform
