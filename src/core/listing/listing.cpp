#include "core/listing/listing.h"

#include "core/batch_stop.h"
#include "core/dialogs/prompts.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/terminal/output_window.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";
constexpr int kDisplayBufferWidth = 256;

struct ListingFiles {
    platform::StagedFile print_file;    // a print file that replaces a file
    platform::OutputFile print_device;  // one written in place: appended to, a device, a pipe
    std::string print_name;             // as opened, for messages
    platform::OutputFile listing_copy;
    bool failed = false;                // the command's listing could not be written whole

    platform::OutputFile& print_output() { return print_file.is_open() ? print_file.output() : print_device; }
};

ListingFiles& files() {
    static ListingFiles f;
    return f;
}

// A file the run reads, which the print file must never replace.
struct InputFile {
    platform::FileIdentity identity;
    std::string path;         // as read
    std::string description;  // "the run file /data/job.run"
};

// By identity: a run reading thousands of files asks for one at a time.
std::unordered_map<platform::FileIdentity, InputFile>& input_files() {
    static std::unordered_map<platform::FileIdentity, InputFile> inputs;
    return inputs;
}

// The input that the file at `path` is. An input counts while its name still
// names the file that was read: a file removed since, whose number the
// system may give to a new one, does not.
const InputFile* input_file_at(const std::string& path) {
    const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path);
    if (!identity) return nullptr;
    const auto found = input_files().find(*identity);
    if (found == input_files().end()) return nullptr;
    if (platform::regular_file_identity(found->second.path) != found->second.identity) {
        input_files().erase(found);
        return nullptr;
    }
    return &found->second;
}

// A file the batch run writes, which a print file opened later must not replace.
struct OutputFileNoted {
    std::string path;
    std::string description;  // "the DATAOUT file /data/t.dat"
};

std::vector<OutputFileNoted>& output_files() {
    static std::vector<OutputFileNoted> outputs;
    return outputs;
}

// Whether two names lead to one file: the same entry of one folder (a file
// not written yet included), or the same plain file by another name.
bool same_destination(const std::string& a, const std::string& b) {
    const std::optional<platform::FilePlace> place_a = platform::file_place(a);
    const std::optional<platform::FilePlace> place_b = platform::file_place(b);
    if (place_a && place_b && *place_a == *place_b) return true;
    const std::optional<platform::FileIdentity> file_a = platform::regular_file_identity(a);
    const std::optional<platform::FileIdentity> file_b = platform::regular_file_identity(b);
    return file_a && file_b && *file_a == *file_b;
}

const OutputFileNoted* output_file_at(const std::string& path) {
    // An output whose folder is gone can't be reached again; its name would
    // only be looked for, ignoring case, in the folders above.
    std::erase_if(output_files(), [](const OutputFileNoted& output) {
        std::error_code ec;
        return !std::filesystem::is_directory(platform::folder_of(output.path), ec);
    });
    for (const OutputFileNoted& output : output_files())
        if (same_destination(output.path, path)) return &output;
    return nullptr;
}

// A file the batch run's statements name, gathered before it starts: the
// print file is never written in place over one, and QUORVEX never removes
// one that the run reads. Kept by name, so that a file made by the run
// counts too.
struct NamedFile {
    std::string path;         // as the run forms it
    std::string description;  // "the DATAIN file ./survey.dat"
    std::string use;          // "reads", "writes", "reads or writes"
    std::string where;        // "line 4 of job.run"
};

std::vector<NamedFile>& named_files() {
    static std::vector<NamedFile> named;
    return named;
}

const NamedFile* named_file_at(const std::string& path, bool read_only) {
    for (const NamedFile& named : named_files()) {
        if (read_only && !named.use.starts_with("reads")) continue;
        const std::string resolved = platform::resolve_existing_path(named.path);
        if (same_destination(resolved, path) || same_destination(platform::file_behind_links(resolved), path))
            return &named;
    }
    return nullptr;
}

