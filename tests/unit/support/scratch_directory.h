// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kalv::test_support {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix = "kalv") {
        std::string pattern = ::testing::TempDir() + prefix + "-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern then holds the real directory
        // name.
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
        // Symbolic links are resolved, so paths compare equal to those a program reports after
        // resolving them itself.
        path_ = std::filesystem::canonical(pattern).string() + "/";
    }
    ~ScratchDirectory() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The directory, ending with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Binary mode keeps CR LF pairs intact; a file that cannot be opened gives an empty string.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kalv::test_support
