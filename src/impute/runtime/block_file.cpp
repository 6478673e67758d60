#include "impute/runtime/block_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "impute/runtime/run_guard.h"
#include "impute/runtime/staged_file.h"
#include "impute/runtime/system_services.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::runtime {
namespace {

constexpr std::int64_t kLargestAutomaticBuffer = std::int64_t{256} << 20;

std::vector<std::unique_ptr<biofile>> files;  // creation order

int access_of(const biofile& file) { return file.mode & 3; }
bool in_memory(const biofile& file) { return (file.mode & BlockInMemory) != 0; }
bool staged(const biofile& file) { return (file.mode & BlockStaged) != 0; }
bool written(const biofile& file) {
    return access_of(file) == BlockWrite || access_of(file) == BlockAppend;
}

// error: errno's value after the failing call, or 0 where the system had no
// part in the failure.
[[noreturn]] void fail(const char* what, const biofile& file, int error = 0) {
    abort_with_file_error(what, file.name, error, error != 0 && written(file));
}

std::vector<std::unique_ptr<biofile>>::iterator find_file(const biofile* file) {
    return std::find_if(files.begin(), files.end(),
                        [file](const std::unique_ptr<biofile>& entry) { return entry.get() == file; });
}

// Up to count bytes; fewer only at the end of the file; -1 on a read error (errno).
std::int64_t read_up_to(int fd, char* to, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, to + done, static_cast<std::size_t>(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

// An existing file, read or appended to where it stands. The engine seeks in
// every file it reads: a pipe or a device is refused, never waited on.
void open_disk_file(biofile& file, int flags) {
    file.fd = open_plain_file(file.name, flags);
    if (file.fd < 0) fail("Can't open ", file, errno);
}

// The disk file a write starts: a file staged beside its name, a new file in
// place of whatever stood at the name, or a temporary one for a file without
// a name. None is ever written through a link found at its name.
void create_disk_file(biofile& file) {
    if (file.name.empty()) {
        file.fd = create_temporary_file(file.name);
        if (file.fd < 0) abort_with_file_error("Can't create temporary file name", "", errno, true);
        file.temporary_name = true;
    } else if (staged(file)) {
        file.fd = create_staged_file(file.name, file.staged_name);
    } else {
        file.fd = create_fresh_file(file.name);
    }
    if (file.fd < 0) fail("Can't open ", file, errno);
    file.created = true;
}

// A staged file that will not take its name's place: closed and removed.
void discard_staged_file(biofile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.staged_name.empty()) ::unlink(file.staged_name.c_str());
    file.staged_name.clear();
}

std::int64_t measure_size(biofile& file) {
    const off_t size = ::lseek(file.fd, 0, SEEK_END);
    if (size < 0 || ::lseek(file.fd, 0, SEEK_SET) < 0) fail("Can't seek ", file, errno);
    return size;
}

void take_buffer(biofile& file) {
    if (file.buffer_length > 0) file.buffer = static_cast<char*>(getmem(file.buffer_length));
}

// An in-memory file whose disk file fits in the buffer is read there whole
// and needs its descriptor no more; any other file keeps to the disk, its
// buffer empty. True for the first.
bool keep_whole_file_in_memory(biofile& file) {
    if (in_memory(file) && file.buffer_length > 0 && file.file_size <= file.buffer_length) {
        take_buffer(file);
        const std::int64_t got = read_up_to(file.fd, file.buffer, file.file_size);
        if (got != file.file_size) fail("Can't read ", file, got < 0 ? errno : 0);
        ::close(file.fd);
        file.fd = -1;
        return true;
    }
    file.mode &= ~BlockInMemory;
    take_buffer(file);
    return false;
}

// The record handed out by an unbuffered write without source, then the
// buffer's contents, onto the disk file. 0, or the write's error number.
int flush_written_data(biofile& file) {
    if (file.bounce_pending > 0) {
        if (const int error = write_all(file.fd, file.bounce.data(), file.bounce_pending)) return error;
        file.file_size += file.bounce_pending;
        file.bounce_pending = 0;
    }
    if (file.buffer != nullptr && file.position > 0) {
        if (const int error = write_all(file.fd, file.buffer, file.position)) return error;
        file.file_size += file.position;
    }
    return 0;
}

// 0, or close's error number: the descriptor is gone either way.
int close_descriptor(biofile& file) {
    if (file.fd < 0) return 0;
    const int error = ::close(file.fd) == 0 || errno == EINTR ? 0 : errno;
    file.fd = -1;
    return error;
}

// A written disk file's last data, then the file closed: a staged one is put
// in its name's place. 0, or the first error number (a staged file is then
// removed).
int finish_disk_file(biofile& file) {
    const bool was_written = written(file);
    int error = was_written ? flush_written_data(file) : 0;
    if (staged(file)) {
        if (error != 0) {
            discard_staged_file(file);
        } else {
            error = commit_staged_file(file.fd, file.staged_name, file.name);  // removed when it fails
            file.fd = -1;
            file.staged_name.clear();
        }
        // Put in place, the file is the run's output, no longer its scratch.
        file.mode &= ~BlockStaged;
        file.created = false;
        return error;
    }
    const int close_error = close_descriptor(file);
    return error != 0 || !was_written ? error : close_error;
}

void release(biofile* file) {
    free_memory(file->buffer);
    files.erase(find_file(file));
}

void reopen(biofile& file, std::string_view name, int mode, std::int64_t buffer_length,
            std::int64_t record_length) {
    if (access_of(file) != 0) {
        if (file.name.empty()) abort_with_error("Biofile already open");
        fail("Can't open ", file);
    }
    if (!name.empty() && name != file.name) abort_with_error("Bopen and biofile fname different");
    if (buffer_length != 0 && buffer_length != file.buffer_length) {
        abort_with_error("Bopen and biofile buflen unequal");
    }
    if (record_length != 0 && record_length != file.record_length) {
        abort_with_error("Bopen and biofile reclen unequal");
    }
    if ((mode & BlockInMemory) != 0 && !in_memory(file)) {
        abort_with_error("Bopen and biofile virtual modes inconsistent");
    }
    file.mode |= mode & 7;
    file.record_count = 0;
    file.bounce_pending = 0;
    switch (access_of(file)) {
    case BlockRead:
        if (in_memory(file)) {
            file.position = 0;
        } else {
            open_disk_file(file, O_RDONLY);
            if (file.buffer != nullptr && file.buffer_offset == 0) {
                // The buffer still holds the file's start: go on after it.
                if (::lseek(file.fd, file.data_end, SEEK_SET) < 0) fail("Can't seek ", file, errno);
                file.position = 0;
            } else {
                file.buffer_offset = 0;
                file.position = file.data_end = 0;
            }
        }
        break;
    case BlockWrite:
        if (!in_memory(file)) {
            create_disk_file(file);
            file.file_size = 0;
            file.buffer_offset = 0;
        }
        file.position = 0;
        file.data_end = file.buffer_length;
        break;
    case BlockAppend:
        if (in_memory(file)) {
            file.position = file.data_end;
            if (file.record_length > 0) file.record_count = file.position / file.record_length;
        } else {
            open_disk_file(file, O_WRONLY | O_APPEND | O_CREAT);
            if (file.record_length > 0) file.record_count = file.file_size / file.record_length;
            if (file.buffer != nullptr) file.buffer_offset = file.file_size;
            file.position = 0;
        }
        file.data_end = file.buffer_length;
        break;
    }
}

biofile* create(std::string_view name, int mode, std::int64_t buffer_length, std::int64_t record_length) {
    if (buffer_length < 0) buffer_length = automatic_buffer_length();
    if (record_length < 0) abort_with_error("Invalid bopen reclen");
    if (buffer_length > 0 && record_length > 0) {
        buffer_length = buffer_length / record_length * record_length;
        if (buffer_length <= record_length) buffer_length = 0;
    }
    const int access = mode & 3;
    if ((access == BlockRead || access == BlockAppend) && name.empty()) {
        abort_with_error("Missing bopen fname");
    }

    files.push_back(std::make_unique<biofile>());
    biofile& file = *files.back();
    file.buffer_length = buffer_length;
    file.record_length = record_length;
    file.mode = mode & (7 | BlockStaged);
    file.name = std::string(name);
    // Without a buffer nothing can be kept in memory; a staged file goes to
    // the disk from the start, and only a new file written whole is staged.
    if (file.buffer_length == 0 || (file.mode & BlockStaged) != 0) file.mode &= ~BlockInMemory;
    if (access != BlockWrite || file.name.empty()) file.mode &= ~BlockStaged;

    switch (access) {
    case BlockRead: {
        open_disk_file(file, O_RDONLY);
        file.file_size = measure_size(file);
        if (file.buffer_length > file.file_size) file.buffer_length = file.file_size;
        if (keep_whole_file_in_memory(file)) file.data_end = file.file_size;
        break;
    }
    case BlockWrite:
        if (!in_memory(file)) create_disk_file(file);
        take_buffer(file);
        file.data_end = file.buffer_length;
        break;
    case BlockAppend: {
        open_disk_file(file, O_RDWR | O_APPEND | O_CREAT);
        file.file_size = measure_size(file);
        if (file.record_length > 0) file.record_count = file.file_size / file.record_length;
        if (keep_whole_file_in_memory(file)) {
            file.position = file.file_size;  // writing goes on after the contents
        } else if (file.buffer != nullptr) {
            file.buffer_offset = file.file_size;
        }
        file.data_end = file.buffer_length;
        break;
    }
    }
    return &file;
}

std::int64_t length_of_call(const biofile& file, std::int64_t length) {
    return length < 1 ? file.record_length : length;
}

}  // namespace

std::int64_t automatic_buffer_length() {
    return std::min(available_physical_memory() / 20, kLargestAutomaticBuffer);
}

biofile* bopen(std::string_view name, biofile* file, int mode, std::int64_t buffer_length,
               std::int64_t record_length) {
    if (file != nullptr && find_file(file) == files.end()) abort_with_error("Bopen biofile missing");
    if ((mode & 3) == 0) abort_with_error("Invalid bopen mode");
    if (file == nullptr) return create(name, mode, buffer_length, record_length);
    reopen(*file, name, mode, buffer_length, record_length);
    return file;
}

char* read_block_record(biofile* file, void* destination, std::int64_t length) {
    if (file == nullptr) abort_with_error("Can't read ");
    biofile& f = *file;
    if (access_of(f) != BlockRead) fail("Can't read ", f);
    const std::int64_t size = length_of_call(f, length);
    if (size < 1) fail("Can't read ", f);

    if (f.buffer == nullptr) {
        char* to = static_cast<char*>(destination);
        if (to == nullptr) {
            f.bounce.resize(static_cast<std::size_t>(size));
            to = f.bounce.data();
        }
        const std::int64_t got = read_up_to(f.fd, to, size);
        if (got < 0) fail("Can't read ", f, errno);
        if (got == 0) return nullptr;
        if (got < size) fail("Can't read ", f);  // the file ends inside a record
        ++f.record_count;
        return to;
    }

    if (f.position + size > f.data_end) {
        if (size > f.buffer_length) fail("Can't read ", f);
        if (in_memory(f)) {
            if (f.position == f.data_end) return nullptr;
            fail("Can't read ", f);
        }
        const std::int64_t left = f.data_end - f.position;
        std::memmove(f.buffer, f.buffer + f.position, static_cast<std::size_t>(left));
        f.buffer_offset += f.position;
        f.position = 0;
        const std::int64_t got = read_up_to(f.fd, f.buffer + left, f.buffer_length - left);
        if (got < 0) fail("Can't read ", f, errno);
        f.data_end = left + got;
        if (f.data_end == 0) return nullptr;
        if (f.data_end < size) fail("Can't read ", f);
    }
    char* record = f.buffer + f.position;
    if (destination != nullptr) std::memcpy(destination, record, static_cast<std::size_t>(size));
    f.position += size;
    ++f.record_count;
    return record;
}

char* write_block_record(biofile* file, const void* source, std::int64_t length) {
    if (file == nullptr) abort_with_error("Can't write ");
    biofile& f = *file;
    if (!written(f)) fail("Can't write ", f);
    const std::int64_t size = length_of_call(f, length);
    if (size < 1) fail("Can't write ", f);

    if (f.buffer == nullptr) {
        if (const int error = flush_written_data(f)) fail("Can't write ", f, error);
        ++f.record_count;
        if (source == nullptr) {
            f.bounce.resize(static_cast<std::size_t>(size));
            f.bounce_pending = size;
            return f.bounce.data();
        }
        if (const int error = write_all(f.fd, static_cast<const char*>(source), size)) {
            fail("Can't write ", f, error);
        }
        f.file_size += size;
        return const_cast<char*>(static_cast<const char*>(source));
    }

    if (f.position + size > f.buffer_length) {
        if (size > f.buffer_length) fail("Can't write ", f);
        if (in_memory(f)) {
            // The file outgrows its buffer and moves to the disk for good.
            create_disk_file(f);
            f.mode &= ~BlockInMemory;
            f.file_size = 0;
        }
        if (const int error = write_all(f.fd, f.buffer, f.position)) fail("Can't write ", f, error);
        f.file_size += f.position;
        f.buffer_offset += f.position;
        f.position = 0;
    }
    char* slot = f.buffer + f.position;
    if (source != nullptr) std::memcpy(slot, source, static_cast<std::size_t>(size));
    f.position += size;
    ++f.record_count;
    return slot;
}

void close_block_file(biofile* file, int disposition) {
    if (file == nullptr || find_file(file) == files.end()) return;
    biofile& f = *file;
    if (access_of(f) != 0) {
        const bool was_written = written(f);
        if (disposition == BlockRewind) {
            if (was_written) fail("Can't rewind ", f);
            if (!in_memory(f) && (f.buffer == nullptr || f.buffer_offset != 0)) {
                if (::lseek(f.fd, 0, SEEK_SET) < 0) fail("Can't rewind ", f, errno);
                f.buffer_offset = 0;
                f.data_end = 0;
            }
            f.position = 0;
            f.record_count = 0;
            return;
        }
        if (disposition == BlockDelete && staged(f)) {
            // Deleted before it was put in place: the earlier file stays.
            discard_staged_file(f);
            release(file);
            return;
        }
        if (disposition == BlockDelete) {
            close_descriptor(f);  // nobody wants its data: nothing more is written
        } else if (!in_memory(f)) {
            if (const int error = finish_disk_file(f)) {
                f.mode &= BlockInMemory;  // closed: close-down has nothing more to write
                abort_with_file_error("Can't write ", f.name, error, true);
            }
        }
        if (was_written) f.data_end = f.position;
        f.position = 0;
        f.mode &= BlockInMemory;
    }
    if (disposition == BlockRelease || disposition == BlockDelete) {
        // A temporary name dies with its block file: nobody else knows it.
        const bool remove_disk_file = disposition == BlockDelete || f.temporary_name;
        if (remove_disk_file && !in_memory(f) && !f.name.empty()) ::unlink(f.name.c_str());
        release(file);
    }
}

void close_all_block_files() {
    for (const std::unique_ptr<biofile>& entry : files) {
        biofile& f = *entry;
        if (staged(f)) {
            // Never finished: the earlier file at its name stays as it was.
            discard_staged_file(f);
        } else if (f.created || f.temporary_name) {
            // The run's own scratch goes with it, written out or not.
            close_descriptor(f);
            if (!in_memory(f)) ::unlink(f.name.c_str());
        } else {
            const bool was_written = written(f) && !in_memory(f);
            int error = was_written ? flush_written_data(f) : 0;
            const int close_error = close_descriptor(f);
            if (error == 0 && was_written) error = close_error;
            if (error != 0) report_output_failure(f.name, error);
        }
        free_memory(f.buffer);
    }
    files.clear();
}

std::size_t block_file_count() { return files.size(); }

}  // namespace impute::runtime