// "the DATAIN file ./x.dat, which this run reads; line 4 of job.run names it"
std::string named_clash(const NamedFile& named) {
    return named.description + ", which this run " + named.use + "; " + named.where + " names it";
}

// A plain file the batch run's listing has been written to in place
// (standard output held to the listing, /dev/stdout led to a log): a print
// file named later never replaces it, which would take the listing so far
// and the lines before it.
struct ListingInPlace {
    platform::FileIdentity identity;
    std::string path;         // as written
    std::string description;  // "standard output"
};

std::vector<ListingInPlace>& listing_in_place() {
    static std::vector<ListingInPlace> files;
    return files;
}

void note_listing_in_place(const std::string& path, std::string description) {
    if (!session_state().BatchModeFlag) return;
    if (const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path))
        listing_in_place().push_back({*identity, path, std::move(description)});
}

// As at input_file_at, a file removed since counts no more.
const ListingInPlace* listing_in_place_at(const std::string& path) {
    std::erase_if(listing_in_place(), [](const ListingInPlace& file) {
        return platform::regular_file_identity(file.path) != file.identity;
    });
    const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path);
    if (!identity) return nullptr;
    for (const ListingInPlace& file : listing_in_place())
        if (file.identity == *identity) return &file;
    return nullptr;
}

// A batch run that names no print file lists to standard output; when that
// is a plain file (`>> run.log`), it is held to what a print file is. The
// name reaches the file standard output writes, whatever it is called.
constexpr const char* kStandardOutputPath = "/proc/self/fd/1";

bool& listing_on_standard_output_file() {
    static bool on = false;
    return on;
}

// The file the listing writes: the print file's target, or the file written
// in place, or the plain file standard output is; empty when none.
std::string print_file_destination() {
    ListingFiles& f = files();
    if (f.print_file.is_open()) return f.print_file.target();
    if (f.print_device.is_open()) return f.print_device.path();
    if (listing_on_standard_output_file() && listing_state().OutputUnit == kWindowUnit) return kStandardOutputPath;
    return {};
}

// How messages name where the listing goes.
std::string listing_named() {
    if (print_file_is_open()) return "The print file " + files().print_name;
    return "Standard output (the listing)";
}

constexpr int kBesideNameAttempts = 100;

// A staged print file whose target the run reads goes on under a free name
// beside it ("job.dat.lst", else "job.dat.1.lst", ...): that name, or empty
// when none could be given (a print file written in place has none).
std::string keep_print_file_beside() {
    platform::StagedFile& print_file = files().print_file;
    if (!print_file.is_open()) return {};
    const std::string& target = print_file.target();
    for (int attempt = 0; attempt < kBesideNameAttempts; ++attempt) {
        const std::string name = target + (attempt == 0 ? "" : "." + std::to_string(attempt)) + ".lst";
        if (print_file.keep_as(name)) return name;
    }
    return {};
}

// Each line is handed to the system at once: a print file on a terminal or a
// pipe keeps its order with standard error, and the copy is read while open.
bool write_line_to(platform::OutputFile& out, std::string_view line) {
    return out.write(line) && out.write(kRecordEnd) && out.flush();
}

// Nothing more goes to the print file (a staged one leaves the earlier file
// as it was); the listing goes to the window.
void give_up_print_file() {
    ListingFiles& f = files();
    f.print_file.drop();
    f.print_device.close_quietly();
    if (listing_state().OutputUnit == kPrintFileUnit) listing_state().OutputUnit = kWindowUnit;
}

// The print file cannot serve: the reason goes to standard error (and to the
// print file while one is open) and a batch run stops with code 50; a
// session is told at once and the command ends abnormally.
void stop_for_print_file(const std::string& message) {
    if (session_state().BatchModeFlag) {
        // A stop that cut a write short (a pipe whose reader stopped) is
        // what ended the listing: the run stops as stopped.
        stop_batch_run_when_signalled();
        report_batch_reason(message);
        stop_batch_run(kStopPrintFileFailed);
    }
    files().failed = true;
    report_error(message);
}

