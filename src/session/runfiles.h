// Run files: opening them, the command line of the statement log, saving the
// statement log as a run file.
#pragma once

#include <string>

namespace kalv::session {

// Opens a run file for reading on a statement unit (1 the main run file, 2 a
// SOURCE file); returns true on success. KEYBOARD switches to the keyboard.
// A file that is missing or cannot be read is reported in a box ("RUN file
// "x.run" cannot be read: Permission denied"), whose text `problem` gets;
// one that is there but cannot be read sets AbortFlag as well: the
// statement that names it fails.
bool open_runfile(const std::string& name, int unit);
bool open_runfile(const std::string& name, int unit, std::string& problem);

// Makes `name` the main run file, as SET MS= and INCLUDE do: on success the
// next statement comes from it.
void run_main_runfile(const std::string& name);

// Line 1 of the statement log: the command with its assigned files.
void log_command_line();

// Asks for a name and writes the statement log there as a run file; the log
// is emptied afterwards.
void save_runfile();

}  // namespace kalv::session
