#include "platform/os/output_file.h"

#include "support/file_size_limit.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch_.file(name); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch_.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    test_support::ScratchDirectory scratch_{"kalv-output"};
};

TEST_F(OutputFileTest, ATemporaryTakesItsTargetsPlaceAndPermissions) {
    std::ofstream(path("out.dat")) << "old";
    fs::permissions(path("out.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    OutputFile first;
    OutputFile second;
    ASSERT_TRUE(first.open_temporary_beside(path("out.dat")));
    ASSERT_TRUE(second.open_temporary_beside(path("out.dat")));
    EXPECT_TRUE(first.is_temporary());
    // Each has a name of its own that nobody could have guessed.
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(first.path().size(), path("out.dat.kalvnew-").size() + 6);
    EXPECT_EQ(first.path().rfind(path("out.dat.kalvnew-"), 0), 0u) << first.path();
    EXPECT_EQ(fs::status(first.path()).permissions(), fs::status(path("out.dat")).permissions());
    second.close_quietly();

    ASSERT_TRUE(first.write("new"));
    EXPECT_EQ(test_support::read_file(path("out.dat")), "old");
    const std::string temporary = first.path();
    ASSERT_TRUE(first.close(true));
    ASSERT_EQ(replace_file(temporary, path("out.dat")), 0);
    EXPECT_EQ(test_support::read_file(path("out.dat")), "new");
    EXPECT_EQ(fs::status(path("out.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(), std::vector<std::string>{"out.dat"});
}

TEST_F(OutputFileTest, EveryFailureIsKeptUntilTheClose) {
    struct Case {
        const char* what;
        bool (*open)(OutputFile&, const std::string& directory);
        int error;
    };
    const Case cases[] = {
        // The device of a full disk: the buffered write fails only at the close.
        {"full disk", [](OutputFile& out, const std::string&) { return out.open("/dev/full", false); }, ENOSPC},
        {"file-size limit",
         [](OutputFile& out, const std::string& directory) {
             return out.open_temporary_beside(directory + "limited.dat");
         },
         EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::FileSizeLimit limit(1000);
        OutputFile out;
        ASSERT_TRUE(c.open(out, scratch_.path()));
        EXPECT_TRUE(out.write(std::string(5000, 'x')));
        EXPECT_FALSE(out.flush());
        EXPECT_EQ(out.error(), c.error);
        EXPECT_FALSE(out.write("more"));
        EXPECT_FALSE(out.close(true));
        EXPECT_EQ(out.error(), c.error);
        EXPECT_FALSE(out.is_open());
    }
    // The failed temporary is gone.
    EXPECT_TRUE(names().empty());

    OutputFile nowhere;
    EXPECT_FALSE(nowhere.open_temporary_beside(path("nodir/out.dat")));
    EXPECT_EQ(nowhere.error(), ENOENT);
    EXPECT_FALSE(nowhere.open(path("nodir/out.dat"), false));
    EXPECT_EQ(nowhere.error(), ENOENT);
}

TEST_F(OutputFileTest, AQuietCloseDropsATemporaryAndKeepsAFileWrittenInPlace) {
    {
        OutputFile in_place;
        ASSERT_TRUE(in_place.open(path("log.txt"), false));
        in_place.write("kept");
        OutputFile temporary;
        ASSERT_TRUE(temporary.open_temporary_beside(path("out.dat")));
        temporary.write("dropped");
        // The destructors close both quietly.
    }
    EXPECT_EQ(names(), std::vector<std::string>{"log.txt"});
    EXPECT_EQ(test_support::read_file(path("log.txt")), "kept");

    OutputFile appended;
    ASSERT_TRUE(appended.open(path("log.txt"), true));
    appended.write(" and more");
    EXPECT_TRUE(appended.close(false));
    EXPECT_EQ(test_support::read_file(path("log.txt")), "kept and more");
}

}  // namespace
}  // namespace kalv::platform