// The print file is a file the run reads or writes: `message` (which says
// which) goes on with where the listing is kept, beside it, or that it goes
// no further, and the run stops.
void set_listing_aside(std::string message) {
    if (const std::string kept = keep_print_file_beside(); !kept.empty()) {
        message += "the listing is kept in " + kept;
    } else {
        message += "the listing goes no further";
        give_up_print_file();
    }
    stop_for_print_file(message);
}

// The print file cannot be written.
void print_file_failed(int error) {
    const std::string message = io_error_text(error, files().print_name);
    give_up_print_file();
    stop_for_print_file(message);
}

void write_print_record(std::string_view line) {
    platform::OutputFile& out = files().print_output();
    if (out.is_open() && !write_line_to(out, line)) print_file_failed(out.error());
}

// What the command printed is not all in the copy that saved output is made
// from: said at once (the copy is closed, so the report cannot fail again),
// and the command ends abnormally.
void listing_copy_failed(int error) {
    ListingFiles& f = files();
    f.listing_copy.close_quietly();
    f.failed = true;
    report_error(io_error_text(error, listing_copy_path()));
}

void write_output(std::string_view line) {
    if (listing_state().OutputUnit != kWindowUnit) {
        write_print_record(line);
        return;
    }
    platform::output_window().write_line(line);
    // A batch run without a print file lists to standard output: a listing
    // that cannot go there stops the run as a print file would.
    if (const int error = platform::standard_output_error(); error != 0 && session_state().BatchModeFlag) {
        stop_batch_run_when_signalled();
        report_batch_reason(platform::error_text(error) + " writing the listing to standard output");
        stop_batch_run(kStopPrintFileFailed);
    }
}

void write_copy(std::string_view line) {
    platform::OutputFile& out = files().listing_copy;
    if (out.is_open() && !write_line_to(out, line)) listing_copy_failed(out.error());
}

void write_both(std::string_view line) {
    write_output(line);
    write_copy(line);
}

// Before the window is configured the page width is unknown; never cut to
// nothing then.
int effective_page_width() {
    const int width = session_settings().PageWidth;
    return width > 0 ? std::min(width, kDisplayBufferWidth) : kDisplayBufferWidth;
}

// The window and print-file form of a text: field markers blanked and quotes
// dropped unless the text is a message that prints as it stands. The print
// file cuts it to the page width, as shown: the quotes a line loses take no
// room; the window shows it whole and folds what its screen cannot hold, so
// that no number is cut there.
std::string display_form(std::string_view text, bool verbatim) {
    const int width = listing_state().OutputUnit == kWindowUnit ? kDisplayBufferWidth : effective_page_width();
    std::string shown(text);
    if (!verbatim) {
        std::replace(shown.begin(), shown.end(), '?', ' ');
        std::replace(shown.begin(), shown.end(), '`', ' ');
        std::erase(shown, '"');
    }
    shown.resize(std::min(shown.size(), static_cast<size_t>(width - 1)));
    return std::string(" ") + std::string(trim_right(shown));
}

// The lines of a message (a line break starts a new one), control bytes and
// broken characters shown as '?', so no raw byte reaches the listing or the
// terminal.
std::vector<std::string> message_lines(std::string_view message) {
    std::vector<std::string> lines;
    for (;;) {
        const size_t end = message.find('\n');
        lines.push_back(displayable_text(trim_right(message.substr(0, end))));
        if (end == std::string_view::npos) break;
        message.remove_prefix(end + 1);
    }
    return lines;
}

// In batch with a print file, the reasons report_error printed there since
// the statement began (each as its lines): standard error gets them too when
// the command fails, but not one it was given already (a prompt nobody could
// answer writes its message there).
struct HeldReasons {
    std::vector<std::vector<std::string>> held;
    std::vector<std::string> said;  // first lines written to standard error
};

HeldReasons& held_reasons() {
    static HeldReasons reasons;
    return reasons;
}

long long& message_reports() {
    static long long count = 0;
    return count;
}

