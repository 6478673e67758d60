/*
 * Tests files of fixed-length records that are written, read, reopened and closed through a
 * biofile, whether on disk, in memory or staged beside their final name. The bodies run inside
 * run_guarded, where a fatal error ends the body but not the test; results leave through captured
 * variables and are checked afterwards, together with the error line in job.log. A file closed
 * with BlockKeep can be handed back to bopen, while BlockRelease and BlockDelete end its use.
 * Scratch directories and scoped overrides of memory, environment and file size keep the tests
 * apart.
 */
#include "impute/runtime/block_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "impute/runtime/log_file.h"
#include "impute/runtime/system_services.h"
#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::error_line;
using test_support::FileSizeLimit;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScopedEnvironment;
using test_support::ScratchDirectory;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Record i of a file: its number, then letters.
std::string record(int i, int length) {
    // The letter repeats after 26 records, but the number in front keeps records apart: record(27,
    // 100) is "27:" followed by b's. When the length is too short for the number, the number is
    // cut, so record(12, 2) is "12".
    std::string text(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26));
    const std::string number = std::to_string(i) + ":";
    text.replace(0, std::min(number.size(), text.size()), number.substr(0, text.size()));
    return text;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when the function returns. What the file held before is dropped.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs body in a guarded run with an open log; returns its error line ("" when none).
std::string run_expecting(const ScratchDirectory& scratch, const std::function<void()>& body) {
    // The same scratch directory serves many calls. An old log left here could pass off an earlier
    // error as the result of this body.
    std::filesystem::remove(scratch.file("job.log"));
    run_guarded(scratch.file("job.set"), [&] {
        write_log_line(false, "  Step");
        body();
    });
    return error_line(read_file(scratch.file("job.log")));
}

// Sets the amount of memory the code under test believes to be available, for the life of the
// object. The destructor puts back 0 even when a failed assertion leaves the test early, so that
// the setting does not reach the next test.
class AvailableMemory {
public:
    explicit AvailableMemory(std::int64_t bytes) { set_available_memory_for_testing(bytes); }
    ~AvailableMemory() { set_available_memory_for_testing(0); }
};

TEST(BlockFile, BufferLengthRoundedToRecords) {
    ScratchDirectory scratch("impute");
    AvailableMemory memory(std::int64_t{64} << 30);
    EXPECT_EQ(automatic_buffer_length(), 256 * kMiB);
    struct Case {
        std::int64_t requested, record_length, buffer;
    };
    // A buffer is cut to whole records: 1050 bytes at 100 a record become 1000. If fewer than two
    // records fit, as with 150, it becomes 0, which is unbuffered. With record length 0 nothing is
    // rounded, and -1 asks for the automatic length, here 268435456 cut to 268435400.
    const Case cases[] = {
        {1050, 100, 1000}, {150, 100, 0},  {200, 100, 200}, {1000, 0, 1000},
        {0, 100, 0},       {-1, 100, 256 * kMiB / 100 * 100},
    };
    for (const Case& c : cases) {
        // No case expects -2, so a body that ends before it reads the length fails the comparison.
        std::int64_t buffer = -2;
        run_guarded(scratch.file("job.set"), [&] {
            biofile* file = bopen(scratch.file("job.wk0"), nullptr, BlockWrite, c.requested, c.record_length);
            // The length is read while the file is open, since the close that follows deletes it.
            buffer = file->buffer_length;
            close_block_file(file, BlockDelete);
        });
        EXPECT_EQ(buffer, c.buffer) << c.requested << " / " << c.record_length;
    }
    // This replaces the 64 GiB set above for the rest of the test. With little memory the
    // automatic length shrinks, to 1000 bytes for 20000 available.
    AvailableMemory little(20000);
    EXPECT_EQ(automatic_buffer_length(), 1000);
}

