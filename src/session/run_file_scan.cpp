#include "session/run_file_scan.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/options/option_parser.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"
#include "resources/commands.h"
#include "resources/set_keywords.h"
#include "session/assignment_words.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::session {
namespace {

// Far more run files than a run nests; a file that includes itself is read once.
constexpr int kMostRunFilesRead = 64;

class RunFileScan {
public:
    explicit RunFileScan(std::string directory) : directory_(std::move(directory)) {}

    // Goes over the lines of `text`, the run file `file` (its last name as
    // messages give it) at `path` (empty: not known).
    void scan(const std::string& text, const std::string& file, const std::string& path, int depth) {
        if (ended_ || depth > core::kMaxIncludeDepth) return;
        if (const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path)) {
            if (std::find(read_.begin(), read_.end(), *identity) != read_.end()) return;
            read_.push_back(*identity);
        }
        if (++files_read_ > kMostRunFilesRead) return;
        std::string statement;
        std::size_t kept = 0;
        int first_line = 0;
        int number = 0;
        std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        while (start < text.size() && !ended_) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view line = std::string_view(text).substr(start, end - start);
            start = end + 1;
            if (line.ends_with('\r')) line.remove_suffix(1);
            ++number;
            if (kept == 0) first_line = number;
            statement.resize(kept);
            statement += line;
            const std::size_t length = std::max<std::size_t>(core::trim_right(statement).size(), 1);
            if (!statement.empty() && (statement.front() == '&' || statement.front() == '!')) {
                if (const std::optional<std::string> name = core::included_file_name(statement); name && !name->empty())
                    run_file(with_directory(*name), where(number, file), depth);
                statement.clear();
                kept = 0;
                continue;
            }
            if (core::is_end_line(statement)) {
                ended_ = true;
                return;
            }
            if (length <= statement.size() && statement[length - 1] == '-') {
                kept = length - 1;
                continue;
            }
            statement.resize(length, ' ');
            statement += ' ';
            core::cut_comment(statement);
            std::replace(statement.begin(), statement.end(), '\t', ' ');
            take_statement(statement, where(first_line, file), depth);
            statement.clear();
            kept = 0;
        }
    }

private:
    static std::string where(int line, const std::string& file) {
        return "line " + std::to_string(line) + " of " + file;
    }

    std::string with_directory(const std::string& name) const {
        return directory_.empty() || platform::is_absolute_path(name) ? name : directory_ + name;
    }

    // A run file named by INCLUDE, SOURCE= or SET MS=: as open_runfile finds it.
    std::string run_file_named(const std::string& name) const {
        const std::string path = with_directory(name);
        if (!platform::file_exists(path) && !core::ends_with_ignoring_case(path, ".RUN") &&
            platform::file_exists(path + ".RUN"))
            return path + ".RUN";
        return path;
    }

    // The run file is noted and its own lines gone over, if it is a plain
    // file now (a pipe is read by the run alone).
    void run_file(const std::string& path, const std::string& at, int depth) {
        core::note_file_named_by_run(path, "the run file " + path, "reads", at);
        std::string text;
        if (platform::read_start_of_plain_file(path, core::kMaxPipedRunfileBytes, text) == 0)
            scan(text, std::string(platform::last_name_of(path)), path, depth + 1);
    }

    void take_statement(const std::string& statement, const std::string& at, int depth) {
        const std::size_t blank = statement.find(' ');
        if (blank == 0 || blank == std::string::npos) return;
        const std::string first_word = statement.substr(0, blank);
        const std::string rest(core::trim(std::string_view(statement).substr(blank)));
        if (first_word.size() > 4 && core::ends_with_ignoring_case(first_word, ".SET")) {
            run_file(run_file_named(first_word), at, depth);
        } else if (core::equal_ignoring_case(first_word, "SET")) {
            take_set_statement(statement.substr(blank), at, depth);
        } else if (core::equal_ignoring_case(first_word, "INCLUDE")) {
            if (!rest.empty()) run_file(run_file_named(rest), at, depth);
        } else if (core::find_command_index(core::to_upper(first_word.substr(0, resources::kCommandNameLength))) > 0) {
            take_assignments(statement, statement.find_first_not_of(' ', blank), at, depth);
        }
    }

    void take_assignments(const std::string& statement, std::size_t pos, const std::string& at, int depth) {
        while (pos != std::string::npos) {
            const std::optional<AssignmentWord> word = assignment_word(statement, pos);
            if (!word || !word->names_file) return;
            pos = word->next;
            if (is_source_unit(word->unit)) {
                run_file(run_file_named(word->name), at, depth);
                continue;
            }
            if (is_run_file_unit(word->unit)) continue;
            for (auto [unit, name] : assigned_units(word->unit, word->name)) {
                std::string path = with_directory(name);
                core::cut_append_suffix(path);
                const std::string key = core::unit_key(unit);
                core::note_file_named_by_run(path, "the " + key + " file " + path, core::unit_use(key), at);
            }
        }
    }

    // DP= moves the data directory for the names after it; MS= names a run file.
    void take_set_statement(const std::string& words, const std::string& at, int depth) {
        std::size_t pos = 0;
        while ((pos = words.find('=', pos)) != std::string::npos) {
            const std::size_t word_start = words.find_last_of(" ,", pos) + 1;
            const std::string keyword = core::to_upper(words.substr(word_start, pos - word_start));
            std::size_t value_start = pos + 1;
            std::size_t value_end = 0;
            if (value_start < words.size() && words[value_start] == '\'') {
                ++value_start;
                value_end = std::min(words.find('\'', value_start), words.size());
            } else {
                value_end = std::min(words.find_first_of(" ,", value_start), words.size());
            }
            const std::string value = words.substr(value_start, value_end - value_start);
            pos = value_end;
            if (value.empty() || keyword.empty()) continue;
            const int found = core::find_option_keyword(resources::SetKeywordTable, keyword);
            if (found == resources::kSetDataDirectory) {
                directory_ = value.back() == '/' ? value : value + '/';
            } else if (found == resources::kSetRunfile) {
                run_file(run_file_named(value), at, depth);
            }
        }
    }

    std::string directory_;
    std::vector<platform::FileIdentity> read_;
    int files_read_ = 0;
    bool ended_ = false;  // an END line ends the run's input
};

}  // namespace

void note_files_named_by_run() {
    core::forget_files_named_by_run();
    const std::optional<std::string> text = core::statement_unit_text(core::kMainRunfileUnit);
    if (!text) return;
    const core::StatementLinePosition main = core::statement_line_position(core::kMainRunfileUnit);
    RunFileScan scan(core::session_settings().DataDirectory);
    scan.scan(*text, main.file, {}, 0);
}

}  // namespace kalv::session