int carriage_control_lines(char control) {
    switch (control) {
        case '0': return 2;
        case '-': return 3;
        default: return 1;
    }
}

}  // namespace

RunStatus& run_status() {
    static RunStatus status;
    return status;
}

ListingState& listing_state() {
    static ListingState state;
    return state;
}

namespace {

void print_text(std::string_view text, bool verbatim) {
    RunStatus& status = run_status();
    if (status.CancelFlag) return;
    status.AbortFlag = false;

    ListingState& listing = listing_state();
    // No raw byte of a bad record reaches the listing or the terminal.
    const std::string shown = displayable_text(trim_right(text));
    const std::string_view trimmed = trim_right(shown);
    // Work 1-based on a copy that holds at least one character.
    std::string line = trimmed.empty() ? std::string(" ") : std::string(trimmed);
    size_t n = line.size();
    bool split = true;
    bool blank_after = false;
    if (n >= 2 && line[n - 1] == '_') {
        --n;
        split = false;
    }
    if (n >= 2 && line[n - 1] == '\\') {
        --n;
        blank_after = true;
    }
    line.resize(n);

    if (n > 4 && (line == "[PLOT]" || line == "[END]")) {
        write_copy(line);
        return;
    }

    size_t e = 1;
    if (line[0] == '\\') {
        write_both("");
        ++listing.LineCount;
        e = 2;
    }
    const int page_length = session_settings().PageLength;
    while (e <= n) {
        size_t g = n;
        if (split) {
            const size_t next = line.find('\\', e);  // from position e + 1
            if (next != std::string::npos) g = next;  // 0-based index = 1-based end
        }
        const char control = line[e - 1];
        const int count = carriage_control_lines(control);
        if (page_length > 0 && listing.LineCount + count > page_length) {
            start_new_page();
            if (status.CancelFlag) return;
        }
        listing.LineCount += count;
        if (control == '0' || control == '-') write_both("");
        if (control == '-') write_both("");
        if (g > e) {
            const std::string_view body = std::string_view(line).substr(e, g - e);
            write_copy(std::string(" ") + std::string(body));
            write_output(display_form(body, verbatim));
        } else if (control == ' ') {
            write_both("");
        }
        if (g >= n) break;
        e = std::min(g + 2, n);
    }
    if (blank_after) {
        write_both("");
        ++listing.LineCount;
    }
}

}  // namespace

void print_line(std::string_view text) { print_text(text, false); }

void start_new_page() {
    RunStatus& status = run_status();
    ListingState& listing = listing_state();
    ++listing.PageNumber;
    status.CancelFlag = false;
    if (listing.OutputUnit == kWindowUnit) {
        if (show_more_dialog() == kCancelButton) {
            set_cancelled();
            return;
        }
        listing.LineCount = 1;
    }
    if (!session_settings().PageBreaks) {
        // No header, but a page all the same: what must stay together is
        // tested against the lines printed since.
        if (listing.OutputUnit != kWindowUnit) listing.LineCount = 0;
        return;
    }

    clear_output_window();
    write_output(kNextPageProductLine);
    const int width = session_settings().PageWidth;
    if (width >= 4 && width <= static_cast<int>(listing.PageHeaderLine.size()))
        listing.PageHeaderLine.replace(static_cast<size_t>(width - 4), 4,
                                       format_int(listing.PageNumber, 4));
    write_output(trim_right(listing.PageHeaderLine));
    listing.LineCount = 4;
}

namespace {

bool is_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return is_digit(c); });
}

bool is_one_of(std::string_view word, std::string_view list) {
    for (std::size_t i = 0; i + 3 <= list.size(); i += 3)
        if (list.substr(i, 3) == word) return true;
    return false;
}

}  // namespace

