/*
 * Keeps allocations on one singly linked list whose nodes lie directly in front of the callers'
 * bytes. getmem appends a block, realmem and free_memory find theirs by walking from head, and
 * free_all_memory empties the list. The lines after each abort_with_error count on it not
 * returning.
 */
#include "impute/runtime/tracked_memory.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "impute/runtime/run_guard.h"

namespace impute::runtime {
namespace {

// Placed before the caller's bytes. A pointer and a 64-bit size, padded so
// that the caller's bytes keep malloc's alignment.
struct alignas(16) TrackedBlock {
    TrackedBlock* next;
    std::int64_t size;  // the caller's size plus the header
};

constexpr std::int64_t kHeader = static_cast<std::int64_t>(sizeof(TrackedBlock));
// The largest caller size to which the header can be added without overflowing 64 bits.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() - kHeader;

TrackedBlock* head = nullptr;

void* bytes_of(TrackedBlock* block) { return block + 1; }

// The link that points at the block of address, or nullptr when it is not tracked.
TrackedBlock** find_link(void* address) {
    // Walks the links rather than the blocks, so that a caller can replace or unhook a block
    // through the result, the first one included, without treating head apart.
    for (TrackedBlock** link = &head; *link != nullptr; link = &(*link)->next) {
        if (bytes_of(*link) == address) return link;
    }
    return nullptr;
}

}  // namespace

void* getmem(std::int64_t size) {
    if (size < 0) abort_with_error("getmem negative length argument");
    if (size == 0) return nullptr;
    // Blocks are added at the tail, so each call walks the whole list and costs more as it grows.
    TrackedBlock** last = &head;
    while (*last != nullptr) last = &(*last)->next;
    void* memory = size > kLargest ? nullptr : std::malloc(static_cast<std::size_t>(size + kHeader));
    if (memory == nullptr) abort_with_error("getmem not enough memory");
    auto* block = static_cast<TrackedBlock*>(memory);
    block->next = nullptr;
    block->size = size + kHeader;
    *last = block;
    return bytes_of(block);
}

void* getmem_elements(std::int64_t count, std::int64_t element_size) {
    if (count < 0) abort_with_error("getmem negative length argument");
    // Divides because the product itself could wrap: 2^61 elements of 8 bytes would come to 2^64,
    // which is 0 in 64 bits.
    if (element_size > 0 && count > kLargest / element_size) abort_with_error("getmem not enough memory");
    return getmem(count * element_size);
}

void* realmem(void* address, std::int64_t size) {
    if (address == nullptr) abort_with_error("realmem invalid previous memory pointer");
    if (size < 0) abort_with_error("realmem negative length argument");
    // Tested before the lookup, so size 0 gives nullptr even for an address that is not tracked.
    if (size == 0) return nullptr;
    TrackedBlock** link = find_link(address);
    if (link == nullptr) abort_with_error("realmem invalid previous memory pointer");
    // realloc carries the header along with the bytes, so next survives a move; only the link
    // pointing at the block must be set anew.
    void* memory = size > kLargest ? nullptr : std::realloc(*link, static_cast<std::size_t>(size + kHeader));
    if (memory == nullptr) abort_with_error("realmem not enough memory");
    auto* block = static_cast<TrackedBlock*>(memory);
    block->size = size + kHeader;
    *link = block;
    return bytes_of(block);
}

void free_memory(void* address) {
    if (address == nullptr) return;
    TrackedBlock** link = find_link(address);
    if (link == nullptr) return;
    TrackedBlock* block = *link;
    *link = block->next;
    std::free(block);
}

void free_all_memory() {
    while (head != nullptr) {
        TrackedBlock* block = head;
        // Read before the free, since next lies inside the block being released.
        head = block->next;
        std::free(block);
    }
}

std::size_t tracked_block_count() {
    std::size_t count = 0;
    for (TrackedBlock* block = head; block != nullptr; block = block->next) ++count;
    return count;
}

}  // namespace impute::runtime
