/*
 * Reads the filter and the job title that precede a command, from a dialog or from the run file,
 * and leaves them in the case filter and the session's JobTitle. Both routes pass the typed text
 * to one compile step, which decides between no filter, a working filter and an error; an error
 * leads back to the user until the text is accepted or cancelled. StatementLogLine in the shared
 * text carries the line between compiling, prompting and logging, so the order of writes to it
 * matters. The position and number of the title statement are kept for later questions about an
 * empty title line.
 */
#include "core/options/filter_and_title.h"

#include "core/cases/case_filter.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/prompts.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"

#include <string>
#include <string_view>

namespace kalv::core {

namespace {

using namespace resources::filter_title;
using resources::common::kFilterField;
using resources::common::kHelpButton;
using resources::common::kUsePreviousFilterButton;

constexpr std::size_t kMaxFilterLength = 1024;
constexpr std::size_t kMaxTitleLength = 100;

constexpr std::string_view kHelpTopic = "Filters";
constexpr std::string_view kFilterReplacementPrompt = "Enter a replacement or CANCEL";
constexpr std::string_view kMustBeginMessage =
    "Filter statement must begin with INCLUDE or EXCLUDE";

// Trailing blanks go after the cut, so a blank text becomes empty and the result may be shorter
// than the limit.
std::string cut(std::string_view text, std::size_t length) {
    return std::string(trim_right(text.substr(0, length)));
}

void end_without_filter() {
    clear_case_filter();
    session_state().JobTitle.clear();
}

// The cancelled flag tells this ending from the end of input, which sets the abort flag; both
// leave neither filter nor title.
void end_cancelled() {
    set_cancelled();
    end_without_filter();
}

void abort_at_end_of_input() {
    set_abort_flag();
    end_without_filter();
}

// Without blanks outside quotes, upper-cased outside them.
std::string squeezed_statement(std::string_view typed) {
    std::string squeezed(typed);
    // squeeze_blanks works in the string itself and returns the length to keep; the resize drops
    // what remains behind it.
    squeezed.resize(static_cast<std::size_t>(squeeze_blanks(squeezed, '\'')));
    uppercase_outside_quotes(squeezed);
    return squeezed;
}

// Expects text from squeezed_statement, since the comparison is in upper case and a leading blank
// would defeat it. Both keywords have seven letters, a length keep_readable_filter_text relies on.
bool begins_filter(std::string_view squeezed) {
    return squeezed.starts_with("INCLUDE") || squeezed.starts_with("EXCLUDE");
}

enum class Outcome { NoFilter, Filter, Error };

struct Compiled {
    Outcome outcome = Outcome::NoFilter;
    std::string message;   // of an error
    std::string squeezed;  // the statement without blanks outside quotes, upper-cased
};

// Compiles the filter as typed into the session's filter. In dialogs a text
// that is no filter is an error; in a run file it is the title.
Compiled compile(std::string_view typed, int mode, bool in_dialog) {
    // Set before any outcome is known: after an error the dialog refills its field from this line
    // and the run file prompt starts from it.
    shared_text().StatementLogLine = std::string(typed);
    Compiled result;
    result.squeezed = squeezed_statement(typed);
    // With mode below 1 even a text beginning with INCLUDE is no filter. An empty dialog field is
    // no error either, because the filter is optional there.
    if (!begins_filter(result.squeezed) || mode < 1) {
        if (in_dialog && mode >= 1 && !result.squeezed.empty()) {
            result.outcome = Outcome::Error;
            result.message = kMustBeginMessage;
        }
        return result;
    }
    // An empty message means that the statement compiled.
    result.message = compile_filter_statement(result.squeezed, case_filter());
    result.outcome = result.message.empty() ? Outcome::Filter : Outcome::Error;
    return result;
}

// The filter as the run-condition lines print it: "INCLUDE V3=1,2 OR V4=9".
void keep_readable_filter_text(std::string_view squeezed) {
    // Splits after the seven-letter keyword: "INCLUDEV3=1,2ORV4=9" gets its first blank here and
    // those around OR below.
    std::string text(squeezed.substr(0, 7));
    text += ' ';
    text += squeezed.substr(7);
    // The padding to full width lasts only through the replacements; trim_right removes it at the
    // end.
    text.resize(kMaxFilterLength, ' ');
    replace_all_substrings(text, "AND", " AND ");
    replace_all_substrings(text, "OR", " OR ");
    shared_text().FilterText = std::string(trim_right(text));
}

// A dialog's answers are logged as the lines a run file would hold.
void log_dialog_answers(bool with_filter, const std::string& typed) {
    set_statement_log_count(1);
    // log_statement takes its text from this shared line, so each answer must be placed here
    // before its call, the filter ahead of the title.
    std::string& line = shared_text().StatementLogLine;
    if (with_filter) {
        line = typed;
        log_statement();
    }
    line = session_state().JobTitle;
    log_statement();
}

void read_title_from_dialog() {
    platform::Dialog box(kTitleDialog);
    if (box.show() != platform::kOk) {
        end_cancelled();
        return;
    }
    session_state().JobTitle = cut(box.text(kTitleField), kMaxTitleLength);
    log_dialog_answers(false, {});
}

void read_from_dialog(int mode) {
    if (mode < 1) {
        read_title_from_dialog();
        return;
    }
    platform::Dialog box(kFilterDialog);
    box.on(kFilterField, browse_dictionary_variables);
    box.on(kUsePreviousFilterButton, handle_common_dialog_controls);
    for (;;) {
        int button = box.show();
        while (button == kHelpButton) {
            show_command_help(kHelpTopic);
            button = box.show();
        }
        // Help has been dealt with above, so any button left other than OK cancels.
        if (button != platform::kOk) {
            end_cancelled();
            return;
        }
        // A local copy, because compile and the logging both write to the shared line.
        const std::string typed = cut(box.text(kFilterField), kMaxFilterLength);
        session_state().JobTitle = cut(box.text(kTitleField), kMaxTitleLength);
        const Compiled compiled = compile(typed, mode, true);
        if (compiled.outcome == Outcome::Error) {
            beep();
            box.set_text(kMessageLine, compiled.message);
            box.set_text(kFilterField, shared_text().StatementLogLine);
            box.set_text(kTitleField, session_state().JobTitle);
            continue;
        }
        const bool with_filter = compiled.outcome == Outcome::Filter;
        log_dialog_answers(with_filter, typed);
        if (with_filter) keep_readable_filter_text(compiled.squeezed);
        return;
    }
}

// The log's blank line 2 stands for an empty title line when a run file is
// rebuilt; the filter and title lines read from a run file take its place.
bool let_title_lines_replace_blank_line() {
    // Applies only when the log holds exactly two lines and the second is blank; the count is
    // tested before Lines[1] is read.
    const StatementLog& log = statement_log();
    if (log.Count != 2 || !trim(log.Lines[1]).empty()) return false;
    set_statement_log_count(1);
    return true;
}

// The reader logs no blank line, but a blank title line must stay in the log.
void log_blank_title_line(bool replacing, std::string_view title) {
    if (!replacing || !trim(title).empty()) return;
    shared_text().StatementLogLine.clear();
    log_statement();
}

// Held in a function static, so it outlasts the call that read the title; read_filter_and_title
// resets it each time.
StatementLinePosition& title_position() {
    static StatementLinePosition position;
    return position;
}

// How many statements had been read when the title line was; -1 for none.
long long& title_statement_number() {
    static long long number = -1;
    return number;
}

// Call directly after reading the title, before another statement is read, as it records whatever
// statement came last.
void keep_title_position() {
    title_position() = last_statement_position();
    title_statement_number() = statements_read();
}

void read_from_run_file(int mode) {
    // Must come before the first read, while the blank line is still the last one in the log.
    const bool replacing = let_title_lines_replace_blank_line();
    const Statement line = read_statement();
    if (line.end || aborted()) {
        abort_at_end_of_input();
        return;
    }
    std::string typed = cut(line.text, kMaxFilterLength);
    for (;;) {
        // A line that is no filter is the title.
        session_state().JobTitle = cut(typed, kMaxTitleLength);
        const Compiled compiled = compile(typed, mode, false);
        if (compiled.outcome == Outcome::NoFilter) {
            keep_title_position();
            log_blank_title_line(replacing, typed);
            return;
        }
        if (compiled.outcome == Outcome::Filter) {
            keep_readable_filter_text(compiled.squeezed);
            const Statement title = read_statement();
            if (title.end || aborted()) {
                abort_at_end_of_input();
                return;
            }
            session_state().JobTitle = cut(title.text, kMaxTitleLength);
            keep_title_position();
            log_blank_title_line(replacing, title.text);
            return;
        }
        // Drops whatever the failed compile left in the filter. The replacement then goes round
        // the loop like a first line, so one without INCLUDE or EXCLUDE is taken as the title.
        clear_case_filter();
        typed = shared_text().StatementLogLine;
        if (prompt_replacement(compiled.message, kFilterReplacementPrompt, typed, kHelpTopic) !=
            platform::kOk) {
            end_cancelled();
            return;
        }
        typed = cut(typed, kMaxFilterLength);
    }
}

}  // namespace

// Everything is cleared first, so an earlier command's filter, title or title position can't
// survive; after a dialog the statement number stays -1.
void read_filter_and_title(int mode) {
    title_position() = {};
    title_statement_number() = -1;
    session_state().JobTitle.clear();
    clear_case_filter();
    if (is_dialog_mode()) {
        read_from_dialog(mode);
    } else {
        read_from_run_file(mode);
    }
}

// Applies the same cut, squeeze and keyword test as the real reading, but compiles nothing and
// leaves the session untouched.
bool is_filter_line(std::string_view typed, int mode) {
    return mode >= 1 && begins_filter(squeezed_statement(cut(typed, kMaxFilterLength)));
}

StatementLinePosition title_line_position() { return title_position(); }

// True while exactly one statement has been read since the title: with the title as statement 5,
// it holds at 6 but not at 5 or 7.
bool title_read_just_before() {
    return title_statement_number() >= 0 && statements_read() == title_statement_number() + 1;
}

// Gives an empty string unless the title was blank, came from a known line and was followed by
// just one statement, the one that may have been meant as the option line.
std::string empty_title_line_hint() {
    const StatementLinePosition at = title_line_position();
    if (!title_read_just_before() || at.line <= 0 || !trim(session_state().JobTitle).empty()) return {};
    return "line " + std::to_string(at.line) + " is empty and was read as the title line; the option line "
           "follows the title";
}

}  // namespace kalv::core
