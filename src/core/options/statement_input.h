// The units statements are read from: 1 the main run file, 2 a SOURCE file,
// 0 the keyboard (standard input), 101 and up the &INCLUDE files. Each unit
// reads text lines ending in LF or CR LF and can take a line back so that it
// is read again next.
#pragma once

#include "platform/os/files.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kalv::core {

inline constexpr int kKeyboardUnit = 0;
inline constexpr int kMainRunfileUnit = 1;
inline constexpr int kSourceFileUnit = 2;
// Characters kept of a line; the rest of a longer line is skipped.
inline constexpr std::size_t kMaxStatementLineLength = 64000;

// Opens the file (found without regard to case) for reading on the unit,
// closing what the unit had open; false when it cannot be opened. The file
// is taken as read_run_file_text takes it: a plain file up to
// kMaxPipedRunfileBytes is read whole now (no descriptor stays open for it,
// however many run files nest), a larger one is read as the run goes on.
// `error` gets why it could not: as read_run_file_text says.
inline constexpr std::size_t kMaxPipedRunfileBytes = 64u << 20;
bool open_statement_unit(int unit, const std::string& path);
bool open_statement_unit(int unit, const std::string& path, int& error);
// The text of a run file (found without regard to case) as a unit takes it:
// a plain file up to kMaxPipedRunfileBytes (of a larger one its start, and
// `whole` false), or a pipe (a FIFO, a process substitution) read to its
// end; with `read_pipe` false a pipe is left unread (kNotAPlainFile). 0;
// ENOENT when nothing is there; EISDIR for a folder;
// platform::kNotAPlainFile for anything else that is no plain file (a
// device); or the system's error number (EINTR: a stop ended the wait for
// a pipe's writer).
int read_run_file_text(const std::string& path, bool read_pipe, std::string& text, bool& whole);
// Why a run file cannot be read, as messages say it ("Is a directory").
std::string run_file_error_text(int error);
// Whether a run file that could not be read (`error` as read_run_file_text
// gives it) is missing: nothing is at its name. Any other reason (a folder,
// a device, a file refused, a loop of links, a folder on the way that may
// not be searched) means it is there, and what it holds is part of the run.
bool run_file_missing(int error);
// Whether nothing is at the name for a run file's open: told without
// reading the file, or waiting on a pipe.
bool run_file_missing(const std::string& path);
// Makes `text` the unit's input, as a file called `name` holding it would;
// `identity`: the plain file the text was read from, if any.
void open_statement_text(int unit, std::string text, const std::string& name,
                         std::optional<platform::FileIdentity> identity = std::nullopt);
// The whole text of the unit's file from its start, without moving the
// unit on: a plain file read again (up to kMaxPipedRunfileBytes), a pipe as
// it was taken; nothing for the keyboard, a unit not open, or a file that
// can no longer be read.
std::optional<std::string> statement_unit_text(int unit);
// Closes the unit and forgets any line taken back; the keyboard stays readable.
void close_statement_unit(int unit);
// True when the unit can be read (the keyboard always can).
bool statement_unit_open(int unit);
// The next line of the unit without its line end; empty at end of file, after
// a read failure and on a unit that is not open.
std::optional<std::string> read_statement_line(int unit);
// Makes `line` the next line read from the unit (an open unit only).
void push_back_statement_line(int unit, std::string line);

// Where the last line read from a unit came from: its file's name (the last
// component of the path; empty for the keyboard) and its line number (0 when
// nothing has been read).
struct StatementLinePosition {
    std::string file;
    int line = 0;
    int unit = -1;  // the unit it was read from
};
StatementLinePosition statement_line_position(int unit);

// A run file read on a unit: its name as messages give it, and which plain
// file it is (nothing for a pipe or a text).
struct StatementFile {
    std::string name;
    std::optional<platform::FileIdentity> identity;
    bool operator==(const StatementFile&) const = default;
};
// The files the unit has read since it was opened, the first first: a file
// opened on a unit that was still open takes the place of the one before,
// which stays on this list, and the one it reads now comes last.
std::vector<StatementFile> statement_unit_files(int unit);
// True when the plain file is one of statement_unit_files(unit), told
// without going through them all.
bool statement_unit_has_read(int unit, const platform::FileIdentity& identity);

}  // namespace kalv::core
