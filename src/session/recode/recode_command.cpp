#include "session/recode/recode_command.h"

#include "core/dialogs/prompts.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "session/recode/declarations.h"
#include "session/recode/set_writer.h"
#include "session/recode/statement_compilers.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kalv::session {
namespace {

// Control numbers of two dialogs: label, statement and Help are used by both 209 and 210, the
// message by 210 alone, and the set number, DONE and label help by 209 alone.
constexpr int kSetNumberControl = 1562;
constexpr int kLabelControl = 1075;
constexpr int kStatementControl = 1564;
constexpr int kMessageControl = 1565;
constexpr int kDoneButton = 1563;
constexpr int kHelpButton = 1006;
constexpr int kLabelHelpButton = 1567;
// The code DONE ends the dialog with; it must differ from platform::kOk and platform::kCancel,
// because next_dialog_statement tells the three apart by value.
constexpr int kDone = 3;

// The set number the RECODE dialog offers next; kept for the session.
int g_dialog_set_number = 1;


// The set number of a header or of the dialog's number field: 1 to 999.
std::optional<int> read_set_number(std::string_view text) {
    // At most three characters, digits alone, so std::stoi can neither throw nor overflow. "007"
    // gives 7; "1000", "5 " and an empty text are refused here, "000" by the range test below.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    const int number = std::stoi(std::string(text));
    if (number < 1 || number > kRecodeMaxSetNumber) return std::nullopt;
    return number;
}

// What preparing a statement found.
enum class Prepared { Compile, Skip, Error };

// Steps 3 to 5: echo, upper case, label, squeeze. `direct_message` receives
// a message that goes straight to the correction dialog.
Prepared prepare_statement(RecodeCompiler& c, const std::string& line, std::string& direct_message) {
    std::string text(core::trim_right(line));
    if (text.empty()) return Prepared::Skip;
    // The listing shows the line as it was typed, so the echo must come before the upper-casing
    // and the blanking of the label.
    core::print_line("    " + text + "_");
    if (core::is_dialog_mode()) {
        core::shared_text().StatementLogLine = text;
        core::log_statement();
    }
    core::uppercase_outside_quotes(text);
    // The first blank decides where the statement starts: position 1 means no label, a later one
    // means a label stands before it, and no blank at all is an error. So "END" typed from column
    // 1 fails while " END" passes. Trailing blanks are already gone, so a label with nothing after
    // it fails too.
    const core::CharSetMatch blank =
        core::find_first_char_in_set(" ", text, 1, static_cast<int>(text.size()));
    if (blank.set_index == 0) {
        set_recode_error(c, kRecodeErrColumnOne);
        return Prepared::Error;
    }
    RecodeCounters& n = c.counters;
    if (blank.position > 1) {
        // A name is cut or padded to exactly four characters to compare with the stored ones. In
        // "LABEL1 V1=3" the blank is at position 7, so the label becomes LABE and six columns are
        // blanked. Names that agree in their first four characters are therefore the same label.
        std::string label = text.substr(0, static_cast<std::size_t>(std::min(blank.position - 1, 4)));
        label.resize(4, ' ');
        text.replace(0, static_cast<std::size_t>(blank.position - 1),
                     static_cast<std::size_t>(blank.position - 1), ' ');
        for (int k = 0; k < n.label_count; ++k) {
            const RecodeLabel& defined = c.labels[static_cast<std::size_t>(k)];
            // An entry still marked kLabelUnresolved has been referred to but not defined, so
            // meeting its definition now is no duplicate.
            if (defined.name == label && defined.kind != kLabelUnresolved) {
                // No error code is set here; the caller sees the non-empty text and shows it
                // instead of a message looked up from c.error_code.
                direct_message = "Duplicate label";
                return Prepared::Error;
            }
        }
        n.statement_has_label = true;
        n.statement_label = label;
    }
    const int length = core::squeeze_blanks(text, '\'');
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    text = std::string(core::trim_right(text));
    if (text.empty()) {
        set_recode_error(c, kRecodeErrColumnOne);
        return Prepared::Error;
    }
    // The upper-cased and squeezed copy goes to the compilers, while the caller's line stays as
    // typed, so a correction starts from the user's own text.
    c.statement = text;
    n.define_labels_pending = true;
    n.statement_temporaries = 0;
    return Prepared::Compile;
}

// Step 10's split: the label is what stands before the first blank when
// column 1 is not blank.
void split_label(const std::string& line, std::string& label, std::string& statement) {
    // Neither part is upper-cased, nor the label cut to four characters. "LOOP V1=3" gives LOOP
    // and V1=3. A line without a blank, such as GOTO10, is offered whole as the statement; the
    // caller puts a blank before it when joining the parts again.
    const std::string text(core::trim_right(line));
    label.clear();
    statement = std::string(core::trim(text));
    if (text.empty() || text.front() == ' ') return;
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) return;
    label = text.substr(0, blank);
    statement = std::string(core::trim(text.substr(blank + 1)));
}

