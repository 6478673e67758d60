// Files being written. Every write, sync and close is checked and the first
// failure's error number kept; a temporary beside a file is created under a
// name of its own, exclusively and never through a link, so that nobody can
// plant a file or a link where an output is about to be written.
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
    // Creates a new temporary "<target>.kalvnew-XXXXXX" beside `target`, with
    // the permissions of `target` when that exists. False, with error(), when
    // it cannot.
    bool open_temporary_beside(const std::string& target);
    bool is_open() const { return fd_ >= 0; }
    bool is_temporary() const { return temporary_; }
    // The file written (the temporary, for one).
    const std::string& path() const { return path_; }
    // The system's error number of the first failure; 0 while all went well.
    int error() const { return error_; }

    // Buffered; false once anything written to the file has failed.
    bool write(std::string_view bytes);
    // Hands what waits in the buffer to the system.
    bool flush();
    // Writes what waits, with `sync` makes the file's data reach the disk,
    // and closes it. False, with error(), when any of that or any earlier
    // write failed; a temporary is then removed.
    bool close(bool sync);
    // Closes without a word: a temporary is removed, a file written in
    // place keeps what was written.
    void close_quietly();

private:
    void fail(int error);
    bool write_out(const char* bytes, std::size_t count);

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    int error_ = 0;
    bool temporary_ = false;
};

// Puts a closed temporary in the place of `target` (one rename, so a reader
// sees either file whole). 0, or the system's error number.
int replace_file(const std::string& temporary, const std::string& target);

}  // namespace kalv::platform