TEST(BlockFile, InMemoryFileSpillsToATemporaryFileWhenItsBufferOverflows) {
    ScratchDirectory scratch("impute");
    ScopedEnvironment temporary("TMPDIR", scratch.path().c_str());
    std::vector<std::string> names;
    std::vector<std::string> back;
    run_guarded(scratch.file("job.set"), [&] {
        // The buffer holds ten records. The name is noted after each write, so names[9] is still
        // empty and names[10], after the eleventh record, shows the temporary file.
        biofile* file = bopen("", nullptr, BlockWrite | BlockInMemory, 1000, 100);
        for (int i = 0; i < 30; ++i) {
            write_block_record(file, record(i, 100).data(), 0);
            names.push_back(file->name);
        }
        // Spilling clears the in-memory bit, so the file is from then on an ordinary disk file.
        EXPECT_EQ(file->mode & BlockInMemory, 0);
        close_block_file(file, BlockKeep);
        // Passing the biofile with an empty name and zero lengths takes these from the earlier
        // opening.
        bopen("", file, BlockRead, 0, 0);
        while (const char* bytes = read_block_record(file, nullptr, 0)) back.emplace_back(bytes, 100);
        EXPECT_EQ(file->record_count, 30);
    });
    for (int i = 0; i < 10; ++i) EXPECT_EQ(names[i], "") << i;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // TMPDIR points to the scratch directory, which is where the temporary file has to appear.
    EXPECT_EQ(names[10].rfind(scratch.path() + "impute", 0), 0u) << names[10];
    ASSERT_EQ(back.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(back[i], record(i, 100)) << i;
}

// Written, read back, rewound and appended to, on disk (buffered and
// unbuffered with the caller filling the slots) and in memory.
TEST(BlockFile, WrittenReadRewoundAndAppended) {
    struct Case {
        const char* name;
        int memory;
        std::int64_t buffer;
        bool caller_bytes;  // source and destination given
    };
    // The in-memory case has 4000 bytes for at most 30 records, or 3000 bytes, so it never spills.
    // Its check for a missing disk file depends on that.
    const Case cases[] = {
        {"buffered", 0, 1000, true},
        {"unbuffered", 0, 0, false},
        {"unbuffered with bytes", 0, 0, true},
        {"in memory", BlockInMemory, 4000, false},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        ScopedEnvironment temporary("TMPDIR", scratch.path().c_str());
        const std::string path = scratch.file("job.wk1");
        auto put = [&](biofile* file, int i) {
            if (c.caller_bytes) {
                write_block_record(file, record(i, 100).data(), 0);
            } else {
                const std::string text = record(i, 100);
                // Without a source the call returns the record's slot and the caller fills it. The
                // text is exactly the record length of 100 bytes and must not be longer than the
                // slot.
                std::copy(text.begin(), text.end(), write_block_record(file, nullptr, 0));
            }
        };
        auto take = [&](biofile* file) {
            char destination[100];
            const char* bytes = read_block_record(file, c.caller_bytes ? destination : nullptr, 0);
            // The end of the file is a null pointer and has to be tested before the bytes are
            // used.
            if (bytes == nullptr) return std::string("(end)");
            if (c.caller_bytes) {
                EXPECT_EQ(std::string(destination, 100), std::string(bytes, 100));
            }
            // The bytes are copied out, because the pointer leads into storage that a later read
            // may reuse.
            return std::string(bytes, 100);
        };
        std::vector<std::string> first_pass, after_rewind, after_append;
        std::int64_t appended_from = -1;
        const int code = run_guarded(scratch.file("job.set"), [&] {
            biofile* file = bopen(path, nullptr, BlockWrite | c.memory, c.buffer, 100);
            for (int i = 0; i < 25; ++i) put(file, i);
            close_block_file(file, BlockKeep);
            bopen("", file, BlockRead, 0, 0);
            // One read more than there are records, so that the last one shows the end of the
            // file.
            for (int i = 0; i < 26; ++i) first_pass.push_back(take(file));
            // Unlike the other closes, a rewind leaves the file open for reading: the reads that
            // follow need no bopen.
            close_block_file(file, BlockRewind);
            for (int i = 0; i < 2; ++i) after_rewind.push_back(take(file));
            close_block_file(file, BlockKeep);
            bopen(path, file, BlockAppend, 0, 100);
            // Taken before anything is appended: the count goes on from the 25 records already
            // written instead of starting at 0.
            appended_from = file->record_count;
            for (int i = 25; i < 30; ++i) put(file, i);
            close_block_file(file, BlockKeep);
            bopen("", file, BlockRead, 0, 0);
            for (int i = 0; i < 31; ++i) after_append.push_back(take(file));
            close_block_file(file, BlockRelease);
        });
        // The vectors below are indexed without a size check, which is sound only if the body ran
        // to its end.
        ASSERT_EQ(code, 0) << c.name;
        for (int i = 0; i < 25; ++i) EXPECT_EQ(first_pass[i], record(i, 100)) << c.name << " " << i;
        EXPECT_EQ(first_pass[25], "(end)") << c.name;
        EXPECT_EQ(after_rewind[0], record(0, 100)) << c.name;
        EXPECT_EQ(after_rewind[1], record(1, 100)) << c.name;
        EXPECT_EQ(appended_from, 25) << c.name;
        for (int i = 0; i < 30; ++i) EXPECT_EQ(after_append[i], record(i, 100)) << c.name << " " << i;
        EXPECT_EQ(after_append[30], "(end)") << c.name;

        std::string on_disk;
        for (int i = 0; i < 30; ++i) on_disk += record(i, 100);
        if (c.memory == 0) {
            EXPECT_EQ(read_file(path), on_disk) << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << "an in-memory file stays off the disk";
        }
    }
}

TEST(BlockFile, RecordsStillInTheBufferAreNotReadAgain) {
    ScratchDirectory scratch("impute");
    const std::string path = scratch.file("job.wk2");
    std::vector<std::string> back;
    run_guarded(scratch.file("job.set"), [&] {
        biofile* file = bopen(path, nullptr, BlockWrite, 1000, 100);
        // Five records fill half the buffer of ten, so all of them are still in memory after the
        // close. Reading them back from the emptied file would give none.
        for (int i = 0; i < 5; ++i) write_block_record(file, record(i, 100).data(), 0);
        close_block_file(file, BlockKeep);
        std::filesystem::resize_file(path, 0);  // the disk is not asked again
        bopen("", file, BlockRead, 0, 0);
        while (const char* bytes = read_block_record(file, nullptr, 0)) back.emplace_back(bytes, 100);
    });
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[4], record(4, 100));
}

