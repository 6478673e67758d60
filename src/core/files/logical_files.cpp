#include "core/files/logical_files.h"

#include "core/batch_stop.h"
#include "core/dialogs/prompts.h"
#include "core/files/text_line_reader.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/terminal/output_window.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace kalv::core {
namespace {

constexpr int kSlotCount = kLastFileSlot - kFirstFileSlot + 1;
static_assert(TextLineReader::kMaxLineLength == static_cast<std::size_t>(kMaxRecordLength));
constexpr std::size_t kHeaderLength = 10;
constexpr unsigned char kCtrlZ = 26;
constexpr std::string_view kAppendSuffix = "(APPEND)";
constexpr std::string_view kRecordEnd = "\r\n";

struct FileSlot {
    std::ifstream input;           // a unit being read
    platform::OutputFile output;   // a unit written in place
    platform::StagedFile staged;   // kReplaceOnKeepMode, kHeldMode: a unit written beside its file
    std::string path;       // the file for the in-use test
    std::string opened;     // the file opened on disk, which DELETE removes
    std::string file_name;  // as assigned, for error reports
    std::string unit;       // the unit it was opened through
    std::string earlier;    // a held output written again: the temporary it supersedes
    // An input as it stood when opened: the same before and after the open,
    // else unknown (a file put in its place meanwhile shows as a change).
    std::optional<platform::FileVersion> version;
    bool held = false;      // kHeldMode: a KEEP close leaves the temporary waiting
    bool failed = false;    // a write failed: the output never takes its file's place
    TextLineReader lines;   // text input

