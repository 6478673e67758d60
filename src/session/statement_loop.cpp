#include "session/statement_loop.h"

#include "core/batch_stop.h"
#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/dictionary/code_labels.h"
#include "core/files/data_files.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/csv_copy.h"
#include "core/listing/group_tree_csv.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/statement_hints.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/sort/command_work_arrays.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "platform/os/terminal.h"
#include "platform/terminal/output_window.h"
#include "session/assignment_words.h"
#include "session/command_screen.h"
#include "session/dispatch.h"
#include "session/output_handling.h"
#include "session/probability.h"
#include "session/runfiles.h"
#include "session/set_statement.h"
#include "session/statement_kinds.h"
#include "session/termination_box.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace kalv::session {
namespace {

using core::kCommandScreenSource;
using core::kMainRunfileSource;
using core::kSourceFileSource;

constexpr size_t kCommandNameLength = 17;
constexpr size_t kRunfileListLength = 5;

enum class Step { LoopTop, Housekeeping, Fetch, AbnormalEnd, EndOfInput, Finished };

core::SessionState& state() { return core::session_state(); }

bool is_batch() { return state().BatchModeFlag; }

std::string with_data_directory(const std::string& name) {
    const std::string& directory = core::session_settings().DataDirectory;
    return directory.empty() || platform::is_absolute_path(name) ? name : directory + name;
}

// A run file given up for good takes its open &INCLUDE files with it, and
// in a session what it named no longer stands in the way of the next one.
void abandon_statement_source(int unit) {
    core::close_statement_unit(unit);
    core::reset_statement_reader();
    if (!is_batch()) core::forget_files_named_by_run();
}

// The first word of a statement, upper case, at most 17 characters.
std::string command_word(std::string_view statement) {
    const std::string_view text = core::trim(statement);
    return core::to_upper(text.substr(0, std::min(text.find(' '), kCommandNameLength)));
}

void report_internal_error(std::string_view what) {
    const std::string name(core::trim_right(state().CurrentCommandName));
    core::report_error("Internal error in " + name + ": " + std::string(what));
    core::set_abort_flag();
}

// No exception may end the session: one that escapes `body` is reported
// against the current command, which then ends abnormally. False when one did.
template <class Body>
bool run_guarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    } catch (const std::exception& error) {
        report_internal_error(error.what());
    } catch (...) {
        report_internal_error("unknown exception");
    }
    return false;
}

class StatementLoop {
public:
    int run() {
        Step step = Step::LoopTop;
        while (step != Step::Finished) {
            // A step that threw (other than the command itself) ends the command abnormally.
            if (!run_guarded([&] { step = perform(step); })) step = Step::AbnormalEnd;
        }
        return 0;
    }

private:
    Step perform(Step step) {
        switch (step) {
            case Step::LoopTop: return loop_top();
            case Step::Housekeeping: return housekeeping();
            case Step::Fetch: return fetch();
            case Step::AbnormalEnd: return abnormal_end();
            case Step::EndOfInput: return end_of_input();
            case Step::Finished: break;
        }
        return Step::Finished;
    }

    Step loop_top() {
        if (state().CurrentCommandName == "QUIT") return end_session();
        return core::aborted() ? Step::AbnormalEnd : Step::Housekeeping;
    }

    Step housekeeping() {
        core::listing_state().PageHeaderLine[0] = ' ';
        state().JobTitle.clear();
        for (int set = 1; set <= 2; ++set) core::end_data_pass(set, 3);
        core::free_command_work_arrays();
        core::clear_group_tree_csv();
        core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
        if (core::aborted()) return Step::LoopTop;
        if (state().StatementSourceUnit == kSourceFileSource) {
            core::close_statement_unit(kSourceFileSource);
            state().StatementSourceUnit =
                state().RunfileName.empty() ? kCommandScreenSource : kMainRunfileSource;
        }
        if (!is_batch()) {
            state().CurrentCommandName.clear();
            core::shared_text().StatementText.clear();
        }
        core::clear_case_filter();
        return Step::Fetch;
    }