// Files from outside, of any length: every whole record comes back; a file
// that ends inside a record ends the run, whatever the buffering (the
// unbuffered read too).
TEST(BlockFile, ReadsAnyFileOrStopsAtATruncatedRecord) {
    struct Buffering {
        const char* name;
        std::int64_t buffer;
        int memory;
    };
    // A buffer of -2 stands for two records of whatever length is being tried, worked out below.
    // It is the smallest size that counts as buffered. The value -1 goes to bopen as it is and
    // means automatic.
    const Buffering bufferings[] = {
        {"unbuffered", 0, 0},     {"two records", -2, 0},     {"large", 3000, 0},
        {"in memory", 3000, BlockInMemory}, {"automatic", -1, 0}, {"automatic in memory", -1, BlockInMemory},
    };
    AvailableMemory memory(64 * kMiB);
    ScratchDirectory scratch("impute");
    const std::string path = scratch.file("input.dat");
    // The sizes lie on and just beside multiples of the record lengths. With length 300, a file of
    // 299 bytes has no whole record, 300 has one and 301 has one with a byte left over. Size 0
    // gives neither a record nor an error.
    for (const int size : {0, 1, 299, 300, 301, 899, 900, 1000, 4103}) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // The pattern repeats only after 256 bytes, so a record read from a slightly wrong offset
        // differs from the expected one.
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        write_bytes(path, bytes);
        for (const int length : {1, 7, 300, 1000}) {
            for (const Buffering& b : bufferings) {
                const std::int64_t buffer = b.buffer == -2 ? 2 * length : b.buffer;
                std::vector<std::string> records;
                const std::string line = run_expecting(scratch, [&] {
                    biofile* file = bopen(path, nullptr, BlockRead | b.memory, buffer, length);
                    while (const char* bytes_read = read_block_record(file, nullptr, 0)) {
                        records.emplace_back(bytes_read, length);
                    }
                    close_block_file(file, BlockRelease);
                });
                const std::string where = std::to_string(size) + " bytes, length " + std::to_string(length) + ", " + b.name;
                // Records collected before a fatal error stay in the vector. A file of 4103 bytes
                // read by 1000 thus has to give 4 records first and only then the error for the
                // last 103 bytes.
                ASSERT_EQ(records.size(), static_cast<std::size_t>(size / length)) << where;
                for (std::size_t r = 0; r < records.size(); ++r) {
                    ASSERT_EQ(records[r], bytes.substr(r * length, length)) << where << " record " << r;
                }
                EXPECT_EQ(line, size % length == 0 ? "" : "Error: Can't read " + path) << where;
            }
        }
    }
}

