/*
 * Reads the merge file one record at a time and gives access to the entries of the record in hand.
 * Each read reuses the same memory, so a pointer from entry_value holds only until the next one.
 * The layout follows from the run's parameters, which must therefore be the same when a file is
 * read as when it was written.
 */
#include "impute/procedure/merge_file.h"

#include <cstdint>
#include <cstring>

#include "impute/procedure/run_state.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

constexpr int kLengthBytes = 4;


std::int32_t read_int32(const unsigned char* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int read_int16(const unsigned char* at) {
    std::int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// At least bytes of tracked memory at memory (nullptr at first), doubling.
void make_room(unsigned char*& memory, std::int64_t& capacity, std::int64_t bytes) {
    if (bytes <= capacity) return;
    // From nothing, a request for 200 bytes goes through 64 and 128 to 256.
    std::int64_t grown = capacity > 0 ? capacity : 64;
    while (grown < bytes) grown *= 2;
    memory = static_cast<unsigned char*>(memory == nullptr ? runtime::getmem(grown) : runtime::realmem(memory, grown));
    capacity = grown;
}

// Only the key and the sizes are reset; the memory and its capacity stay for reuse.
void mark_end(MergeRecord& record) {
    record.case_number = kNoMergeCase;
    record.multiple = -1;
    record.implicate = -1;
    record.entry_count = 0;
    record.length = 0;
}

}  // namespace

void RecordBuffer::append(const void* data, std::int64_t size) {
    // This may move the buffer, so data must not point into it.
    make_room(bytes, capacity, length + size);
    std::memcpy(bytes + length, data, static_cast<std::size_t>(size));
    length += size;
}

// entry runs from 0 to entry_count - 1. With a 12-byte header, entry 2 starts at byte 32 and its
// value at byte 34.
int MergeRecord::entry_variable(int entry) const {
    return read_int16(bytes + merge_header_bytes() + entry * kMergeEntryBytes);
}

// The address need not be aligned for a double, so the value has to be copied out with memcpy.
const unsigned char* MergeRecord::entry_value(int entry) const {
    return bytes + merge_header_bytes() + entry * kMergeEntryBytes + 2;
}

bool merge_records_have_multiple() { return impute_run().parameters.multiples > 0; }

bool merge_records_have_implicate() { return impute_run().parameters.synthesizes(); }

// Gives 8, 10 or 12 bytes, depending on how many of the two optional fields the run has.
int merge_header_bytes() {
    return kLengthBytes + 4 + (merge_records_have_multiple() ? 2 : 0) + (merge_records_have_implicate() ? 2 : 0);
}

void read_merge_record(MergeRecord& record, const char* failure) {
    runtime::biofile* file = impute_run().merge_file;
    const char* length_bytes = runtime::read_block_record(file, nullptr, kLengthBytes);
    if (length_bytes == nullptr) runtime::abort_with_error(failure);
    const std::int32_t length = read_int32(reinterpret_cast<const unsigned char*>(length_bytes));
    // The end is a written zero length; a file that stops without one is a failure.
    if (length == 0) {
        mark_end(record);
        return;
    }
    // With a 12-byte header, a length of 32 gives 2 entries, while 35 stops the run. The test
    // comes before make_room, so a damaged length never sets the size of the memory.
    const int header = merge_header_bytes();
    // The engine wrote the file; a length that breaks its layout means it was damaged.
    if (length < header || (length - header) % kMergeEntryBytes != 0) runtime::abort_with_error(failure);
    make_room(record.bytes, record.capacity, length);
    std::memcpy(record.bytes, length_bytes, kLengthBytes);
    // The length counts its own 4 bytes, which are already copied, so only the rest is read.
    if (runtime::read_block_record(file, record.bytes + kLengthBytes, length - kLengthBytes) == nullptr) {
        runtime::abort_with_error(failure);
    }
    record.length = length;
    record.case_number = read_int32(record.bytes + kLengthBytes);
    int at = kLengthBytes + 4;
    record.multiple = -1;
    record.implicate = -1;
    if (merge_records_have_multiple()) {
        record.multiple = read_int16(record.bytes + at);
        at += 2;
    }
    if (merge_records_have_implicate()) record.implicate = read_int16(record.bytes + at);
    record.entry_count = (length - header) / kMergeEntryBytes;
}

void open_merge_file_for_reading(MergeRecord& record) {
    ImputeRun& run = impute_run();
    if (run.merge_file == nullptr) {
        mark_end(record);
        return;
    }
    run.merge_file = runtime::bopen("", run.merge_file, runtime::BlockRead, 0, 0);
    read_merge_record(record);
}

}  // namespace impute::procedure
