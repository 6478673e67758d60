#include "core/options/statement_input.h"

#include "core/files/bounded_line.h"
#include "core/files/text_line_reader.h"
#include "core/listing/listing.h"
#include "platform/os/files.h"

#include <cerrno>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_set>

namespace kalv::core {

namespace {

struct InputUnit {
    std::unique_ptr<std::istream> file;  // none for the keyboard
    std::deque<std::string> pushed;  // lines to be read again, next first
    std::string name;                // the file's name, for messages
    std::string path;                // as opened; empty for a pipe or a text
    int line = 0;                    // lines read, less those taken back
    std::optional<platform::FileIdentity> identity;  // of the plain file read
    std::vector<StatementFile> earlier;              // the files it read before this one
    std::unordered_set<platform::FileIdentity> earlier_identities;  // theirs
};

std::map<int, InputUnit>& input_units() {
    static std::map<int, InputUnit> units;
    return units;
}

InputUnit* find_unit(int unit) {
    auto& units = input_units();
    const auto found = units.find(unit);
    return found == units.end() ? nullptr : &found->second;
}

// The unit reads `stream` from now on, under the last component of `path`;
// `file_path`: the plain file the stream reads, if it reads one.
void attach(int unit, std::unique_ptr<std::istream> stream, const std::string& path,
            const std::string& file_path = {}, std::optional<platform::FileIdentity> identity = std::nullopt) {
    InputUnit input;
    input.file = std::move(stream);
    input.path = file_path;
    input.identity = identity;
    skip_byte_order_mark(*input.file);
    const std::size_t slash = path.find_last_of('/');
    input.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A run file that ran another in its place is still part of the run.
    if (InputUnit* before = find_unit(unit); before != nullptr && before->file) {
        input.earlier = std::move(before->earlier);
        input.earlier_identities = std::move(before->earlier_identities);
        input.earlier.push_back({before->name, before->identity});
        if (before->identity) input.earlier_identities.insert(*before->identity);
    }
    input_units().insert_or_assign(unit, std::move(input));
}

}  // namespace

bool open_statement_unit(int unit, const std::string& path) {
    int ignored = 0;
    return open_statement_unit(unit, path, ignored);
}

bool open_statement_unit(int unit, const std::string& path, int& error) {
    error = EINVAL;
    if (unit == kKeyboardUnit) return false;
    // A unit whose new file cannot be opened keeps the file it had.
    std::string text;
    bool whole = false;
    error = read_run_file_text(path, true, text, whole);
    if (error != 0) return false;
    const std::string resolved = platform::resolve_existing_path(path);
    const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(resolved);
    if (!identity) {
        // A pipe cannot go back to its start (the byte-order mark check
        // does): all of it was taken.
        attach(unit, std::make_unique<std::istringstream>(std::move(text), std::ios::in | std::ios::binary), path);
        return true;
    }
    if (whole) {
        attach(unit, std::make_unique<std::istringstream>(std::move(text), std::ios::in | std::ios::binary), path,
               resolved, identity);
    } else {
        // Binary, so that a CR before the LF reaches us and is removed the same way everywhere.
        auto file = std::make_unique<std::ifstream>(resolved, std::ios::in | std::ios::binary);
        if (!file->is_open()) {
            error = platform::last_error();
            return false;
        }
        attach(unit, std::move(file), path, resolved, identity);
    }
    note_input_file(path, "the run file");
    return true;
}

int read_run_file_text(const std::string& path, bool read_pipe, std::string& text, bool& whole) {
    text.clear();
    whole = false;
    // A pipe or a device is never opened here unless it is to be read: a
    // pipe nobody writes would hold the program up, /dev/zero never ends.
    if (platform::holds_other_than_plain_file(path)) {
        if (platform::directory_exists(path)) return EISDIR;
        if (!read_pipe) return platform::kNotAPlainFile;
        const int error = platform::read_whole_pipe(path, kMaxPipedRunfileBytes, text);
        whole = error == 0;
        return error;
    }
    // One more byte than is kept tells a file that is longer.
    const int error = platform::read_start_of_plain_file(path, kMaxPipedRunfileBytes + 1, text);
    if (error != 0) return error;
    whole = text.size() <= kMaxPipedRunfileBytes;
    if (!whole) text.resize(kMaxPipedRunfileBytes);
    return 0;
}

std::string run_file_error_text(int error) {
    if (error == platform::kNotAPlainFile) return "it is neither a regular file nor a pipe";
    return platform::error_text(error);
}

bool run_file_missing(int error) { return error == ENOENT; }

bool run_file_missing(const std::string& path) {
    if (platform::holds_other_than_plain_file(path)) return false;
    std::string nothing;
    return run_file_missing(platform::read_start_of_plain_file(path, 0, nothing));
}

void open_statement_text(int unit, std::string text, const std::string& name,
                         std::optional<platform::FileIdentity> identity) {
    if (unit == kKeyboardUnit) return;
    attach(unit, std::make_unique<std::istringstream>(std::move(text), std::ios::in | std::ios::binary), name, {},
           identity);
}

std::optional<std::string> statement_unit_text(int unit) {
    const InputUnit* input = find_unit(unit);
    if (input == nullptr || !input->file) return std::nullopt;
    if (const auto* text = dynamic_cast<const std::istringstream*>(input->file.get())) return text->str();
    std::string bytes;
    if (input->path.empty() || platform::read_start_of_plain_file(input->path, kMaxPipedRunfileBytes, bytes) != 0)
        return std::nullopt;
    return bytes;
}

void close_statement_unit(int unit) { input_units().erase(unit); }

bool statement_unit_open(int unit) {
    return unit == kKeyboardUnit || find_unit(unit) != nullptr;
}

std::optional<std::string> read_statement_line(int unit) {
    InputUnit* input = find_unit(unit);
    if (input != nullptr && !input->pushed.empty()) {
        std::string line = std::move(input->pushed.front());
        input->pushed.pop_front();
        ++input->line;
        return line;
    }
    std::istream* stream = nullptr;
    if (unit == kKeyboardUnit) {
        stream = &std::cin;
    } else if (input != nullptr) {
        stream = input->file.get();
    }
    // A line of a run file never needs more than the longest record: the rest
    // is skipped (a statement that long is refused anyway).
    static std::string buffer;  // the work buffer, kept between calls
    std::size_t length = 0;
    bool cut = false;
    if (stream == nullptr || !read_bounded_line(*stream, buffer, kMaxStatementLineLength, length, cut))
        return std::nullopt;
    if (input != nullptr) ++input->line;
    return buffer.substr(0, length);
}

void push_back_statement_line(int unit, std::string line) {
    if (!statement_unit_open(unit)) return;
    // The keyboard has no file but may still take a line back.
    InputUnit& input = input_units()[unit];
    input.pushed.push_front(std::move(line));
    if (input.line > 0) --input.line;
}

bool statement_unit_has_read(int unit, const platform::FileIdentity& identity) {
    const InputUnit* input = find_unit(unit);
    if (input == nullptr || !input->file) return false;
    return input->identity == identity || input->earlier_identities.contains(identity);
}

std::vector<StatementFile> statement_unit_files(int unit) {
    const InputUnit* input = find_unit(unit);
    if (input == nullptr || !input->file) return {};
    std::vector<StatementFile> files = input->earlier;
    files.push_back({input->name, input->identity});
    return files;
}

StatementLinePosition statement_line_position(int unit) {
    const InputUnit* input = find_unit(unit);
    if (input == nullptr) return {};
    return {input->name, input->line, unit};
}

}  // namespace kalv::core
