// Lines of a text file read in large blocks: one read per block, line ends
// found with memchr, so that a data pass costs no call per line through the
// stream. The block starts small and grows with each read up to kBlockSize,
// so that a short file (a dictionary, a matrix) costs no large allocation. A line keeps at most kMaxLineLength characters; the rest of a longer
// line is skipped without being held in memory. A UTF-8 byte order mark at
// the start of the file, as Windows editors write it, is skipped.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string_view>

namespace kalv::core {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Skips a byte order mark at the stream's position; anything else stays unread.
void skip_byte_order_mark(std::istream& in);

class TextLineReader {
public:
    static constexpr std::size_t kMaxLineLength = 64000;
    // Bytes read at a time once a file has grown the block: a kept line and
    // its end fit with room to spare.
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kFirstBlockSize = 16 * 1024;
    static_assert(kBlockSize > 2 * (kMaxLineLength + 2));

    enum class Status { Line, End, Failed };

    // The next line of `in` without its LF or CR LF, cut to kMaxLineLength
    // characters; a last line without an end counts. The first call reads
    // from the start of the file. The view is valid until
    // the next call. Failed: the stream reported a read error (the whole
    // lines read before it are delivered first, a part line after them not).
    Status next_line(std::istream& in, std::string_view& line);

    // True when the line last delivered was longer than kMaxLineLength.
    bool line_cut() const { return cut_; }

    // Forgets the file; the block is kept for the next one.
    void reset();

private:
    // Moves what is left to the front (of a larger block, until the block is
    // kBlockSize) and appends the next bytes.
    void refill(std::istream& in);
    // Drops the rest of a line that was cut.
    void skip_rest_of_line(std::istream& in);
    // Delivers `length` characters from `start`, a whole line but for its LF.
    std::string_view whole_line(const char* start, std::size_t length);

    std::unique_ptr<char[]> block_;  // capacity_ bytes, kept from file to file
    std::size_t capacity_ = 0;
    bool started_ = false;           // the file's first bytes are read
    std::size_t begin_ = 0;  // the first byte not yet delivered
    std::size_t end_ = 0;    // the end of the bytes read
    bool at_end_ = false;    // the stream has nothing more...
    bool failed_ = false;    // ...because a read failed
    bool cut_ = false;       // the line last delivered was cut...
    bool skipping_ = false;  // ...and the rest of it is still to be skipped
};

}  // namespace kalv::core
