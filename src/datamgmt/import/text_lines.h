// What the delimited-text reader and the spreadsheet converter share: reading
// the lines of a text unit, and the texts both print.
#pragma once

#include "core/files/logical_files.h"

#include <string>
#include <string_view>

namespace kalv::datamgmt {

// The lines of a text input unit, one at a time, in a buffer reused from
// line to line. A line longer than the file layer's limit is refused.
class TextLineReader {
public:
    TextLineReader() = default;
    ~TextLineReader() { close(); }
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens the unit for reading; false (AbortFlag) when it cannot.
    bool open(std::string_view unit_name);
    // The next line into `line`; false at the end of the file and after a
    // failure (reported, AbortFlag: test core::aborted()).
    bool next(std::string& line);
    // The number of the line read last, from 1.
    int line_number() const { return line_number_; }
    void close();

private:
    core::LogicalFile file_;
    std::string buffer_;
    int line_number_ = 0;
    bool open_ = false;
};

// Opens an output unit for fixed records of `record_length` bytes, held
// until the command settles its outputs; false (AbortFlag) when it cannot.
bool open_held_output(std::string_view unit_name, core::LogicalFile& file, int record_length);

// Reports that a line holds more variables than MAXV allows and sets AbortFlag.
void refuse_too_many_variables();

// The megabytes a smaller storage type could save: cases x record length
// x 0.875 / 10^6, the product in single precision, as F0.2.
std::string megabytes_to_save(long long cases, int record_length);

}  // namespace kalv::datamgmt
