/*
 * Splits a stream into text lines through one block of memory, in which begin_ and end_ bound the
 * bytes read but not yet delivered. next_line searches them for an LF and calls refill when there
 * is none, so a line that straddles two reads is joined at the front of the block. The same stream
 * must be passed until reset, as the state kept between calls belongs to it.
 */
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
    // With fewer than three bytes left the read sets failbit, and seekg does nothing until that is
    // cleared.
    in.clear();
    in.seekg(start);
}

void TextLineReader::refill(std::istream& in) {
    const std::size_t kept = end_ - begin_;
    // The first read takes the block as it is; each later one doubles it, from 16 KiB up to 256.
    if (started_ && capacity_ < kBlockSize) {
        // Uninitialised: only the bytes read are ever looked at.
        const std::size_t larger = std::min(2 * capacity_, kBlockSize);
        std::unique_ptr<char[]> block(new char[larger]);
        std::memcpy(block.get(), block_.get() + begin_, kept);
        block_ = std::move(block);
        capacity_ = larger;
    } else if (kept > 0 && begin_ > 0) {
        std::memmove(block_.get(), block_.get() + begin_, kept);
    }
    begin_ = 0;
    end_ = kept;
    in.read(block_.get() + end_, static_cast<std::streamsize>(capacity_ - end_));
    end_ += static_cast<std::size_t>(in.gcount());
    failed_ = in.bad();
    at_end_ = !in;  // a short read: the end of the file, or a failure
}

void TextLineReader::skip_rest_of_line(std::istream& in) {
    for (;;) {
        const char* start = block_.get() + begin_;
        if (const void* newline = std::memchr(start, '\n', end_ - begin_)) {
            begin_ += static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
            break;
        }
        // Leaves refill nothing to keep, so the skipped bytes never pile up in the block.
        begin_ = end_;
        if (at_end_) break;
        refill(in);
    }
    skipping_ = false;
}

std::string_view TextLineReader::whole_line(const char* start, std::size_t length) {
    // The CR goes before the length is judged: 64000 characters and CR LF are not cut.
    if (length > 0 && start[length - 1] == '\r') --length;
    cut_ = length > kMaxLineLength;
    return {start, std::min(length, kMaxLineLength)};
}

TextLineReader::Status TextLineReader::next_line(std::istream& in, std::string_view& line) {
    if (!started_) {
        if (!block_) {
            block_.reset(new char[kFirstBlockSize]);
            capacity_ = kFirstBlockSize;
        }
        refill(in);
        started_ = true;
        if (std::string_view(block_.get(), end_).starts_with(kByteOrderMark)) begin_ = kByteOrderMark.size();
    }
    cut_ = false;
    if (skipping_) skip_rest_of_line(in);
    for (;;) {
        const char* start = block_.get() + begin_;
        const std::size_t available = end_ - begin_;
        if (const void* newline = std::memchr(start, '\n', available)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
            begin_ += length + 1;
            line = whole_line(start, length);
            return Status::Line;
        }
        // 64001 bytes without an LF may still be 64000 characters and a CR whose LF is yet to be
        // read; 64002 cannot.
        if (available > kMaxLineLength + 1) {
            // Longer than any kept line even without a CR: cut here, skip
            // the rest at the next call (the view stays valid until then).
            begin_ = end_;
            cut_ = true;
            skipping_ = true;
            line = {start, kMaxLineLength};
            return Status::Line;
        }
        // Tested only after the search, so whole lines already in the block go out before End or
        // Failed.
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

void TextLineReader::reset() {
    // The block stays for the next file: opening a file costs no allocation.
    std::unique_ptr<char[]> block = std::move(block_);
    // Saved with the block, since the assignment below sets both back to empty.
    const std::size_t capacity = capacity_;
    *this = TextLineReader{};
    block_ = std::move(block);
    capacity_ = capacity;
}

}  // namespace kalv::core
