/*
 * Plays a script of actions against the dialogs and message boxes the program opens. The file is
 * read whole into a list of lines, and one shared position moves through it, so dialogs, boxes and
 * dialogs opened from callbacks draw their lines in the order they appear. A line that does not
 * fit what is open ends the program with a message naming the line. When the lines run out, a
 * dialog with fields gives Cancel, and other dialogs go to the unattended backend.
 */
#include "platform/dialogs/script_backend.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/dialogs/unattended.h"
#include "platform/os/files.h"
#include "platform/terminal/terminal_text.h"
#include "resources/common_controls.h"

namespace kalv::platform {

using resources::ControlKind;

namespace {

struct ScriptLine {
    int number = 0;     // line number in the file, for messages
    std::string text;   // without surrounding blanks
};

// The position outlives a single show: a dialog continues where the previous dialog or box
// stopped.
struct ScriptState {
    bool chosen = false;   // KALV_DIALOG_SCRIPT read, or a script given by a test
    std::string path;      // empty: no script
    std::vector<ScriptLine> lines;
    std::size_t next_line = 0;
};

ScriptState& script_state() {
    static ScriptState state;
    return state;
}

// The script as messages name it: its file name, which the user gave.
std::string script_name() {
    const std::string& path = script_state().path;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is kept.
    return path.substr(path.rfind('/') + 1);
}

// A script line as its messages quote it.
std::string quoted(const ScriptLine& line) { return "`" + line.text + "`"; }

[[noreturn]] void fail_script(const ScriptLine& line, const std::string& message) {
    fail_dialog("dialog script " + script_name() + ", line " + std::to_string(line.number) + ": " + message);
}

// Replaces any earlier script and starts at its beginning. Marking the choice as made keeps
// dialog_script_set() from reading the environment later, and an empty path means no script.
void load_script(const std::string& path) {
    ScriptState& state = script_state();
    state.chosen = true;
    state.path = path;
    state.lines.clear();
    state.next_line = 0;
    if (path.empty()) return;
    std::ifstream file(path);
    if (!file) fail_dialog("cannot read the dialog script " + path + ": " + file_read_problem(path));
    std::string line;
    // Skipped lines are counted too, so messages give the position in the file: after a remark and
    // a blank line, `expect 153` is stored first but numbered 3.
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        state.lines.push_back({number, std::string(text)});
    }
}

// The next action of the script, or nullptr when the script has ended.
const ScriptLine* peek_script_line() {
    const ScriptState& state = script_state();
    if (state.next_line >= state.lines.size()) return nullptr;
    // The pointer stays good after consume_script_line(), which moves the position and leaves the
    // lines alone; loading another script invalidates it.
    return &state.lines[state.next_line];
}

void consume_script_line() { ++script_state().next_line; }

// A text quoted on the one line of a message.
std::string quoted_text(std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return "\"" + line + "\"";
}

// What the program wrote in a dialog the script did not foresee (an error
// prompt's message, which says why the script went astray), to close the
// line that names it. The definition's own captions are left out, and so
// is the data folder a file box shows: it says where, not what went wrong.
std::string what_it_says(const DialogDriver& dialog) {
    std::string said;
    for (int i = 0; i < dialog.count(); ++i) {
        const int id = dialog.control(i).id;
        if (dialog.control(i).kind != ControlKind::Label || id == resources::common::kDataDirectoryLine) continue;
        const std::string_view text = trim(dialog.text(i));
        // A label still showing its defined text says nothing new, so only text the program has
        // set gets into the message.
        if (text.empty() || text == dialog.control(i).text) continue;
        if (!said.empty()) said += ' ';
        said += text;
    }
    return said.empty() ? "" : "; it says " + quoted_text(said);
}

// What a box takes, as a script would answer it.
const char* wanted_answers(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok: return "`answer OK`";
        case BoxButtons::OkCancel: return "`answer OK` or `answer CANCEL`";
        case BoxButtons::YesNo: return "`answer YES` or `answer NO`";
    }
    return "`answer OK`";
}

