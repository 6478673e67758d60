// The checks made before the window's module is loaded: its digest, and what
// stands at its name. The test program itself stands in for a module: it is
// a whole ELF file of this machine, which is all the checks look at.
#include "platform/modules/module_digest.h"
#include "platform/dialogs/window_module.h"

#include "support/scratch_directory.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchDirectory;

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ModuleDigest, IsFnv1aOfTheWholeFile) {
    // The published 64-bit FNV-1a values.
    EXPECT_EQ(fnv1a(kFnvStart, ""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a(kFnvStart, "a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a(kFnvStart, "foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(fnv1a(fnv1a(kFnvStart, "foo"), "bar"), fnv1a(kFnvStart, "foobar"));

    // Longer than one read, and not a whole number of them; the empty file.
    ScratchDirectory scratch("kalv-digest");
    std::string bytes;
    for (int i = 0; i < 200'003; ++i) bytes += static_cast<char>(i * 7 % 251);
    for (const std::string& content : {bytes, std::string()}) {
        write_file(scratch.file("file"), content);
        const int fd = open(scratch.file("file").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(digest_of_file(fd), fnv1a(kFnvStart, content)) << content.size();
        close(fd);
    }
}

TEST(ModuleDigest, TextIsSixteenHexDigitsAndOnlyThatIsRead) {
    EXPECT_EQ(digest_text(0x0123456789abcdefULL), "0123456789abcdef\n");
    EXPECT_EQ(digest_text(0), "0000000000000000\n");
    for (const std::uint64_t digest : {0ULL, 1ULL, 0xcbf29ce484222325ULL, ~0ULL})
        EXPECT_EQ(parse_digest_text(digest_text(digest)), digest);
    const std::string_view malformed[] = {
        "", "\n", "0123456789abcdef", "0123456789abcde\n", "0123456789abcdef0\n", "0123456789ABCDEF\n",
        "0123456789abcdeg\n", " 123456789abcdef\n", "0123456789abcdef\r", std::string_view("0123456789abcde\0\n", 17),
        "0123456789abcdef\n\n"};
    for (const std::string_view text : malformed)
        EXPECT_EQ(parse_digest_text(text), std::nullopt) << text;
}

// A copy of the test program as a module, with the digest the build would
// write beside it; each case spoils one thing.
TEST(WindowModule, ChecksBeforeLoadingSayWhatIsWrong) {
    ScratchDirectory scratch("kalv-module");
    const std::string program = read_file("/proc/self/exe");
    ASSERT_GT(program.size(), sizeof(ElfW(Ehdr)) + 4096);
    const std::string module = scratch.file(kWindowModuleName);
    const std::string digest = module + kModuleDigestSuffix;
    const std::string recorded = digest_text(fnv1a(kFnvStart, program));
    const std::string middle_byte_flipped = [&] {
        std::string changed = program;
        changed[changed.size() / 2] ^= 0x01;
        return changed;
    }();
    const std::string other_machine = [&] {
        std::string changed = program;
        auto* header = reinterpret_cast<ElfW(Ehdr)*>(changed.data());
        header->e_machine = header->e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
        return changed;
    }();
    const std::string not_regular = module + " is not a regular file";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string incomplete;  // what incomplete_module says
        std::string unverified;  // what unverified_module says, when the other is blank
    };
    const Case cases[] = {
        {"whole, with its digest", [&] { write_file(digest, recorded); }, "", ""},
        {"one byte changed",
         [&] {
             write_file(module, middle_byte_flipped);
             write_file(digest, recorded);
         },
         "", module + " is damaged: it does not match its digest in kalvenstat-window.so.digest"},
        {"no digest", [] {}, "", module + " cannot be checked: its digest " + digest + " is missing"},
        {"an empty digest", [&] { write_file(digest, ""); }, "", digest + " holds no digest of the module"},
        {"a digest of garbage", [&] { write_file(digest, std::string(4096, '\xff')); }, "",
         digest + " holds no digest of the module"},
        {"a digest cut short", [&] { write_file(digest, recorded.substr(0, 9)); }, "",
         digest + " holds no digest of the module"},
        {"a folder at the digest's name", [&] { fs::create_directory(digest); }, "", digest + " is not a regular file"},
        {"a pipe at the digest's name", [&] { ASSERT_EQ(mkfifo(digest.c_str(), 0600), 0); }, "",
         digest + " is not a regular file"},
        {"another machine's",
         [&] {
             write_file(module, other_machine);
             write_file(digest, recorded);
         },
         module + " is not a library of this machine's kind", ""},
        {"a folder",
         [&] {
             fs::remove(module);
             fs::create_directory(module);
         },
         not_regular, ""},
        {"a pipe",
         [&] {
             fs::remove(module);
             ASSERT_EQ(mkfifo(module.c_str(), 0600), 0);
         },
         not_regular, ""},
        {"a link to /dev/zero",
         [&] {
             fs::remove(module);
             fs::create_symlink("/dev/zero", module);
         },
         not_regular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {module, digest}) fs::remove_all(path);
        write_file(module, program);
        c.plant();
        // A pipe at either name is never opened: these calls return.
        EXPECT_EQ(incomplete_module(module), c.incomplete);
        if (c.incomplete.empty()) {
            EXPECT_EQ(unverified_module(module), c.unverified);
        }
    }
}

// Nobody but the program's own user (or root) may be able to change the
// module or put another file at its name: a write bit for other users on
// the module or on the program's folder, or a module of another user, is
// refused with the reason.
TEST(WindowModule, AModuleOrFolderOthersCanWriteIsRefused) {
    ScratchDirectory scratch("kalv-module");
    const std::string folder = scratch.file("program");
    fs::create_directory(folder);
    const std::string module = folder + "/" + kWindowModuleName;
    write_file(module, "module");
    struct Case {
        const char* what;
        mode_t module_mode;
        mode_t folder_mode;
        std::string says;
    };
    const Case cases[] = {
        {"the build's modes", 0644, 0755, ""},
        {"read-only", 0444, 0555, ""},
        {"a module anyone may write", 0666, 0755,
         "the module " + module + " can be written by other users (mode 0666)"},
        {"a module others may write", 0602, 0755,
         "the module " + module + " can be written by other users (mode 0602)"},
        {"a folder anyone may write", 0644, 0777,
         "the program's folder " + folder + " can be written by other users (mode 0777)"},
        {"a folder anyone may write, sticky", 0644, 01777,
         "the program's folder " + folder + " can be written by other users (mode 1777)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(module.c_str(), c.module_mode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        EXPECT_EQ(changeable_by_others(module), c.says);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    // Another user's module: only root can make one here.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(module.c_str(), 0644), 0);
        ASSERT_EQ(chown(module.c_str(), 1, static_cast<gid_t>(-1)), 0);
        EXPECT_NE(changeable_by_others(module).find("the module " + module + " belongs to the user "),
                  std::string::npos);
    }
}

// The module is checked through one open and loaded through that same
// descriptor: a file renamed over its name after the checks is not what is
// loaded.
TEST(WindowModule, TheFileCheckedIsTheFileLoaded) {
    ScratchDirectory scratch("kalv-module");
    const std::string program = read_file("/proc/self/exe");
    const std::string module = scratch.file(kWindowModuleName);
    write_file(module, program);
    write_file(module + kModuleDigestSuffix, digest_text(fnv1a(kFnvStart, program)));
    std::string problem;
    const int fd = open_checked_module(module, problem);
    ASSERT_GE(fd, 0) << problem;
    EXPECT_EQ(problem, "");
    // Replaced at its name between the checks and the load.
    write_file(scratch.file("other"), "another file");
    fs::rename(scratch.file("other"), module);
    EXPECT_EQ(read_file(descriptor_path(fd)), program);
    close(fd);

    // A check that fails opens nothing.
    ASSERT_EQ(chmod(module.c_str(), 0666), 0);
    EXPECT_EQ(open_checked_module(module, problem), -1);
    EXPECT_NE(problem, "");
}

}  // namespace
}  // namespace kalv::platform
