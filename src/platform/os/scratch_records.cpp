/*
 * Collects fixed-length records in a memory buffer, spills them to a temporary file and reads them
 * back in blocks. append writes only when the buffer cannot take another record, and the header's
 * read flushes first, so records still in memory are seen too. Writes follow the descriptor's own
 * offset while read_block names its offset, so reading and appending can alternate. A failure
 * stays in error_ and refuses further appends and flushes until create clears it.
 */
#include "platform/os/scratch_records.h"

#include "platform/os/output_file.h"
#include "platform/os/temporaries.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kalv::platform {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

bool ScratchRecords::create(const std::string& beside, std::size_t record_size) {
    close();
    error_ = 0;
    // At least 1, because the size divides kBlockBytes below.
    record_size_ = std::max<std::size_t>(record_size, 1);
    sweep_stale_temporaries(beside);
    path_ = staged_name(beside);
    // Noted before it exists: a stop that ends the program at once finds it.
    note_temporary(path_);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno != 0 ? errno : EIO;
        // The name may belong to someone else's file (EEXIST), which a later stop must not remove.
        forget_temporary(path_);
        path_.clear();
        return false;
    }
    // A whole number of records: 24-byte ones give 43690, or 1048560 bytes. One larger than a
    // block gets a buffer of its own size.
    buffer_.assign(std::max(kBlockBytes / record_size_, std::size_t{1}) * record_size_, '\0');
    buffered_ = 0;
    count_ = 0;
    return true;
}

bool ScratchRecords::append(const char* record) {
    if (fd_ < 0 || error_ != 0) return false;
    if (buffered_ + record_size_ > buffer_.size() && !flush()) return false;
    std::copy(record, record + record_size_, buffer_.data() + buffered_);
    buffered_ += record_size_;
    ++count_;
    return true;
}

bool ScratchRecords::flush() {
    if (fd_ < 0 || error_ != 0) return false;
    const char* at = buffer_.data();
    std::size_t left = buffered_;
    while (left > 0) {
        const ssize_t written = ::write(fd_, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // buffered_ keeps its value, and error_ bars a retry that would write the first bytes
            // twice.
            error_ = written < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    buffered_ = 0;
    return true;
}

long long ScratchRecords::records_per_block() const {
    return static_cast<long long>(std::max(kBlockBytes / record_size_, std::size_t{1}));
}

bool ScratchRecords::read_block(long long first, long long count, std::vector<char>& block) {
    const std::size_t bytes = static_cast<std::size_t>(count) * record_size_;
    block.resize(bytes);
    std::size_t done = 0;
    while (done < bytes) {
        const auto offset = static_cast<off_t>(static_cast<std::size_t>(first) * record_size_ + done);
        const ssize_t got = ::pread(fd_, block.data() + done, bytes - done, offset);
        if (got < 0 && errno == EINTR) continue;
        // Getting 0 bytes means the range runs past the end of the file, which counts as EIO.
        if (got <= 0) {
            error_ = got < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void ScratchRecords::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    // Only after the unlink, so that a stop in between still finds the name.
    forget_temporary(path_);
    path_.clear();
    buffer_ = {};
    buffered_ = 0;
    count_ = 0;
}

}  // namespace kalv::platform