// One show of a dialog from the script.
class ScriptedDialog {
public:
    explicit ScriptedDialog(DialogDriver& dialog) : dialog_(dialog) {}

    // An `expect` line is optional and is looked for once, before the first action. A second one
    // reaches run_action(), which fails because this dialog is still open.
    int run() {
        if (const ScriptLine* line = peek_script_line()) {
            const auto [keyword, rest] = split_word(line->text);
            if (lower(keyword) == "expect") {
                consume_script_line();
                const std::optional<int> expected = parse_int(rest);
                if (!expected) fail_script(*line, quoted(*line) + " needs a dialog number, as in `expect 153`");
                if (*expected != dialog_.definition().number) {
                    fail_script(*line, quoted(*line) + " waits for dialog " + std::to_string(*expected) + ", but " +
                                           dialog_.name() + " is shown" + what_it_says(dialog_));
                }
            }
        }
        while (!dialog_.ended()) {
            // Testing for the end first guarantees that the peek below does not give null.
            if (dialog_script_ended()) return script_ended();
            const ScriptLine* line = peek_script_line();
            // Must come before the action: a press may run a callback that opens another dialog or
            // box, which has to find the following line, not this one again.
            consume_script_line();
            run_action(*line);
        }
        return dialog_.exit_code();
    }

private:
    // For a dialog with fields: that the script ended before closing it,
    // followed by the texts it shows, for the script's writer. A dialog that
    // only shows text is a message, written as where nobody answers.
    int script_ended() {
        // UnattendedBackend takes over a dialog without fields, and its result becomes the exit
        // code.
        if (!has_fields(dialog_)) return UnattendedBackend().show_dialog(dialog_);
        const std::string line = "the dialog script " + script_name() +
                                 (ok_pressed_ ? " ended while " + dialog_.name() + " was still shown (OK did not close it)"
                                              : " ended before OK was pressed in " + dialog_.name());
        std::cerr << line << std::endl;
        tell_unattended(line);
        if (const std::string labels = dialog_labels(dialog_); !labels.empty())
            std::cerr << box_line(dialog_.title(), labels) << std::endl;
        return kCancel;
    }

    // Returns the position of a control that exists, is enabled and is no label; otherwise the
    // program ends here. The checks run in that order, so a disabled control is reported as
    // disabled whatever its kind. Whether the kind suits the action is left to run_action().
    int control_for(const ScriptLine& line, std::string_view name, std::string_view action) {
        const int index = dialog_.resolve(name);
        if (index < 0) {
            fail_script(line, quoted(line) + ": " + dialog_.name() + " has no control \"" + std::string(name) + "\"" +
                                  what_it_says(dialog_));
        }
        const std::string which = "control " + std::to_string(dialog_.control(index).id);
        if (!dialog_.enabled(index)) fail_script(line, quoted(line) + ": " + which + " is disabled in " + dialog_.name());
        if (dialog_.control(index).kind == ControlKind::Label) {
            fail_script(line, quoted(line) + ": " + which + " is a label in " + dialog_.name() + "; it cannot be " +
                                  std::string(action));
        }
        return index;
    }

