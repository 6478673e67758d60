#include "session/output_handling.h"

#include "core/batch_stop.h"
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/csv_copy.h"
#include "core/listing/group_tree_csv.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/terminal/output_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kalv::session {
namespace {

constexpr int kMinimumPageWidth = 60;
constexpr int kMaximumPageWidth = 256;
constexpr int kWindowRowsBeyondPage = 6;
constexpr std::size_t kRecentOutputLimit = 5;
constexpr std::size_t kCopyLineLength = 5000;
constexpr int kSavedRecordLength = 1024;
constexpr std::string_view kAppendSuffix = "(APPEND)";
constexpr std::string_view kTemporaryOutputName = "Kalvenstat Output";
constexpr std::string_view kOutputUnit = "OUTPUT";

std::string_view without_append(std::string_view name) {
    if (name.size() > kAppendSuffix.size() && core::ends_with_ignoring_case(name, kAppendSuffix))
        name.remove_suffix(kAppendSuffix.size());
    return name;
}

// The next line of the listing copy, without its CR LF and cut to 5000
// characters; false at the end.
bool read_copy_line(std::istream& copy, std::string& line) {
    if (!std::getline(copy, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kCopyLineLength) line.resize(kCopyLineLength);
    return true;
}

bool assign_output_unit(const std::string& name) {
    if (core::trim(name).empty() || core::assign_file(kOutputUnit, name) != core::AssignStatus::Done) {
        core::set_abort_flag();
        return false;
    }
    return true;
}

// The saved text form of a listing-copy line: the field marks blanked and
// the quotes dropped, as on the print file.
std::string text_form(std::string line) {
    std::replace(line.begin(), line.end(), '?', ' ');
    std::replace(line.begin(), line.end(), '`', ' ');
    std::erase(line, '"');
    line.resize(core::trim_right(line).size());
    return line.empty() ? std::string(" ") : line;
}

// A listing copy that cannot be read (its temporary folder was removed
// under the session) is no output to save: nothing is written, and the
// save is not reported as made. One that fails part way leaves an earlier
// file as it was.
void stop_at_unread_copy(const std::istream& copy) {
    if (copy.bad()) core::set_abort_flag();
}

// True when the copy was written to its end. A copy without lines leaves no file.
bool write_text_copy(const std::string& name, int mode) {
    std::ifstream copy(core::listing_copy_path(), std::ios::binary);
    if (!copy) return false;
    if (!assign_output_unit(name)) return false;
    core::LogicalFile file;
    int record_length = kSavedRecordLength;
    int recfm = core::kTextRecords;
    core::open_logical_file(kOutputUnit, file, record_length, recfm, mode);
    if (core::aborted()) return false;

    const auto write = [&file](const std::string& line) {
        core::write_record(file, line, static_cast<int>(line.size()));
    };
    int written = 0;
    for (std::string line; !core::aborted() && read_copy_line(copy, line);) {
        if (line.find("[PLOT]") != std::string::npos || line.find("[END]") != std::string::npos)
            continue;
        write(text_form(std::move(line)));
        ++written;
    }
    stop_at_unread_copy(copy);
    if (!core::aborted()) {
        write(" ");
        write(core::session_state().CitationLine);
    }
    core::close_logical_file(file, written > 0 ? "KEEP" : "DELETE");
    return !core::aborted();  // the close tells whether all of it reached the file
}

// The grid of a group tree in place of the listing from its outline on.
void write_group_tree_csv() {
    bool quoted = true;
    for (const std::string& line : core::group_tree_csv().lines) {
        if (core::aborted()) return;
        if (line == core::kCsvQuotedLines || line == core::kCsvRawLines) {
            quoted = line == core::kCsvQuotedLines;
        } else if (quoted) {
            core::write_csv_quoted_line(line);
        } else {
            core::write_csv_raw_line(line);
        }
    }
}

bool write_csv_copy(const std::string& name) {
    std::ifstream copy(core::listing_copy_path(), std::ios::binary);
    if (!copy) return false;
    if (!assign_output_unit(name)) return false;
    core::open_csv_output(kOutputUnit);
    if (core::aborted()) return false;

    bool heading = true;
    for (std::string line; !core::aborted() && read_copy_line(copy, line);) {
        if (heading) {
            heading = false;
            continue;
        }
        if (line.find("Group Tree Structure") != std::string::npos) {
            write_group_tree_csv();
            break;
        }
        // The converter takes one trailing underscore as the keep-backslash mark.
        if (line.size() > 8 && line.ends_with("__")) line += "__";
        core::convert_listing_line_to_csv(line);
    }
    stop_at_unread_copy(copy);
    core::close_csv_output();
    return !core::aborted();  // the close tells whether all of it reached the file
}

// The command name, and the data or matrix file without directory and .DAT.
std::string proposed_output_name() {
    const std::string command(core::trim(core::session_state().CurrentCommandName));
    std::string source = core::find_assigned_file("DATAIN");
    if (source.empty()) source = core::find_assigned_file("MATIN");
    if (source.empty()) return command + ".PRT";
    std::string base(platform::last_name_of(source));
    if (core::ends_with_ignoring_case(base, ".DAT")) base.resize(base.size() - 4);
    return command + "_" + base + ".PRT";
}

// Runs the first viewer that starts ($PAGER, less, more) on the file and
// waits for it: a pager shares the terminal with the session.
void run_text_viewer(const std::string& path) {
    std::vector<std::vector<std::string>> viewers;
    if (std::vector<std::string> pager = platform::environment_command("PAGER"); !pager.empty()) viewers.push_back(std::move(pager));
    viewers.push_back({"less"});
    viewers.push_back({"more"});
    // A relative name such as "-x.lst" must never be read as an option.
    const std::string file = platform::is_absolute_path(path) ? path : "./" + path;
    for (std::vector<std::string>& argv : viewers) {
        argv.push_back(file);
        if (platform::run_program_and_wait(argv) >= 0) return;
    }
}

void remember_viewed_file(const std::string& name) {
    std::vector<std::string>& recent = core::session_state().RecentOutputList;
    if (std::find(recent.begin(), recent.end(), name) != recent.end()) return;
    if (recent.size() < kRecentOutputLimit)
        recent.push_back(name);
    else
        recent[kRecentOutputLimit - 1] = name;
}

// The page size the window gave, as long as the settings still hold it
// (-1: the setting was given).
struct WindowPageSize {
    int width = -1;
    int length = -1;
};

WindowPageSize& window_page_size() {
    static WindowPageSize size;
    return size;
}

int window_page_width(const platform::OutputWindow& window) {
    return std::clamp(window.columns(), kMinimumPageWidth, kMaximumPageWidth);
}

int window_page_length(const platform::OutputWindow& window) {
    return window.rows() - window.pause_rows().value_or(kWindowRowsBeyondPage);
}

bool is_regular_file(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

void configure_output_window(const std::string& title, int& page_width, int& page_length,
                             int background, int foreground) {
    platform::OutputWindow& window = platform::output_window();
    if (page_width >= 0) page_width = std::max(page_width, kMinimumPageWidth);
    // A terminal cannot be resized from here: what was left to the window
    // takes the terminal's size.
    WindowPageSize& given = window_page_size();
    if (page_length < 0) page_length = given.length = window_page_length(window);
    // A terminal narrower than the narrowest page folds its lines; the
    // listing keeps its layout (start_session says so once).
    if (page_width < 0) page_width = given.width = window_page_width(window);
    window.set_title(title.substr(0, 80));
    window.set_colours(foreground, background);
    window.clear();
}

void follow_output_window_size() {
    // A print file keeps its page width.
    if (core::listing_state().OutputUnit != core::kWindowUnit) return;
    const platform::OutputWindow& window = platform::output_window();
    core::SessionSettings& settings = core::session_settings();
    WindowPageSize& given = window_page_size();
    if (given.width >= 0 && settings.PageWidth == given.width) settings.PageWidth = given.width = window_page_width(window);
    if (given.length >= 0 && settings.PageLength == given.length)
        settings.PageLength = given.length = window_page_length(window);
}

bool assign_print_output(const std::string& given, int unit) {
    core::ListingState& listing = core::listing_state();
    std::string name(core::trim(given));
    // SCREEN is the whole name the user typed, never part of a file name.
    if (core::equal_ignoring_case(platform::last_name_of(name), "SCREEN")) {
        core::finish_print_file();
        listing.OutputUnit = core::kWindowUnit;
        return true;
    }
    if (!name.empty() && name.back() == ':') name.pop_back();
    bool append = false;
    if (name.size() > 8 && core::ends_with_ignoring_case(name, kAppendSuffix)) {
        append = true;
        name.resize(name.size() - kAppendSuffix.size());
    }
    const std::string& directory = core::session_settings().DataDirectory;
    const std::string path =
        !directory.empty() && !platform::is_absolute_path(name) ? directory + name : name;
    core::finish_print_file();
    std::string reason;
    if (name.empty() || !core::open_print_file(path, append, reason)) {
        // A pipe nobody reads, left by a stop: the run stops as stopped.
        core::stop_batch_run_when_signalled();
        const std::string why = reason.empty() ? "" : ": " + reason;
        platform::message_box("Error", "SPRINT assignment " + given + " failed" + why,
                              platform::BoxIcon::Information, platform::BoxButtons::Ok);
        return false;
    }
    listing.OutputUnit = unit;
    // VIEW without a name shows this file, wherever the session then stands.
    core::shared_text().AuxFileNameText = path;
    return true;
}

bool is_csv_file_name(std::string_view name) {
    name = without_append(core::trim(name));
    return name.size() > 4 && core::ends_with_ignoring_case(name, ".CSV");
}

void view_output_file() {
    std::string& name = core::shared_text().AuxFileNameText;
    name = std::string(core::trim(name));
    const bool current = core::equal_ignoring_case(platform::last_name_of(name), "CURRENT");
    if (current) {
        name = platform::session_temp_directory() + std::string(kTemporaryOutputName);
        save_command_output(-1);
    }
    if (name.empty()) {
        platform::message_box("", "No VIEW file specfied", platform::BoxIcon::Warning,
                              platform::BoxButtons::Ok);
        return;
    }
    const std::string path = platform::resolve_existing_path(name);
    if (!is_regular_file(path)) {
        platform::message_box("File Error", "File does not exist", platform::BoxIcon::Error,
                              platform::BoxButtons::Ok);
        if (current) name.clear();
        return;
    }
    if (platform::view_in_window(path, current ? std::string(kTemporaryOutputName) : name,
                                 core::listing_page_starts)) {
        // The viewer holds its own copy of the text.
    } else if (platform::input_source() == platform::InputSource::Terminal) {
        run_text_viewer(path);
    } else {
        platform::message_box("VIEW", "A viewer needs a terminal", platform::BoxIcon::Information,
                              platform::BoxButtons::Ok);
    }
    if (current) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        name.clear();
    } else {
        remember_viewed_file(name);
    }
}

void save_command_output(int mode) {
    core::SharedTextBuffers& text = core::shared_text();
    core::SessionState& session = core::session_state();
    std::string answer = mode == 0 ? proposed_output_name() : std::string();
    for (;;) {
        std::string message = "Output not saved";
        core::run_status().AbortFlag = false;
        std::string name;
        if (mode == 1) {
            name = session.PrintOutputFileName;
        } else if (mode == -1) {
            name = platform::session_temp_directory() + std::string(kTemporaryOutputName);
        } else if (core::ask_file_name("", "Enter the output file name (use .CSV suffix for Excel file):",
                                       answer) == platform::kCancel) {
            text.AuxFileNameText.clear();
            platform::message_box(text.AuxFileNameText, message, platform::BoxIcon::Information,
                                  platform::BoxButtons::Ok);
            return;
        } else {
            name = std::string(core::trim(answer));
        }

        const bool csv = is_csv_file_name(name);
        // An earlier file is replaced only by a complete copy.
        const int open_mode = core::kWriteMode | core::kReplaceOnKeepMode | (mode == -1 ? core::kReplaceMode : 0);
        if (csv ? write_csv_copy(name) : write_text_copy(name, open_mode)) {
            if (mode != -1) {
                message = csv ? "Output saved as CSV file." : "Output saved as text file.";
                const std::string saved(platform::last_name_of(without_append(name)));
                session.PrintOutputFileName = saved;
                text.AuxFileNameText = saved;
            }
        }
        core::assign_file(kOutputUnit, "");
        if (mode == -1) return;
        platform::message_box(text.AuxFileNameText, message, platform::BoxIcon::Information,
                              platform::BoxButtons::Ok);
        // Only a name the user typed can be asked for again.
        if (!core::aborted() || mode != 0) return;
    }
}

}  // namespace kalv::session
