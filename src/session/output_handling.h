// Where the listing goes: the output window and the print file; VIEW, and
// the listing of the last command saved as a text or CSV file.
#pragma once

#include <string>
#include <string_view>

namespace kalv::session {

// Sizes and colours the output window. Negative page sizes become the
// window's own; a page width below 60 is raised to 60.
void configure_output_window(const std::string& title, int& page_width, int& page_length,
                             int background, int foreground);

// Before a command: a page size that was left to the window follows the
// window's present size (a resized terminal), while the listing goes there.
void follow_output_window_size();

// Sends the listing to a print file on `unit`, or back to the window for the
// name SCREEN; a name ending in (APPEND) is appended to. Returns false (after
// its box) when the file cannot be opened.
bool assign_print_output(const std::string& name, int unit);

// True when the name ends in .CSV (any case, a trailing (APPEND) aside).
bool is_csv_file_name(std::string_view name);

// The VIEW statement: shows AuxFileNameText, or for CURRENT the listing of
// the last command, in a text viewer and waits for it.
void view_output_file();

// Saves the last command's listing copy: mode 0 asks for a name, 1 converts
// the print file, -1 writes the copy for VIEW CURRENT.
void save_command_output(int mode);

}  // namespace kalv::session
