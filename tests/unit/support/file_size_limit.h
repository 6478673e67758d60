// A file-size limit, as `ulimit -f` sets one, for the life of the object: a
// write beyond it fails with EFBIG ("File too large") instead of raising
// SIGXFSZ, which the program ignores from its start as this does.
#pragma once

#include "platform/os/system_info.h"

#include <sys/resource.h>

namespace kalv::test_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        platform::ignore_file_size_signal();
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace kalv::test_support
