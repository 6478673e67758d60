/*
 * Runs dialogs and message boxes whose answers come from a script, a desktop window, the terminal
 * or nobody. Dialog::show() asks input_source() which of these applies and hands the dialog's
 * State to that backend; the backends turn their input into the same actions (press, type_text,
 * pick_items, focus, end), which change ControlState and run the caller's callbacks. A show lasts
 * until end() has set `ended`, or until the input runs out, which gives kCancel. The script
 * position, the listeners and the dialog counter sit in one process-wide InputState, so a box or
 * dialog opened inside a callback reads on in the same script.
 */
#include "platform/dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/files.h"
#include "platform/terminal_input.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_text.h"
#include "platform/window_backend.h"
#include "resources/dialog_definition.h"

namespace kalv::platform {

using resources::ControlDefinition;
using resources::ControlKind;
using resources::DialogDefinition;

namespace {

// ---- text helpers -----------------------------------------------------------

// The first blank-separated word and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    // Trimmed first, so that a leading blank is not taken for the end of an empty word: "  set 12
    // a b" gives "set" and "12 a b". An empty first word therefore means that the text was blank.
    text = trim(text);
    // isspace() is undefined for negative values, so the loop passes each byte as unsigned char; a
    // byte above 127 would be negative where char is signed.
    std::size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

// Peels words off the front until split_word() finds none, so blank text gives an empty list. The
// views point into the caller's text, which has to outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (auto [word, rest] = split_word(text); !word.empty(); std::tie(word, rest) = split_word(rest)) {
        words.push_back(word);
    }
    return words;
}

// "TITLE: text", as boxes are written where nobody answers them.
std::string box_line(std::string_view title, std::string_view text) {
    // Without a title the colon would stand alone at the front.
    if (title.empty()) return std::string(text);
    return std::string(title) + ": " + std::string(text);
}

// ---- input state ------------------------------------------------------------

struct ScriptLine {
    int number = 0;     // line number in the file, for messages
    std::string text;   // without surrounding blanks
};

// What chooses and feeds the input, shared by the dialogs and boxes of the process. next_line is
// the index of the first script line not yet consumed; it is not reset between dialogs, so one
// script runs through a whole chain of them.
struct InputState {
    bool batch = false;
    // Unset, isatty() on standard input decides; set, this value wins.
    std::optional<bool> terminal_override;
    bool script_chosen = false;   // KALV_DIALOG_SCRIPT read, or a script given by a test
    std::string script_path;      // empty: no script
    std::vector<ScriptLine> script;
    std::size_t next_line = 0;
    // Searched before the built-in definitions, see find_definition().
    std::vector<DialogDefinition> test_dialogs;
    std::function<void(std::string_view)> unattended_listener;
    std::function<void(std::string_view)> failure_listener;
    long long dialogs_shown = 0;  // tells when another dialog came between
};

// Built on the first call, so that code running during static initialisation can use it too.
InputState& input_state() {
    static InputState state;
    return state;
}

// What went to standard error because nobody answers, for the listener.
void tell_unattended(std::string_view text) {
    const auto& listener = input_state().unattended_listener;
    if (listener) listener(text);
}

// Reports and ends the process. Callers depend on it not returning: State::at() dereferences its
// pointer right after the check. std::exit() does not unwind the stack, so the locals of the
// dialogs that are open are not destroyed.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "kalvenstat: " << message << std::endl;
    // Taken first, so that a failure while it runs cannot come back here.
    if (const auto listener = std::exchange(input_state().failure_listener, nullptr)) listener(message);
    std::exit(kDialogFailureExitCode);
}

// The script as messages name it: its file name, which the user gave.
std::string script_name() {
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0, which keeps the whole path.
    const std::string& path = input_state().script_path;
    return path.substr(path.rfind('/') + 1);
}

// A script line as its messages quote it.
std::string quoted(const ScriptLine& line) { return "`" + line.text + "`"; }

[[noreturn]] void fail_script(const ScriptLine& line, const std::string& message) {
    fail("dialog script " + script_name() + ", line " + std::to_string(line.number) + ": " + message);
}

// Replaces the script and starts at its first line. An empty path leaves no script but still sets
// script_chosen, so that input_source() does not turn to the environment afterwards.
void load_script(const std::string& path) {
    InputState& state = input_state();
    state.script_chosen = true;
    state.script_path = path;
    state.script.clear();
    state.next_line = 0;
    if (path.empty()) return;
    std::ifstream file(path);
    if (!file) fail("cannot read the dialog script " + path + ": " + file_read_problem(path));
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        state.script.push_back({number, std::string(text)});
    }
}

bool terminal_input() {
    const InputState& state = input_state();
    if (state.terminal_override) return *state.terminal_override;
    return isatty(STDIN_FILENO) != 0;
}

// The next action of the script, or nullptr when the script has ended.
const ScriptLine* peek_script_line() {
    // The pointer leads into state.script and holds until load_script() replaces the lines.
    // Consuming a line just moves the index, which is why callers may consume first and still
    // quote the line in a message.
    const InputState& state = input_state();
    if (state.next_line >= state.script.size()) return nullptr;
    return &state.script[state.next_line];
}

void consume_script_line() { ++input_state().next_line; }

// Takes a word in any case, its first letter, or a number that is then the button's code itself.
// The result need not belong to the box that is open; the callers compare it with box_answers().
std::optional<int> parse_answer(std::string_view text) {
    const std::string word = lower(trim(text));
    if (word == "ok" || word == "o") return kOk;
    if (word == "cancel" || word == "c") return kCancel;
    if (word == "yes" || word == "y") return kYes;
    if (word == "no" || word == "n") return kNo;
    return parse_int(word);
}

// The order counts: terminal_box() takes the first answer for an empty line, so Enter at a Yes/No
// question means Yes.
std::vector<int> box_answers(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok: return {kOk};
        case BoxButtons::OkCancel: return {kOk, kCancel};
        case BoxButtons::YesNo: return {kYes, kNo};
    }
    return {kOk};
}

