// Shared by the impute unit tests: guarded runs in a scratch folder, the
// fixed clock, and counts of what a run may leave behind.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "impute/runtime/engine_options.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/run_guard.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"

namespace impute::test_support {

using kalv::test_support::read_file;
using kalv::test_support::ScopedEnvironment;
using kalv::test_support::ScratchDirectory;

// The 24-character time of KALV_FIXED_CLOCK="2026-01-02 03:04:05".
inline constexpr const char* kFixedTime = "Fri Jan  2 03:04:05 2026";

class FixedClock : public ScopedEnvironment {
public:
    FixedClock() : ScopedEnvironment("KALV_FIXED_CLOCK", "2026-01-02 03:04:05") {}
};

// Runs body as the procedure of a guarded run: the engine's arguments are
// the program name, base and the options, parsed before body runs.
inline int run_guarded(const std::string& base, const std::function<void()>& body,
                       std::vector<std::string> options = {"/batch"}) {
    std::vector<std::string> words = {"impute", base};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return runtime::run_procedure_guarded(static_cast<int>(words.size()), argv.data(), [&](int argc, char** args) {
        runtime::parse_engine_arguments(argc, args);
        body();
        return 0;
    });
}

// The first "Error: ..." line of a log text, or "" when there is none.
inline std::string error_line(const std::string& log) {
    const std::size_t at = log.find("Error: ");
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at) - at);
}

// A file-size limit, as `ulimit -f` sets one, for the life of the object: a
// write beyond it fails with EFBIG ("File too large") instead of raising
// SIGXFSZ, which the program ignores from its start as this does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        runtime::ignore_file_size_signal();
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

// Open file descriptors of this process.
inline int open_descriptor_count() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder) != nullptr) ++count;
        closedir(folder);
    }
    return count;
}

}  // namespace impute::test_support
