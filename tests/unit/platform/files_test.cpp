#include "platform/os/files.h"

#include "platform/os/output_file.h"

#include "support/scratch_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory, made the current one for the test, with a small tree.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(saved_cwd_);
    }
    void make_file(const std::string& relative, const std::string& content = "x") {
        fs::path path = fs::path(root_) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    bool on_disk(const std::string& relative) const { return fs::exists(fs::path(root_) / relative); }

    kalv::test_support::ScratchDirectory scratch_{"kalv-files"};
    const std::string root_ = scratch_.path().substr(0, scratch_.path().size() - 1);
    fs::path saved_cwd_;
};

TEST(PathText, AbsoluteAndJoin) {
    EXPECT_TRUE(is_absolute_path("/data/a.dic"));
    EXPECT_TRUE(is_absolute_path("/"));
    EXPECT_FALSE(is_absolute_path("data/a.dic"));
    EXPECT_FALSE(is_absolute_path("C:\\data"));
    EXPECT_FALSE(is_absolute_path(""));

    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "a.dic", "/data/a.dic"},
        {"/data/", "a.dic", "/data/a.dic"},
        {"/data/", "/a.dic", "/data/a.dic"},
        {"data", "sub/a.dic", "data/sub/a.dic"},
        {"", "a.dic", "a.dic"},
        {"/", "a.dic", "/a.dic"},
        {"/tmp", "", "/tmp/"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_path(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
}

TEST_F(FilesTest, ResolvesComponentsIgnoringCase) {
    make_file("data/x.dic");
    make_file("data/Sub/Deep.Txt");

    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"data/x.dic", "data/x.dic"},  // exact name as is
        {"data/X.DIC", "data/x.dic"},
        {"DATA/X.DIC", "data/x.dic"},
        {"Data/sub/DEEP.TXT", "data/Sub/Deep.Txt"},
        {"DATA/SUB", "data/Sub"},
        {"DATA/SUB/", "data/Sub/"},
        {"./DATA/x.Dic", "./data/x.dic"},
        {root_ + "/DATA/X.DIC", root_ + "/data/x.dic"},
        {root_ + "//Data//x.DIC", root_ + "/data/x.dic"},
        // Nothing on disk: the name comes back as typed.
        {"DATA/Y.DIC", "DATA/Y.DIC"},
        {"NODIR/X.DIC", "NODIR/X.DIC"},
        {"DATA/X.DIC/MORE", "DATA/X.DIC/MORE"},
        {root_ + "/nothing/X.dic", root_ + "/nothing/X.dic"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_existing_path(c.input), c.expected) << c.input;
}

TEST_F(FilesTest, ExactNameWinsAndTiesAreDeterministic) {
    make_file("dup/Ab", "1");
    make_file("dup/aB", "2");
    make_file("dup/ab", "3");
    EXPECT_EQ(resolve_existing_path("dup/aB"), "dup/aB");
    EXPECT_EQ(resolve_existing_path("DUP/aB"), "dup/aB");
    // No exact name: the smallest of the candidates, whatever the directory order.
    EXPECT_EQ(resolve_existing_path("dup/AB"), "dup/Ab");
}

TEST_F(FilesTest, ExistenceAndSizeFollowResolution) {
    make_file("data/x.dic", "12345");
    EXPECT_TRUE(file_exists("DATA/X.DIC"));
    EXPECT_FALSE(file_exists("DATA"));
    EXPECT_FALSE(file_exists("data/y.dic"));
    EXPECT_TRUE(directory_exists("Data"));
    EXPECT_TRUE(directory_exists(root_ + "/DATA/"));
    EXPECT_FALSE(directory_exists("data/x.dic"));
    EXPECT_EQ(file_size("Data/X.dic"), 5);
    EXPECT_EQ(file_size("data/missing"), -1);
}