// The answer of a box that nobody can answer: OK for an OK-only box, else
// Cancel, also for a Yes/No question, so that its caller can tell "no answer"
// from No and need not ask again.
int unanswered_box_result(BoxButtons buttons) {
    return buttons == BoxButtons::Ok ? kOk : kCancel;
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

// Takes the answer from the next script line. An OK-only box consumes that line just when it is an
// `answer`; another action stays for the dialog underneath, so scripts need not mention plain
// messages. A box with a choice has to be answered or the run stops, except when the script has
// already ended.
int script_box(BoxButtons buttons) {
    const ScriptLine* line = peek_script_line();
    if (line == nullptr) return unanswered_box_result(buttons);
    const auto [keyword, rest] = split_word(line->text);
    if (lower(keyword) != "answer") {
        if (buttons == BoxButtons::Ok) return kOk;   // an OK-only box needs no answer
        fail_script(*line, "a message box is open, and " + quoted(*line) + " does not answer it; it wants " +
                               wanted_answers(buttons));
    }
    consume_script_line();
    const std::optional<int> answer = parse_answer(rest);
    const std::vector<int> allowed = box_answers(buttons);
    // Parsing is not enough: `answer YES` is a known word, but it is refused at an OK/Cancel box.
    if (!answer || std::find(allowed.begin(), allowed.end(), *answer) == allowed.end()) {
        fail_script(*line, quoted(*line) + " does not fit the message box that is open; it wants " +
                               wanted_answers(buttons));
    }
    return *answer;
}

// Esc and Ctrl-C answer a box as Cancel would (OK when it has only OK); F1
// finds no Help there and the box asks again.
int terminal_box(BoxButtons buttons) {
    const char* question = buttons == BoxButtons::Ok       ? "Press Enter."
                           : buttons == BoxButtons::YesNo ? "yes or no?"
                                                          : "ok or cancel?";
    const std::vector<int> allowed = box_answers(buttons);
    for (;;) {
        std::cerr << question << '\n';
        const TypedLine line = read_typed_line();
        // Closed input has to leave the loop, since asking again could bring no answer.
        if (line.end == LineEnd::Closed || line.end == LineEnd::Cancel) return unanswered_box_result(buttons);
        if (line.end == LineEnd::Help) continue;
        // Whatever was typed counts as Enter here, as there is nothing to choose.
        if (buttons == BoxButtons::Ok) return kOk;
        if (trim(line.text).empty()) return allowed.front();
        const std::optional<int> answer = parse_answer(line.text);
        // Anything else falls through to the loop, which puts the question again.
        if (answer && std::find(allowed.begin(), allowed.end(), *answer) != allowed.end()) {
            return *answer;
        }
    }
}

// A registered test dialog hides the built-in one with its number. The pointer may lead into
// test_dialogs, whose elements move when another dialog is registered, so State keeps a copy of
// the definition.
const DialogDefinition* find_definition(int number) {
    for (const DialogDefinition& definition : input_state().test_dialogs) {
        if (definition.number == number) return &definition;
    }
    return resources::find_dialog_definition(number);
}

const char* kind_name(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label: return "label";
        case ControlKind::Edit: return "field";
        case ControlKind::CheckBox: return "check box";
        case ControlKind::RadioButton: return "radio button";
        case ControlKind::List: return "list";
        case ControlKind::Combo: return "combo box";
        case ControlKind::Button: return "button";
    }
    return "control";
}

// The kinds that are pressed. resolve() finds these by caption as well as by number; the other
// kinds go by number alone.
bool has_caption(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::CheckBox ||
           kind == ControlKind::RadioButton;
}

// The kinds whose ControlState::text is the user's value and not a caption. A combo box belongs
// here and to takes_items(), having both a field and a list.
bool takes_text(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::Combo; }

bool takes_items(ControlKind kind) { return kind == ControlKind::List || kind == ControlKind::Combo; }

// A caption as the terminal shows it: the desktop's accelerator marks
// ("&HELP") are dropped, "&&" stands for '&'.
std::string shown_text(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the mark and copies the character behind it unseen, so the second '&' of a
        // pair is not read as a mark itself. An '&' that ends the text is kept, as nothing follows
        // it.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A control during the life of its dialog: `definition` stays as it was given, the rest changes
// with the user and the program. The indexes in `selection` refer to `items`, so replacing the
// items has to clear the selection, as Dialog::set_items() does.
struct ControlState {
    ControlDefinition definition{};
    std::string text;   // caption, field text or the text of a combo's field
    bool checked = false;
    std::vector<std::string> items;
    std::vector<int> selection;   // ascending item indexes
    bool enabled = true;
    DialogCallback callback;

    int id() const { return definition.id; }
    ControlKind kind() const { return definition.kind; }
};

}  // namespace

// ---- the dialog ---------------------------------------------------------------

struct Dialog::State {
    // The Dialog that holds this State, handed to its callbacks. The reference ties a State to the
    // one object it was built for.
    Dialog& owner;
    DialogDefinition definition;
    std::string title;
    std::vector<ControlState> controls;
    // True while show() runs. It stops the same dialog from being shown inside itself and makes
    // end() do nothing outside a show.
    bool showing = false;
    // Set by end(). The script and terminal loops stop at it, and steps that follow a callback
    // look at it before they go on with the dialog.
    bool ended = false;
    std::optional<TypedLine> typed_ahead;  // an action typed at a page's pause
    int default_list = 0;  // the list a number or name typed alone picks from
    int exit_code = kCancel;
    bool ok_pressed = false;  // by the script, in this show()

    // Builds the controls in the order of the definition; the listing, the snapshots and the
    // driver's indexes all go by that order. A check box or radio button starts checked when its
    // initial value is "1", a field or combo box starts with its initial value as text, and other
    // controls hold their caption. Lists start without items until set_items() fills them.
    State(Dialog& dialog, const DialogDefinition& source)
        : owner(dialog), definition(source), title(source.title) {
        for (const ControlDefinition& control : source.controls) {
            ControlState state;
            state.definition = control;
            state.checked = control.initial == "1" &&
                            (control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton);
            state.text = takes_text(control.kind) ? control.initial : control.text;
            controls.push_back(std::move(state));
        }
    }

    std::string name() const {
        return "dialog " + std::to_string(definition.number) + " (" + title + ")";
    }

    // Returns the first control with that number, or nullptr.
    ControlState* find(int id) {
        for (ControlState& control : controls) {
            if (control.id() == id) return &control;
        }
        return nullptr;
    }

    // For the program's own calls, where an unknown number ends the process. What a user or a
    // script names goes through find() or resolve(), which return nullptr so that the mistake can
    // be reported in its own words.
    ControlState& at(int id) {
        ControlState* control = find(id);
        if (control == nullptr) fail(name() + " has no control " + std::to_string(id));
        return *control;
    }

    // A control named by its number or, for buttons and boxes, by its caption.
    ControlState* resolve(std::string_view name) {
        name = trim(name);
        // Text that parses as a number is looked up as a number alone, so a button captioned "1"
        // is not found by that caption.
        if (const std::optional<int> id = parse_int(name)) return find(*id);
        for (ControlState& control : controls) {
            // The caption as defined or as the terminal shows it.
            if (has_caption(control.kind()) && (same_ignoring_case(trim(control.text), name) ||
                                                same_ignoring_case(trim(shown_text(control.text)), name)))
                return &control;
        }
        return nullptr;
    }

    // Leaves exactly one button of the group checked. The chosen one is in the group too, so it
    // has to be set after the loop has cleared them.
    void check_radio(ControlState& chosen) {
        for (ControlState& control : controls) {
            if (control.kind() == ControlKind::RadioButton && control.definition.group == chosen.definition.group) {
                control.checked = false;
            }
        }
        chosen.checked = true;
    }

