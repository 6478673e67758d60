#include "session/run_file_scan.h"

#include "core/allocation_points.h"
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/options/filter_and_title.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/os/files.h"
#include "platform/terminal/output_window.h"
#include "session/assignment_words.h"
#include "session/dispatch.h"
#include "session/set_statement.h"
#include "session/statement_kinds.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::session {
namespace {

using core::kDryUnitOffset;

constexpr int kDryMainUnit = kDryUnitOffset + core::kMainRunfileUnit;
constexpr int kDrySourceUnit = kDryUnitOffset + core::kSourceFileUnit;

std::string where(const core::StatementLinePosition& at) {
    return "line " + std::to_string(at.line) + " of " + at.file;
}

// The statement loop run dry over the run's files: the statement reader
// reads them as it will in the run, the statement loop's own statements are
// taken as it takes them (SET DP= and MS=, INCLUDE), and each command takes
// the lines its options routine reads, so that a title, a filter line or a
// command's own statements up to its END are never taken for a command.
// Nothing runs: the files the command lines assign are noted, and so are
// the run files.
class RunFileScan {
public:
    explicit RunFileScan(const std::string& directory)
        : directory_(directory),
          opener_([this](int unit, const std::string& path, const core::StatementLinePosition& at, int& error) {
              return open_run_file(unit, path, at, error);
          }),
          reading_(directory_, opener_) {}

    void run(std::string text, const std::string& name, std::optional<platform::FileIdentity> identity) {
        if (identity) texts_.emplace(*identity, text);
        core::open_statement_text(kDryMainUnit, std::move(text), name, identity);
        reading_.set_source_unit(core::kMainRunfileUnit);
        for (;;) {
            const core::Statement read = core::read_statement();
            // A stop is taken here as between the run's statements: a long
            // look is no reason to wait.
            if (batch()) core::stop_batch_run_when_signalled();
            // END, or the end of the input, ends the run.
            if (read.end || !take_statement(read.text)) return;
        }
    }

private:
    // False when the run ends at the statement.
    bool take_statement(const std::string& statement) {
        const core::StatementLinePosition at = core::last_statement_position();
        const StatementMeaning meaning = statement_meaning(statement);
        switch (meaning.kind) {
            case StatementKind::RunFile: return run_main_file(meaning.run_file, at);
            case StatementKind::Set: return take_set_statement("   " + statement.substr(3), at);
            case StatementKind::Command:
                if (meaning.command == "QUIT") return false;
                // A word that is no command stops a batch run there; going on
                // only notes more.
                return core::find_command_index(meaning.command) <= 0 || take_command(statement, meaning, at);
            case StatementKind::Blank:
            case StatementKind::Probability:
            case StatementKind::View:
            case StatementKind::Delete: return true;
        }
        return true;
    }

    // False when the run ends at the statement: one with a keyword error
    // does, in a batch run where the replacement prompt gets no answer (no
    // terminal, or a dialog script with no action left).
    bool take_set_statement(const std::string& statement, const core::StatementLinePosition& at) {
        const std::optional<SetStatementFiles> files = set_statement_files(statement);
        if (!files) return !batch() || !core::prompt_gets_no_answer();
        if (!files->data_directory.empty()) {
            directory_ = files->data_directory;
            reading_.set_directory(directory_);
        }
        return files->run_file.empty() || run_main_file(files->run_file, at);
    }

    // INCLUDE, SET MS= and x.SET run the file in the main run file's place.
    // False when the run ends there.
    bool run_main_file(const std::string& name, const core::StatementLinePosition& at) {
        const std::string path = run_file_named(name);
        if (!core::run_file_cycle(path).empty()) return true;
        int error = 0;
        return open_run_file(kDryMainUnit, path, at, error) || !ends_run(error);
    }

    // The command line's files, then the lines the command reads: from its
    // SOURCE file when it names one, which it leaves when done. False when
    // the run ends at the command.
    bool take_command(const std::string& statement, const StatementMeaning& meaning,
                      const core::StatementLinePosition& at) {
        bool from_source = false;
        for (std::size_t pos = statement.find_first_not_of(' ', meaning.word_end); pos != std::string::npos;) {
            const std::optional<AssignmentWord> word = assignment_word(statement, pos);
            if (!word || !word->names_file) break;  // the run stops at this word
            pos = word->next;
            if (is_source_unit(word->unit)) {
                const std::string path = run_file_named(word->name);
                // A SOURCE file that does not open leaves the command unrun.
                if (!core::run_file_cycle(path).empty()) return true;
                if (int error = 0; !open_run_file(kDrySourceUnit, path, at, error)) return !ends_run(error);
                from_source = true;
                continue;
            }
            if (is_run_file_unit(word->unit)) continue;
            for (const auto& [unit, name] : assigned_units(word->unit, word->name)) {
                std::string file = with_directory(name);
                core::cut_append_suffix(file);
                const std::string key = core::unit_key(unit);
                note(file, "the " + key + " file " + file, core::unit_use(key), at);
            }
        }
        if (from_source) reading_.set_source_unit(core::kSourceFileUnit);
        read_command_lines(command_lines(meaning.command));
        if (from_source) {
            core::close_statement_unit(kDrySourceUnit);
            reading_.set_source_unit(core::kMainRunfileUnit);
        }
        return true;
    }