    Step fetch() {
        // SIGTERM or SIGHUP during a command that never asked stops the run here.
        if (is_batch()) core::stop_batch_run_when_signalled();
        core::forget_held_reasons();
        std::string statement;
        if (state().StatementSourceUnit == kCommandScreenSource) {
            core::finish_print_file();
            position_ = {};
            statement = show_command_screen();
            if (core::aborted()) return Step::LoopTop;
        } else if (pending_) {
            statement = std::move(pending_->text);
            position_ = pending_->position;
            pending_.reset();
        } else {
            core::Statement read = core::read_statement();
            position_ = core::last_statement_position();
            if (core::aborted()) {
                // A statement too long still names the command that failed.
                if (!core::trim(read.text).empty()) state().CurrentCommandName = command_word(read.text);
                return Step::LoopTop;
            }
            if (read.end) return Step::EndOfInput;
            statement = std::move(read.text);
        }
        reports_at_start_ = core::reported_message_count();
        input_ends_at_start_ = core::end_of_input_count();
        if (statement.empty()) return Step::Housekeeping;
        core::shared_text().StatementText = statement;

        const StatementMeaning meaning = statement_meaning(statement);
        if (meaning.kind == StatementKind::Blank) return Step::Housekeeping;
        state().CurrentCommandName = meaning.command;
        core::run_status().CancelFlag = false;
        return session_statement(statement, meaning);
    }

    // SET, PROBABILITY, INCLUDE, VIEW and DEL are the session's own; any other
    // statement is a command with its file assignments.
    Step session_statement(const std::string& statement, const StatementMeaning& meaning) {
        std::string& command = state().CurrentCommandName;
        const size_t word_end = meaning.word_end;
        switch (meaning.kind) {
            case StatementKind::RunFile:
                command = "INCLUDE";
                return include_runfile(meaning.run_file);
            case StatementKind::Set:
                apply_set_statement("   " + statement.substr(3));
                return core::aborted() ? Step::LoopTop : Step::Housekeeping;
            case StatementKind::Probability:
                run_probability_command();
                command = "command";
                return Step::Housekeeping;
            case StatementKind::View: {
                const std::string after_word = statement.substr(std::min<size_t>(4, statement.size()));
                const std::string_view rest = core::trim(after_word);
                if (!rest.empty()) {
                    const std::string word(rest.substr(0, rest.find(' ')));
                    core::shared_text().AuxFileNameText = with_data_directory(word);
                }
                view_output_file();
                return Step::Housekeeping;
            }
            case StatementKind::Delete: {
                const std::string pattern(core::trim(statement.substr(word_end)));
                if (!pattern.empty()) core::delete_data_files(pattern, 1);
                return Step::Fetch;
            }
            case StatementKind::Blank:
            case StatementKind::Command: break;
        }
        return enter_assignments(statement, word_end);
    }

    Step include_runfile(const std::string& name) {
        std::vector<std::string>& list = state().RunfileList;
        if (std::find(list.begin(), list.end(), name) == list.end()) {
            if (list.size() == kRunfileListLength) list.erase(list.begin());
            list.push_back(name);
        }
        run_main_runfile(name);
        return core::aborted() ? Step::LoopTop : Step::Fetch;
    }

    // Every file the statement's words assign, before the first is entered:
    // a word that stops the run (a dictionary that is missing) must not
    // leave the listing to replace a file a later word names.
    static void note_print_file_among(const std::string& statement, size_t pos) {
        while (pos != std::string::npos) {
            const std::optional<AssignmentWord> word = assignment_word(statement, pos);
            if (!word || !word->names_file) return;
            if (!is_run_file_unit(word->unit))
                for (const auto& [unit, file] : assigned_units(word->unit, word->name))
                    core::note_print_file_assigned(unit, file);
            if (core::aborted()) return;
            pos = word->next;
        }
    }

    Step enter_assignments(const std::string& statement, size_t word_end) {
        size_t pos = statement.find_first_not_of(' ', word_end);
        // A name that is no command is refused as such, whatever follows it.
        const std::string& command = state().CurrentCommandName;
        if (pos != std::string::npos && !command.empty() && command != "QUIT" &&
            find_command_entry(command) == nullptr)
            return command_name_error(statement.find('=', pos) != std::string::npos);
        note_print_file_among(statement, pos);
        while (pos != std::string::npos) {
            const std::optional<AssignmentWord> word = assignment_word(statement, pos);
            if (!word) {
                if (std::optional<Step> step = option_keyword_error(statement, pos)) return *step;
                return assignment_error(std::string(core::trim(statement.substr(pos))),
                                        not_an_assignment_hint(statement, pos));
            }
            if (core::find_command_index(state().CurrentCommandName) == 0)
                return command_name_error(true);
            if (std::optional<Step> step = option_keyword_error(statement, pos)) return *step;
            if (!word->names_file)
                return assignment_error(word->unit + "=",
                                        word->unit + "= names no file: put the file's name right after the =");
            // The file layer, open_runfile and assign_print_output each put the
            // data directory before a relative name; doing it here too would
            // double a relative data directory ("././x.dic").
            std::string& file = core::shared_text().FileNameText;
            file = word->name;

            if (const std::optional<Step> step = assign_unit(word->unit, file)) return *step;
            if (core::aborted()) return Step::LoopTop;
            pos = word->next;
        }
        return run_command();
    }