    // Brings a choice into the form that the rest relies on: ascending, without duplicates, inside
    // the item range. With four items, {3, 1, 3, 9, -1} becomes {1, 3}. Runs no callback.
    void set_selection(ControlState& control, std::vector<int> selected) {
        // Sorted before unique(), which drops equal values just where they are neighbours.
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        std::erase_if(selected, [&](int item) { return item < 0 || item >= static_cast<int>(control.items.size()); });
        // After the sort this keeps the lowest index, not the one named first.
        if (control.kind() == ControlKind::Combo && selected.size() > 1) selected.erase(selected.begin() + 1, selected.end());
        control.selection = std::move(selected);
        // The field follows the picked item. An empty choice leaves the text alone, because a
        // combo box may hold text that is none of its items.
        if (control.kind() == ControlKind::Combo && !control.selection.empty()) {
            control.text = control.items[control.selection.front()];
        }
    }

    // The callback may change other controls, end this dialog or show another one, so code that
    // goes on afterwards has to check `ended` and read the state afresh.
    void run_callback(ControlState& control, DialogEvent event) {
        if (!control.callback) return;
        // A copy, so that a callback may replace itself with on().
        const DialogCallback callback = control.callback;
        callback(owner, control.id(), event);
    }

    // ---- the user's actions, the same from a script and from the terminal ----

    void press(ControlState& control) {
        switch (control.kind()) {
            case ControlKind::Button:
                // A callback replaces the button's own closing: the dialog stays open until the
                // callback calls end(), which lets an OK handler refuse a wrong field. Without a
                // callback the button's number becomes the result of show().
                if (control.callback) {
                    run_callback(control, DialogEvent::Pressed);
                } else {
                    end(control.id());
                }
                return;
            case ControlKind::CheckBox:
                // The state changes before the callback runs, so the handler reads the new value.
                control.checked = !control.checked;
                run_callback(control, DialogEvent::Changed);
                return;
            case ControlKind::RadioButton:
                check_radio(control);
                run_callback(control, DialogEvent::Changed);
                return;
            // Labels, fields, lists and combo boxes have nothing to press.
            default:
                return;
        }
    }

    // Replaces the text and keeps a combo box's selection in step with it: the first item equal to
    // the text, in exact case, is selected, else none. With items "red" and "blue", "blue" selects
    // item 1 and "Blue" nothing.
    void type_text(ControlState& control, std::string text) {
        control.text = std::move(text);
        if (control.kind() == ControlKind::Combo) {
            const auto found = std::find(control.items.begin(), control.items.end(), control.text);
            control.selection.clear();
            if (found != control.items.end()) control.selection.push_back(static_cast<int>(found - control.items.begin()));
        }
        run_callback(control, DialogEvent::Changed);
    }

    // The user's way to choose, which tells the callback. Dialog::set_selection() calls
    // set_selection() directly, so a choice made by the program runs no callback.
    void pick_items(ControlState& control, std::vector<int> selected) {
        set_selection(control, std::move(selected));
        run_callback(control, DialogEvent::Changed);
    }

    // Nothing records which control was entered; the callback is the whole effect.
    void focus(ControlState& control) { run_callback(control, DialogEvent::Focused); }

    // Just marks the dialog: the backend leaves its loop once the running callback has returned,
    // so code after end() in a callback still runs. A second call before that replaces the code.
    void end(int code) {
        if (!showing) return;
        ended = true;
        exit_code = code;
    }

    // Items named by 0-based index or exact text; the whole text may be one
    // item holding blanks. Sets `error` and returns nullopt when one is unknown.
    std::optional<std::vector<int>> parse_items(const ControlState& control, std::string_view text,
                                                std::string& error) const {
        const auto index_of = [&](std::string_view item) -> std::optional<int> {
            const auto found = std::find(control.items.begin(), control.items.end(), item);
            if (found == control.items.end()) return std::nullopt;
            return static_cast<int>(found - control.items.begin());
        };
        text = trim(text);
        // Empty text is a valid choice, the one that clears the selection.
        if (text.empty()) return std::vector<int>{};
        // An item with blanks, such as "New York", has to be tried whole before the text is split.
        // Text that reads as a number is left to the loop below, where an index goes before a
        // name.
        if (const std::optional<int> whole = index_of(text); whole && !parse_int(text)) return std::vector<int>{*whole};
        std::vector<int> selected;
        for (const std::string_view word : split_words(text)) {
            std::optional<int> item = parse_int(word);
            // A number outside the range may still be a name: with the three items "1980", "1990"
            // and "2000", `1` picks "1990" and `1980` picks the item of that name.
            if (!item || *item < 0 || *item >= static_cast<int>(control.items.size())) item = index_of(word);
            if (!item) {
                error = "no item \"" + std::string(word) + "\" in " + kind_name(control.kind()) + " " +
                        std::to_string(control.id());
                return std::nullopt;
            }
            selected.push_back(*item);
        }
        // Counted before set_selection() would silently cut the choice down to one item.
        if (control.kind() == ControlKind::Combo && selected.size() > 1) {
            error = "combo box " + std::to_string(control.id()) + " takes one item";
            return std::nullopt;
        }
        return selected;
    }

    // ---- without input ----

    // One line on standard error: the text of a dialog that only shows text
    // (a message); for a dialog with fields, that its script ended before
    // closing it, followed by the texts it shows, for the script's writer;
    // or else which dialog was cancelled, since nobody can act on its
    // controls.
    int show_unanswered(bool script_ended) const {
        std::string labels;
        for (const ControlState& control : controls) {
            if (control.kind() != ControlKind::Label || trim(control.text).empty()) continue;
            if (!labels.empty()) labels += ' ';
            labels += trim(control.text);
        }
        std::string line;
        // A script may end at a dialog that just shows text, which is then reported as a message.
        // Where there are fields, the early end is reported as such, and ok_pressed separates an
        // OK that was refused from one that was not given.
        if (script_ended && has_fields()) {
            line = "the dialog script " + script_name() +
                   (ok_pressed ? " ended while " + name() + " was still shown (OK did not close it)"
                               : " ended before OK was pressed in " + name());
        } else if (!has_fields()) {
            line = box_line(title, labels);
        } else {
            // A blank title would leave the line without a name, so the dialog's number stands in.
            const std::string shown = trim(title).empty() ? "Dialog " + std::to_string(definition.number)
                                                          : std::string(trim(title));
            line = shown + ": cancelled, no terminal to answer it";
        }
        std::cerr << line << std::endl;
        // The listener gets this one line; the labels written below go to standard error alone.
        tell_unattended(line);
        if (script_ended && has_fields() && !labels.empty()) std::cerr << box_line(title, labels) << std::endl;
        // Returned without end() and without running a callback, so no Cancel handler sees this.
        return kCancel;
    }

