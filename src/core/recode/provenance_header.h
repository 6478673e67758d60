// Generated recode files (RESIDUAL, SCORES, ZSCORES ...) begin with comment
// lines that say when the file was made and by which statements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

struct LogicalFile;

// Opens the unit for output as text of 128-character records and writes the
// header: the date, the title and " FROM:", each non-blank line of the
// statement log behind "&*", and a closing "&". The unit stays open for the
// caller, and an existing file is replaced only when the caller closes it
// with "KEEP"; AbortFlag tells failure.
void open_file_with_provenance(std::string_view unit_name, LogicalFile& file, std::string_view title);

// The whole file at once: the header, then `lines`. An existing file is
// replaced only when every line was written; AbortFlag tells failure.
void write_file_with_provenance(std::string_view unit_name, std::string_view title,
                                const std::vector<std::string>& lines);

}  // namespace kalv::core
