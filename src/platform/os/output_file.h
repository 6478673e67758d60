// Files being written. Every write, sync and close is checked and the first
// failure's error number kept. A file that replaces another is staged: it is
// written beside it under a name of its own, created exclusively and never
// through a link, so that nobody can plant a file or a link where an output
// is about to be written, and it takes the other's place only when all of it
// reached the disk.
#pragma once

#include <string>
#include <string_view>

namespace kalv::platform {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // closes quietly
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing from its start (created when missing) or at
    // its end. False, with error(), when it cannot.
    bool open(const std::string& path, bool append);
    // Opens a stream (is_stream_path) to write on it where it stands: a
    // descriptor of this process through a copy of it, at its place, so that
    // what it already took stays and what follows keeps its order; any other
    // name without cutting it short. False, with error(), when it cannot.
    bool open_stream(const std::string& path);
    // Creates `path`, which must not exist (a link there counts): with the
    // permissions a new file gets, or exactly `permissions` when given (the
    // file is private until it has them). False, with error() (EEXIST when
    // something is there).
    bool create_new(const std::string& path, int permissions = -1);
    bool is_open() const { return fd_ >= 0; }
    // The file written.
    const std::string& path() const { return path_; }
    // The system's error number of the first failure; 0 while all went well.
    int error() const { return error_; }

    // Buffered; false once anything written to the file has failed.
    bool write(std::string_view bytes);
    // Hands what waits in the buffer to the system.
    bool flush();
    // Takes away every write permission of the file (through its descriptor).
    void make_read_only();
    // Writes what waits, with `sync` makes the file's data reach the disk,
    // and closes it. False, with error(), when any of that or any earlier
    // write failed.
    bool close(bool sync);
    // Closes without a word, keeping what was written.
    void close_quietly();

private:
    void fail(int error);
    bool write_out(const char* bytes, std::size_t count);

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    int error_ = 0;
};

// A file written beside its target as "<target>.kalvnew-<machine>-<pid>-XXXXXX"
// (twelve hexadecimal digits for the host, its boot and the process-id
// namespace, the writer's process id, then six random letters or digits),
// which takes the target's place in one rename, so that a reader sees either
// file whole. Whatever stands at the target's name, a link included, is
// replaced, never written through: a caller that means the file behind a
// link passes that file. Opening one also removes the temporaries of the
// same target that a process of this machine left when it ended (a program
// killed while it wrote), once they are an hour old; those of a running
// process, of another machine or namespace (a shared folder, a container),
// and those named without the machine (an older form) stay.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();  // drops what was not committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary, with the permissions of the regular file at
    // `target` when there is one. False, with error(), when it cannot.
    bool open(const std::string& target);
    bool is_open() const { return file_.is_open(); }
    // What the records are written to.
    OutputFile& output() { return file_; }
    // The file written (the temporary, unless keep_as named it).
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }
    int error() const { return error_ != 0 ? error_ : file_.error(); }

    bool write(std::string_view bytes) { return file_.write(bytes); }
    bool flush() { return file_.flush(); }
    void make_read_only() { file_.make_read_only(); }

    // Everything on the disk, closed, and in the target's place. False, with
    // error(), when any of that failed: the temporary is then gone and the
    // target as it was.
    bool commit();
    // Everything on the disk and closed, the temporary left waiting for
    // place_staged_file. False, with error(), when that failed: the
    // temporary is then gone.
    bool finish();
    // Closes and removes the temporary; the target stays as it was.
    void drop();
    // The temporary takes the name `name` where nothing stands, and is
    // written there from now on (it is its target now); a commit then only
    // closes it. False, with the temporary unchanged, when the name is taken
    // or cannot be given.
    bool keep_as(const std::string& name);

private:
    OutputFile file_;
    std::string path_;
    std::string target_;
    bool kept_ = false;  // keep_as: the file is no longer a temporary
    int error_ = 0;      // of the rename
};

// A new name for a temporary of `target`, as a StagedFile names its own.
std::string staged_name(const std::string& target);

// Removes the temporaries of `target` that a process of this machine left
// behind when it ended without them (a program killed while it wrote). A
// temporary of another machine, of the older form (which does not say whose
// it is), of a process that still runs, or written in the last hour stays.
void sweep_stale_temporaries(const std::string& target);

// Writes `bytes` as the whole output at `path`, as the program writes its
// outputs: a stream (is_stream_path: a device, a pipe) where it stands, any
// other name staged beside the file behind it, which it replaces once all
// of it is on the disk. 0, or the system's error number: nothing new is
// left then, and a file that stood at the name stays as it was.
int write_whole_output(const std::string& path, std::string_view bytes);

// When `error`, just met in writing the output at `path`, came from the
// folder: the temporary could not be made beside the file, or could not
// take its place. Then what the folder did ("the folder /data cannot be
// written (an output is written beside its file first, then put in its
// place)"), for the message to add to the system's reason, since the file
// itself may well be writable; else empty.
std::string folder_problem(int error, std::string_view path);
// The system's text for `error` met in writing the output at `path`, and
// the folder's part in it when it had one ("Permission denied; the folder
// /data cannot be written (...)").
std::string output_error_text(int error, std::string_view path);

// Puts a finished temporary in the place of `target`. 0, or the system's
// error number; the temporary is then gone.
int place_staged_file(const std::string& temporary, const std::string& target);

}  // namespace kalv::platform