// Columns 2-25 in the form "Www Mmm dd hh:mm:ss yyyy".
bool is_page_header_line(std::string_view line) {
    if (line.size() < 25) return false;
    const std::string_view d = line.substr(1, 24);
    return is_one_of(d.substr(0, 3), "SunMonTueWedThuFriSat") && d[3] == ' ' &&
           is_one_of(d.substr(4, 3), "JanFebMarAprMayJunJulAugSepOctNovDec") && d[7] == ' ' &&
           (d[8] == ' ' || is_digit(d[8])) && is_digit(d[9]) && d[10] == ' ' &&
           is_digits(d.substr(11, 2)) && d[13] == ':' && is_digits(d.substr(14, 2)) &&
           d[16] == ':' && is_digits(d.substr(17, 2)) && d[19] == ' ' && is_digits(d.substr(20, 4));
}

// A page header line follows the product line: a later page starts at that
// line, a command's first page at its heading, the line above.
std::vector<std::size_t> listing_page_starts(const std::vector<std::string>& lines) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 1; at < lines.size(); ++at) {
        if (!is_page_header_line(lines[at])) continue;
        const std::string_view above = trim_right(lines[at - 1]);
        if (above == kNextPageProductLine) starts.push_back(at - 1);
        if (above == kFirstPageProductLine) starts.push_back(at >= 2 ? at - 2 : 0);
    }
    return starts;
}

bool is_dialog_mode() { return session_state().StatementSourceUnit == kCommandScreenSource; }

void report_error(std::string_view message) {
    ++message_reports();
    const std::vector<std::string> lines = message_lines(message);
    if (!is_dialog_mode() && listing_state().OutputUnit != kWindowUnit) {
        // A message with a line break (for its box) prints as several lines.
        std::string prefix = "-***** ";
        for (const std::string& line : lines) {
            print_text(prefix + line + "_", true);
            prefix = " ";
        }
    }
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    if (!session_state().BatchModeFlag) {
        platform::message_box("ERROR", text, platform::BoxIcon::Error, platform::BoxButtons::Ok);
    } else if (listing_state().OutputUnit == kWindowUnit) {
        // No print file to hold it: a batch failure must not be silent.
        platform::write_diagnostic("***** " + text);
    } else {
        held_reasons().held.push_back(lines);
    }
}

void forget_held_reasons() { held_reasons() = {}; }

void write_held_reasons_to_standard_error() {
    HeldReasons& reasons = held_reasons();
    for (const std::vector<std::string>& lines : reasons.held) {
        if (std::find(reasons.said.begin(), reasons.said.end(), lines.front()) != reasons.said.end()) continue;
        std::string prefix = "***** ";
        for (const std::string& line : lines) {
            platform::write_diagnostic(prefix + line);
            prefix = "      ";
        }
    }
    forget_held_reasons();
}

void record_in_print_file(std::string_view message) {
    ++message_reports();
    if (!session_state().BatchModeFlag || !print_file_is_open()) return;
    write_print_file_line("");
    std::string prefix = " ***** ";
    for (const std::string& line : message_lines(message)) {
        write_print_file_line(prefix + line);
        prefix = "       ";
    }
}

void report_batch_reason(std::string_view reason) {
    report_to_standard_error(reason);
    record_in_print_file(reason);
}

void report_to_standard_error(std::string_view reason) {
    const std::vector<std::string> lines = message_lines(reason);
    held_reasons().said.push_back(lines.front());
    std::string prefix = "***** ";
    for (const std::string& line : lines) {
        platform::write_diagnostic(prefix + line);
        prefix = "      ";
    }
}

long long reported_message_count() { return message_reports(); }

int check_io_status() {
    RunStatus& status = run_status();
    if (status.IoStatus == -1) return 1;
    if (status.IoStatus > 0) {
        status.AbortFlag = true;
        return -1;
    }
    return 0;
}

int check_allocation(int status) {
    if (status == 0) return 0;
    report_error(
        "Insufficient virtual memory; reduce max variables, max matrix dimension or problem "
        "parameters.");
    set_abort_flag();
    return -1;
}

void report_read_progress(long long case_count) {
    if (case_count % 5000 != 0) return;
    if (case_count > 5000) {
        platform::output_window().write_progress(" Reading data... " + format_int(case_count, 0));
        return;
    }
    platform::output_window().write_line("");
    if (listing_state().OutputUnit == kWindowUnit) listing_state().LineCount += 2;
}