    bool is_open() const { return input.is_open() || output.is_open() || staged.is_open(); }
    bool writing() const { return output.is_open() || staged.is_open(); }
    platform::OutputFile& writer() { return staged.is_open() ? staged.output() : output; }
};

// A kHeldMode output closed with KEEP, waiting to take its file's place.
struct HeldOutput {
    std::string unit;       // the unit it was written through...
    std::string assigned;   // ...while assigned this file name
    std::string temporary;  // the file written
    std::string target;     // the file it replaces (links followed)
};

std::vector<HeldOutput>& held_outputs() {
    static std::vector<HeldOutput> outputs;
    return outputs;
}

HeldOutput* find_held(std::string_view unit, std::string_view assigned) {
    const std::string key = unit_key(unit);
    for (HeldOutput& held : held_outputs())
        if (held.unit == key && held.assigned == assigned) return &held;
    return nullptr;
}

void forget_held(const std::string& temporary) {
    std::erase_if(held_outputs(), [&](const HeldOutput& held) { return held.temporary == temporary; });
}

// A held output that will not take its file's place after all.
void drop_held(const std::string& temporary) {
    platform::remove_file_quietly(temporary);
    forget_held(temporary);
}

std::array<FileSlot, kSlotCount>& file_slots() {
    static std::array<FileSlot, kSlotCount> slots;
    return slots;
}

FileSlot* slot_of(int unit) {
    if (unit < kFirstFileSlot || unit > kLastFileSlot) return nullptr;
    return &file_slots()[static_cast<std::size_t>(unit - kFirstFileSlot)];
}

int first_free_slot() {
    for (int unit = kFirstFileSlot; unit <= kLastFileSlot; ++unit)
        if (!slot_of(unit)->is_open()) return unit;
    return 0;
}

// Closes the slot without a word; a temporary output is dropped, its file
// left as it was (a held output written again drops the earlier one too,
// since the decision to replace the file was made).
void close_slot(int unit) {
    FileSlot* slot = slot_of(unit);
    if (slot == nullptr) return;
    if (slot->input.is_open()) slot->input.close();
    slot->input.clear();
    slot->output.close_quietly();
    slot->staged.drop();
    if (!slot->earlier.empty()) drop_held(slot->earlier);
    slot->path.clear();
    slot->opened.clear();
    slot->file_name.clear();
    slot->unit.clear();
    slot->earlier.clear();
    slot->version.reset();
    slot->held = false;
    slot->failed = false;
    slot->lines.reset();
}

// The status of an output that could not be written whole, never 0.
void note_write_failure(int error) { run_status().IoStatus = error > 0 ? error : EIO; }

// Ends the writing of a file written in place: all of it there and closed;
// false (IoStatus set) when some of it did not get there.
bool finish_writing(FileSlot& slot) {
    if (!slot.failed && slot.output.close(false)) return true;
    note_write_failure(slot.output.error());
    slot.output.close_quietly();
    return false;
}

// A KEEP close of a staged output: the complete temporary takes its file's
// place, or, held, waits for it. False (IoStatus set) when it cannot; the
// temporary is then gone.
bool settle_temporary(FileSlot& slot) {
    platform::StagedFile& staged = slot.staged;
    if (slot.failed) {
        note_write_failure(staged.error());
        staged.drop();
        return false;
    }
    if (!(slot.held ? staged.finish() : staged.commit())) {
        note_write_failure(staged.error());
        return false;
    }
    if (!slot.earlier.empty()) {
        drop_held(slot.earlier);
        slot.earlier.clear();
    }
    if (slot.held) held_outputs().push_back({unit_key(slot.unit), slot.file_name, staged.path(), staged.target()});
    return true;
}

// Puts a held output in place; a failure is reported and sets AbortFlag.
bool place(const HeldOutput& held) {
    const int error = platform::place_staged_file(held.temporary, held.target);
    if (error == 0) return true;
    run_status().IoStatus = error;
    report_io_error(held.assigned);
    set_abort_flag();
    return false;
}

// The file a held output of another unit (or another file) will replace.
bool held_by_other(const std::string& target, std::string_view unit, std::string_view assigned) {
    const std::string key = unit_key(unit);
    for (const HeldOutput& held : held_outputs())
        if (held.target == target && (held.unit != key || held.assigned != assigned)) return true;
    return false;
}

std::string comparable_path(std::string_view path) {
    return std::filesystem::path(platform::resolve_existing_path(path)).lexically_normal().string();
}

bool open_in_session(const std::string& path) {
    for (const FileSlot& slot : file_slots())
        if (slot.is_open() && slot.path == path) return true;
    return false;
}

// ---- the data-file header ---------------------------------------------------

struct DataFileHeader {
    int recfm = 0;
    int record_length = 0;
};

int read_int16(const unsigned char* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int read_int32(const unsigned char* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) |
                                (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

bool is_header(const unsigned char* bytes, std::size_t count) {
    return count >= kHeaderLength && bytes[0] == 'H' && bytes[1] == 'D' && bytes[2] == 'R';
}

// Bytes 8-10 all blank: the old form with a 16-bit record length.
DataFileHeader parse_header(const unsigned char* bytes) {
    DataFileHeader header;
    header.recfm = read_int16(bytes + 3);
    const bool old_form = bytes[7] == ' ' && bytes[8] == ' ' && bytes[9] == ' ';
    header.record_length = old_form ? read_int16(bytes + 5) : read_int32(bytes + 5);
    return header;
}

std::string header_bytes(int recfm, int record_length) {
    std::string bytes = "HDR";
    const auto recfm_bits = static_cast<std::uint16_t>(recfm);
    bytes += static_cast<char>(recfm_bits & 0xFF);
    bytes += static_cast<char>(recfm_bits >> 8);
    const auto length_bits = static_cast<std::uint32_t>(record_length);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((length_bits >> shift) & 0xFF);
    bytes += ' ';
    return bytes;
}

// Reads up to the 10 header bytes; returns how many the file had.
std::size_t read_header_bytes(std::istream& in, std::array<unsigned char, kHeaderLength>& bytes) {
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::size_t>(in.gcount());
}

// ---- opening ----------------------------------------------------------------

// The outcome of one try of open_logical_file.
struct Attempt {
    enum Kind { Opened, Failed, AskAgain, Retry } kind = Opened;
    std::string label;         // Retry: the message above the file-name prompt
    bool fail_anyway = false;  // Retry: return failed whatever the answer (reported already)
};

Attempt opened() { return {Attempt::Opened, {}, false}; }
Attempt failed() { return {Attempt::Failed, {}, false}; }
Attempt retry(std::string label) { return {Attempt::Retry, std::move(label), false}; }

// Text that goes straight to unit 6, past the page count and the listing copy.
void write_output_unit(std::string_view line) {
    if (listing_state().OutputUnit == kPrintFileUnit)
        write_print_file_line(line);
    else
        platform::output_window().write_line(line);
}

struct OpenRequest {
    std::string_view unit_name;  // as the caller passed it
    std::string unit;            // trimmed, for messages
    LogicalFile& file;
    int& record_length;
    int& recfm;
    int mode;
    std::string assigned;        // the assigned file name
};

// What the slot holds: the file for the in-use test, the file opened (which
// DELETE removes), and the unit and assignment it was opened through.
void note_opened(FileSlot& slot, const std::string& path, const std::string& opened,
                 const OpenRequest& request) {
    slot.path = comparable_path(path);
    slot.opened = opened;
    slot.file_name = request.assigned;
    slot.unit = request.unit;
}

// A slot that could not be opened or written: report and ask for another name.
Attempt failed_open(const OpenRequest& request) {
    run_status().IoStatus = platform::last_error();
    close_slot(request.file.unit);
    report_io_error(request.assigned);
    return retry("");
}

// The record length in an existing file's header; 0 when it has none.
int existing_record_length(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, kHeaderLength> bytes{};
    const std::size_t count = read_header_bytes(in, bytes);
    if (!is_header(bytes.data(), count)) return 0;
    return parse_header(bytes.data()).record_length;
}

// "DATAOUT FILE x", but "CSV FILE x": the unit's name may say FILE already.
std::string output_unit_file(const std::string& unit, const std::string& name) {
    return unit + (ends_with_ignoring_case(unit, " FILE") ? " " : " FILE ") + name;
}

// An output that exists ends a batch run without SET OVER=YES. The listing
// and standard error say which file, where the run stopped and how to go on.
[[noreturn]] void stop_at_existing_output(const std::string& message, const std::string& unit) {
    const std::string command(trim_right(session_state().CurrentCommandName));
    const std::string named = command.empty() ? "the command" : command;
    const std::string where = "The run stops at " + named + last_statement_shown() + ".";
    std::string change = output_naming_change(unit);
    if (change.empty()) change = "give " + unit + " another name";
    const std::string how = "To replace the file, put SET OVER=YES before " + named + "; or " + change + ".";
    print_line(message);
    print_line("       " + where);
    print_line("       " + how);
    report_to_standard_error(std::string(trim(message)).substr(6) + "\n" + where + "\n" + how);
    stop_batch_run(kStopOutputExists);
}

// Opens the slot's output: `path` itself, or (staged) a new temporary beside
// `target` that takes its place later.
Attempt open_output(OpenRequest& request, const std::string& path, bool append, bool write_header,
                    const std::string& target) {
    LogicalFile& file = request.file;
    FileSlot& slot = *slot_of(file.unit);
    const bool staged = !target.empty();
    const bool ready = staged ? slot.staged.open(target) : slot.output.open(path, append);
    file.record_length = request.record_length;
    file.recfm = request.recfm;
    file.mode = request.mode & kWriteMode;
    if (!ready) {
        run_status().IoStatus = staged ? slot.staged.error() : slot.output.error();
        close_slot(file.unit);
        report_io_error(request.assigned);
        return retry("");
    }
    note_opened(slot, path, staged ? slot.staged.path() : slot.output.path(), request);
    if (write_header) slot.writer().write(header_bytes(request.recfm, request.record_length));
    run_status().IoStatus = 0;
    return opened();
}

}  // namespace

bool cut_append_suffix(std::string& name) {
    if (name.size() <= kAppendSuffix.size() || !ends_with_ignoring_case(name, kAppendSuffix)) return false;
    name.resize(name.size() - kAppendSuffix.size());
    return true;
}

namespace {

Attempt open_for_writing(OpenRequest& request) {
    if (request.record_length > kMaxRecordLength) {
        report_error("Record length exceeds maximum allowed");
        set_abort_flag();
        return failed();
    }
    std::string& name = shared_text().FileNameText;
    name = std::string(trim_right(name));
    const bool append = cut_append_suffix(name);  // the assignment keeps it
    const std::string path = platform::resolve_existing_path(name);
    const std::string unit_file = output_unit_file(request.unit, name);
    if (open_in_session(comparable_path(path)) ||
        held_by_other(platform::file_behind_links(path), request.unit, request.assigned))
        return retry(unit_file + " unavailable--already in use.");
    // Never the print file's file: the listing is moved aside first (a batch run stops there).
    note_output_file(append ? path : platform::file_behind_links(path), "the " + request.unit + " file");
    // A held output written again: the decision to replace the file is made.
    const bool held = (request.mode & kHeldMode) != 0 && !append;
    if (held) {
        if (const HeldOutput* waiting = find_held(request.unit, request.assigned)) {
            FileSlot& slot = *slot_of(request.file.unit);
            slot.held = true;
            slot.earlier = waiting->temporary;
            return open_output(request, path, false, request.recfm == kFixedRecords, waiting->target);
        }
    }

    RunStatus& status = run_status();
    const bool exists = platform::file_exists(path);
    // A file of a fixed name replaces a link standing at its name; what the
    // link points at is neither opened nor written.
    std::error_code no_link;
    const bool replaces_link = (request.mode & kScratchMode) != 0 && std::filesystem::is_symlink(path, no_link);
    // A name of the system's own holding a pipe, a device or a folder is
    // refused before anything opens it: a pipe nobody reads would hold the
    // run up in the open.
    if ((request.mode & kScratchMode) != 0 && !replaces_link && platform::holds_other_than_plain_file(path)) {
        report_error(unit_file + " is not a regular file");
        set_abort_flag();
        return failed();
    }
    if (exists && !replaces_link) {
        errno = 0;
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        if (!probe.is_open()) {
            status.IoStatus = platform::last_error();
            report_io_error(request.assigned);
            return retry("");
        }
    }
    if (exists && !append && (request.mode & kReplaceMode) == 0) {
        std::string& message = shared_text().MessageText;
        message = " ***** " + unit_file + " already exists.";
        if (session_settings().OverwriteFiles) {
            if (!session_state().BatchModeFlag) {
                write_output_unit("");
                write_output_unit(message);
                write_output_unit("       (Overwriting)");
            }
            beep();
        } else if (session_state().BatchModeFlag) {
            stop_at_existing_output(message, request.unit);
        } else if (platform::message_box(" ", message.substr(7) + " Do you want to overwrite it?",
                                         platform::BoxIcon::Question,
                                         platform::BoxButtons::YesNo) != platform::kYes) {
            message.clear();
            return retry("");
        }
    }

    // Records appended to a fixed-record file follow its header; they must fit it.
    bool write_header = request.recfm == kFixedRecords;
    if (append && write_header && exists && platform::file_size(path) > 0) {
        write_header = false;
        const int length = existing_record_length(path);
        if (length != 0 && length != request.record_length) {
            report_error("Record length differs from the file's");
            set_abort_flag();
            return failed();
        }
    }

    // Only a plain file can be replaced; a device or pipe is written in place.
    std::error_code not_regular;
    if ((request.mode & (kReplaceOnKeepMode | kHeldMode)) != 0 && !append &&
        (!exists || replaces_link || std::filesystem::is_regular_file(path, not_regular))) {
        slot_of(request.file.unit)->held = held;
        const std::string target = (request.mode & kScratchMode) != 0 ? path : platform::file_behind_links(path);
        return open_output(request, path, false, request.recfm == kFixedRecords, target);
    }
    return open_output(request, path, append, write_header, "");
}

Attempt open_for_reading(OpenRequest& request) {
    LogicalFile& file = request.file;
    std::string& name = shared_text().FileNameText;
    name = std::string(trim_right(name));
    // A held output is read where it waits.
    const HeldOutput* waiting = find_held(request.unit, request.assigned);
    const std::string assigned_path = platform::resolve_existing_path(name);
    const std::string path = waiting != nullptr ? waiting->temporary : assigned_path;
    const std::string unit_file = request.unit + " FILE " + name;
    if (open_in_session(comparable_path(assigned_path))) return retry(unit_file + " unavailable--already in use.");
    if (!platform::file_exists(path)) return retry(unit_file + " not found.");

    RunStatus& status = run_status();
    FileSlot& slot = *slot_of(file.unit);
    const std::optional<platform::FileVersion> version = platform::regular_file_version(path);
    errno = 0;
    slot.input.open(path, std::ios::in | std::ios::binary);
    if (!slot.input.is_open()) {
        return failed_open(request);
    }
    slot.version = version == platform::regular_file_version(path) ? version : std::nullopt;
    note_opened(slot, assigned_path, path, request);
    note_input_file(path, "the " + request.unit + " file");

    // A file shorter than the header is judged on the bytes it has.
    std::array<unsigned char, kHeaderLength> bytes{};
    const std::size_t count = read_header_bytes(slot.input, bytes);
    slot.input.clear();
    if (count > 0 && count < kHeaderLength && bytes[0] == kCtrlZ) return retry(unit_file + " is empty.");

    int found_recfm = kTextRecords;
    int found_length = kMaxRecordLength;
    if (is_header(bytes.data(), count)) {
        const DataFileHeader header = parse_header(bytes.data());
        if (header.record_length < 1) return retry(unit_file + " has record length < 1.");
        // No file of ours is written with longer records; a damaged header
        // must not make every reader allocate gigabytes.
        if (header.record_length > kMaxRecordLength) {
            report_error("Invalid record length " + std::to_string(header.record_length) + " in " + name);
            set_abort_flag();
            close_slot(file.unit);
            return failed();
        }
        found_recfm = header.recfm;
        found_length = header.record_length;
    } else {
        // Only a headed file goes on from its 10 bytes; a pipe cannot be
        // rewound for the rest, which would then read as empty.
        if (refuse_other_than_plain_input(request.unit, name, path)) {
            close_slot(file.unit);
            return failed();
        }
        if (count > 0 && request.recfm == kFixedRecordsWithoutHeader) {
            found_recfm = kFixedRecords;
            found_length = request.record_length;
        }
        slot.input.seekg(0);
    }
    file.recfm = found_recfm;
    file.record_length = found_length;
    request.recfm = found_recfm;
    request.record_length = found_length;
    if (found_recfm < kTextRecords || found_recfm > kFixedRecordsWithoutHeader) {
        const std::string message = " FILE " + name + " has invalid RECFM.";
        report_error(message);
        set_abort_flag();
        return {Attempt::Retry, message, true};
    }
    status.IoStatus = 0;
    return opened();
}

bool is_csv_unit(const std::string& unit) { return unit == "EXPORT" || unit == "CSV FILE"; }

bool has_csv_extension(std::string_view name) {
    return (name.size() > 4 && ends_with_ignoring_case(name, ".CSV")) ||
           (name.size() > 12 && ends_with_ignoring_case(name, ".CSV(APPEND)"));
}

Attempt try_open(OpenRequest& request) {
    request.assigned = get_unit_file(request.unit_name);
    if (aborted()) return failed();
    shared_text().FileNameText = request.assigned;
    if (is_csv_unit(request.unit) && !has_csv_extension(trim_right(request.assigned))) {
        report_error(std::string(request.unit_name) + " file must end in .csv or .csv(append)");
        assign_file(request.unit_name, "");
        return {Attempt::AskAgain, {}, false};
    }
    request.file.assignment_index = find_assignment_index(request.unit_name);
    if ((request.mode & kWriteMode) != 0) return open_for_writing(request);
    return open_for_reading(request);
}

// The prompt after a failed open: another name for the unit, or Cancel.
// Returns false when the open must give up.
bool ask_for_other_file(const OpenRequest& request, const Attempt& attempt) {
    const std::string& label = attempt.label;
    if (session_state().BatchModeFlag) {
        // Nobody is asked, but the run must still say why it stops.
        if (!attempt.fail_anyway && !trim(label).empty()) report_batch_reason(trim(label));
        set_abort_flag();
        return false;
    }
    const std::string message = "Enter file name for " + request.unit + ": ";
    std::string answer;
    for (;;) {
        if (ask_file_name(trim(label), message, answer) == platform::kCancel) {
            set_cancelled();
            return false;
        }
        if (!trim(answer).empty()) break;
    }
    if (assign_file(request.unit_name, trim(answer)) == AssignStatus::Cancelled) return false;
    shared_text().FileNameText.clear();
    return !aborted();
}

}  // namespace

void open_logical_file(std::string_view unit_name, LogicalFile& file, int& record_length,
                       int& recfm, int mode) {
    file.mode = mode;
    file.incomplete_bytes = 0;
    file.unit = first_free_slot();
    if (file.unit == 0) {
        report_error("Too many Kalvenstat files in use");
        set_abort_flag();
        return;
    }
    OpenRequest request{unit_name, std::string(trim_right(unit_name)), file, record_length, recfm, mode, {}};
    for (;;) {
        const Attempt attempt = try_open(request);
        if (attempt.kind == Attempt::Opened || attempt.kind == Attempt::Failed) return;
        if (attempt.kind == Attempt::AskAgain) continue;
        close_slot(file.unit);
        if (!ask_for_other_file(request, attempt)) return;
        if (attempt.fail_anyway) {
            set_abort_flag();
            return;
        }
    }
}

bool refuse_other_than_plain_input(std::string_view unit, std::string_view name, const std::string& path) {
    if (!platform::holds_other_than_plain_file(path)) return false;
    report_error(std::string(trim_right(unit)) + " FILE " + std::string(trim_right(name)) +
                 " is not a regular file; only a data file with its header is read from a pipe");
    set_abort_flag();
    return true;
}

bool reads_plain_file(const LogicalFile& file) {
    const FileSlot* slot = slot_of(file.unit);
    return slot != nullptr && slot->input.is_open() && !platform::holds_other_than_plain_file(slot->opened);
}

std::optional<platform::FileVersion> opened_file_version(const LogicalFile& file) {
    const FileSlot* slot = slot_of(file.unit);
    if (slot == nullptr || !slot->input.is_open()) return std::nullopt;
    return slot->version;
}

std::optional<platform::FileVersion> current_file_version(const LogicalFile& file) {
    const FileSlot* slot = slot_of(file.unit);
    if (slot == nullptr || !slot->input.is_open()) return std::nullopt;
    return platform::regular_file_version(slot->opened);
}

void report_incomplete_record(int bytes) {
    report_error("Last record incomplete (" + std::to_string(bytes) + " bytes)");
}

int read_record(LogicalFile& file, std::string& buffer, int& length) {
    RunStatus& status = run_status();
    FileSlot* slot = slot_of(file.unit);
    const bool text = file.recfm == kTextRecords;
    file.line_cut = false;
    if (slot == nullptr || !slot->input.is_open()) {
        status.IoStatus = EBADF;
        length = 0;
        return text ? -1 : check_io_status();
    }
    std::ifstream& in = slot->input;
    if (text) {
        std::string_view line;
        const TextLineReader::Status read = slot->lines.next_line(in, line);
        if (read != TextLineReader::Status::Line) {
            status.IoStatus = read == TextLineReader::Status::Failed ? EIO : -1;
            length = 0;
            return -1;
        }
        file.line_cut = slot->lines.line_cut();
        status.IoStatus = 0;
        length = static_cast<int>(line.size());
        std::copy_n(line.begin(), std::min(line.size(), buffer.size()), buffer.begin());
        return 0;
    }

    const auto wanted = static_cast<std::size_t>(std::max(file.record_length, 0));
    if (buffer.size() < wanted) buffer.resize(wanted, ' ');
    in.read(buffer.data(), static_cast<std::streamsize>(wanted));
    const auto count = static_cast<std::size_t>(in.gcount());
    length = file.record_length;
    if (count == wanted) {
        status.IoStatus = 0;
    } else if (in.bad()) {
        status.IoStatus = EIO;
    } else {
        file.incomplete_bytes = static_cast<int>(count);
        if (count > 0) report_incomplete_record(file.incomplete_bytes);
        status.IoStatus = -1;
    }
    return check_io_status();
}

void write_record(LogicalFile& file, std::string_view data, int length) {
    RunStatus& status = run_status();
    FileSlot* slot = slot_of(file.unit);
    if (slot == nullptr || !slot->writing()) {
        status.IoStatus = EBADF;
        const auto& entries = file_assignment_table().entries;
        const bool assigned = file.assignment_index >= 0 &&
                              file.assignment_index < static_cast<int>(entries.size());
        report_io_error(assigned ? entries[static_cast<std::size_t>(file.assignment_index)].file_name
                                 : std::string());
        set_abort_flag();
        return;
    }
    platform::OutputFile& out = slot->writer();
    bool written;
    if (file.recfm == kTextRecords) {
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), data.size());
        written = out.write(data.substr(0, count)) && out.write(kRecordEnd);
    } else {
        const auto wanted = static_cast<std::size_t>(std::max(file.record_length, 0));
        const std::size_t count = std::min(wanted, data.size());
        written = out.write(data.substr(0, count));
        // Blanks for the rest, from a block of them rather than a string per record.
        static const std::string blanks(256, ' ');
        for (std::size_t left = wanted - count; written && left > 0;) {
            const std::size_t part = std::min(left, blanks.size());
            written = out.write(std::string_view(blanks).substr(0, part));
            left -= part;
        }
    }
    if (!written) {
        slot->failed = true;
        status.IoStatus = out.error();
        report_io_error(slot->file_name);
        set_abort_flag();
        return;
    }
    status.IoStatus = 0;
}