    // Enters one UNIT=file word; a step to go to when it cannot go on.
    std::optional<Step> assign_unit(const std::string& unit, const std::string& file) {
        if (is_source_unit(unit)) {
            // A missing SOURCE file leaves the command unrun; one that cannot be read fails it.
            if (!open_runfile(file, kSourceFileSource)) return core::aborted() ? Step::LoopTop : Step::Housekeeping;
            state().StatementSourceUnit = kSourceFileSource;
            return std::nullopt;
        }
        if (unit == "SPRINT") {
            if (!assign_print_output(file, core::kPrintFileUnit))
                return assignment_error(file, "SPRINT= must name a file the listing can be written to");
            return std::nullopt;
        }
        for (const auto& [assigned, name] : assigned_units(unit, file)) {
            if (std::optional<Step> step = assign_one(assigned, name)) return step;
            if (core::aborted()) return std::nullopt;
        }
        // An output that exists is then avoided by another name after OUT=.
        if (unit == "OUT" || unit == "OUTFILE")
            for (const char* output : {"DICTOUT", "DATAOUT"})
                core::note_output_naming(output, "give " + unit + " another name");
        return std::nullopt;
    }

    std::optional<Step> assign_one(const std::string& unit, const std::string& file) {
        core::note_output_naming(unit, "");  // named by its own unit, as the advice says by default
        if (core::assign_file(unit, file) == core::AssignStatus::TableFull)
            return assignment_error(unit + "=" + file,
                                    "more than " + std::to_string(core::kMaxFileAssignments) +
                                        " files are assigned in this session");
        return std::nullopt;
    }

    // The reason, then the statement with its line, then how to go on.
    Step assignment_error(const std::string& text, std::string hint) {
        std::string message = "File Assignment error: " + text;
        // The reason quotes the whole statement already.
        if (starts_with_blank())
            return report_assignment_error(message + "\n" + at_line() + core::unknown_command_hint("", true),
                                           core::kStopAssignmentError);
        if (const std::string where = statement_with_line(); !where.empty()) message += "\n" + where;
        if (!hint.empty()) message += "\n" + hint;
        return report_assignment_error(message, core::kStopAssignmentError);
    }

    // For the word at `pos`, which is no UNIT=file word.
    std::string not_an_assignment_hint(const std::string& statement, size_t pos) const {
        const size_t end = std::min(statement.find(' ', pos), statement.size());
        const std::string word = statement.substr(pos, end - pos);
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            return word.substr(0, equals) + " is not a unit: a unit name has at most " +
                   std::to_string(core::kUnitNameLength) + " characters (DICTIN, DATAOUT, CSV FILE, ...)";
        return word + " is not a UNIT=file assignment: the words after a command name must be " +
               "UNIT=file assignments, such as DICTIN=file; options go on the lines that follow it";
    }

    // "line 2 of job.run: USTATS DICTIN=a.dic BAD"; nothing for a statement
    // of the Command Screen.
    std::string statement_with_line() const {
        if (position_.line <= 0) return {};
        return "line " + std::to_string(position_.line) + " of " + position_.file + ": " +
               core::quoted_statement(core::shared_text().StatementText);
    }

    // A keyword of the command's option lines written among its file
    // assignments (USTATS ... VARS=V1) is no unit: say where it goes.
    std::optional<Step> option_keyword_error(const std::string& statement, size_t pos) {
        const size_t end = std::min(statement.find(' ', pos), statement.size());
        const std::string word = statement.substr(pos, end - pos);
        const size_t equals = word.find('=');
        core::OptionLinePlace place;
        place.in_dialog = state().StatementSourceUnit == kCommandScreenSource;
        if (state().StatementSourceUnit == kMainRunfileSource) {
            const core::StatementLinePosition end_of_command = core::last_statement_end_position();
            if (end_of_command.file == position_.file) place.command_line_end = end_of_command.line;
        }
        const std::string hint = core::option_on_command_line_hint(
            state().CurrentCommandName, word.substr(0, equals), equals != std::string::npos, place);
        if (hint.empty()) return std::nullopt;
        return report_assignment_error("File Assignment error: " + word + "\n" + at_line() + hint,
                                       core::kStopAssignmentError);
    }