    // Check boxes and radio buttons count as fields here, so that a dialog holding one is not
    // taken for a plain message.
    bool has_fields() const {
        return std::any_of(controls.begin(), controls.end(), [](const ControlState& control) {
            return control.kind() != ControlKind::Label && control.kind() != ControlKind::Button;
        });
    }

    // ---- script backend ----

    int show_from_script() {
        // An `expect` line is optional and is checked as the first line of a show. It stops a
        // script that has reached another dialog than its writer meant before it can press
        // anything there.
        if (const ScriptLine* line = peek_script_line()) {
            const auto [keyword, rest] = split_word(line->text);
            if (lower(keyword) == "expect") {
                consume_script_line();
                const std::optional<int> expected = parse_int(rest);
                if (!expected) fail_script(*line, quoted(*line) + " needs a dialog number, as in `expect 153`");
                if (*expected != definition.number) {
                    fail_script(*line, quoted(*line) + " waits for dialog " + std::to_string(*expected) + ", but " +
                                           name() + " is shown");
                }
            }
        }
        while (!ended) {
            // Looked up afresh each round, since the last action may have opened a box or dialog
            // that consumed lines of its own.
            const ScriptLine* line = peek_script_line();
            if (line == nullptr) return show_unanswered(true);
            // Consumed before it runs, so that what the action opens reads the following line:
            // after `press 1` opens a box, `answer OK` on the next line goes to that box.
            consume_script_line();
            run_script_action(*line);
        }
        return exit_code;
    }

    // Finds the control or ends the process, since a script cannot be asked again: unknown,
    // disabled and label controls are all refused with the line quoted. `action` is the participle
    // that completes the message about labels.
    ControlState& script_control(const ScriptLine& line, std::string_view name, std::string_view action) {
        ControlState* control = resolve(name);
        if (control == nullptr) {
            fail_script(line, quoted(line) + ": " + this->name() + " has no control \"" + std::string(name) + "\"");
        }
        const std::string which = "control " + std::to_string(control->id());
        if (!control->enabled) fail_script(line, quoted(line) + ": " + which + " is disabled in " + this->name());
        if (control->kind() == ControlKind::Label) {
            fail_script(line, quoted(line) + ": " + which + " is a label in " + this->name() + "; it cannot be " +
                                  std::string(action));
        }
        return *control;
    }

    void run_script_action(const ScriptLine& line) {
        const auto [word, rest] = split_word(line.text);
        const std::string keyword = lower(word);
        // Does not return, because fail_script() ends the process; the code after each check may
        // take the kind as given.
        const auto wrong_kind = [&](const ControlState& control, const char* wanted) {
            fail_script(line, quoted(line) + ": control " + std::to_string(control.id()) + " is a " +
                                  kind_name(control.kind()) + "; " + keyword + " needs " + wanted);
        };
        if (keyword == "press") {
            ControlState& control = script_control(line, rest, "pressed");
            if (!has_caption(control.kind())) wrong_kind(control, "a button, check box or radio button");
            // Noted even if the handler then keeps the dialog open, so that show_unanswered() can
            // say that OK did not close it.
            if (control.id() == kOk) ok_pressed = true;
            press(control);
        } else if (keyword == "set") {
            // Just the control's number is split off, and the rest is the value with its inner
            // blanks: `set 12 two words` fills in "two words", and `set 12` empties the field.
            const auto [name, text] = split_word(rest);
            ControlState& control = script_control(line, name, "set");
            if (!takes_text(control.kind())) wrong_kind(control, "a field or combo box");
            type_text(control, std::string(text));
        } else if (keyword == "select") {
            const auto [name, text] = split_word(rest);
            ControlState& control = script_control(line, name, "selected");
            if (!takes_items(control.kind())) wrong_kind(control, "a list or combo box");
            std::string error;
            // Here a number is an item's index: `select 7 1` picks the second item of combo box 7,
            // while `set 7 1` puts the text "1" into its field.
            std::optional<std::vector<int>> selected = parse_items(control, text, error);
            if (!selected) fail_script(line, quoted(line) + ": " + error);
            pick_items(control, std::move(*selected));
        } else if (keyword == "focus") {
            focus(script_control(line, rest, "entered"));
        } else if (keyword == "expect") {
            fail_script(line, quoted(line) + " waits for another dialog, but " + name() +
                                  " is still shown (a press of OK or Cancel closes it)");
        } else if (keyword == "answer") {
            fail_script(line, quoted(line) + " answers a message box, and no message box is open; " + name() +
                                  " is waiting");
        } else {
            fail_script(line, quoted(line) + " is no action; a line is expect, set, focus, press, select or answer");
        }
    }

    // ---- terminal backend ----
    //
    // A dialog is listed in the reading order of its definition: a field on a
    // line of its own after its label (the static text before it, or its
    // caption), buttons and boxes side by side as the width allows, and the
    // items of lists and combo boxes in columns. A listing longer than the
    // terminal pages.

    // The label shown before a field: its caption, else the static text just
    // before it in the definition (which is then not shown on its own).
    std::string field_label(std::size_t index) const {
        const ControlState& control = controls[index];
        // The caption is read from the definition, because a field's own `text` holds the user's
        // value.
        if (!trim(control.definition.text).empty()) return shown_text(control.definition.text);
        // The live text of the label is used, so a label changed with set_text() shows its new
        // wording beside the field.
        if (index > 0 && labels_next_field(index - 1)) return shown_text(controls[index - 1].text);
        return {};
    }

    // A static text directly before a field without a caption labels it.
    bool labels_next_field(std::size_t index) const {
        // field_label() and control_lines() both ask this, one to borrow the label and the other
        // to leave it out, so the text appears once.
        if (controls[index].kind() != ControlKind::Label || trim(controls[index].text).empty()) return false;
        if (index + 1 >= controls.size()) return false;
        const ControlState& next = controls[index + 1];
        // Buttons, check boxes and radio buttons bring their own caption and take no label from
        // the text before them.
        const bool field = takes_text(next.kind()) || next.kind() == ControlKind::List;
        return field && trim(next.definition.text).empty();
    }

    // One control as the user addresses it: its number and state.
    static std::string segment(const ControlState& control) {
        // The number comes first because it is what the user types. A disabled, checked box 12
        // captioned "&Log" gives "12 [x] Log (disabled)"; a list with items 0 and 3 selected gives
        // "7 [0 3]". A label returns its bare text, since it cannot be acted on.
        std::string text = std::to_string(control.id()) + " ";
        switch (control.kind()) {
            case ControlKind::Label: return shown_text(control.text);
            case ControlKind::Button: text += "<" + shown_text(control.text) + ">"; break;
            case ControlKind::CheckBox: text += (control.checked ? "[x] " : "[ ] ") + shown_text(control.text); break;
            case ControlKind::RadioButton: text += (control.checked ? "(*) " : "( ) ") + shown_text(control.text); break;
            case ControlKind::Edit:
            case ControlKind::Combo: text += "[" + control.text + "]"; break;
            case ControlKind::List: {
                std::string picked;
                for (const int item : control.selection) picked += (picked.empty() ? "" : " ") + std::to_string(item);
                text += "[" + picked + "]";
                break;
            }
        }
        if (!control.enabled) text += " (disabled)";
        return text;
    }

