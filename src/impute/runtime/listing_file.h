// The run's listing <base>.lst: pages of 55 lines of 82 columns, each
// beginning with a header line (title, date, page number).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace impute::runtime {

// One per process.
struct ListingFileState {
    std::FILE* file = nullptr;  // the open listing, or none
    std::string name;
    int page_length = 55;
    int page_width = 82;
    int page_number = 0;
    int lines_used = 55;        // full at opening, so that the first line starts a page
    std::string title;          // at most 100 characters, trimmed
    std::string subtitle;       // at most 304 characters, trimmed; "\n" (backslash, n) separates lines
    bool write_failed = false;
};
ListingFileState& listing_file_state();

// Opens <base>.lst for appending ("Can't open lstfile"); nothing when open.
void open_listing_file(std::string_view title, std::string_view subtitle);
// Writes text (whole, uncut) as a line that needs `lines` lines of the page:
// the lines-1 empty lines before it, or a new page when they do not fit.
// Nothing when the listing is not open.
void print_listing_line(std::string_view text, int lines);
// Starts a new page when count more lines do not fit; true when it did.
bool ensure_listing_lines(int count);
// Form feed (unless the file is empty), header line, empty line, subtitle
// lines and an empty line.
void print_page_header();
void close_listing_file();

}  // namespace impute::runtime