    // The statement's beginning shows which line was meant; the next line
    // names the command that may have been meant.
    Step command_name_error(bool with_files = false) {
        const std::string_view statement = core::trim(core::shared_text().StatementText);
        return report_assignment_error(
            "Not a recognizable command. " + core::quoted_statement(statement) + "\n" +
                at_line() + core::unknown_command_hint(state().CurrentCommandName, with_files),
            core::kStopNotACommand);
    }

    bool starts_with_blank() const {
        const std::string& statement = core::shared_text().StatementText;
        return !statement.empty() && statement.front() == ' ' && state().CurrentCommandName.empty();
    }

    // "line 3: " for a line of the main run file, "line 3 of sub.run: " for
    // one of another file; nothing for a statement of the Command Screen.
    std::string at_line() const {
        if (position_.line <= 0) return {};
        std::string where = "line " + std::to_string(position_.line);
        if (position_.unit != core::kMainRunfileUnit) where += " of " + position_.file;
        return where + ": ";
    }

    Step report_assignment_error(const std::string& message, int stop_code) {
        core::beep();
        platform::message_box("ERROR", message, platform::BoxIcon::Warning, platform::BoxButtons::Ok);
        if (is_batch()) core::stop_batch_run(stop_code);
        if (state().StatementSourceUnit == kCommandScreenSource) return Step::Housekeeping;
        abandon_statement_source(state().StatementSourceUnit);
        state().StatementSourceUnit = kCommandScreenSource;
        core::report_error("Skipping rest of source file");
        return Step::Housekeeping;
    }

    Step run_command() {
        core::SessionSettings& settings = core::session_settings();
        const double started = platform::cpu_time_seconds();
        core::run_status().AbortFlag = false;
        log_command_line();
        core::begin_command_statement_log();
        if (!is_batch()) follow_output_window_size();
        if (!(is_batch() && core::listing_state().OutputUnit == core::kPrintFileUnit))
            core::clear_output_window();
        core::set_listing_title("0INPUT DICTIONARY");
        const bool page_breaks = settings.PageBreaks;
        if (is_batch()) settings.PageBreaks = false;
        state().CommandFailedFlag = false;
        core::reopen_listing_copy();

        const CommandEntry entry = find_command_entry(state().CurrentCommandName);
        if (entry == nullptr) {
            settings.PageBreaks = page_breaks;
            if (state().CurrentCommandName == "QUIT") return end_session();
            return command_name_error();
        }
        // A Ctrl-C belongs to the command it was pressed in: one that came
        // before it, or that it never asked for, is let go.
        platform::discard_interrupt();
        run_guarded(entry);
        core::end_command_listing();
        platform::discard_interrupt();
        // A command's held outputs take their files' places only when it succeeded.
        core::finish_held_outputs(!core::aborted());
        const bool failed = core::aborted();

        // print_line clears AbortFlag: the failure must outlive the closing line.
        if (!settings.PageBreaks && core::listing_state().OutputUnit == core::kWindowUnit)
            core::print_line("\\-\\");
        if (failed) core::set_abort_flag();
        settings.PageBreaks = page_breaks;
        const double seconds = platform::cpu_time_seconds() - started;
        core::close_csv_output();

        if (core::aborted()) return Step::LoopTop;
        if (is_batch()) return after_normal_end();
        if (core::run_status().CancelFlag) return Step::LoopTop;
        if (state().CurrentCommandName == "XYZZY" || state().CurrentCommandName == "PLUGH") {
            state().CurrentCommandName = "command";
            return Step::Housekeeping;
        }
        std::string message = "Normal termination of " + state().CurrentCommandName;
        if (settings.PrintCommandTime)
            message += " " + core::format_fixed(seconds, 0, 2) + " seconds";
        if (state().StatementSourceUnit != kMainRunfileSource || !core::print_file_is_open())
            show_termination_box(message);
        if (core::print_file_is_open()) close_print_output_after(message);
        return after_normal_end();
    }

    // An interactive session closes its print file after each command and
    // reports the end on the window.
    void close_print_output_after(const std::string& message) {
        core::finish_print_file();
        const std::string& name = state().PrintOutputFileName;
        if (is_csv_file_name(name)) save_command_output(1);
        core::print_line("0***** " + message);
    }

    Step after_normal_end() {
        core::assign_file("MATIN", "");
        state().CurrentCommandName = "command";
        return Step::Housekeeping;
    }

