// Tracked memory: every block a run allocates, released together at close-down.
// Failures are fatal (the error exit); callers never test a result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace impute::runtime {

// size new bytes, uninitialised and aligned for doubles; nullptr for 0 bytes.
void* getmem(std::int64_t size);
// The block resized, its contents kept; nullptr for 0 bytes (the old block then
// stays tracked until close-down).
void* realmem(void* address, std::int64_t size);
// Releases one tracked block; an address not returned by getmem/realmem is ignored.
void free_memory(void* address);
// Releases every tracked block.
void free_all_memory();

// Number of live tracked blocks.
std::size_t tracked_block_count();

// getmem of count elements of element_size bytes; a product that overflows is
// "getmem not enough memory", a negative count "getmem negative length argument".
void* getmem_elements(std::int64_t count, std::int64_t element_size);

template <class T>
T* getmem_array(std::int64_t count) {
    return static_cast<T*>(getmem_elements(count, static_cast<std::int64_t>(sizeof(T))));
}

}  // namespace impute::runtime