    // The items of a list or combo box in columns, filled downwards, a '*'
    // after the number of a selected one; empty items are left out (they
    // only stand for "none").
    static std::vector<std::string> item_lines(const ControlState& control, int width) {
        std::vector<std::string> cells;
        // The width of the largest index, so that the numbers line up: twelve items end at 11, so
        // item 3 is padded to two places.
        std::size_t digits = std::to_string(control.items.empty() ? 0 : control.items.size() - 1).size();
        for (std::size_t i = 0; i < control.items.size(); ++i) {
            if (trim(control.items[i]).empty()) continue;
            const bool selected = std::find(control.selection.begin(), control.selection.end(),
                                            static_cast<int>(i)) != control.selection.end();
            // The number is the true index even after blank items were left out, because the user
            // types it back and numbered_item() looks it up in `items`.
            std::string number = std::to_string(i);
            number.insert(0, digits - number.size(), ' ');
            cells.push_back(number + (selected ? "*" : " ") + control.items[i]);
        }
        return in_columns(cells, width);
    }

    // The lines that show the controls of the dialog that `shown` picks, laid
    // out to the width; the items of lists and combo boxes where `items` says.
    std::vector<std::string> control_lines(int width, const std::vector<bool>& shown,
                                           const std::vector<bool>& items) const {
        // One column stays free, and at least 20 are assumed, so that a very small reported width
        // still gives usable lines. 80 columns leave room for 79.
        const std::size_t room = static_cast<std::size_t>(std::max(width - 1, 20));
        std::vector<std::string> lines;
        std::string current;
        const auto flush = [&] {
            if (!current.empty()) lines.push_back(current);
            current.clear();
        };
        // Adds a text to the line being built, or starts a new line for it. The 3 stands for the
        // blanks between two texts: with room for 79, a line of 60 takes another 16 (60 + 3 + 16 =
        // 79), while 17 go to the next line.
        const auto put = [&](const std::string& text, bool own_line) {
            if (own_line || current.empty() || current.size() + 3 + text.size() > room) {
                flush();
                std::vector<std::string> parts = wrapped(text, room);
                // The last piece of a wrapped text stays open as the current line, so that a
                // button after it can still join it.
                current = parts.empty() ? std::string() : parts.back();
                if (!parts.empty()) parts.pop_back();
                for (std::string& part : parts) lines.push_back(std::move(part));
            } else {
                current += "   " + text;
            }
        };
        bool after_field = false;  // boxes start a line of their own after a field
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (!shown[i]) continue;
            const ControlState& control = controls[i];
            switch (control.kind()) {
                case ControlKind::Label:
                    // A label that its field has taken over is skipped, but just when the field is
                    // shown too. When show_changes() picks the label alone, nothing else would
                    // carry its text.
                    if (trim(control.text).empty() || (labels_next_field(i) && shown[i + 1])) break;
                    put(shown_text(control.text), true);
                    after_field = false;
                    break;
                case ControlKind::Edit:
                case ControlKind::Combo:
                case ControlKind::List: {
                    const std::string label = field_label(i);
                    put((label.empty() ? "" : label + "  ") + segment(control), true);
                    std::vector<std::string> item_block = items[i] ? item_lines(control, width)
                                                                   : std::vector<std::string>();
                    if (!item_block.empty()) {
                        // The field's line is still being built; it has to be written out before
                        // its items, or they would come above it.
                        flush();
                        for (std::string& line : item_block) lines.push_back(std::move(line));
                    }
                    after_field = true;
                    break;
                }
                // A button may join a field's line and leaves after_field as it is, so a check box
                // behind field and button still starts a line of its own.
                case ControlKind::Button: put(segment(control), false); break;
                default:
                    put(segment(control), after_field);
                    after_field = false;
                    break;
            }
        }
        flush();
        return lines;
    }

    // Breaks a text into lines of at most `room` bytes, at blanks where it can. Blank text gives
    // no lines.
    static std::vector<std::string> wrapped(const std::string& text, std::size_t room) {
        std::vector<std::string> lines;
        std::string_view rest = trim(text);
        while (rest.size() > room) {
            // The search includes position `room` itself, so a word that ends right at the edge
            // still fits: with room 9, "Print the listing" is cut at the blank at position 9 into
            // "Print the" and "listing".
            std::size_t cut = rest.rfind(' ', room);
            // A word longer than the line has no blank to cut at and is split at the edge. A cut
            // of npos would make substr() below throw, and a cut of 0 would take nothing off and
            // loop without end.
            if (cut == std::string_view::npos || cut == 0) cut = room;
            lines.emplace_back(trim(rest.substr(0, cut)));
            rest = trim(rest.substr(cut));
        }
        if (!rest.empty()) lines.emplace_back(rest);
        return lines;
    }

    // Writes the whole dialog, laid out for the terminal's size at this moment, so a resized
    // terminal is followed at the next listing.
    void list_controls() {
        const TerminalSize size = terminal_size();
        std::vector<std::string> lines{"== " + title + " =="};
        const std::vector<bool> all(controls.size(), true);
        for (std::string& line : control_lines(size.columns, all, all)) lines.push_back(std::move(line));
        // One line of keys, so that the Command Screen fits 24 rows.
        const std::size_t room = static_cast<std::size_t>(std::max(size.columns - 1, 20));
        for (std::string& line :
             wrapped("NUMBER acts; NUMBER TEXT fills/picks; ? lists; Enter is OK, Esc Cancel, F1 Help", room))
            lines.push_back(std::move(line));
        // The user may already answer at a page's pause. That line is kept for show_in_terminal(),
        // which runs it before it reads another.
        if (std::optional<TypedLine> typed = write_paged(lines, size)) typed_ahead = std::move(*typed);
    }

    // What the user sees of their action: every control it changed,
    // directly or through a handler (a message in a static text too).
    struct Snapshot {
        std::string text;
        bool checked = false;
        std::vector<std::string> items;
        std::vector<int> selection;
        bool enabled = true;
        // The defaulted comparison covers all members, so a member added here is compared without
        // further code.
        bool operator==(const Snapshot&) const = default;
    };

    std::vector<Snapshot> snapshot() const {
        std::vector<Snapshot> states;
        for (const ControlState& control : controls)
            states.push_back({control.text, control.checked, control.items, control.selection, control.enabled});
        return states;
    }

    // Compares by position, which works because the list of controls is fixed once the State is
    // built. `before` has to come from snapshot() of this same dialog.
    void show_changes(const std::vector<Snapshot>& before) const {
        const std::vector<Snapshot> after = snapshot();
        std::vector<bool> changed(controls.size(), false);
        std::vector<bool> new_items(controls.size(), false);  // a choice alone shows in the field
        bool any = false;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            changed[i] = !(before[i] == after[i]);
            // Items are listed again when the list itself changed. Picking an item changes just
            // the selection, and the field's own line shows that.
            new_items[i] = before[i].items != after[i].items;
            any = any || changed[i];
        }
        if (!any) return;
        for (const std::string& line : control_lines(terminal_size().columns, changed, new_items))
            std::cerr << terminal_line(line) << '\n';
    }

    // Runs one action of the user and shows what it changed; after another
    // dialog came between, the whole dialog again.
    template <class Action>
    void act(Action&& action) {
        // Both are taken before the action, which may change any control through its callbacks.
        // The counter grows with each Dialog::show(), so a different value afterwards means that
        // another dialog was listed below this one; message boxes do not count.
        const std::vector<Snapshot> before = snapshot();
        const long long dialogs_before = input_state().dialogs_shown;
        action();
        // A dialog that is closing prints nothing more.
        if (ended) return;
        if (input_state().dialogs_shown != dialogs_before) {
            list_controls();
        } else {
            show_changes(before);
        }
    }

    // Whether the user may act on the control; says why not.
    static bool usable(const ControlState& control) {
        // The terminal's counterpart of script_control(): the user is told and can type again,
        // where a script would end the program.
        if (control.kind() == ControlKind::Label) {
            std::cerr << "Control " << control.id() << " is a label.\n";
            return false;
        }
        if (!control.enabled) {
            std::cerr << "Control " << control.id() << " is disabled.\n";
            return false;
        }
        return true;
    }

    // ---- picking items by number or name ----

    const ControlState* default_list_control() const {
        // set_default_list() accepts a control of any kind, so the kind is checked here; one
        // without items counts as no default list.
        for (const ControlState& control : controls)
            if (control.id() == default_list && takes_items(control.kind())) return &control;
        return nullptr;
    }

    // The items of the default list, for Tab to complete.
    std::vector<std::string> default_list_items() const {
        std::vector<std::string> names;
        if (const ControlState* list = default_list_control()) {
            for (const std::string& item : list->items)
                if (!trim(item).empty()) names.push_back(item);
        }
        return names;
    }

    // The item a number names when the list shows that number.
    static std::optional<int> numbered_item(const ControlState& control, std::string_view text) {
        const std::optional<int> number = parse_int(trim(text));
        if (!number || *number < 0 || *number >= static_cast<int>(control.items.size())) return std::nullopt;
        // item_lines() leaves blank items out, so their numbers are not on the screen and are
        // refused here.
        if (trim(control.items[static_cast<std::size_t>(*number)]).empty()) return std::nullopt;
        return number;
    }

    // A number, name or unique first letters typed alone: an item of the
    // default list. False when the dialog has none or a number names none.
    bool pick_from_default_list(std::string_view typed) {
        // True means that the line has been dealt with, if only by a message; false lets
        // run_terminal_line() go on and try a control's number or report the line.
        const ControlState* shown = default_list_control();
        if (shown == nullptr) return false;
        ControlState& list = *find(shown->id());
        std::vector<int> matches;
        // A number is not compared with the items' names. When it names no shown item, the caller
        // may still find a control with that number.
        if (parse_int(typed)) {
            const std::optional<int> item = numbered_item(list, typed);
            if (!item) return false;
            matches.push_back(*item);
        } else {
            for (std::size_t i = 0; i < list.items.size(); ++i) {
                const std::string_view item = trim(list.items[i]);
                if (item.empty() || item.size() < typed.size()) continue;
                // A full match ends the search and beats the prefixes found so far: with "Summary"
                // and "Sum", `sum` picks "Sum", while `su` fits both and is answered with their
                // names.
                if (same_ignoring_case(item, typed)) {
                    matches = {static_cast<int>(i)};
                    break;
                }
                if (same_ignoring_case(item.substr(0, typed.size()), typed)) matches.push_back(static_cast<int>(i));
            }
        }
        if (matches.empty()) {
            std::cerr << "Nothing in " << list.id() << " begins with " << typed << ".\n";
            return true;
        }
        if (matches.size() > 1) {
            std::string names;
            for (const int item : matches) names += (names.empty() ? "" : ", ") + list.items[static_cast<std::size_t>(item)];
            std::cerr << terminal_line(std::string(typed) + " could be " + names) << ".\n";
            return true;
        }
        if (!usable(list)) return true;
        act([&] {
            focus(list);
            // The Focused callback may have closed the dialog or replaced the items. An index that
            // no longer fits is dropped by set_selection().
            if (!ended) pick_items(list, {matches.front()});
        });
        return true;
    }

    // A field or combo box takes the text; a combo box's item number picks
    // that item, as the numbers shown beside its items say.
    void fill(ControlState& control, std::string_view text) {
        // A shown item number goes before text. With items "10" and "20", `1` picks "20"; `20` is
        // no index, goes in as text, and type_text() then selects the item of that name.
        if (control.kind() == ControlKind::Combo) {
            if (const std::optional<int> item = numbered_item(control, text)) {
                pick_items(control, {*item});
                return;
            }
        }
        type_text(control, std::string(text));
    }

    // ---- entering a control ----

    // NUMBER alone on a field, combo or list: the control is entered (its
    // Focused callback runs), then its value is offered for editing; Enter
    // keeps what the line holds. Plain input cannot put the value on the
    // line: an empty answer keeps it there and "-" clears it.
    void enter(ControlState& control) {
        focus(control);
        if (ended) return;
        const bool list = control.kind() == ControlKind::List;
        // Read after the callback, which may just have filled the field.
        std::string value = control.text;
        if (list) {
            value.clear();
            // A list is edited as its item numbers, such as "0 3", the form parse_items() reads
            // back.
            for (const int item : control.selection) value += (value.empty() ? "" : " ") + std::to_string(item);
        }
        const bool editing = line_editing_available();
        std::vector<std::string> completions = list ? std::vector<std::string>() : control.items;
        std::erase_if(completions, [](const std::string& item) { return trim(item).empty(); });
        if (!editing) {
            std::cerr << terminal_line(segment(control)) << "  (Enter keeps it, - clears it)\n";
        }
        const std::string prompt = std::to_string(control.id()) + "> ";
        const TypedLine typed = read_typed_line(prompt, value, &completions);
        switch (typed.end) {
            case LineEnd::Closed: return;
            case LineEnd::Cancel: cancel(); return;
            case LineEnd::Help: help(); return;
            case LineEnd::Entered: break;
        }
        std::string answer = typed.text;
        // With plain input the old value was not on the line, so an empty answer cannot mean an
        // empty value and "-" has to say so. With line editing the user saw the value, and an
        // empty line clears it.
        if (!editing) {
            if (trim(answer).empty()) return;
            if (trim(answer) == "-") answer.clear();
        }
        if (list) {
            std::string error;
            std::optional<std::vector<int>> selected = parse_items(control, answer, error);
            if (!selected) {
                std::cerr << error << ".\n";
                return;
            }
            // Compared in the form in which set_selection() stores a choice, so typing "3 1" over
            // a selection of 1 and 3 is no change and runs no callback.
            std::vector<int> sorted = *selected;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            if (sorted != control.selection) pick_items(control, std::move(*selected));
        } else if (answer != control.text) {
            fill(control, answer);
        }
    }

    // ---- Cancel and Help from the keyboard ----

    void cancel() {
        // Esc presses the Cancel button where it can be pressed, so that its handler runs and may
        // keep the dialog open. Without a usable one the dialog simply ends with kCancel.
        ControlState* button = find(kCancel);
        if (button == nullptr || button->kind() != ControlKind::Button || !button->enabled) {
            end(kCancel);
            return;
        }
        act([&] { press(*button); });
    }

    // The Help button is known by its caption, "&HELP" as well as "Help", because no fixed number
    // is assumed for it.
    void help() {
        for (ControlState& control : controls) {
            if (control.kind() == ControlKind::Button && control.enabled &&
                same_ignoring_case(trim(shown_text(control.text)), "help")) {
                act([&] { press(control); });
                return;
            }
        }
        std::cerr << "This dialog has no Help.\n";
    }

    void run_terminal_line(std::string_view line) {
        // The line is read in a fixed order: "?" lists, an empty line presses OK, a leading number
        // means an item of the default list and then a control, and other text means a caption and
        // then an item.
        line = trim(line);
        if (line == "?") {
            list_controls();
            return;
        }
        ControlState* control = nullptr;
        std::string_view value;
        if (line.empty()) {
            control = find(kOk);
            // A dialog without a kOk control still closes with kOk on Enter.
            if (control == nullptr) {
                end(kOk);
                return;
            }
        } else if (const auto [word, rest] = split_word(line); parse_int(word)) {
            // An item of the default list comes before a control of that number.
            if (rest.empty() && pick_from_default_list(word)) return;
            // The word is known to parse from the condition above. With text after the number the
            // default list is passed over: `3 abc` goes to control 3 even if the list has an item
            // 3.
            control = find(*parse_int(word));
            value = rest;
            if (control == nullptr) {
                std::cerr << "There is no control " << word << ".\n";
                return;
            }
        } else {
            control = resolve(line);
            if (control == nullptr) {
                // A caption goes before an item, so an item with the same name as a button has to
                // be picked by its number.
                if (pick_from_default_list(line)) return;
                std::cerr << "Type a control's number, or ? for the list.\n";
                return;
            }
        }
        if (!usable(*control)) return;
        if (has_caption(control->kind())) {
            if (!value.empty()) {
                std::cerr << "Control " << control->id() << " takes no text; type " << control->id() << " alone.\n";
                return;
            }
            act([&] { press(*control); });
            return;
        }
        // A number alone opens the control's value for editing, while a number with text sets it
        // at once.
        if (value.empty()) {
            act([&] { enter(*control); });
            return;
        }
        if (control->kind() == ControlKind::List) {
            std::string error;
            // Parsed before act(), so that an unknown item is reported with no callback run and
            // nothing changed.
            std::optional<std::vector<int>> selected = parse_items(*control, value, error);
            if (!selected) {
                std::cerr << error << ".\n";
                return;
            }
            act([&] {
                focus(*control);
                if (!ended) pick_items(*control, std::move(*selected));
            });
            return;
        }
        act([&] {
            focus(*control);
            if (!ended) fill(*control, value);
        });
    }

    int show_in_terminal() {
        list_controls();
        while (!ended) {
            std::optional<TypedLine> typed;
            // Takes the line typed ahead and leaves the member empty, so that it runs once.
            typed.swap(typed_ahead);
            if (!typed) {
                // Collected for each prompt, since a callback may have replaced the items.
                const std::vector<std::string> completions = default_list_items();
                typed = read_typed_line("> ", {}, &completions);
            }
            switch (typed->end) {
                // The input is gone, so the dialog ends as cancelled without running a Cancel
                // handler.
                case LineEnd::Closed: return kCancel;
                case LineEnd::Cancel: cancel(); break;
                case LineEnd::Help: help(); break;
                case LineEnd::Entered: run_terminal_line(typed->text); break;
            }
        }
        return exit_code;
    }
};