TEST(BlockFile, MisuseIsFatal) {
    ScratchDirectory scratch("impute");
    const std::string name = scratch.file("job.wk0");
    // Leaves the file open with one record in it, for the misuses that need an open file. The one
    // below closes it but keeps the biofile, for those that reopen it.
    auto written = [&] {
        biofile* file = bopen(name, nullptr, BlockWrite, 1000, 100);
        write_block_record(file, record(0, 100).data(), 0);
        return file;
    };
    auto closed = [&] {
        biofile* file = written();
        close_block_file(file, BlockKeep);
        return file;
    };
    struct Case {
        const char* what;
        std::function<void()> misuse;
        std::string line;
    };
    const Case cases[] = {
        {"read a file reopened for writing",
         [&] {
             // The reopening itself is allowed. The error has to come from the read that follows.
             biofile* file = bopen("", closed(), BlockWrite, 0, 0);
             read_block_record(file, nullptr, 0);
         },
         "Error: Can't read " + name},
        {"write a file open for reading",
         [&] {
             biofile* file = bopen("", closed(), BlockRead, 0, 0);
             write_block_record(file, record(1, 100).data(), 0);
         },
         "Error: Can't write " + name},
        {"another record length",
         [&] { bopen("", closed(), BlockRead, 0, 50); },
         "Error: Bopen and biofile reclen unequal"},
        {"another buffer length",
         [&] { bopen("", closed(), BlockRead, 2000, 0); },
         "Error: Bopen and biofile buflen unequal"},
        {"another name",
         [&] { bopen(scratch.file("other"), closed(), BlockRead, 0, 0); },
         "Error: Bopen and biofile fname different"},
        {"in memory asked of a disk file",
         [&] { bopen("", closed(), BlockRead | BlockInMemory, 0, 0); },
         "Error: Bopen and biofile virtual modes inconsistent"},
        {"reopen an open file", [&] { bopen("", written(), BlockRead, 0, 0); }, "Error: Can't open " + name},
        {"reopen an open unnamed file",
         [&] { bopen("", bopen("", nullptr, BlockWrite | BlockInMemory, 1000, 100), BlockRead, 0, 0); },
         "Error: Biofile already open"},
        {"reopen a released file",
         [&] {
             biofile* file = written();
             // After the release the biofile is no longer known, so handing it to bopen fails,
             // where one closed with BlockKeep would be reopened.
             close_block_file(file, BlockRelease);
             bopen("", file, BlockRead, 0, 0);
         },
         "Error: Bopen biofile missing"},
        {"rewind a written file", [&] { close_block_file(written(), BlockRewind); }, "Error: Can't rewind " + name},
        {"mode 0", [&] { bopen(name, nullptr, 0, 1000, 100); }, "Error: Invalid bopen mode"},
        {"mode 4 alone", [&] { bopen(name, nullptr, BlockInMemory, 1000, 100); }, "Error: Invalid bopen mode"},
        {"negative record length", [&] { bopen(name, nullptr, BlockWrite, 1000, -1); }, "Error: Invalid bopen reclen"},
        {"read without a name", [&] { bopen("", nullptr, BlockRead, 1000, 100); }, "Error: Missing bopen fname"},
        {"append without a name", [&] { bopen("", nullptr, BlockAppend, 1000, 100); }, "Error: Missing bopen fname"},
        {"read a missing file",
         [&] { bopen(scratch.file("missing.dat"), nullptr, BlockRead, 1000, 100); },
         "Error: Can't open " + scratch.file("missing.dat") + ": No such file or directory"},
        // The engine seeks in what it reads: a pipe is refused, never waited on.
        {"read a pipe",
         [&] {
             // Opening a pipe for reading normally blocks until a writer comes, and here none
             // does. A bopen that tried it would hang the test instead of failing it.
             mkfifo(scratch.file("pipe.dat").c_str(), 0600);
             bopen(scratch.file("pipe.dat"), nullptr, BlockRead, 1000, 100);
         },
         "Error: Can't open " + scratch.file("pipe.dat") + ": Not a regular file"},
        {"record longer than the buffer",
         [&] { write_block_record(written(), std::string(2000, 'x').data(), 2000); },
         "Error: Can't write " + name},
        {"no temporary name",
         [&] {
             ScopedEnvironment temporary("TMPDIR", scratch.file("no/such/folder").c_str());
             bopen("", nullptr, BlockWrite, 1000, 100);
         },
         "Error: Can't create temporary file name: No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_expecting(scratch, c.misuse), c.line) << c.what;
        // Many cases leave job.wk0 behind. Removing it gives each case the same start, and a name
        // that isn't there is no error.
        std::filesystem::remove(name);
    }
}

TEST(BlockFile, ClosingWith3DeletesTheDiskFileAnd2KeepsIt) {
    ScratchDirectory scratch("impute");
    run_guarded(scratch.file("job.set"), [&] {
        for (const int disposition : {BlockRelease, BlockDelete}) {
            // The disposition's number becomes part of the file name, so the checks after the run
            // can tell the two files apart: job.wk2 was released and job.wk3 deleted.
            const std::string name = scratch.file("job.wk" + std::to_string(disposition));
            biofile* file = bopen(name, nullptr, BlockWrite, 1000, 100);
            write_block_record(file, record(0, 100).data(), 0);
            close_block_file(file, disposition);
        }
        // Both dispositions take the file out of the count, whether or not its disk file stays.
        EXPECT_EQ(block_file_count(), 0u);
    });
    EXPECT_EQ(read_file(scratch.file("job.wk2")), record(0, 100));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("job.wk3")));
}