// Step 9: END, labels, resolution and the writer.
void end_set(RecodeCompiler& c) {
    c.counters.define_labels_pending = true;
    // END has to be the last instruction of the set: written_set leaves the row number of the last
    // one unchanged.
    add_arith_instruction(c, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
    // A label may be defined after the statement that names it, so a missing definition shows only
    // now. The loop stops at the first one.
    for (int k = 0; !recode_failed(c) && k < c.counters.label_count; ++k)
        if (c.labels[static_cast<std::size_t>(k)].kind == kLabelUnresolved)
            set_recode_error(c, kRecodeErrUndefinedLabel);
    // An error found here belongs to no single line, so there is no correction dialog: the message
    // is set, the whole command stops and the set is not written.
    if (c.error_code != 0) {
        set_recode_error_message(c.error_code);
        core::set_abort_flag();
        return;
    }
    if (core::aborted()) return;
    // Resolution changes the tables in place and the writer copies them, so this order is fixed.
    resolve_recode_references(c);
    write_recode_set(c);
}

// The dialog path of step 2: the next statement line, or nullopt when the
// input has ended (`ended`) or the command must stop (AbortFlag).
std::optional<std::string> next_dialog_statement(RecodeCompiler& c, bool& ended) {
    std::string number = core::format_int(g_dialog_set_number, 0);
    std::string label;
    std::string statement;
    const int code = read_recode_statement_dialog(number, label, statement);
    if (code == platform::kCancel) core::set_cancelled();
    if (core::aborted()) return std::nullopt;
    if (code == kDone) {
        core::shared_text().StatementLogLine = "END";
        core::log_statement();
        ended = true;
        return std::nullopt;
    }
    const std::optional<int> set_number = read_set_number(core::trim(number));
    // The dialog checks just the length of the number, so 0 or AB can arrive here. The error code
    // makes the caller skip preparation and open the correction dialog with the statement typed.
    if (!set_number) {
        set_recode_error(c, kRecodeErrHeader);
        return std::string(core::trim(label)) + " " + statement;
    }
    g_dialog_set_number = *set_number;
    // After END the next set is offered: 5 becomes 6, while the highest number stays as it is.
    if (core::to_upper(core::trim(statement)) == "END")
        g_dialog_set_number = std::min(*set_number + 1, kRecodeMaxSetNumber);
    // The number field stands in for a typed RECODE= header and is bound to the set on its first
    // statement; a different number entered later changes just what the dialog offers next.
    // Counting the made-up header as statement 1 moves the typed line to 2, so the caller's header
    // test does not apply to it.
    if (c.counters.statement_number == 1) {
        c.set_number = *set_number;
        c.set_name = recode_set_name(*set_number);
        c.counters.statement_number = 2;
        const std::string header = " RECODE=" + core::format_int(*set_number, 3);
        core::print_line("    " + header);
        core::shared_text().StatementLogLine = header;
        core::log_statement();
    }
    // Without a label the line begins with a blank, which prepare_statement reads as an unlabelled
    // statement.
    return std::string(core::trim(label)) + " " + statement;
}

}  // namespace

// Columns first to last are 1-based and inclusive. Return, Reject, Endfile, Error and Release
// differ only in their opcode and share one compiler. The switch has no default, so a kind added
// without a case would compile to nothing and set no error.
void compile_recode_statement(RecodeCompiler& c, RecodeStatementKind kind, int first, int last) {
    using enum RecodeStatementKind;
    switch (kind) {
        case RecodeFunction: compile_recode_function(c, first, last); break;
        case Combine: compile_combine(c, first, last); break;
        case Branch: compile_branch(c, first, last); break;
        case Select: compile_select(c, first, last); break;
        case Label: compile_label(c, first, last); break;
        case Mdata: compile_mdata(c, first, last); break;
        case Name: compile_name(c, first, last); break;
        case Table: compile_table_statement(c, first, last); break;
        case Goto: compile_goto(c, first, last); break;
        case If: compile_if(c, first, last); break;
        case Continue: compile_continue(c, first, last); break;
        case Return: compile_one_word_statement(c, core::kRecodeRtrn, first, last); break;
        case Reject: compile_one_word_statement(c, core::kRecodeReje, first, last); break;
        case Assignment: compile_assignment(c, first, last); break;
        case Endfile: compile_one_word_statement(c, core::kRecodeEndf, first, last); break;
        case Error: compile_one_word_statement(c, core::kRecodeErr, first, last); break;
        case Release: compile_one_word_statement(c, core::kRecodeRele, first, last); break;
        case Carry: compile_carry(c, first, last); break;
        case Dummy: compile_dummy(c, first, last); break;
        case Ndec: compile_ndec(c, first, last); break;
        case Unidentified: set_recode_error(c, kRecodeErrUnidentified); break;
    }
}