void beep() { platform::beep(); }

void insert_thousands_separators(std::string& field) {
    if (!session_settings().ThousandsSeparators) return;
    const long long length = static_cast<long long>(field.size());
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos) return;
    long long i = static_cast<long long>(first) + 1;  // 1-based
    if (i > length - 3) return;
    const size_t point = field.find('.', first);
    const long long j = point == std::string::npos ? length + 1 : static_cast<long long>(point) + 1;
    long long d = j - i - 3;
    if (d <= 0) return;
    const bool negative = field[first] == '-';
    const long long room = 3 * (i - 1);
    if (d > room && !(negative && d == room + 1)) return;
    while (d > 0) {
        if (!(d <= 1 && negative)) {
            // Shift positions i..i+d-1 one place left and put the comma after them.
            for (long long k = i; k <= i + d - 1; ++k) field[k - 2] = field[k - 1];
            field[i + d - 2] = ',';
            --i;
        }
        d -= 3;
    }
}

bool open_print_file(const std::string& path, bool append) {
    std::string ignored;
    return open_print_file(path, append, ignored);
}

bool open_print_file(const std::string& path, bool append, std::string& reason) {
    close_print_file();
    ListingFiles& f = files();
    const std::string target = append ? platform::resolve_existing_path(path) : path;
    // A plain file is replaced only when the listing is complete. A stream
    // (a device, a pipe, /dev/stdout) is written where it stands, in order:
    // a log it leads to keeps its earlier lines. A file appended to is
    // written in place too.
    const bool stream = platform::is_stream_path(target);
    const bool staged = !append && !stream;
    const std::string behind = staged ? platform::file_behind_links(target) : target;
    // The listing never takes the place of what the run reads or writes, nor joins it.
    if (const InputFile* input = input_file_at(behind)) {
        reason = "it is " + input->description + ", which this run reads";
        return false;
    }
    if (const OutputFileNoted* output = output_file_at(behind)) {
        reason = "it is " + output->description + ", which this run writes";
        return false;
    }
    // Written in place, the listing would be in a file a later statement
    // names before that statement is read.
    if (const NamedFile* named = staged ? nullptr : named_file_at(behind, false)) {
        reason = "it is " + named_clash(*named);
        return false;
    }
    if (const ListingInPlace* earlier = staged ? listing_in_place_at(behind) : nullptr) {
        reason = "it is " + earlier->description + ", which holds this run's listing so far";
        return false;
    }
    const bool opened = staged ? f.print_file.open(behind)
                        : stream ? f.print_device.open_stream(target)
                                 : f.print_device.open(target, append);
    if (opened) {
        f.print_name = path;
        if (!staged) note_listing_in_place(target, "the print file " + path);
        return true;
    }
    reason = platform::output_error_text(staged ? f.print_file.error() : f.print_device.error(), behind);
    return false;
}

void close_print_file() {
    ListingFiles& f = files();
    int error = 0;
    if (f.print_file.is_open()) {
        if (!f.print_file.commit()) error = f.print_file.error();
    } else if (f.print_device.is_open()) {
        if (!f.print_device.close(false)) error = f.print_device.error();
    } else {
        return;
    }
    if (error != 0) print_file_failed(error);
}

bool print_file_is_open() { return files().print_output().is_open(); }

bool is_print_file(const std::string& path) {
    const std::string destination = print_file_destination();
    return !destination.empty() && same_destination(destination, path);
}

bool hold_standard_output_to_listing(std::string& message) {
    if (!platform::standard_output_is_plain_file()) return true;
    listing_on_standard_output_file() = true;
    if (const InputFile* input = input_file_at(kStandardOutputPath)) {
        message = "Standard output cannot take the listing: it is " + input->description + ", which this run reads";
        return false;
    }
    if (const NamedFile* named = named_file_at(kStandardOutputPath, false)) {
        message = listing_named() + " is " + named_clash(*named) + ", so nothing is written";
        return false;
    }
    note_listing_in_place(kStandardOutputPath, "standard output");
    return true;
}

