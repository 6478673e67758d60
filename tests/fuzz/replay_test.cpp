// Replays every input kept for a fuzz target (tests/fuzz/corpus/NAME/: each
// input that ever found a defect; tests/fuzz/seeds/NAME/: the starting
// inputs) through the target, one test per target, in the ordinary build.
#include "fuzz_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kalv::fuzz {

// The list is built on the first call, so targets in other source files can register during static
// initialization, whatever order those files are initialized in.
std::vector<FuzzTarget>& fuzz_targets() {
    static std::vector<FuzzTarget> targets;
    return targets;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(std::string_view name) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "seeds"}) {
        const fs::path directory = fs::path(KALV_FUZZ_DIRECTORY) / kind / std::string(name);
        // Either directory may be absent; iterating over a missing one would throw.
        if (!fs::is_directory(directory)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes every replay run the same way.
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusReplay : public ::testing::Test {
public:
    explicit CorpusReplay(FuzzTarget target) : target_(target) {}
    void TestBody() override {
        const std::vector<fs::path> files = inputs_of(target_.name);
        // A target without a single input fails its test instead of passing unnoticed.
        EXPECT_FALSE(files.empty()) << "no inputs kept for " << target_.name;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            // An empty file gives size 0 and possibly a null pointer, so a target must test size
            // before it reads data[0].
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            target_.function(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }

private:
    FuzzTarget target_;
};

}  // namespace
}  // namespace kalv::fuzz

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The targets registered themselves before main began. Their tests must be added before
    // RUN_ALL_TESTS.
    for (const kalv::fuzz::FuzzTarget& target : kalv::fuzz::fuzz_targets()) {
        ::testing::RegisterTest("FuzzCorpus", std::string(target.name).c_str(), nullptr, nullptr,
                                __FILE__, __LINE__, [target]() -> ::testing::Test* {
                                    // GoogleTest deletes the test object it gets here.
                                    return new kalv::fuzz::CorpusReplay(target);
                                });
    }
    return RUN_ALL_TESTS();
}
