// The spreadsheet program: a file opened in it, the caller waiting until the
// program ends (the user edits and saves the file meanwhile).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalv::platform {

// The command line that opens `path`: the words of KALV_SPREADSHEET when it
// is set, else LibreOffice Calc with a profile of our own, so that the call
// waits for this window even when Calc is open for other work. The file is
// always the last argument, one word whatever its characters. A CSV file is
// read with `separator` between fields, double quotes around text, UTF-8, and
// quoted fields kept as text.
std::vector<std::string> spreadsheet_command(const std::string& path, char separator);

// Opens `path` in the spreadsheet program and waits for the program to end;
// `started` runs once it has started, before the wait. False when no program
// could be started.
bool edit_in_spreadsheet_program(const std::string& path, char separator,
                                 const std::function<void()>& started = {});

}  // namespace kalv::platform