TEST_F(FilesTest, ReadProblemSaysWhyAFileCannotBeRead) {
    make_file("Data/Survey.DAT");
    fs::create_directories(fs::path(root_) / "adir");
    struct Case {
        const char* path;
        const char* problem;
    };
    const Case cases[] = {
        {"data/survey.dat", ""},  // found without regard to case
        {"data/nosuch.dat", "does not exist"},
        {"adir", "is a directory"},
        {"ADIR/", "is a directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_read_problem(c.path), c.problem) << c.path;
    // A pipe is not opened to be asked: that would wait for its writer.
    ASSERT_EQ(mkfifo((fs::path(root_) / "feed.dat").c_str(), 0600), 0);
    EXPECT_EQ(file_read_problem("feed.dat"), "");
    // Root reads every file, so a locked file is only a problem for others.
    make_file("locked.dat");
    fs::permissions(fs::path(root_) / "locked.dat", fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(file_read_problem("locked.dat"), "cannot be read: Permission denied");
    }
    fs::permissions(fs::path(root_) / "locked.dat", fs::perms::owner_all);
}

// A pipe is read to its end, in blocks, by one who needs all of it; nothing
// else is read that way, and a limit holds.
TEST_F(FilesTest, ReadsAWholePipeOnly) {
    const std::string fifo = root_ + "/run.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto feed = [&](const std::string& text) {
        return std::thread([fifo, text] { std::ofstream(fifo, std::ios::binary) << text; });
    };
    std::string sent;
    for (int i = 0; sent.size() < 200000; ++i) sent += "line " + std::to_string(i) + "\r\n";
    std::string bytes;
    std::thread writer = feed(sent);
    EXPECT_EQ(read_whole_pipe("RUN.FIFO", sent.size(), bytes), 0);
    writer.join();
    EXPECT_EQ(bytes, sent);

    // Smaller than the pipe holds: written whole before the reader gives up.
    writer = feed(std::string(100, 'x'));
    EXPECT_EQ(read_whole_pipe(fifo, 99, bytes), EFBIG);
    writer.join();
    EXPECT_EQ(bytes, "");

    make_file("plain.run");
    EXPECT_EQ(read_whole_pipe("plain.run", 100, bytes), kNotAPlainFile);
    EXPECT_EQ(read_whole_pipe("/dev/zero", 100, bytes), kNotAPlainFile);
    EXPECT_EQ(read_whole_pipe("nosuch.run", 100, bytes), ENOENT);
}

// DEL out.* while the listing is staged as out.lst.kalvnew-...: the
// temporary of a writer that still runs (this one) stays, and so does what
// the caller spares. A temporary this machine can't tell the writer of
// (another machine's, the older form) stays while it was written lately; an
// old one goes like any match.
TEST_F(FilesTest, DeletionSparesLiveTemporariesAndWhatTheCallerKeeps) {
    StagedFile listing;
    ASSERT_TRUE(listing.open(root_ + "/out.lst"));
    ASSERT_TRUE(listing.write("the listing\r\n"));
    make_file("out.lst", "earlier");
    make_file("out.tmp");
    const std::string elsewhere[] = {"out.lst.kalvnew-000000000000-1-abcdef", "out.lst.kalvnew-1-abcdef"};
    const std::string elsewhere_old[] = {"out.dat.kalvnew-000000000000-1-abcdef", "out.dat.kalvnew-1-abcdef"};
    for (const std::string& name : elsewhere) make_file(name);
    for (const std::string& name : elsewhere_old) {
        make_file(name);
        const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(root_ + "/" + name, two_hours_ago);
    }
    const auto spare_lst = [](const std::string& path) { return path.ends_with("/out.lst"); };
    EXPECT_EQ(delete_matching_files("OUT.*", spare_lst), 3);
    EXPECT_TRUE(fs::exists(listing.path()));
    EXPECT_TRUE(on_disk("out.lst"));
    EXPECT_FALSE(on_disk("out.tmp"));
    for (const std::string& name : elsewhere) EXPECT_TRUE(on_disk(name)) << name;
    for (const std::string& name : elsewhere_old) EXPECT_FALSE(on_disk(name)) << name;

    EXPECT_EQ(delete_matching_files("out.*"), 1);
    EXPECT_FALSE(on_disk("out.lst"));
    ASSERT_TRUE(listing.commit());
    std::ifstream kept(root_ + "/out.lst", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the listing\r\n");
}

TEST_F(FilesTest, DeletesMatchingFilesOnly) {
    const char* files[] = {"stop/KALV_STOP10", "stop/KALV_STOP90", "stop/kalv_stop5",
                           "stop/KALV_STO",    "stop/other.txt",   "stop/XKALV_STOP1",
                           "stop/KALV_STOPX1", "stop/KALV_STOPX12"};
    for (const char* f : files) make_file(f);
    fs::create_directories(fs::path(root_) / "stop/KALV_STOPDIR");

    EXPECT_EQ(delete_matching_files("STOP/kalv_stopx?"), 1);
    EXPECT_FALSE(on_disk("stop/KALV_STOPX1"));
    EXPECT_TRUE(on_disk("stop/KALV_STOPX12"));

    EXPECT_EQ(delete_matching_files(root_ + "/stop/KALV_STOP*"), 4);
    for (const char* gone : {"stop/KALV_STOP10", "stop/KALV_STOP90", "stop/kalv_stop5", "stop/KALV_STOPX12"})
        EXPECT_FALSE(on_disk(gone)) << gone;
    for (const char* kept : {"stop/KALV_STO", "stop/other.txt", "stop/XKALV_STOP1", "stop/KALV_STOPDIR"})
        EXPECT_TRUE(on_disk(kept)) << kept;

    EXPECT_EQ(delete_matching_files("stop/KALV_STOP*"), 0);
    EXPECT_EQ(delete_matching_files("nodir/KALV_STOP*"), 0);
}

TEST_F(FilesTest, DeletesInCurrentDirectoryWithoutDirectoryPart) {
    make_file("KALV_STOP10");
    make_file("keep.run");
    EXPECT_EQ(delete_matching_files("KALV_STOP??"), 1);
    EXPECT_FALSE(on_disk("KALV_STOP10"));
    EXPECT_TRUE(on_disk("keep.run"));
}

// Two names of one place: the same entry of one folder, reached through a
// link at the name or another spelling of the folder, whether a file stands
// there yet or not.
TEST_F(FilesTest, APlaceIsAFolderAndANameLinksFollowed) {
    make_file("sub/t.dat");
    fs::create_symlink("sub/t.dat", "link.dat");
    EXPECT_EQ(file_place("link.dat"), file_place(root_ + "/sub/../sub/t.dat"));
    EXPECT_EQ(file_place("sub/new.dat"), file_place("./sub/new.dat"));
    EXPECT_NE(file_place("sub/new.dat"), file_place("sub/t.dat"));
    EXPECT_EQ(file_place("nofolder/x.dat"), std::nullopt);
}

// A pipe, a device or a folder at a name is told without opening it (a
// pipe nobody writes would hold an open up); its start is never read.
TEST_F(FilesTest, WhatIsNoPlainFileIsToldWithoutOpeningIt) {
    make_file("KALV.INI", "SET MAXD=300\r\nsecond\r\n");
    ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0600), 0);
    fs::create_directory("folder");
    fs::create_symlink("pipe", "to_pipe");
    fs::create_symlink("KALV.INI", "to_ini");
    fs::create_symlink("nothing", "dangling");
    for (const char* name : {"pipe", "folder", "to_pipe", "/dev/null"}) EXPECT_TRUE(holds_other_than_plain_file(name)) << name;
    for (const char* name : {"KALV.INI", "kalv.ini", "to_ini", "dangling", "missing"})
        EXPECT_FALSE(holds_other_than_plain_file(name)) << name;

    std::string bytes = "old";
    EXPECT_EQ(read_start_of_plain_file("kalv.ini", 14, bytes), 0);
    EXPECT_EQ(bytes, "SET MAXD=300\r\n");
    EXPECT_EQ(read_start_of_plain_file("pipe", 100, bytes), kNotAPlainFile);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(read_start_of_plain_file("folder", 100, bytes), kNotAPlainFile);
    EXPECT_EQ(read_start_of_plain_file("missing", 100, bytes), ENOENT);
}