// A KEEP close checks that everything written reached the file, and puts a
// staged output in its file's place; a failed output never takes that place
// and ends the command even when its write failure was reported long ago.
// Any other close drops a staged output and deletes a file written in place.
void close_logical_file(LogicalFile& file, std::string_view status) {
    FileSlot* slot = slot_of(file.unit);
    if (slot == nullptr || !slot->is_open()) return;
    const std::string file_name = slot->file_name;
    const std::string opened = slot->opened;
    const bool in_place = !slot->staged.is_open();
    // A command stopped or failed, or a stop that came while the last records
    // were awaited (a pipe's writer stalled): what it wrote never takes its
    // file's place.
    const bool keep = trim(status) == "KEEP" && (in_place || !(aborted() || stopped_by_batch_signal()));
    const bool reported = slot->failed;
    const bool failed = keep && slot->writing() &&
                        !(in_place ? finish_writing(*slot) : settle_temporary(*slot));
    close_slot(file.unit);
    file.unit = 0;
    if (!keep && in_place) {
        platform::remove_file_quietly(opened);
        forget_held(opened);
    }
    if (!failed) return;
    if (!reported) report_io_error(file_name);
    set_abort_flag();
}

void report_io_error(std::string_view file_name) {
    // An open a stop cut short (a pipe nobody writes) ends as the stop does.
    if (run_status().IoStatus == EINTR && stopped_by_batch_signal()) return;
    std::string& message = shared_text().MessageText;
    message = io_error_text(run_status().IoStatus, file_name);
    report_error(message);
    message.clear();
}