std::vector<std::string> files_in(const ScratchDirectory& scratch) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. Sorting lets the tests compare the result with
    // a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Whatever stands at a work file's name is replaced when the file is written,
// on disk from the start, when reopened for writing, or when an in-memory
// file spills: a link there is never written through.
TEST(BlockFile, WritingReplacesWhateverStandsAtTheName) {
    ScratchDirectory scratch("impute");
    write_bytes(scratch.file("victim"), "victim");
    const auto plant = [&](const char* name) {
        // create_symlink fails when the name is taken, so the old file or link goes first.
        // Removing a link leaves its target alone, so the victim is not touched by this step.
        std::filesystem::remove(scratch.file(name));
        std::filesystem::create_symlink(scratch.file("victim"), scratch.file(name));
    };
    plant("job.wk1");
    plant("job.wk3");
    write_bytes(scratch.file("job.wk2"), "earlier run");
    const int code = run_guarded(scratch.file("job.set"), [&] {
        biofile* on_disk = bopen(scratch.file("job.wk1"), nullptr, BlockWrite, 1000, 100);
        write_block_record(on_disk, record(0, 100).data(), 0);
        close_block_file(on_disk, BlockKeep);
        EXPECT_EQ(read_file(scratch.file("job.wk1")), record(0, 100));
        // The link is put back between the close and the reopening, since opening a known file for
        // writing again has to replace what stands at the name just as the first opening did.
        plant("job.wk1");
        bopen("", on_disk, BlockWrite, 0, 0);
        write_block_record(on_disk, record(1, 100).data(), 0);
        close_block_file(on_disk, BlockKeep);
        EXPECT_EQ(read_file(scratch.file("job.wk1")), record(1, 100));

        // The buffer holds two records, so the third forces the spill, and the name then leads to
        // the planted link.
        biofile* spilled = bopen(scratch.file("job.wk3"), nullptr, BlockWrite | BlockInMemory, 200, 100);
        for (int i = 0; i < 3; ++i) write_block_record(spilled, record(i, 100).data(), 0);
        close_block_file(spilled, BlockKeep);
        EXPECT_EQ(read_file(scratch.file("job.wk3")), record(0, 100) + record(1, 100) + record(2, 100));

        biofile* earlier = bopen(scratch.file("job.wk2"), nullptr, BlockWrite, 1000, 100);
        write_block_record(earlier, record(2, 100).data(), 0);
        close_block_file(earlier, BlockRelease);
        for (biofile* file : {on_disk, spilled}) close_block_file(file, BlockDelete);
    });
    EXPECT_EQ(code, 0);
    // Written through any of the links, this file would hold records by now.
    EXPECT_EQ(read_file(scratch.file("victim")), "victim");
    EXPECT_EQ(read_file(scratch.file("job.wk2")), record(2, 100));
    EXPECT_EQ(files_in(scratch), (std::vector<std::string>{"job.wk2", "victim"}));
}