TEST_F(FilesTest, TheDescriptorANameReachesThroughProc) {
    make_file("log.txt");
    const int fd = ::open("log.txt", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const std::string& name : {"/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd),
                                    "/proc/thread-self/fd/" + std::to_string(fd)}) {
        const DescriptorReach reach = descriptor_reached(name);
        EXPECT_TRUE(reach.through_proc) << name;
        EXPECT_EQ(reach.own_descriptor, fd) << name;
    }
    ::close(fd);
    EXPECT_EQ(descriptor_reached("/dev/stdout").own_descriptor, 1);
    // A closed descriptor is still one: never a place for a file.
    EXPECT_EQ(descriptor_reached("/dev/fd/" + std::to_string(fd)).own_descriptor, fd);
    EXPECT_TRUE(is_stream_path("/dev/fd/" + std::to_string(fd)));
    const DescriptorReach other = descriptor_reached("/proc/1/fd/0");
    EXPECT_EQ(other.own_descriptor, -1);
    for (const char* name : {"log.txt", "/dev/null", "missing"}) EXPECT_FALSE(descriptor_reached(name).through_proc) << name;
}

TEST_F(FilesTest, ProgramAndCurrentDirectories) {
    EXPECT_EQ(current_directory(), root_ + "/");

    std::string program = program_directory();
    ASSERT_TRUE(is_absolute_path(program));
    EXPECT_EQ(program.back(), '/');
    EXPECT_TRUE(file_exists(program + "unit_platform"));
}

TEST(SessionTempDirectory, CreatedOnceAndRemovedAtExit) {
    // A fresh process, so that the directory is made there. It runs this test
    // again from the top and finds the parent's base through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string base;
    std::string saved_tmpdir;
    const char* old_tmpdir = std::getenv("TMPDIR");
    if (old_tmpdir != nullptr) saved_tmpdir = old_tmpdir;
    if (const char* inherited = std::getenv("KALV_SESSION_TEST_BASE")) {
        base = inherited;
    } else {
        std::string templ = testing::TempDir() + "kalv-session-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        base = fs::canonical(templ).string();
        setenv("KALV_SESSION_TEST_BASE", base.c_str(), 1);
        setenv("TMPDIR", base.c_str(), 1);
    }
    const std::string report = base + "/session.txt";

    EXPECT_EXIT(
        {
            std::string dir = session_temp_directory();
            bool ok = dir == session_temp_directory() && directory_exists(dir) && dir.back() == '/';
            std::ofstream(dir + "scratch") << "x";
            std::ofstream(report) << dir;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    unsetenv("KALV_SESSION_TEST_BASE");
    if (old_tmpdir != nullptr) setenv("TMPDIR", saved_tmpdir.c_str(), 1); else unsetenv("TMPDIR");
    std::string dir;
    std::ifstream(report) >> dir;
    EXPECT_EQ(dir.rfind(base + "/kalv-", 0), 0u) << dir;
    EXPECT_FALSE(fs::exists(dir)) << dir;
    fs::remove_all(base);
}

}  // namespace
}  // namespace kalv::platform