void note_file_named_by_run(const std::string& path, std::string_view what, std::string_view use,
                            std::string_view where) {
    named_files().push_back({path, std::string(what), std::string(use), std::string(where)});
}

void forget_files_named_by_run() { named_files().clear(); }

void note_input_file(const std::string& path, std::string_view what) {
    const std::string resolved = platform::resolve_existing_path(path);
    const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(resolved);
    if (!identity) return;
    if (input_file_at(resolved) == nullptr)
        input_files().insert_or_assign(*identity,
                                       InputFile{*identity, resolved, std::string(what) + " " + resolved});
    const std::string destination = print_file_destination();
    if (destination.empty()) return;
    // The listing lands at its name as given: one not there yet is no file
    // the run reads, found without going through its folder for another
    // spelling (at every run file of a long chain).
    std::error_code not_there;
    if (!std::filesystem::equivalent(destination, resolved, not_there)) return;

    // The print file is what the run now reads: the listing goes beside it.
    set_listing_aside(listing_named() + " is " + std::string(what) + " " + resolved +
                      ", which this run reads; ");
}

std::string file_read_by_run(const std::string& path) {
    const InputFile* input = input_file_at(platform::resolve_existing_path(path));
    return input == nullptr ? std::string() : input->description;
}

std::string file_read_later_by_run(const std::string& path) {
    const NamedFile* named = named_file_at(platform::resolve_existing_path(path), true);
    return named == nullptr ? std::string() : named->description;
}

void note_output_file(const std::string& path, std::string_view what) {
    const std::string description = std::string(what) + " " + path;
    // A session's print file is named again for every command; only a batch
    // run keeps to one list of what it wrote.
    if (session_state().BatchModeFlag && output_file_at(path) == nullptr) output_files().push_back({path, description});
    if (!is_print_file(path)) return;

    // The output would replace the listing, or the listing the output: the
    // listing goes beside it, and the output is never written over it.
    set_listing_aside(listing_named() + " is " + description + ", which this run writes; ");
}

void note_assigned_file(const std::string& path, std::string_view unit, std::string_view use) {
    if (print_file_destination().empty()) return;
    const std::string resolved = platform::resolve_existing_path(path);
    if (!is_print_file(resolved) && !is_print_file(platform::file_behind_links(resolved))) return;
    set_listing_aside(listing_named() + " is the " + std::string(unit) + " file " + resolved +
                      ", which this run " + std::string(use) + "; ");
}

std::vector<std::string> print_file_paths() {
    ListingFiles& f = files();
    if (f.print_file.is_open()) return {f.print_file.target(), f.print_file.path()};
    if (const std::string destination = print_file_destination(); !destination.empty()) return {destination};
    return {};
}

void set_print_file_aside(std::string_view clash) {
    set_listing_aside(listing_named() + " " + std::string(clash) + "; ");
}

void write_print_file_line(std::string_view line) { write_print_record(line); }

std::string listing_copy_path() { return platform::session_temp_directory() + "listing.copy"; }

void reopen_listing_copy() {
    close_listing_copy();
    // A failure of the last command's closing lines belongs to that command.
    files().failed = false;
    platform::OutputFile& copy = files().listing_copy;
    if (!copy.open(listing_copy_path(), false)) listing_copy_failed(copy.error());
}

void close_listing_copy() {
    platform::OutputFile& copy = files().listing_copy;
    if (copy.is_open() && !copy.close(false)) listing_copy_failed(copy.error());
}

void end_command_listing() {
    if (!files().failed) return;
    files().failed = false;
    set_abort_flag();
}

std::string io_error_text(int error, std::string_view file_name) {
    const std::string_view name = trim_right(file_name);
    const std::string folder = platform::folder_problem(error, name);
    return platform::error_text(error) + " " + std::string(name) + (folder.empty() ? "" : "; " + folder);
}

void clear_output_window() { platform::output_window().clear(); }

}  // namespace kalv::core