    Step abnormal_end() {
        core::RunStatus& status = core::run_status();
        const std::string name(core::trim_right(state().CurrentCommandName));
        if (is_batch()) stop_after_failure(name);
        status.AbortFlag = false;
        const std::string message =
            status.CancelFlag ? name + " cancelled by user" : "Abnormal termination of " + name;
        state().CommandFailedFlag = true;
        show_termination_box(message);
        if (core::print_file_is_open()) {
            core::print_line("0***** " + message);
            core::write_print_file_line("");
            core::write_print_file_line(message);
        }
        status.CancelFlag = false;
        if (state().StatementSourceUnit == kSourceFileSource) {
            abandon_statement_source(kSourceFileSource);
            state().RunfileName.clear();
            state().StatementSourceUnit = kCommandScreenSource;
            return Step::Housekeeping;
        }
        if (state().StatementSourceUnit == kMainRunfileSource) return skip_to_next_command();
        return Step::Housekeeping;
    }

    // A batch run ends at its first failure; the print file and standard
    // error say which command failed and why, and standard error names the
    // statement it failed at.
    [[noreturn]] void stop_after_failure(const std::string& name) {
        core::write_held_reasons_to_standard_error();
        if (core::reported_message_count() == reports_at_start_ &&
            core::end_of_input_count() != input_ends_at_start_)
            core::report_batch_reason("End of the run file while reading the statements of " + name +
                                      title_taken_for_options());
        const std::string message = "Abnormal termination of " + name;
        core::record_in_print_file(message);
        platform::write_diagnostic(message + failed_statement());
        core::stop_batch_run(core::kStopAbnormalEnd);
    }

    // Where the command failed: " (line 3 of e3.run: VARS=V3,V30)" for the
    // last statement it read after its command line, " (line 1 of e3.run)"
    // for the command line itself, or when the last was the END line (the
    // command had read them all before it failed).
    std::string failed_statement() const {
        const core::StatementLinePosition at = core::last_statement_position();
        const std::string& text = core::last_statement_text();
        const bool after_command_line = !at.file.empty() && at.line > 0 && text != "END" &&
                                        (at.file != position_.file || at.line != position_.line);
        if (after_command_line) return core::last_statement_shown();
        if (position_.file.empty() || position_.line <= 0) return {};
        return " (line " + std::to_string(position_.line) + " of " + position_.file + ")";
    }

    // A run file that ends right after the title line has no option line:
    // most likely the title was forgotten and the options taken for it.
    static std::string title_taken_for_options() {
        const core::StatementLinePosition title = core::title_line_position();
        const core::StatementLinePosition last = core::last_statement_position();
        const std::string& text = core::last_statement_text();
        if (title.line <= 0 || title.line != last.line || title.file != last.file || text.empty()) return {};
        return "\n`" + core::quoted_statement(text) + "` on line " +
               std::to_string(title.line) + " was read as the title line; the option line follows the title";
    }

    // After a failure the run file goes on at its next command line.
    Step skip_to_next_command() {
        for (;;) {
            core::Statement read = core::read_statement();
            if (core::aborted()) {
                // A line too long was reported; it is skipped like the others.
                core::run_status().AbortFlag = false;
                continue;
            }
            if (read.end) return Step::EndOfInput;
            if (core::find_command_index(command_word(read.text)) > 0) {
                pending_ = PendingStatement{std::move(read.text), core::last_statement_position()};
                return Step::Housekeeping;
            }
        }
    }

    Step end_of_input() {
        // A stop while the last lines were awaited (an include read from a pipe).
        if (is_batch()) core::stop_batch_run_when_signalled();
        if (state().StatementSourceUnit == kMainRunfileSource && !is_batch()) {
            abandon_statement_source(kMainRunfileSource);
            state().RunfileName.clear();
            state().StatementSourceUnit = kCommandScreenSource;
            return Step::Housekeeping;
        }
        return end_session();
    }

    Step end_session() {
        core::finish_print_file();
        core::close_listing_copy();
        return Step::Finished;
    }

    struct PendingStatement {
        std::string text;
        core::StatementLinePosition position;
    };
    std::optional<PendingStatement> pending_;  // a command line found while skipping, read next
    core::StatementLinePosition position_;     // where the current statement began
    long long reports_at_start_ = 0;           // messages reported before the statement
    long long input_ends_at_start_ = 0;        // ends of input met before the statement
};

}  // namespace

int run_statement_loop() { return StatementLoop().run(); }

}  // namespace kalv::session
