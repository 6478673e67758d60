// The listing printer: every printed line passes through print_line, which
// paginates it, writes it to the output window or the print file, and copies
// it to the listing copy.
//
// Column 1 of a line is its carriage control: '0' one blank line before, '-'
// two, anything else none. A leading '\' adds a blank line before, a '\'
// inside starts a new line, a trailing '\' adds a blank line after, a
// trailing '_' keeps '\' as an ordinary character. On the window and the
// print file '?' and '`' print as blanks and '"' vanishes; the listing copy
// keeps them (they mark CSV fields). "[PLOT]" and "[END]" reach the copy only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// Where the listing goes.
inline constexpr int kWindowUnit = 0;
inline constexpr int kPrintFileUnit = 6;

struct ListingState {
    int OutputUnit = kWindowUnit;  // 0 the output window, 6 the print file
    int LineCount = 0;             // lines used on the current page
    int PageNumber = 0;
    std::string PageHeaderLine = std::string("1") + std::string(255, ' ');  // 256 columns
};

ListingState& listing_state();

void print_line(std::string_view text);
// A new page: the pause box on the window, the page header when page breaks are on.
void start_new_page();

// The line that a page header line follows, as printed: under a command's
// heading on its first page, and first on each later page.
inline constexpr std::string_view kFirstPageProductLine = " KALVENSTAT";
inline constexpr std::string_view kNextPageProductLine = " Kalvenstat";
// True for a page header line as printed: the date and time in columns 2 to
// 25 ("Fri Jan  2 03:04:05 2026").
bool is_page_header_line(std::string_view line);
// Where the pages of a listing this program printed start, among its lines
// as printed (counted from 0): at each command's heading and at the first
// line of each later page.
std::vector<std::size_t> listing_page_starts(const std::vector<std::string>& lines);

// Prints "-***** message" to a print file outside dialog mode and shows the
// ERROR box unless in batch. Sets no flag. The message prints as it stands
// ('?', '`' and '"' kept), control bytes and broken characters shown as '?'.
void report_error(std::string_view message);
// In batch with a print file open, writes the message there directly (a blank
// line, then " ***** " and the message; a line break starts a continuation
// line), so the print file records why a run stopped. Leaves the flags alone.
void record_in_print_file(std::string_view message);
// A reason a run cannot go on that no box shows (a prompt nobody can answer,
// the end of the run file): "***** " and the reason on standard error, and in
// the print file as above.
void report_batch_reason(std::string_view reason);
// The same on standard error only, for a reason the listing holds already.
void report_to_standard_error(std::string_view reason);
// In batch with a print file, report_error also keeps each reason so that a
// command that fails can copy them to standard error: the reasons kept since
// the statement began are forgotten, or written there (and forgotten).
void forget_held_reasons();
void write_held_reasons_to_standard_error();
// How many messages report_error, record_in_print_file and report_batch_reason
// have reported so far (a failure that adds none said nothing about itself).
long long reported_message_count();
// True when the current command came from the Command Screen.
bool is_dialog_mode();
// The "Reading data..." line of long data passes, on the terminal only.
void report_read_progress(long long case_count);
// Sounded before error boxes and prompts.
void beep();
// Inserts ',' between digit groups of a right-aligned number, in place.
void insert_thousands_separators(std::string& field);

