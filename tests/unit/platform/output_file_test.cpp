#include "platform/os/output_file.h"

#include "support/as_a_user.h"
#include "support/file_size_limit.h"
#include "support/scratch_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
    // The part of this machine in a temporary's name: twelve hexadecimal
    // digits before the writer's process id.
    std::string machine_tag() {
        StagedFile probe;
        EXPECT_TRUE(probe.open(path("probe")));
        const std::string rest = probe.path().substr(path("probe.kalvnew-").size());
        probe.drop();
        return rest.substr(0, rest.find('-'));
    }
    // Makes a file look untouched for two hours.
    void age(const std::string& name) {
        timeval then[2] = {};
        gettimeofday(&then[0], nullptr);
        then[0].tv_sec -= 2 * 60 * 60;
        then[1] = then[0];
        ASSERT_EQ(utimes(path(name).c_str(), then), 0);
    }
    test_support::ScratchDirectory scratch_{"kalv-output"};
};

TEST_F(OutputFileTest, ATemporaryTakesItsTargetsPlaceAndPermissions) {
    std::ofstream(path("out.dat")) << "old";
    fs::permissions(path("out.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    StagedFile first;
    StagedFile second;
    ASSERT_TRUE(first.open(path("out.dat")));
    ASSERT_TRUE(second.open(path("out.dat")));
    // Each has a name of its own, with its machine and its writer's process
    // id, that nobody could have guessed.
    EXPECT_NE(first.path(), second.path());
    const std::string tag = machine_tag();
    EXPECT_EQ(tag.size(), 12u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << tag;
    const std::string stem = path("out.dat.kalvnew-") + tag + "-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(first.path().size(), stem.size() + 6);
    EXPECT_EQ(first.path().rfind(stem, 0), 0u) << first.path();
    EXPECT_EQ(fs::status(first.path()).permissions(), fs::status(path("out.dat")).permissions());
    second.drop();

    ASSERT_TRUE(first.write("new"));
    EXPECT_EQ(test_support::read_file(path("out.dat")), "old");
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(test_support::read_file(path("out.dat")), "new");
    EXPECT_EQ(fs::status(path("out.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(), std::vector<std::string>{"out.dat"});
}

// A link at the target's name is replaced itself; the file it points at
// keeps its bytes and its permissions.
TEST_F(OutputFileTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
    std::ofstream(path("victim.txt")) << "important";
    fs::permissions(path("victim.txt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(path("victim.txt"), path("KALV.INI"));
    StagedFile settings;
    ASSERT_TRUE(settings.open(path("KALV.INI")));
    settings.write("SET DP='/x/'\r\n");
    settings.make_read_only();
    ASSERT_TRUE(settings.commit());
    EXPECT_FALSE(fs::is_symlink(path("KALV.INI")));
    EXPECT_EQ(test_support::read_file(path("KALV.INI")), "SET DP='/x/'\r\n");
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    EXPECT_EQ(fs::status(path("KALV.INI")).permissions() & writable, fs::perms::none);
    EXPECT_EQ(test_support::read_file(path("victim.txt")), "important");
    EXPECT_EQ(fs::status(path("victim.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Temporaries of the same target that a process of this machine left when
// it ended are swept when the next is staged, once an hour old. One of a
// running process (this one, or another), one of a process that ended but
// was not reaped yet (a zombie, swept), one of another machine or pid
// namespace, one of the older form without the machine, one written in the
// last hour and every other name stay.
TEST_F(OutputFileTest, OpeningSweepsOnlyWhatThisMachinesDeadWritersLeft) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const pid_t zombie = fork();
    if (zombie == 0) _exit(0);
    ASSERT_GT(zombie, 0);
    siginfo_t ended{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &ended, WEXITED | WNOWAIT), 0);  // ended, not reaped

    const std::string tag = machine_tag();
    const auto temporary = [&](const std::string& machine, pid_t writer) {
        return "out.dat.kalvnew-" + machine + "-" + std::to_string(writer) + "-abc123";
    };
    const std::vector<std::string> swept = {temporary(tag, gone), temporary(tag, zombie)};
    const std::vector<std::string> kept = {
        temporary(tag, getppid()), temporary(tag, getpid()), temporary("0123456789ab", gone),
        "out.dat.kalvnew-" + std::to_string(gone) + "-abc123", "out.dat.kalvnew-abc123",
        "other.dat.kalvnew-" + tag + "-" + std::to_string(gone) + "-abc123",
        "out.dat.kalvnew-" + tag + "-" + std::to_string(gone) + "-abc"};
    for (const std::string& name : swept) std::ofstream(path(name)) << "x";
    for (const std::string& name : kept) std::ofstream(path(name)) << "x";
    for (const std::string& name : swept) age(name);
    for (const std::string& name : kept) age(name);
    // A dead writer's temporary written lately: perhaps another host's
    // writer whose names collide; it stays an hour.
    const std::string fresh = temporary(tag, gone).replace(temporary(tag, gone).size() - 6, 6, "fresh1");
    std::ofstream(path(fresh)) << "x";

    StagedFile out;
    ASSERT_TRUE(out.open(path("out.dat")));
    out.drop();
    std::vector<std::string> expected = kept;
    expected.push_back(fresh);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    waitpid(zombie, nullptr, 0);
}

// A stream is written where it stands: through a descriptor of this process
// (as /dev/stdout leads to a log opened for appending) what the file held
// stays and the lines follow in order; a pipe is written in place, never
// replaced.
TEST_F(OutputFileTest, AStreamIsWrittenWhereItStands) {
    std::ofstream(path("run.log")) << "earlier line\n";
    const int log = ::open(path("run.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    const std::string through = "/proc/self/fd/" + std::to_string(log);
    EXPECT_TRUE(is_stream_path(through));
    EXPECT_TRUE(is_stream_path("/dev/fd/" + std::to_string(log)));
    EXPECT_TRUE(is_stream_path("/dev/null"));
    EXPECT_FALSE(is_stream_path(path("run.log")));
    EXPECT_FALSE(is_stream_path(path("missing.lst")));
    {
        OutputFile listing;
        ASSERT_TRUE(listing.open_stream(through));
        ASSERT_TRUE(listing.write("listing\n") && listing.flush());
        ASSERT_EQ(::write(log, "program's own line\n", 19), 19);
        ASSERT_TRUE(listing.write("more listing\n"));
        EXPECT_TRUE(listing.close(false));
    }
    ::close(log);
    EXPECT_EQ(test_support::read_file(path("run.log")), "earlier line\nlisting\nprogram's own line\nmore listing\n");

    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_TRUE(is_stream_path(path("pipe")));
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    OutputFile piped;
    ASSERT_TRUE(piped.open_stream(path("pipe")));
    ASSERT_TRUE(piped.write("through the pipe") && piped.close(false));
    char got[32] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    ::close(reader);
    EXPECT_EQ(std::string(got), "through the pipe");
    EXPECT_EQ(names(), (std::vector<std::string>{"pipe", "run.log"}));
}

TEST_F(OutputFileTest, AKeptFileGoesOnUnderItsNewName) {
    std::ofstream(path("taken.lst")) << "someone's";
    StagedFile out;
    ASSERT_TRUE(out.open(path("in.dat")));
    out.write("first ");
    EXPECT_FALSE(out.keep_as(path("taken.lst")));
    ASSERT_TRUE(out.keep_as(path("in.dat.lst")));
    EXPECT_EQ(out.path(), path("in.dat.lst"));
    out.write("second");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(test_support::read_file(path("in.dat.lst")), "first second");
    EXPECT_EQ(test_support::read_file(path("taken.lst")), "someone's");
    EXPECT_EQ(names(), (std::vector<std::string>{"in.dat.lst", "taken.lst"}));
}

TEST_F(OutputFileTest, EveryFailureIsKeptUntilTheClose) {
    {
        // The device of a full disk: the buffered write fails only at the close.
        OutputFile out;
        ASSERT_TRUE(out.open("/dev/full", false));
        EXPECT_TRUE(out.write(std::string(5000, 'x')));
        EXPECT_FALSE(out.flush());
        EXPECT_EQ(out.error(), ENOSPC);
        EXPECT_FALSE(out.write("more"));
        EXPECT_FALSE(out.close(true));
        EXPECT_EQ(out.error(), ENOSPC);
        EXPECT_FALSE(out.is_open());
    }
    {
        // Beyond the file-size limit: the target stays, the temporary goes.
        std::ofstream(path("limited.dat")) << "old";
        test_support::FileSizeLimit limit(1000);
        StagedFile out;
        ASSERT_TRUE(out.open(path("limited.dat")));
        EXPECT_TRUE(out.write(std::string(5000, 'x')));
        EXPECT_FALSE(out.flush());
        EXPECT_FALSE(out.write("more"));
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), EFBIG);
        EXPECT_FALSE(out.is_open());
    }
    EXPECT_EQ(names(), std::vector<std::string>{"limited.dat"});
    EXPECT_EQ(test_support::read_file(path("limited.dat")), "old");

    StagedFile nowhere;
    EXPECT_FALSE(nowhere.open(path("nodir/out.dat")));
    EXPECT_EQ(nowhere.error(), ENOENT);
    OutputFile nothing;
    EXPECT_FALSE(nothing.open(path("nodir/out.dat"), false));
    EXPECT_EQ(nothing.error(), ENOENT);
    // What cannot take the target's place (a directory) is removed.
    fs::create_directory(path("folder"));
    StagedFile blocked;
    ASSERT_TRUE(blocked.open(path("folder")));
    EXPECT_FALSE(blocked.commit());
    EXPECT_EQ(blocked.error(), EISDIR);
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "limited.dat"}));
}

// A whole output (a printed file) goes where every output goes: beside a
// plain file, which it replaces only once all of it is on the disk, and
// through a link to the file behind it; a device where it stands. One that
// fails leaves nothing new: a file that stood there stays as it was, and
// no temporary is left.
TEST_F(OutputFileTest, AWholeOutputTakesItsPlaceOnlyOnceAllOfItIsWritten) {
    std::ofstream(path("earlier.pdf")) << "earlier";
    std::ofstream(path("behind.pdf")) << "behind";
    fs::create_symlink(path("behind.pdf"), path("link.pdf"));
    const std::string big(5000, 'x');
    struct Case {
        const char* name;
        std::string target;
        rlim_t size_limit;  // 0: none
        int error;
        const char* file;  // the file that holds the output, or what it kept
        std::string holds;
    };
    const Case cases[] = {
        {"a new file", path("new.pdf"), 0, 0, "new.pdf", big},
        {"an earlier file past the size limit", path("earlier.pdf"), 1000, EFBIG, "earlier.pdf", "earlier"},
        {"an earlier file", path("earlier.pdf"), 0, 0, "earlier.pdf", big},
        {"a link", path("link.pdf"), 0, 0, "behind.pdf", big},
        {"a new file past the size limit", path("limited.pdf"), 1000, EFBIG, nullptr, ""},
        {"a folder that is not there", path("nodir/out.pdf"), 0, ENOENT, nullptr, ""},
        {"a full device", "/dev/full", 0, ENOSPC, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test_support::FileSizeLimit> limit;
        if (c.size_limit > 0) limit.emplace(c.size_limit);
        EXPECT_EQ(write_whole_output(c.target, big), c.error);
        limit.reset();
        if (c.file != nullptr) {
            EXPECT_EQ(test_support::read_file(path(c.file)), c.holds);
        }
    }
    EXPECT_TRUE(fs::is_symlink(path("link.pdf")));
    EXPECT_EQ(names(), (std::vector<std::string>{"behind.pdf", "earlier.pdf", "link.pdf", "new.pdf"}));
}

TEST_F(OutputFileTest, AQuietCloseDropsATemporaryAndKeepsAFileWrittenInPlace) {
    {
        OutputFile in_place;
        ASSERT_TRUE(in_place.open(path("log.txt"), false));
        in_place.write("kept");
        StagedFile temporary;
        ASSERT_TRUE(temporary.open(path("out.dat")));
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

// A writable file in a folder its user cannot write cannot be replaced the
// way outputs are (a file beside it first, then put in its place): the
// reason names the folder and why, not only "Permission denied", which
// reads as if the file were locked. A folder whose sticky bit keeps another
// user's file says so. A failure of the file itself says nothing of its
// folder, nor does one of another file after a folder refused an output.
TEST_F(OutputFileTest, AFolderThatRefusesAnOutputIsNamedWithWhy) {
    fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string locked = path("locked");
    const std::string shared = path("shared");
    fs::create_directory(locked);
    fs::create_directory(shared);
    std::ofstream(locked + "/exist.pdf") << "earlier";
    std::ofstream(shared + "/theirs.pdf") << "theirs";
    std::ofstream(path("readonly.log")) << "log";
    for (const std::string& file : {locked + "/exist.pdf", shared + "/theirs.pdf"})
        fs::permissions(file, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    fs::permissions(path("readonly.log"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool root = geteuid() == 0;
    // Root owns these: the user nobody cannot write in locked/, and may
    // add to shared/ but not replace root's file there. As a user, locked/
    // is taken its write permission.
    fs::permissions(locked, root ? fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec
                                 : fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string folder_locked = "the folder " + locked + " cannot be written (an output is written beside "
                                      "its file first, then put in its place)";
    struct Case {
        const char* name;
        std::function<std::string()> act;
        std::string said;
        bool root_only;  // only root can give the folder a file of another user
    };
    const Case cases[] = {
        {"a writable file in a locked folder",
         [&] {
             const std::string target = locked + "/exist.pdf";
             return output_error_text(write_whole_output(target, "new"), target);
         },
         "Permission denied; " + folder_locked, false},
        {"a new file there",
         [&] {
             const std::string target = locked + "/new.pdf";
             return output_error_text(write_whole_output(target, "new"), target);
         },
         "Permission denied; " + folder_locked, false},
        {"another user's file in a folder with the sticky bit",
         [&] {
             const std::string target = shared + "/theirs.pdf";
             return output_error_text(write_whole_output(target, "new"), target);
         },
         "Operation not permitted; the folder " + shared + " does not let the file be replaced (an output is "
         "written beside its file first, then put in its place)", true},
        {"a file written in place that is not writable",
         [&] {
             OutputFile log;
             log.open(path("readonly.log"), true);
             return output_error_text(log.error(), path("readonly.log"));
         },
         "Permission denied", false},
        {"another file after a folder refused one",
         [&] {
             write_whole_output(locked + "/exist.pdf", "new");
             return output_error_text(EACCES, path("readonly.log"));
         },
         "Permission denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root_only && !root) continue;
        EXPECT_EQ(test_support::as_a_user(c.act), c.said);
    }
    EXPECT_EQ(test_support::read_file(locked + "/exist.pdf"), "earlier");
    EXPECT_EQ(test_support::read_file(shared + "/theirs.pdf"), "theirs");
    EXPECT_FALSE(fs::exists(locked + "/new.pdf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
}  // namespace kalv::platform