    void run_action(const ScriptLine& line) {
        const auto [word, rest] = split_word(line.text);
        const std::string keyword = lower(word);
        // Ends the program through fail_script(), so the code after a call can rely on the kind.
        const auto wrong_kind = [&](int index, const char* wanted) {
            fail_script(line, quoted(line) + ": control " + std::to_string(dialog_.control(index).id) + " is a " +
                                  kind_name(dialog_.control(index).kind) + "; " + keyword + " needs " + wanted);
        };
        if (keyword == "press") {
            const int index = control_for(line, rest, "pressed");
            if (!has_caption(dialog_.control(index).kind)) wrong_kind(index, "a button, check box or radio button");
            // Remembered for script_ended(), which words its message differently when OK was
            // pressed but the dialog stayed open.
            if (dialog_.control(index).id == kOk) ok_pressed_ = true;
            dialog_.press(index);
        } else if (keyword == "set") {
            // The first word names the control and the remainder is the text. Fields and combo
            // boxes have no caption to resolve, so the name has to be a number, as in `set 1550
            // A.DIC`.
            const auto [name, text] = split_word(rest);
            const int index = control_for(line, name, "set");
            if (!takes_text(dialog_.control(index).kind)) wrong_kind(index, "a field or combo box");
            dialog_.type(index, std::string(text));
        } else if (keyword == "select") {
            const auto [name, text] = split_word(rest);
            const int index = control_for(line, name, "selected");
            if (!takes_items(dialog_.control(index).kind)) wrong_kind(index, "a list or combo box");
            std::string error;
            // Items may be given by index or exact text. A refused choice ends the program with
            // the reason left in error, before the dialog is changed.
            std::optional<std::vector<int>> selected = dialog_.parse_items(index, text, error);
            if (!selected) fail_script(line, quoted(line) + ": " + error);
            dialog_.pick(index, std::move(*selected));
        } else if (keyword == "focus") {
            // Any enabled control except a label can be entered, so there is no further test of
            // its kind.
            dialog_.enter(control_for(line, rest, "entered"));
        } else if (keyword == "expect") {
            // The opening `expect` was already used up in run(), so one found here means the
            // script thinks this dialog has closed.
            fail_script(line, quoted(line) + " waits for another dialog, but " + dialog_.name() +
                                  " is still shown (a press of OK or Cancel closes it)");
        } else if (keyword == "answer") {
            fail_script(line, quoted(line) + " answers a message box, and no message box is open; " +
                                  dialog_.name() + " is waiting" + what_it_says(dialog_));
        } else {
            fail_script(line, quoted(line) + " is no action; a line is expect, set, focus, press, select or answer");
        }
    }

    DialogDriver& dialog_;
    bool ok_pressed_ = false;   // in this show
};

}  // namespace

bool dialog_script_set() {
    ScriptState& state = script_state();
    // The environment is read at most once, on the first question. A script given earlier through
    // use_dialog_script() takes its place, even an empty path.
    if (!state.chosen) {
        const char* path = std::getenv("KALV_DIALOG_SCRIPT");
        load_script(path != nullptr ? path : "");
    }
    return !state.path.empty();
}

// Asking dialog_script_set() first loads the script if need be, so an unread script is not
// mistaken for a finished one. Without a script the answer is false.
bool dialog_script_ended() { return dialog_script_set() && peek_script_line() == nullptr; }

void use_dialog_script(const std::string& path) { load_script(path); }

// Reads the script's current line without loading the script, so dialog_script_set() must have
// been called before; otherwise the box counts as unanswered.
int script_box(std::string_view title, std::string_view text, BoxButtons buttons) {
    const ScriptLine* line = peek_script_line();
    if (line == nullptr) return unanswered_box_result(buttons);
    const auto [keyword, rest] = split_word(line->text);
    if (lower(keyword) != "answer") {
        // The line is left in place, as it belongs to whatever opens next. If the line is an
        // `answer`, though, an OK-only box uses it up and checks it like other boxes.
        if (buttons == BoxButtons::Ok) return kOk;   // an OK-only box needs no answer
        fail_script(*line, "a message box is open (" + quoted_text(box_line(title, text)) + "), and " +
                               quoted(*line) + " does not answer it; it wants " + wanted_answers(buttons));
    }
    consume_script_line();
    const std::optional<int> answer = parse_box_answer(rest);
    const std::vector<int> allowed = box_answers(buttons);
    // An answer that can be parsed must also belong to this box: for Yes/No the allowed results
    // are 6 and 7, so `answer 7` gives No, while `answer cancel` parses to kCancel and ends the
    // program.
    if (!answer || std::find(allowed.begin(), allowed.end(), *answer) == allowed.end()) {
        fail_script(*line, quoted(*line) + " does not fit the message box that is open (" +
                               quoted_text(box_line(title, text)) + "); it wants " + wanted_answers(buttons));
    }
    return *answer;
}

// A new object for every show makes the record of a pressed OK start afresh, while the place in
// the script carries over.
int ScriptBackend::show_dialog(DialogDriver& dialog) { return ScriptedDialog(dialog).run(); }

}  // namespace kalv::platform
