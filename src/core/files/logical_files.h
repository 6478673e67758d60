// Logical units: opening the file assigned to a unit name in one of the
// session's file slots 11-30, and reading and writing its records. Data files
// hold text lines (CR LF) or fixed-length binary records, with or without the
// 10-byte header "HDR", recfm (16-bit), record length (32-bit), blank.
#pragma once

#include "core/files/file_assignment.h"
#include "platform/os/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace kalv::core {

// Mode flags.
inline constexpr int kReadMode = 0;
inline constexpr int kWriteMode = 1;
inline constexpr int kReplaceMode = 4;  // replace an existing output file without a word
// Write a temporary beside the file, which takes the file's place only when
// the unit is closed with "KEEP" and everything written reached the disk; any
// other close, and any failed write, leaves the file as it was. "(APPEND)"
// and a file that is no plain file (a device, a pipe) are still written in
// place.
inline constexpr int kReplaceOnKeepMode = 8;
// Written beside the file like kReplaceOnKeepMode, but held there even by a
// KEEP close, so that a command's outputs change their files together: later
// opens of the unit reach the held file, reassign_unit_file puts it in place,
// and after the command finish_held_outputs settles whatever still waits.
inline constexpr int kHeldMode = 16;
// With kReplaceOnKeepMode or kHeldMode, for the system's own files of a fixed
// name beside the user's files (the sort file "-ZRX02", QUORVEX's exchange
// files): whatever stands at the name, a link included, is itself replaced,
// never the file a link points at.
inline constexpr int kScratchMode = 32;

// Record formats.
inline constexpr int kTextRecords = 0;
inline constexpr int kFixedRecords = 1;
inline constexpr int kFixedRecordsWithoutHeader = 2;

inline constexpr int kMaxRecordLength = 64000;
inline constexpr int kFirstFileSlot = 11;
inline constexpr int kLastFileSlot = 30;

// The control block of an open unit, owned by the caller.
struct LogicalFile {
    int unit = 0;               // the file slot in use, 11-30
    int mode = 0;               // kWriteMode or kReadMode (the other bits are not kept)
    int recfm = 0;              // kTextRecords, kFixedRecords or kFixedRecordsWithoutHeader
    int assignment_index = -1;  // the unit's entry in the file-assignment table
    int record_length = 0;      // bytes per fixed record; 64000 for text input
    bool line_cut = false;      // the last text line read was longer than 64000 and was cut
    int incomplete_bytes = 0;   // the bytes of an incomplete last fixed record, reported at the end
};

// An output name ending in "(APPEND)" (any case) adds to its file: the
// suffix is cut off `name`, and true returned.
bool cut_append_suffix(std::string& name);

// Opens the file assigned to the unit (asking for one when needed). Input
// units return the file's record format and length in recfm and
// record_length. AbortFlag tells failure.
void open_logical_file(std::string_view unit_name, LogicalFile& file, int& record_length,
                       int& recfm, int mode);
// An input at `path` (assigned to the unit as `name`) that is no plain file
// (a pipe, a device) cannot go back to its start: refused with "<UNIT> FILE
// <name> is not a regular file" (AbortFlag). True when refused.
bool refuse_other_than_plain_input(std::string_view unit, std::string_view name, const std::string& path);
// Reports the bytes of an incomplete last record, which a fixed-record file
// must not lose without a word.
void report_incomplete_record(int bytes);
// Reads the next record into the buffer. A text line fills only the first
// min(line length, buffer size) characters and leaves the rest as it was (a
// line longer than 64000 is cut there and sets file.line_cut); a fixed record
// fills record_length bytes (the buffer grows if shorter).
// `length` gets the characters on the line or the record length. Returns
// non-zero at end of file or on failure (text -1; fixed: 1 end, -1 failure).
int read_record(LogicalFile& file, std::string& buffer, int& length);
// True when the unit reads a plain file, which a pass can read again from
// its start (a pipe or a device cannot).
bool reads_plain_file(const LogicalFile& file);
// The version of the plain file an input unit read, as it stood when it was
// opened; nothing for anything else (a pipe, a device, a closed unit).
std::optional<platform::FileVersion> opened_file_version(const LogicalFile& file);
// The version of that file as it stands now.
std::optional<platform::FileVersion> current_file_version(const LogicalFile& file);
// Writes one record: `length` characters and CR LF for text, record_length
// bytes (blank-padded) for fixed records. A failure is reported and sets
// AbortFlag (writes are buffered: one may show only at a later write or at
// the close).
void write_record(LogicalFile& file, std::string_view data, int length);
// Closes the unit, keeping the file when status is "KEEP", else deleting it.
// A kReplaceOnKeepMode output replaces its file on "KEEP" and is dropped
// otherwise; a kHeldMode output waits on "KEEP". A "KEEP" close of an output
// that could not be written whole (now or at an earlier write) reports the
// failure, if not yet reported, and sets AbortFlag; a staged one is dropped.
void close_logical_file(LogicalFile& file, std::string_view status);
// Reports the text of the last I/O error (IoStatus) followed by the file name.
void report_io_error(std::string_view file_name);
// Closes, keeping their files, whatever slots first..last are still open
// (a file written in place that cannot be closed whole is reported and sets
// AbortFlag); kReplaceOnKeepMode and kHeldMode outputs are dropped, their
// files left as they were.
void close_file_slots(int first, int last);

// Puts the held output that waits for the unit's assigned file in that
// file's place (keeping the file's permissions). True when done or when none
// waits; false after a failure, reported with the file's name (AbortFlag).
bool place_held_output(std::string_view unit_name);
// The held file the unit's records wait in; empty when none waits.
std::string held_output_path(std::string_view unit_name);
// Every held output still waiting: put in place (commit) or removed. A failed
// rename is reported with the file's name and sets AbortFlag.
void finish_held_outputs(bool commit);

}  // namespace kalv::core
