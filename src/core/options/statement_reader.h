// The statement reader: the next statement of the run file with its
// continuation lines joined, comments cut off and the &INCLUDE, &ONERROR and
// &SKIP directives carried out. Every physical line read is logged.
#pragma once

#include "core/options/statement_input.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// Units of the &INCLUDE files: the first is 101, each nested one the next.
inline constexpr int kNoIncludeUnit = 100;

inline constexpr std::size_t kMaxStatementLength = 5000;

struct Statement {
    std::string text;   // the statement and one blank after it; its size is the length
    bool end = true;    // end of input ("END" alone when the END line was met)
};

// Reads the next statement from the innermost &INCLUDE file, else from
// StatementSourceUnit. A statement over kMaxStatementLength characters is
// reported and returned as its first word alone, with AbortFlag set, so that
// the failure can name the command. An &INCLUDE file that is there but
// cannot be read (a folder, a file it may not read, too many files open)
// is reported with the reason and its line returned, with AbortFlag set.
Statement read_statement();

// Where the statement read_statement returned last began: its first line.
StatementLinePosition last_statement_position();
// Where that statement's last line was read (a continued statement ends
// further down).
StatementLinePosition last_statement_end_position();
// That statement, trimmed.
const std::string& last_statement_text();
// That statement as a failure names it: " (line 2 of job.run: ID=V3)";
// empty when it came from no file.
std::string last_statement_shown();
// How many statements read_statement has returned (an END line among them).
long long statements_read();
// How often read_statement has met the end of its input (an END line aside).
long long end_of_input_count();

// The lines of a run file as read_statement takes them, for a look over a
// run file before it runs: an END line ends the input; a statement's comment
// is cut off (at its last '&', else its last '!', outside quotes); the file
// an &INCLUDE line names as typed (empty when it names none), nothing for
// any other line.
bool is_end_line(std::string_view text);
void cut_comment(std::string& text);
std::optional<std::string> included_file_name(std::string_view line);

// The number 1 to 46 of the command the word names (its row in CommandTable); 0 when none.
int find_command_index(std::string_view word);

// The unit of the innermost open &INCLUDE file; kNoIncludeUnit when none is open.
int include_nesting_unit();

// Closes every &INCLUDE file, so that reading starts again at StatementSourceUnit.
void reset_statement_reader();

// The run files being read now, outermost first: the main run file (after
// those that ran before it in its place), a SOURCE file, the open &INCLUDE
// files, and a SOURCE file closed while an &INCLUDE file it opened is still
// read.
std::vector<StatementFile> run_files_being_read();
// "a.run > b.inc > a.run": that chain when the file at `path` is one of them,
// which is then not read again; empty when it is none.
std::string run_file_cycle(const std::string& path);
// True when the plain file is one of run_files_being_read, told without
// going through them all.
bool run_file_is_being_read(const platform::FileIdentity& identity);

// A dry reading: while one stands, read_statement reads the run's files as
// the run will, on units of its own (kDryUnitOffset + the run's unit
// number), and does nothing else: it logs no line, reports nothing, opens
// the &INCLUDE files with `open` (false when it cannot, `error` as
// open_statement_unit gives it; kNotAPlainFile: a pipe or a device, left
// to the run) under its own data directory, and skips no command at
// &ONERROR (nothing has failed before the run). An &INCLUDE file that is
// there but cannot be read ends a batch run, and so the dry reading: from
// there on it meets only the end of input. For the look over a run before
// it runs. `open` gets the unit, the path and where the &INCLUDE line stands.
inline constexpr int kDryUnitOffset = 1 << 30;  // beyond any &INCLUDE depth
using DryRunFileOpener =
    std::function<bool(int unit, const std::string& path, const StatementLinePosition& at, int& error)>;
class DryReading {
public:
    DryReading(const std::string& directory, const DryRunFileOpener& open);
    ~DryReading();
    DryReading(const DryReading&) = delete;
    DryReading& operator=(const DryReading&) = delete;
    void set_directory(const std::string& directory);
    // kMainRunfileUnit or kSourceFileUnit, as StatementSourceUnit.
    void set_source_unit(int unit);

private:
    struct ReaderContextHandle;
    std::unique_ptr<ReaderContextHandle> context_;
};

}  // namespace kalv::core