namespace {

// Returns a definition or ends the process, so the State constructor can rely on a real one.
const DialogDefinition& defined_dialog(int number) {
    const DialogDefinition* definition = find_definition(number);
    if (definition == nullptr) fail("dialog " + std::to_string(number) + " is not defined");
    return *definition;
}

}  // namespace

Dialog::Dialog(int number) : state_(std::make_unique<State>(*this, defined_dialog(number))) {}

// Defined here, where State is a complete type, which deleting it requires.
Dialog::~Dialog() = default;

int Dialog::number() const { return state_->definition.number; }

void Dialog::set_title(std::string title) { state_->title = std::move(title); }

// A change by the program: it runs no callback, and a combo box's selection stays as it was,
// unlike after type_text().
void Dialog::set_text(int control, std::string text) {
    ControlState& target = state_->at(control);
    target.text = std::move(text);
}

std::string Dialog::text(int control) const { return state_->at(control).text; }

void Dialog::set_checked(int control, bool on) {
    ControlState& target = state_->at(control);
    // Checking a radio button clears the others of its group; unchecking one leaves the group with
    // none on.
    if (on && target.kind() == ControlKind::RadioButton) {
        state_->check_radio(target);
    } else {
        target.checked = on;
    }
}

bool Dialog::checked(int control) const { return state_->at(control).checked; }

