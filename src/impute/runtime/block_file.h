// Block files: binary files of records back to back, read and written through
// a large buffer, optionally kept wholly in memory until the buffer overflows.
// Every failure ends the run through the error exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace impute::runtime {

// bopen modes; BlockInMemory is added to one of the other three.
constexpr int BlockRead = 1;
constexpr int BlockWrite = 2;
constexpr int BlockAppend = 3;
constexpr int BlockInMemory = 4;
// Added to BlockWrite for a new named file: written beside its name and put
// in its place only when closed whole (dispositions 1 and 2); a file deleted
// or left open at close-down leaves the earlier file as it was.
constexpr int BlockStaged = 8;

// close_block_file dispositions.
constexpr int BlockRewind = 0;   // reading starts again at the first record
constexpr int BlockKeep = 1;     // closed, kept with its buffer for a later bopen
constexpr int BlockRelease = 2;  // closed and released; a named disk file stays
constexpr int BlockDelete = 3;   // closed, released and its disk file deleted

// One block file; all of them form one list in creation order.
struct biofile {
    int fd = -1;                     // the open disk file, or -1 (closed, or in memory only)
    std::int64_t file_size = 0;      // bytes on disk: measured when opened to read, counted as written
    std::int64_t buffer_offset = 0;  // file offset of the buffer's first byte; 0: it holds the start
    std::int64_t record_count = 0;   // records read or written since opening or rewinding
    char* buffer = nullptr;          // tracked; nullptr: unbuffered
    std::int64_t position = 0;       // next byte to read or write in the buffer
    std::int64_t data_end = 0;       // end of the valid data when reading; buffer length when writing
    std::int64_t buffer_length = 0;
    std::int64_t record_length = 0;  // 0: each call gives its length
    int mode = 0;                    // low two bits: 1 read, 2 write, 3 append, 0 closed; 4 in memory; 8 staged
    std::string name;                // empty for an in-memory file that never reached the disk
    std::string staged_name;         // while staged: the file written beside name
    bool temporary_name = false;     // the name came from create_temporary_file
    bool created = false;            // the run made the disk file: its scratch, gone at close-down
    std::vector<char> bounce;        // one record for an unbuffered file read or written without caller's bytes
    std::int64_t bounce_pending = 0; // bytes of a record handed out for writing, not yet written
};

// Creates a block file (file nullptr) or reopens one of the list (name,
// buffer_length and record_length may then be empty or 0 for the stored ones).
// buffer_length below 0 asks for the automatic size. Writing starts a new disk
// file in place of whatever stood at the name, never through a link there.
biofile* bopen(std::string_view name, biofile* file, int mode, std::int64_t buffer_length,
               std::int64_t record_length);
// The next record (length below 1: the record length), also copied to
// destination when given; nullptr at the end of the data. The address stays
// valid until the next read of that file.
char* read_block_record(biofile* file, void* destination, std::int64_t length);
// Places a record and returns its slot; without a source the caller fills the
// slot before the next call on that file.
char* write_block_record(biofile* file, const void* source, std::int64_t length);
// See the dispositions above; a file nullptr is ignored.
void close_block_file(biofile* file, int disposition);
// Close-down: every block file released. Files the run created for writing
// (work files, temporary names) are deleted, a staged file is never put in
// place; other open files are closed where they stand.
void close_all_block_files();

// Number of block files in the list.
std::size_t block_file_count();
// The automatic buffer: a twentieth of the available physical memory, at most 256 MiB.
std::int64_t automatic_buffer_length();

}  // namespace impute::runtime