// A staged file is written beside its name and takes its place only when it
// is closed whole; deleted, or left open when the run ends, it leaves the
// earlier file, its permissions and a link at its name as they were.
TEST(BlockFile, StagedFileTakesItsNamesPlaceOnlyWhenClosedWhole) {
    ScratchDirectory scratch("impute");
    const std::string name = scratch.file("job.cor");
    // The process id of the test can be used here because run_guarded runs its body in this same
    // process. Six more characters follow the prefix, checked by length alone as they can't be
    // foretold.
    const std::string staged_prefix = "job.cor.kalvnew-" + std::to_string(getpid()) + "-";
    struct Case {
        const char* what;
        int disposition;  // -1: the run ends with the file open
        bool replaced;
    };
    const Case cases[] = {
        {"released", BlockRelease, true},
        {"kept", BlockKeep, true},
        {"deleted", BlockDelete, false},
        {"open at the run's end", -1, false},
    };
    for (const Case& c : cases) {
        write_bytes(name, "earlier");
        // The permissions are set explicitly, so the check after the run does not depend on the
        // umask and shows that a replacement takes over those of the earlier file.
        std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::vector<std::string> while_open;
        run_guarded(scratch.file("job.set"), [&] {
            biofile* file = bopen(name, nullptr, BlockWrite | BlockStaged, 1000, 100);
            // Twelve records overrun the buffer of ten, so the staged file already has data when
            // the directory is listed and two records remain for the close to write.
            for (int i = 0; i < 12; ++i) write_block_record(file, record(i, 100).data(), 0);
            while_open = files_in(scratch);
            // In the last case the file stays open, and the end of the guarded run has to clear
            // away the staged file.
            if (c.disposition >= 0) close_block_file(file, c.disposition);
        });
        ASSERT_EQ(while_open.size(), 2u) << c.what;
        EXPECT_EQ(while_open[0], "job.cor") << c.what;
        EXPECT_EQ(while_open[1].rfind(staged_prefix, 0), 0u) << c.what << ": " << while_open[1];
        EXPECT_EQ(while_open[1].size(), staged_prefix.size() + 6) << c.what;
        std::string whole;
        for (int i = 0; i < 12; ++i) whole += record(i, 100);
        EXPECT_EQ(read_file(name), c.replaced ? whole : "earlier") << c.what;
        EXPECT_EQ(std::filesystem::status(name).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << c.what;
        EXPECT_EQ(files_in(scratch), (std::vector<std::string>{"job.cor"})) << c.what;
    }

    std::filesystem::remove(name);
    write_bytes(scratch.file("victim"), "victim");
    std::filesystem::create_symlink(scratch.file("victim"), name);
    run_guarded(scratch.file("job.set"), [&] {
        biofile* file = bopen(name, nullptr, BlockWrite | BlockStaged, 1000, 100);
        write_block_record(file, record(0, 100).data(), 0);
        close_block_file(file, BlockRelease);
    });
    EXPECT_EQ(read_file(scratch.file("victim")), "victim");
    // The new file takes the place of the link itself, and the file the link pointed to keeps its
    // contents.
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(read_file(name), record(0, 100));
}

// A write that fails names the file and the system's reason, and leaves no
// work file and no staged file behind; the earlier output stays whole.
TEST(BlockFile, AFailedWriteNamesTheFileAndTheReason) {
    ScratchDirectory scratch("impute");
    struct Case {
        const char* what;
        const char* name;
        int mode;
        int disposition;
    };
    const Case cases[] = {
        {"work file, full buffer", "job.wk0", BlockWrite, BlockKeep},
        {"work file, at its close", "job.wk0", BlockWrite, -1},
        {"spilled merge file", "job.wk3", BlockWrite | BlockInMemory, BlockKeep},
        {"staged output, full buffer", "job.cor", BlockWrite | BlockStaged, BlockRelease},
        {"staged output, at its close", "job.cor", BlockWrite | BlockStaged, -1},
    };
    for (const Case& c : cases) {
        // Written anew for every case, as the file that has to survive whether or not the failing
        // file is job.cor.
        write_bytes(scratch.file("job.cor"), "earlier");
        std::string line;
        {
            // The limit covers the run alone. It ends with this block, before the checks and
            // before the next case writes its files.
            FileSizeLimit limit(8192);
            line = run_expecting(scratch, [&] {
                // A buffer of 10 records: 89 put 8000 bytes on the disk before the close.
                biofile* file = bopen(scratch.file(c.name), nullptr, c.mode, 1000, 100);
                // With 89 records, eight full buffers or 8000 bytes pass the limit of 8192, and
                // the last 900 bytes fail at the close. With 200 records the ninth full buffer
                // would reach 9000 bytes, so the failure comes during the writes.
                const int records = c.disposition < 0 ? 89 : 200;
                for (int i = 0; i < records; ++i) write_block_record(file, record(i, 100).data(), 0);
                close_block_file(file, c.disposition < 0 ? BlockRelease : c.disposition);
            });
        }
        // For a staged file too, the message gives the name that was asked for, not the temporary
        // one beside it.
        EXPECT_EQ(line, "Error: Can't write " + scratch.file(c.name) + ": File too large") << c.what;
        EXPECT_EQ(read_file(scratch.file("job.cor")), "earlier") << c.what;
        EXPECT_EQ(files_in(scratch), (std::vector<std::string>{"job.cor", "job.log"})) << c.what;
    }
}

// The second field of /proc/self/statm is the resident size in pages, so this works on Linux. The
// result is 0 if the file can't be opened.
std::int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(BlockFile, MemoryFollowsTheDataNotTheBuffer) {
    ScratchDirectory scratch("impute");
    AvailableMemory memory(std::int64_t{64} << 30);
    std::int64_t growth = 0;
    const std::string block(4096, 'r');
    run_guarded(scratch.file("job.set"), [&] {
        const std::int64_t before = resident_bytes();
        // The automatic buffer is 256 MiB, exactly 65536 records of 4096 bytes, so rounding takes
        // nothing off. The 256 records written below fill 1 MiB of it.
        biofile* file = bopen("", nullptr, BlockWrite | BlockInMemory, -1, 4096);
        EXPECT_EQ(file->buffer_length, 256 * kMiB);
        for (int i = 0; i < 256; ++i) write_block_record(file, block.data(), 0);
        // Measured before the close, which may give the memory back.
        growth = resident_bytes() - before;
        close_block_file(file, BlockRelease);
    });
    // The lower bound shows that the measurement sees the 1 MiB written. The upper one leaves room
    // for other allocations but lies far below the 256 MiB that would be resident if the whole
    // buffer were touched.
    EXPECT_GE(growth, kMiB / 2);
    EXPECT_LT(growth, 8 * kMiB);
}

}  // namespace
}  // namespace impute::runtime
