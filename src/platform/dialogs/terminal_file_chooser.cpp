/*
 * Lets the user walk through folders and name one file by typed lines. A loop reads an answer and
 * hands it to take(), which either yields a path, ending the loop, or yields nothing after a
 * message, a refusal or a change of folder. list() refills the entries that the numbers refer to,
 * so a number counts against the listing shown last. Cancelling gives an empty string.
 */
#include "platform/dialogs/terminal_file_chooser.h"

#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_text.h"

#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace kalv::platform {
namespace {

// The folder above `folder` (which ends with '/'); "/" has none.
std::string parent_of(const std::string& folder) {
    if (folder.size() <= 1) return folder;
    // Starting at size - 2 skips the closing slash: in "/a/b/" the search begins at 3, finds the
    // slash at 2 and leaves "/a/".
    const std::size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? "/" : folder.substr(0, slash + 1);
}

// "a/./b/../c" as "a/c": a folder typed with ".." is shown without it.
std::string normal_path(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& part : parts) normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

class FileChooser {
public:
    explicit FileChooser(const OpenFileRequest& request) : request_(request) {
        folder_ = request.directory.empty() ? current_directory() : request.directory;
        if (!is_absolute_path(folder_)) folder_ = current_directory() + folder_;
        // folder_ keeps a trailing '/', since entry names and typed relative paths are appended to
        // it directly and parent_of() counts on it.
        folder_ = join_path(normal_path(folder_), "");
    }

    std::string run() {
        list();
        for (;;) {
            TypedLine typed;
            if (pending_) {
                typed = std::move(*pending_);
                // Emptied before the answer is handled: a moved-from optional still holds a value,
                // so the next round would read the same slot again, and list() may fill it anew.
                pending_.reset();
            } else {
                typed = read_typed_line("file> ");
            }
            switch (typed.end) {
                case LineEnd::Closed:
                case LineEnd::Cancel: return {};
                case LineEnd::Help: std::cerr << "This dialog has no Help.\n"; continue;
                case LineEnd::Entered: break;
            }
            const std::string_view answer = trim(typed.text);
            if (answer.empty()) return {};
            if (answer == "?") {
                list();
                continue;
            }
            if (const std::optional<std::string> chosen = take(answer)) return *chosen;
        }
    }

private:
    void list() {
        entries_ = list_directory(folder_, request_.filter().patterns);
        has_parent_ = folder_ != "/";
        std::vector<std::string> cells;
        // Width of the highest number, so that the names line up: with 12 entries, 3 is shown as "
        // 3".
        const std::size_t digits = std::to_string(entries_.size()).size();
        const auto cell = [&](std::size_t number, const std::string& name) {
            std::string shown = std::to_string(number);
            shown.insert(0, digits - std::min(digits, shown.size()), ' ');
            return shown + " " + name;
        };
        if (has_parent_) cells.push_back(cell(0, "../"));
        for (std::size_t i = 0; i < entries_.size(); ++i)
            cells.push_back(cell(i + 1, entries_[i].name + (entries_[i].folder ? "/" : "")));

        const TerminalSize size = terminal_size();
        std::vector<std::string> lines{"== " + request_.title + " ==",
                                       std::string(request_.filter().name) + " (" +
                                           std::string(request_.filter().patterns) + ") in " + folder_};
        if (entries_.empty()) lines.emplace_back("  (no matching files here)");
        for (std::string& line : in_columns(cells, size.columns)) lines.push_back(std::move(line));
        lines.emplace_back("A number or a name picks a file or opens a folder; Enter or Esc cancels.");
        // What is typed at a page's pause is the answer.
        pending_ = write_paged(lines, size);
    }

    // A number or a path typed: the file chosen, or nothing to ask again.
    std::optional<std::string> take(std::string_view answer) {
        if (const std::optional<int> number = parse_int(answer)) {
            // 0 without a parent, or a number past the end, falls through and is tried as a name,
            // so a file called 2024 can be typed in a folder of 10 entries.
            if (*number == 0 && has_parent_) return open_folder(parent_of(folder_));
            if (*number >= 1 && *number <= static_cast<int>(entries_.size())) {
                const DirectoryEntry& entry = entries_[static_cast<std::size_t>(*number - 1)];
                // The new path is built as a temporary before list() replaces entries_, which
                // entry refers into.
                if (entry.folder) return open_folder(folder_ + entry.name + "/");
                return folder_ + entry.name;
            }
        }
        std::string path(answer);
        if (!is_absolute_path(path)) path = folder_ + path;
        path = resolve_existing_path(path);
        if (directory_exists(path)) return open_folder(join_path(normal_path(path), ""));
        // The added slash makes parent_of() drop the last part: "/a/b.txt" becomes "/a/b.txt/" and
        // gives "/a/".
        const std::string folder = parent_of(path.back() == '/' ? path : path + "/");
        if (request_.folder_must_exist && !directory_exists(folder)) {
            std::cerr << terminal_line("There is no folder " + folder + ".") << '\n';
            return std::nullopt;
        }
        if (file_exists(path)) return path;
        if (request_.file_must_exist) {
            std::cerr << terminal_line("There is no file " + path + ".") << '\n';
            return std::nullopt;
        }
        // Reached only for a path found neither as a folder nor as a file: without an offer it is
        // returned unasked, with one the user has to say yes, and any other answer goes back to
        // the prompt.
        if (!request_.offer_to_create) return path;
        const int answer_button = message_box(request_.title, path + " does not exist. Take it as a new file?",
                                              BoxIcon::Question, BoxButtons::YesNo);
        if (answer_button == kYes) return path;
        return std::nullopt;
    }

    // Yields nothing in every case, so take() can return it directly and run() asks again in the
    // new folder.
    std::optional<std::string> open_folder(const std::string& folder) {
        folder_ = folder;
        list();
        return std::nullopt;
    }

    // Held by reference: the request has to outlive the chooser, as it does in the single call
    // below.
    const OpenFileRequest& request_;
    std::string folder_;
    std::vector<DirectoryEntry> entries_;
    bool has_parent_ = false;
    std::optional<TypedLine> pending_;  // typed at a page's pause
};

}  // namespace

std::string choose_file_at_terminal(const OpenFileRequest& request) { return FileChooser(request).run(); }

}  // namespace kalv::platform