void Dialog::set_items(int control, std::vector<std::string> items) {
    ControlState& target = state_->at(control);
    target.items = std::move(items);
    // The old indexes would point at other items or past the end of the new list. A combo box
    // keeps its text.
    target.selection.clear();
}

const std::vector<std::string>& Dialog::items(int control) const { return state_->at(control).items; }

void Dialog::set_selection(int control, std::vector<int> selected) {
    state_->set_selection(state_->at(control), std::move(selected));
}

std::vector<int> Dialog::selection(int control) const { return state_->at(control).selection; }

void Dialog::enable(int control, bool on) { state_->at(control).enabled = on; }

bool Dialog::enabled(int control) const { return state_->at(control).enabled; }

void Dialog::on(int control, DialogCallback callback) { state_->at(control).callback = std::move(callback); }

// Goes through at(), so that an unknown number fails here and not later as a list that cannot be
// found.
void Dialog::set_default_list(int control) { state_->default_list = state_->at(control).id(); }

int Dialog::show() {
    State& state = *state_;
    // A dialog has one `ended` and one exit code, so a callback may show another dialog but not
    // this one again.
    if (state.showing) fail(state.name() + " is shown twice at once");
    ++input_state().dialogs_shown;
    state.showing = true;
    // Reset so that a dialog can be shown again after it closed; the controls keep the values they
    // had.
    state.ended = false;
    state.exit_code = kCancel;
    state.ok_pressed = false;
    int code = kCancel;
    switch (input_source()) {
        case InputSource::Script: code = state.show_from_script(); break;
        case InputSource::Window: {
            // A local, so the backend may use it until show_dialog() returns and not beyond.
            DialogDriver driver(*this);
            code = window_backend()->show_dialog(driver);
            break;
        }
        case InputSource::Terminal: code = state.show_in_terminal(); break;
        case InputSource::None: code = state.show_unanswered(false); break;
    }
    state.showing = false;
    return code;
}

