#include "core/files/text_line_reader.h"

#include <algorithm>
#include <cstring>

namespace kalv::core {

void skip_byte_order_mark(std::istream& in) {
    const std::istream::pos_type start = in.tellg();
    char bytes[kByteOrderMark.size()];
    in.read(bytes, static_cast<std::streamsize>(sizeof bytes));
    if (static_cast<std::size_t>(in.gcount()) == sizeof bytes && std::string_view(bytes, sizeof bytes) == kByteOrderMark)
        return;
    in.clear();
    in.seekg(start);
}

void TextLineReader::refill(std::istream& in) {
    const std::size_t kept = end_ - begin_;
    if (kept > 0 && begin_ > 0) std::memmove(block_.data(), block_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    in.read(block_.data() + end_, static_cast<std::streamsize>(block_.size() - end_));
    end_ += static_cast<std::size_t>(in.gcount());
    failed_ = in.bad();
    at_end_ = !in;  // a short read: the end of the file, or a failure
}

void TextLineReader::skip_rest_of_line(std::istream& in) {
    for (;;) {
        const char* start = block_.data() + begin_;
        if (const void* newline = std::memchr(start, '\n', end_ - begin_)) {
            begin_ += static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
            break;
        }
        begin_ = end_;
        if (at_end_) break;
        refill(in);
    }
    skipping_ = false;
}

std::string_view TextLineReader::whole_line(const char* start, std::size_t length) {
    if (length > 0 && start[length - 1] == '\r') --length;
    cut_ = length > kMaxLineLength;
    return {start, std::min(length, kMaxLineLength)};
}

TextLineReader::Status TextLineReader::next_line(std::istream& in, std::string_view& line) {
    if (block_.empty()) {
        block_.resize(kBlockSize);
        refill(in);
        if (std::string_view(block_.data(), end_).starts_with(kByteOrderMark)) begin_ = kByteOrderMark.size();
    }
    cut_ = false;
    if (skipping_) skip_rest_of_line(in);
    for (;;) {
        const char* start = block_.data() + begin_;
        const std::size_t available = end_ - begin_;
        if (const void* newline = std::memchr(start, '\n', available)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
            begin_ += length + 1;
            line = whole_line(start, length);
            return Status::Line;
        }
        if (available > kMaxLineLength + 1) {
            // Longer than any kept line even without a CR: cut here, skip
            // the rest at the next call (the view stays valid until then).
            begin_ = end_;
            cut_ = true;
            skipping_ = true;
            line = {start, kMaxLineLength};
            return Status::Line;
        }
        if (at_end_) {
            if (failed_) return Status::Failed;
            if (available == 0) return Status::End;
            begin_ = end_;
            line = whole_line(start, available);
            return Status::Line;
        }
        refill(in);
    }
}

void TextLineReader::reset() { *this = TextLineReader{}; }

}  // namespace kalv::core
