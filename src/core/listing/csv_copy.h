// The CSV copy of a command's listing: headings and labels become quoted
// text cells, numbers bare cells, table columns cells; rule lines vanish and
// character plots stay as quoted lines. It works on the listing copy, whose
// lines keep the field markers '?' (an empty cell), '`' and '|' (cell borders).
#pragma once

#include "core/files/logical_files.h"

#include <string>
#include <string_view>

namespace kalv::core {

struct CsvOutputState {
    bool open = false;     // the CSV copy is open
    LogicalFile file;      // written as text lines
    std::string line;      // the record being built
    bool in_plot = false;  // between "[PLOT]" and "[END]"
};

const CsvOutputState& csv_output_state();

// Opens the CSV copy on the unit unless it is open and writes its heading.
// A failure of the file layer leaves AbortFlag set and the copy closed.
void open_csv_output(std::string_view unit_name);
// Turns one listing-copy line into at most one record (or the plot frame).
void convert_listing_line_to_csv(std::string_view line);
// Writes the text in double quotes as one record.
void write_csv_quoted_line(std::string_view text);
// Writes the text as it stands as one record.
void write_csv_raw_line(std::string_view text);
// Ends an open copy with the citation and closes it, keeping the file.
void close_csv_output();

}  // namespace kalv::core