void run_recode_command() {
    core::print_command_header("RECODE");
    core::print_line("0RECODE STATEMENTS");
    RecodeCompiler c;
    // The guard covers the work areas alone: running out of memory here ends the command before a
    // statement is read.
    try {
        allocate_recode_work(c, core::session_settings().MaxVariables);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
        return;
    }
    compile_recode_sets(c);
}

// The outer loop makes one set per pass, the middle one reads a statement per pass, and the
// innermost repeats that statement until it is accepted or the command stops. The same compiler
// serves set after set, so start_recode_set has to run at the top of each pass.
void compile_recode_sets(RecodeCompiler& c) {
    const bool dialog = core::is_dialog_mode();
    for (;;) {
        start_recode_set(c);
        bool input_ended = false;
        bool set_ended = false;
        while (!set_ended) {
            // Step 1.
            c.saved_counters = c.counters;
            // The counters were copied before the number advances, so restoring them makes a blank
            // line or MAP count as no statement at all.
            ++c.counters.statement_number;
            c.counters.statement_has_label = false;
            c.error_code = 0;

            // Step 2.
            std::string line;
            if (dialog) {
                std::optional<std::string> typed = next_dialog_statement(c, input_ended);
                // Must come before the dereference below: a stop or DONE leaves `typed` empty.
                if (core::aborted()) return;
                if (input_ended) break;
                line = std::move(*typed);
            } else {
                core::Statement read = core::read_statement();
                if (core::aborted()) return;
                if (read.end) {
                    input_ended = true;
                    break;
                }
                line = std::move(read.text);
            }

            // Steps 3 to 10; a corrected statement goes round again.
            for (;;) {
                std::string direct_message;
                // An error code already present comes from a bad set number in the dialog. The
                // line is then not prepared, and so not echoed or logged until it has been
                // corrected.
                Prepared prepared = c.error_code != 0 ? Prepared::Error
                                                      : prepare_statement(c, line, direct_message);
                if (prepared == Prepared::Skip) {
                    c.counters = c.saved_counters;
                    break;
                }
                if (prepared == Prepared::Compile) {
                    const int length = statement_length(c);
                    // Column 7 tells a header from other statements that begin with RECODE: "=" or
                    // a digit makes it a header, and anything else goes on to the compilers.
                    if (c.counters.statement_number == 1 && c.statement.starts_with("RECODE") &&
                        (statement_char(c, 7) == '=' ||
                         std::isdigit(static_cast<unsigned char>(statement_char(c, 7))))) {
                        // RECODE=12 has its digits from offset 7 and RECODE12 from offset 6; both
                        // give 12.
                        const std::size_t from = statement_char(c, 7) == '=' ? 7 : 6;
                        const std::optional<int> number = read_set_number(c.statement.substr(from));
                        if (number) {
                            c.set_number = *number;
                            c.set_name = recode_set_name(*number);
                            break;
                        }
                        set_recode_error(c, kRecodeErrHeader);
                    } else if (c.statement.starts_with("MAP")) {
                        c.counters = c.saved_counters;
                        c.map_listing = true;
                        // ENDFILE begins with the same three letters and must be excluded, or it
                        // would close the set.
                        break;
                    } else if (c.statement.starts_with("END") && !c.statement.starts_with("ENDFILE")) {
                        set_ended = true;
                        break;
                    } else {
                        compile_recode_statement(c, classify_recode_statement(c, 1, length), 1,
                                                 length);
                        if (!recode_failed(c)) break;
                    }
                }
                // Step 10.
                if (direct_message.empty()) {
                    set_recode_error_message(c.error_code);
                } else {
                    core::shared_text().MessageText = direct_message;
                }
                if (core::aborted()) return;
                const int number = c.counters.statement_number;
                // Takes back the counts the failed statement advanced but keeps its number: a
                // corrected header must still be statement 1, and in the dialog the first typed
                // line is already 2.
                c.counters = c.saved_counters;
                c.counters.statement_number = number;
                c.counters.statement_has_label = false;
                // Cleared so that the next round prepares the corrected line instead of treating
                // it as failed again.
                c.error_code = 0;
                std::string label;
                std::string statement;
                split_label(line, label, statement);
                if (correct_recode_statement_dialog(core::shared_text().MessageText, statement,
                                                    label) != platform::kOk) {
                    // Declining to correct, which is also the result when nobody can be asked,
                    // stops the command and leaves the current set unwritten.
                    core::set_abort_flag();
                    return;
                }
                line = std::string(core::trim(label)) + " " + statement;
            }
        }
        // Step 9.
        if (input_ended && c.counters.statement_number == 1) {
            // The input ended before the set had a statement that counts, so there is nothing to
            // close.
            set_recode_error_message(kRecodeErrNoStatements);
            return;
        }
        // Reached after END and also when the input simply ran out, so a last set without END is
        // still completed.
        end_set(c);
        if (core::aborted() || input_ended) return;
    }
}