    // As the command's options routine reads them.
    static void read_command_lines(const CommandLines& lines) {
        if (lines.title) {
            const core::Statement first = core::read_statement();
            if (first.end) return;
            if (core::is_filter_line(first.text, lines.filter_mode) && core::read_statement().end) return;
        }
        if (lines.look_over != nullptr) return lines.look_over();
        if (lines.options && core::read_statement().end) return;
        if (lines.to_end)
            while (!core::read_statement().end) {
            }
    }

    // Each file once, where it is first named: a file included many times
    // names the same files each time.
    void note(const std::string& path, const std::string& what, std::string_view use,
              const core::StatementLinePosition& at) {
        if (noted_.insert(what + '\n' + std::string(use)).second)
            core::note_file_named_by_run(path, what, use, where(at));
    }

    static bool batch() { return core::session_state().BatchModeFlag; }

    std::string with_directory(const std::string& name) const {
        return directory_.empty() || platform::is_absolute_path(name) ? name : directory_ + name;
    }

    // A run file named by INCLUDE, SOURCE= or SET MS=: as open_runfile finds it.
    std::string run_file_named(const std::string& name) const {
        const std::string path = with_directory(name);
        if (core::run_file_missing(path) && !core::ends_with_ignoring_case(path, ".RUN") &&
            !core::run_file_missing(path + ".RUN"))
            return path + ".RUN";
        return path;
    }

    // Notes the run file and opens its text on the unit, when it is a plain
    // file now (a pipe is read by the run alone); each file is read once,
    // however often it is included. No run file is read again while it is
    // being read, so the look ends as the run does. `error` as
    // core::read_run_file_text gives it.
    bool open_run_file(int unit, const std::string& path, const core::StatementLinePosition& at, int& error) {
        if (batch()) core::stop_batch_run_when_signalled();
        note(path, "the run file " + path, "reads", at);
        const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path);
        const auto known = identity ? texts_.find(*identity) : texts_.end();
        std::string text;
        error = 0;
        core::enter_allocation_point(core::AllocationPoint::RunFileLook);
        if (known != texts_.end()) {
            text = known->second;
        } else if (bool whole = false; (error = core::read_run_file_text(path, false, text, whole)) != 0) {
            if (error == platform::kNotAPlainFile) say_unread(path, at);
            return false;
        } else if (identity) {
            texts_.emplace(*identity, text);
        }
        core::open_statement_text(unit, std::move(text), std::string(platform::last_name_of(path)), identity);
        return true;
    }

    // A run file that is there but cannot be read ends a batch run, which
    // says why when it gets there: the look ends there too. One not there
    // yet may be written by an earlier command (a RESIDUAL recode file), or
    // the run reports it missing and goes on.
    static bool ends_run(int error) {
        return batch() && error != platform::kNotAPlainFile && !core::run_file_missing(error);
    }

    // What a pipe names cannot be known before the run reads it: the run is told.
    static void say_unread(const std::string& path, const core::StatementLinePosition& at) {
        if (!batch()) return;
        platform::write_diagnostic("The run file " + path + " named on " + where(at) +
                                   " cannot be looked at before the run (it is no plain file): the files it names "
                                   "are not known in advance.");
    }

    std::string directory_;
    core::DryRunFileOpener opener_;
    core::DryReading reading_;
    std::unordered_map<platform::FileIdentity, std::string> texts_;  // the run files read
    std::unordered_set<std::string> noted_;              // what each noted file is, and its use
};

}  // namespace

void note_files_named_by_run() {
    core::forget_files_named_by_run();
    std::optional<std::string> text = core::statement_unit_text(core::kMainRunfileUnit);
    if (!text) return;
    const core::StatementLinePosition main = core::statement_line_position(core::kMainRunfileUnit);
    const std::vector<core::StatementFile> files = core::statement_unit_files(core::kMainRunfileUnit);
    RunFileScan scan(core::session_settings().DataDirectory);
    scan.run(std::move(*text), main.file, files.empty() ? std::nullopt : files.back().identity);
}

}  // namespace kalv::session
