// The merge files <base>.wk3 and <base>.wk4: every value the run imputed or
// synthesized, as variable-length records in ascending order of case,
// multiple and implicate:
//   length L (4, this field included), case (4), multiple (2, when the run has
//   multiples), implicate (2, when the run synthesizes; -1 for the imputation),
//   then entries of a 16-bit variable index and 8 value bytes (a double, or a
//   16-bit code index in the first two bytes). A length of 0 ends the file.
#pragma once

#include <cstdint>
#include <limits>

#include "impute/runtime/block_file.h"

namespace impute::procedure {

constexpr int kMergeEntryBytes = 10;
// The case number of "no more records".
constexpr std::int32_t kNoMergeCase = std::numeric_limits<std::int32_t>::max();

// The merge record read ahead, its key decoded.
struct MergeRecord {
    std::int32_t case_number = kNoMergeCase;
    int multiple = -1;   // -1 when the run has no multiples
    int implicate = -1;  // -1 for the imputation, or when the run does not synthesize
    int entry_count = 0;
    std::int32_t length = 0;           // bytes of the whole record
    unsigned char* bytes = nullptr;    // the whole record, its length first; tracked, grows
    std::int64_t capacity = 0;

    bool at_end() const { return case_number == kNoMergeCase; }
    int entry_variable(int entry) const;
    const unsigned char* entry_value(int entry) const;  // 8 bytes
};

// A record being built before it is written, in tracked memory that grows.
struct RecordBuffer {
    unsigned char* bytes = nullptr;
    std::int64_t capacity = 0;
    std::int64_t length = 0;

    void clear() { length = 0; }
    void append(const void* data, std::int64_t size);
    template <class T>
    void append_value(T value) {
        append(&value, sizeof value);
    }
};

// Whether merge records (and the output's records) carry the two fields.
bool merge_records_have_multiple();
bool merge_records_have_implicate();
// Bytes before the first entry.
int merge_header_bytes();

// Reopens the run's merge file for reading and reads its first record into
// record; without a merge file record is at its end.
void open_merge_file_for_reading(MergeRecord& record);
// Reads the next record of the run's merge file (failure, "Can't read
// merfile" unless given, when its length cannot be read; a length of 0
// leaves record at its end).
void read_merge_record(MergeRecord& record, const char* failure = "Can't read merfile");

}  // namespace impute::procedure