void Dialog::end(int code) { state_->end(code); }

// Outside the window, a box's text goes to standard error whatever answers it, so a log shows it
// beside a script's answer too. The checks run in order: a script goes before batch mode and so
// still consumes its `answer OK` there.
int message_box(std::string_view title, std::string_view text, BoxIcon icon, BoxButtons buttons) {
    const InputSource source = input_source();
    if (source == InputSource::Window) return window_backend()->message_box(title, text, icon, buttons);
    std::cerr << box_line(title, text) << std::endl;
    // The listener hears of boxes that wait for nobody: those without any input, and OK-only ones
    // in batch mode. It gets the text without the title.
    if (source == InputSource::None || (buttons == BoxButtons::Ok && batch_mode())) tell_unattended(text);
    if (source == InputSource::Script) return script_box(buttons);
    if (source == InputSource::None) return unanswered_box_result(buttons);
    // Batch mode passes over plain messages; a question is still asked at the terminal.
    if (buttons == BoxButtons::Ok && batch_mode()) return kOk;
    return terminal_box(buttons);
}

void set_unattended_message_listener(std::function<void(std::string_view)> listener) {
    input_state().unattended_listener = std::move(listener);
}

// Called at most once, since fail() takes the listener out before it runs it.
void set_dialog_failure_listener(std::function<void(std::string_view)> listener) {
    input_state().failure_listener = std::move(listener);
}

void beep() {
    if (batch_mode()) return;
    if (WindowBackend* window = window_backend()) {
        window->beep();
        return;
    }
    // With neither a window nor a terminal nobody would hear it, so no BEL is written.
    if (!terminal_input()) return;
    std::cerr << '\a' << std::flush;
}

// A script goes before a window, and a window before the terminal. KALV_DIALOG_SCRIPT is read at
// the first call, unless use_dialog_script() has chosen already; later changes to the variable
// have no effect.
InputSource input_source() {
    InputState& state = input_state();
    if (!state.script_chosen) {
        const char* path = std::getenv("KALV_DIALOG_SCRIPT");
        // getenv() returns null for an unset variable, and a std::string must not be built from
        // null.
        load_script(path != nullptr ? path : "");
    }
    if (!state.script_path.empty()) return InputSource::Script;
    if (window_backend() != nullptr) return InputSource::Window;
    return terminal_input() ? InputSource::Terminal : InputSource::None;
}

void set_batch_mode(bool batch) { input_state().batch = batch; }

bool batch_mode() { return input_state().batch; }

void use_dialog_script(const std::string& path) { load_script(path); }

// Stays in force for the rest of the process; another call changes the value, but none goes back
// to isatty().
void set_terminal_input_for_testing(bool is_terminal) { input_state().terminal_override = is_terminal; }

void register_dialog_for_testing(const DialogDefinition& definition) {
    std::vector<DialogDefinition>& dialogs = input_state().test_dialogs;
    // find_definition() returns the first match, so an older dialog with the same number has to go
    // or it would hide the new one.
    std::erase_if(dialogs, [&](const DialogDefinition& known) { return known.number == definition.number; });
    dialogs.push_back(definition);
}

// ---- the desktop window's view of a shown dialog -------------------------------

namespace {

// Goes by position in the dialog, not by a control's number. at() throws std::out_of_range for a
// wrong index; a negative one becomes huge in the cast and is caught as well.
template <class State>
auto& control_at(State& state, int index) { return state.controls.at(static_cast<std::size_t>(index)); }

}  // namespace

// Keeps a reference, so the dialog has to outlive the driver. The calls below work on the live
// State: what is read after an action includes what its callbacks changed.
DialogDriver::DialogDriver(Dialog& dialog) : dialog_(dialog) {}

const DialogDefinition& DialogDriver::definition() const { return dialog_.state_->definition; }

const std::string& DialogDriver::title() const { return dialog_.state_->title; }

// Positions 0 to count() - 1 are the valid indexes of the other calls.
int DialogDriver::count() const { return static_cast<int>(dialog_.state_->controls.size()); }

const ControlDefinition& DialogDriver::control(int index) const {
    return control_at(*dialog_.state_, index).definition;
}

// A reference to the live text, which an action or callback may change; a caller that needs the
// old value has to copy it first.
const std::string& DialogDriver::text(int index) const { return control_at(*dialog_.state_, index).text; }

bool DialogDriver::checked(int index) const { return control_at(*dialog_.state_, index).checked; }

const std::vector<std::string>& DialogDriver::items(int index) const {
    return control_at(*dialog_.state_, index).items;
}

const std::vector<int>& DialogDriver::selection(int index) const {
    return control_at(*dialog_.state_, index).selection;
}

bool DialogDriver::enabled(int index) const { return control_at(*dialog_.state_, index).enabled; }

// `enabled` is not looked at here, as script_control() and usable() do for the other sources, so
// the window itself has to keep a disabled control from being pressed.
void DialogDriver::press(int index) { dialog_.state_->press(control_at(*dialog_.state_, index)); }

// Goes to type_text() and not to fill(), so a number typed into a combo box's field stays text and
// picks no item by its index.
void DialogDriver::type(int index, std::string text) {
    dialog_.state_->type_text(control_at(*dialog_.state_, index), std::move(text));
}

// The indexes may come in any order and with duplicates; set_selection() puts them in order.
void DialogDriver::pick(int index, std::vector<int> selected) {
    dialog_.state_->pick_items(control_at(*dialog_.state_, index), std::move(selected));
}

void DialogDriver::enter(int index) { dialog_.state_->focus(control_at(*dialog_.state_, index)); }

void DialogDriver::cancel() {
    Dialog::State& state = *dialog_.state_;
    // The same rule as State::cancel(), but without act(), which would print the changes to the
    // terminal.
    ControlState* button = state.find(kCancel);
    if (button != nullptr && button->kind() == ControlKind::Button && button->enabled) {
        state.press(*button);
    } else {
        state.end(kCancel);
    }
}

// For the backend to ask after an action: end() just sets this mark and closes no window.
bool DialogDriver::ended() const { return dialog_.state_->ended; }

int DialogDriver::exit_code() const { return dialog_.state_->exit_code; }

}  // namespace kalv::platform