// The three texts are handed back only after OK; after Cancel or DONE the caller's strings keep
// their values.
int read_recode_statement_dialog(std::string& set_number, std::string& label,
                                 std::string& statement) {
    platform::Dialog dialog(209);
    dialog.set_text(kSetNumberControl, set_number);
    dialog.set_text(kLabelControl, "");
    dialog.set_text(kStatementControl, "");
    dialog.on(platform::kOk, [](platform::Dialog& d, int, platform::DialogEvent) {
        // A handler that returns without calling end leaves the dialog open, so a refused entry
        // beeps and shows "?" to be overtyped.
        if (core::trim(d.text(kStatementControl)).empty()) {
            platform::beep();
            d.set_text(kStatementControl, "?");
            return;
        }
        if (core::trim(d.text(kSetNumberControl)).size() > 3) {
            platform::beep();
            d.set_text(kSetNumberControl, "?");
            return;
        }
        d.end(platform::kOk);
    });
    dialog.on(kDoneButton, [](platform::Dialog& d, int, platform::DialogEvent) { d.end(kDone); });
    dialog.on(kHelpButton, [](platform::Dialog&, int, platform::DialogEvent) {
        core::show_command_help("RECODE");
    });
    dialog.on(kLabelHelpButton, [](platform::Dialog&, int, platform::DialogEvent) {
        platform::message_box(
            "What is a recode label?",
            "Labels needed only if another statement contains a \"GOTO\" referring to it",
            platform::BoxIcon::Information, platform::BoxButtons::Ok);
    });
    const int code = dialog.show();
    if (code == platform::kOk) {
        set_number = dialog.text(kSetNumberControl);
        label = dialog.text(kLabelControl);
        statement = dialog.text(kStatementControl);
    }
    return code;
}

// Statement and label are both input and output and change only on OK. Other codes are folded into
// Cancel, so the caller needs a single test.
int correct_recode_statement_dialog(const std::string& message, std::string& statement,
                                    std::string& label) {
    // With no user present a dialog would wait for an answer that cannot come, so the message and
    // the line are reported and Cancel makes the caller stop.
    if (core::nobody_can_answer()) {
        // The error and the statement it is about.
        const std::string labelled = std::string(core::trim(label)) + " " + statement;
        core::report_batch_reason(std::string(core::trim(message)) + "\n" + std::string(core::trim(labelled)));
        return platform::kCancel;
    }
    platform::Dialog dialog(210);
    dialog.set_text(kMessageControl, message);
    dialog.set_text(kStatementControl, statement);
    dialog.set_text(kLabelControl, label);
    dialog.on(platform::kOk, [](platform::Dialog& d, int, platform::DialogEvent) {
        if (core::trim(d.text(kStatementControl)).empty()) {
            platform::beep();
            return;
        }
        d.end(platform::kOk);
    });
    dialog.on(kHelpButton, [](platform::Dialog&, int, platform::DialogEvent) {
        core::show_command_help("RECODE");
    });
    const int code = dialog.show();
    if (code == platform::kOk) {
        statement = dialog.text(kStatementControl);
        label = dialog.text(kLabelControl);
    }
    return code == platform::kOk ? platform::kOk : platform::kCancel;
}

}  // namespace kalv::session