void close_file_slots(int first, int last) {
    for (int unit = std::max(first, kFirstFileSlot); unit <= std::min(last, kLastFileSlot); ++unit) {
        FileSlot& slot = *slot_of(unit);
        // A file written in place is kept: all of it must have reached it.
        if (slot.output.is_open()) {
            LogicalFile file;
            file.unit = unit;
            close_logical_file(file, "KEEP");
        }
        close_slot(unit);
    }
}

bool place_held_output(std::string_view unit_name) {
    const HeldOutput* waiting = find_held(unit_name, find_assigned_file(unit_name));
    if (waiting == nullptr) return true;
    const HeldOutput held = *waiting;
    forget_held(held.temporary);
    return place(held);
}

std::string held_output_path(std::string_view unit_name) {
    const HeldOutput* waiting = find_held(unit_name, find_assigned_file(unit_name));
    return waiting == nullptr ? std::string() : waiting->temporary;
}

void finish_held_outputs(bool commit) {
    // A failed rename drops the rest, so that no output changes alone.
    std::vector<HeldOutput> outputs = std::move(held_outputs());
    held_outputs().clear();
    for (const HeldOutput& held : outputs) {
        if (commit) {
            commit = place(held);
        } else {
            platform::remove_file_quietly(held.temporary);
        }
    }
}

}  // namespace kalv::core