// The print file (unit 6). Text records end with CR LF. A plain file is
// written beside the file it replaces and takes its place at the close; a
// stream (a device, a pipe, a descriptor such as /dev/stdout) is written
// where it stands, in order; a print file that cannot be written (at a line
// or at the close) leaves the earlier file as it was, says why on standard
// error and stops a batch run with code 50 (a session is told in a box; see
// end_command_listing). A file the run reads, or one a batch run has
// written, is never a print file: it is refused at the open; so is, in a
// batch run, a file its statements name when the listing would be written
// in place, and one that holds the listing so far written in place when it
// would be replaced.
bool open_print_file(const std::string& path, bool append);
// The same; on failure `reason` gets the system's reason ("Is a directory").
bool open_print_file(const std::string& path, bool append, std::string& reason);
// A file the run reads (`what`: "the run file", "the DATAIN file"), which the
// print file never replaces. When the open print file is that file, the
// listing goes on beside it under a name the message gives, and the run ends
// as when the print file cannot be written.
void note_input_file(const std::string& path, std::string_view what);
// What the file at `path` is among the files the run has read so far (the
// run file, an included one, an input opened), as note_input_file was told
// ("the run file /data/job.run"); empty when it is none of them.
std::string file_read_by_run(const std::string& path);
// The same among the files a batch run's statements name for reading ("the
// DICTIN file ./x.dic"), read now or later.
std::string file_read_later_by_run(const std::string& path);
// A file a batch run's statements name (a unit they assign, a run file they
// include or read from), gathered from its run files before the listing
// opens: `what` ("the DATAIN file ./x.dat"), `use` ("reads", "writes",
// "reads or writes"), `where` ("line 4 of job.run"). Standard output and a
// print file written in place are never one of them: refused when held or
// opened.
void note_file_named_by_run(const std::string& path, std::string_view what, std::string_view use,
                            std::string_view where);
// Forgets them, before the run's files are gone over again.
void forget_files_named_by_run();
// A file the run is about to write (`what`: "the DATAOUT file"), which the
// print file never replaces nor is replaced by. When the open print file is
// that file, the listing goes on beside it under a name the message gives,
// and the run ends as when the print file cannot be written.
void note_output_file(const std::string& path, std::string_view what);
// A file a statement of the run assigns to `unit`, before anything opens
// it: the print file never stands for it, so that a run that stops before
// it opens the file (an earlier output that exists, a missing dictionary)
// does not put its listing over it. As at note_input_file, the listing goes
// on beside it and the run ends.
// `use`: "reads", "writes", "reads or writes".
void note_assigned_file(const std::string& path, std::string_view unit, std::string_view use);
// Where the open print file stands now: the file it writes and, while the
// listing is written beside that file, the temporary; or standard output's
// file, held to the listing. Empty when none is open. For a command that
// removes files by pattern, which note_output_file cannot name.
std::vector<std::string> print_file_paths();
// The open print file stands among files the run writes or removes, which
// the caller found (`clash`: "is among the files /data/MYDATA_DATA.* that
// QUORVEX removes"): as at note_output_file, the listing goes on beside it
// and the run ends.
void set_print_file_aside(std::string_view clash);
void close_print_file();
bool print_file_is_open();
// True when `path` leads where the open print file's listing is going (its
// name, a link to it, another name of its file), which no pattern deletion
// may take away from under it; also the plain file standard output is,
// once held to the listing.
bool is_print_file(const std::string& path);
// A batch run that names no print file lists to standard output: when that
// is a plain file (`kalvenstat job.run >> run.log`), it is held from now on
// to what a print file is held to (the calls above: never a file the run
// reads or writes, spared by a deletion). False, with the message that
// says why, when it is a file the run reads (the run file) or one its
// statements name.
bool hold_standard_output_to_listing(std::string& message);
// A line written to the print file directly, bypassing pagination and the copy.
void write_print_file_line(std::string_view line);

// The listing copy (unit 97), emptied before each command.
void reopen_listing_copy();
void close_listing_copy();
std::string listing_copy_path();
// After a command: when its print file or listing copy could not be written
// (reported when it happened), sets AbortFlag, so that the command ends
// abnormally.
void end_command_listing();

// The system's text for an I/O error number followed by the file name, and
// the folder's part when a folder refused an output (platform::folder_problem).
std::string io_error_text(int error, std::string_view file_name);

// Clears the output window (nothing in batch).
void clear_output_window();

}  // namespace kalv::core
