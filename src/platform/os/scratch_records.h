// A scratch file of fixed-length records that a pass writes and reads back:
// created exclusively beside a given name, never through a link, noted as a
// temporary (a stop that ends the program at once removes it) and removed
// when closed. Creating one sweeps what killed writers left beside the same
// name, as a staged file's opening does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace kalv::platform {

class ScratchRecords {
public:
    ScratchRecords() = default;
    ~ScratchRecords() { close(); }
    ScratchRecords(const ScratchRecords&) = delete;
    ScratchRecords& operator=(const ScratchRecords&) = delete;

    // Creates the file as a temporary of `beside` (staged_name) for records
    // of `record_size` bytes. False, with error(), when it cannot.
    bool create(const std::string& beside, std::size_t record_size);
    bool is_open() const { return fd_ >= 0; }
    // Buffered; false once a write has failed.
    bool append(const char* record);
    long long count() const { return count_; }
    // Reads records first .. first + count - 1 in order, calling
    // visit(record) with each until it returns false. False, with error(),
    // when a read fails.
    template <typename Visit>
    bool read(long long first, long long count, Visit visit) {
        if (!flush()) return false;
        std::vector<char> block;
        for (long long at = first; at < first + count;) {
            const long long n = std::min<long long>(first + count - at, records_per_block());
            if (!read_block(at, n, block)) return false;
            for (long long r = 0; r < n; ++r)
                if (!visit(block.data() + static_cast<std::size_t>(r) * record_size_)) return true;
            at += n;
        }
        return true;
    }
    int error() const { return error_; }
    // Closes and removes the file.
    void close();

private:
    bool flush();
    long long records_per_block() const;
    bool read_block(long long first, long long count, std::vector<char>& block);

    int fd_ = -1;
    std::string path_;
    std::size_t record_size_ = 0;
    std::vector<char> buffer_;
    std::size_t buffered_ = 0;
    long long count_ = 0;
    int error_ = 0;
};

}  // namespace kalv::platform
