#include "platform/dialog.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/window_backend.h"
#include "resources/dialog_definition.h"

namespace kalv::platform {

using resources::ControlDefinition;
using resources::ControlKind;
using resources::DialogDefinition;

namespace {

// ---- text helpers -----------------------------------------------------------

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

// The first blank-separated word and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (auto [word, rest] = split_word(text); !word.empty(); std::tie(word, rest) = split_word(rest)) {
        words.push_back(word);
    }
    return words;
}

std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "TITLE: text", as boxes are written where nobody answers them.
std::string box_line(std::string_view title, std::string_view text) {
    if (title.empty()) return std::string(text);
    return std::string(title) + ": " + std::string(text);
}

// ---- input state ------------------------------------------------------------

struct ScriptLine {
    int number = 0;     // line number in the file, for messages
    std::string text;   // without surrounding blanks
};

struct InputState {
    bool batch = false;
    std::optional<bool> terminal_override;
    bool script_chosen = false;   // KALV_DIALOG_SCRIPT read, or a script given by a test
    std::string script_path;      // empty: no script
    std::vector<ScriptLine> script;
    std::size_t next_line = 0;
    std::vector<DialogDefinition> test_dialogs;
    std::function<void(std::string_view)> unattended_listener;
    std::optional<std::pair<int, int>> terminal_size_override;  // columns, rows
    long long dialogs_shown = 0;  // tells when another dialog came between
};

InputState& input_state() {
    static InputState state;
    return state;
}

// What went to standard error because nobody answers, for the listener.
void tell_unattended(std::string_view text) {
    const auto& listener = input_state().unattended_listener;
    if (listener) listener(text);
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "kalvenstat: " << message << std::endl;
    std::exit(kDialogFailureExitCode);
}

[[noreturn]] void fail_script(const ScriptLine& line, const std::string& message) {
    fail("dialog script " + input_state().script_path + ", line " + std::to_string(line.number) +
         " \"" + line.text + "\": " + message);
}

void load_script(const std::string& path) {
    InputState& state = input_state();
    state.script_chosen = true;
    state.script_path = path;
    state.script.clear();
    state.next_line = 0;
    if (path.empty()) return;
    std::ifstream file(path);
    if (!file) fail("cannot read the dialog script " + path);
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
    const InputState& state = input_state();
    if (state.next_line >= state.script.size()) return nullptr;
    return &state.script[state.next_line];
}

void consume_script_line() { ++input_state().next_line; }

// A line from standard input; nullopt at its end.
std::optional<std::string> read_terminal_line() {
    std::cerr << "> " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::cerr << '\n';
        return std::nullopt;
    }
    return line;
}

std::optional<int> parse_answer(std::string_view text) {
    const std::string word = lower(trim(text));
    if (word == "ok" || word == "o") return kOk;
    if (word == "cancel" || word == "c") return kCancel;
    if (word == "yes" || word == "y") return kYes;
    if (word == "no" || word == "n") return kNo;
    return parse_int(word);
}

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

int script_box(BoxButtons buttons) {
    const ScriptLine* line = peek_script_line();
    if (line == nullptr) return unanswered_box_result(buttons);
    const auto [keyword, rest] = split_word(line->text);
    if (lower(keyword) != "answer") {
        if (buttons == BoxButtons::Ok) return kOk;   // an OK-only box needs no answer
        fail_script(*line, "a message box is shown; expected \"answer BUTTON\"");
    }
    consume_script_line();
    const std::optional<int> answer = parse_answer(rest);
    const std::vector<int> allowed = box_answers(buttons);
    if (!answer || std::find(allowed.begin(), allowed.end(), *answer) == allowed.end()) {
        fail_script(*line, buttons == BoxButtons::Ok        ? "this box has only OK"
                           : buttons == BoxButtons::YesNo ? "this box takes yes or no"
                                                          : "this box takes ok or cancel");
    }
    return *answer;
}

int terminal_box(BoxButtons buttons) {
    const char* question = buttons == BoxButtons::Ok       ? "Press Enter."
                           : buttons == BoxButtons::YesNo ? "yes or no?"
                                                          : "ok or cancel?";
    const std::vector<int> allowed = box_answers(buttons);
    for (;;) {
        std::cerr << question << '\n';
        const std::optional<std::string> line = read_terminal_line();
        if (!line) return unanswered_box_result(buttons);
        if (buttons == BoxButtons::Ok) return kOk;
        if (trim(*line).empty()) return allowed.front();
        const std::optional<int> answer = parse_answer(*line);
        if (answer && std::find(allowed.begin(), allowed.end(), *answer) != allowed.end()) {
            return *answer;
        }
    }
}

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

bool has_caption(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::CheckBox ||
           kind == ControlKind::RadioButton;
}

bool takes_text(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::Combo; }

bool takes_items(ControlKind kind) { return kind == ControlKind::List || kind == ControlKind::Combo; }

// A caption as the terminal shows it: the desktop's accelerator marks
// ("&HELP") are dropped, "&&" stands for '&'.
std::string shown_text(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A line for the terminal: control bytes (an escape sequence in a variable
// name, say) are shown as '?'.
std::string terminal_line(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '?';
    return line;
}

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

// The terminal's size as the dialogs use it (80 x 24 when unknown).
TerminalSize terminal_size() {
    const InputState& state = input_state();
    if (state.terminal_size_override)
        return {state.terminal_size_override->first, state.terminal_size_override->second};
    for (const int fd : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        winsize ws{};
        if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            return {ws.ws_col, ws.ws_row};
    }
    return {};
}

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
    Dialog& owner;
    DialogDefinition definition;
    std::string title;
    std::vector<ControlState> controls;
    bool showing = false;
    bool ended = false;
    std::optional<std::string> typed_ahead;  // an action typed at a page's pause
    int exit_code = kCancel;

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

    ControlState* find(int id) {
        for (ControlState& control : controls) {
            if (control.id() == id) return &control;
        }
        return nullptr;
    }

    ControlState& at(int id) {
        ControlState* control = find(id);
        if (control == nullptr) fail(name() + " has no control " + std::to_string(id));
        return *control;
    }

    // A control named by its number or, for buttons and boxes, by its caption.
    ControlState* resolve(std::string_view name) {
        name = trim(name);
        if (const std::optional<int> id = parse_int(name)) return find(*id);
        for (ControlState& control : controls) {
            // The caption as defined or as the terminal shows it.
            if (has_caption(control.kind()) && (same_ignoring_case(trim(control.text), name) ||
                                                same_ignoring_case(trim(shown_text(control.text)), name)))
                return &control;
        }
        return nullptr;
    }

    void check_radio(ControlState& chosen) {
        for (ControlState& control : controls) {
            if (control.kind() == ControlKind::RadioButton && control.definition.group == chosen.definition.group) {
                control.checked = false;
            }
        }
        chosen.checked = true;
    }

    void set_selection(ControlState& control, std::vector<int> selected) {
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        std::erase_if(selected, [&](int item) { return item < 0 || item >= static_cast<int>(control.items.size()); });
        if (control.kind() == ControlKind::Combo && selected.size() > 1) selected.resize(1);
        control.selection = std::move(selected);
        if (control.kind() == ControlKind::Combo && !control.selection.empty()) {
            control.text = control.items[control.selection.front()];
        }
    }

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
                if (control.callback) {
                    run_callback(control, DialogEvent::Pressed);
                } else {
                    end(control.id());
                }
                return;
            case ControlKind::CheckBox:
                control.checked = !control.checked;
                run_callback(control, DialogEvent::Changed);
                return;
            case ControlKind::RadioButton:
                check_radio(control);
                run_callback(control, DialogEvent::Changed);
                return;
            default:
                return;
        }
    }

    void type_text(ControlState& control, std::string text) {
        control.text = std::move(text);
        if (control.kind() == ControlKind::Combo) {
            const auto found = std::find(control.items.begin(), control.items.end(), control.text);
            control.selection.clear();
            if (found != control.items.end()) control.selection.push_back(static_cast<int>(found - control.items.begin()));
        }
        run_callback(control, DialogEvent::Changed);
    }

    void pick_items(ControlState& control, std::vector<int> selected) {
        set_selection(control, std::move(selected));
        run_callback(control, DialogEvent::Changed);
    }

    void focus(ControlState& control) { run_callback(control, DialogEvent::Focused); }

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
        if (text.empty()) return std::vector<int>{};
        if (const std::optional<int> whole = index_of(text); whole && !parse_int(text)) return std::vector<int>{*whole};
        std::vector<int> selected;
        for (const std::string_view word : split_words(text)) {
            std::optional<int> item = parse_int(word);
            if (!item || *item < 0 || *item >= static_cast<int>(control.items.size())) item = index_of(word);
            if (!item) {
                error = "no item \"" + std::string(word) + "\" in " + kind_name(control.kind()) + " " +
                        std::to_string(control.id());
                return std::nullopt;
            }
            selected.push_back(*item);
        }
        if (control.kind() == ControlKind::Combo && selected.size() > 1) {
            error = "combo box " + std::to_string(control.id()) + " takes one item";
            return std::nullopt;
        }
        return selected;
    }

    // ---- without input ----

    // One line on standard error: the text of a dialog that only shows text
    // (a message), and for the script's sake of any dialog whose script has
    // ended; otherwise which dialog was cancelled, since nobody can act on
    // its controls.
    int show_unanswered(bool script_ended) const {
        std::string line;
        if (script_ended || !has_fields()) {
            std::string labels;
            for (const ControlState& control : controls) {
                if (control.kind() != ControlKind::Label || trim(control.text).empty()) continue;
                if (!labels.empty()) labels += ' ';
                labels += trim(control.text);
            }
            line = box_line(title, labels);
        } else {
            const std::string shown = trim(title).empty() ? "Dialog " + std::to_string(definition.number)
                                                          : std::string(trim(title));
            line = shown + ": cancelled, no terminal to answer it";
        }
        std::cerr << line << std::endl;
        tell_unattended(line);
        return kCancel;
    }

    bool has_fields() const {
        return std::any_of(controls.begin(), controls.end(), [](const ControlState& control) {
            return control.kind() != ControlKind::Label && control.kind() != ControlKind::Button;
        });
    }

    // ---- script backend ----

    int show_from_script() {
        if (const ScriptLine* line = peek_script_line()) {
            const auto [keyword, rest] = split_word(line->text);
            if (lower(keyword) == "expect") {
                consume_script_line();
                const std::optional<int> expected = parse_int(rest);
                if (!expected) fail_script(*line, "expect needs a dialog number");
                if (*expected != definition.number) {
                    fail_script(*line, "expected dialog " + std::to_string(*expected) + ", but " + name() +
                                           " is shown");
                }
            }
        }
        while (!ended) {
            const ScriptLine* line = peek_script_line();
            if (line == nullptr) return show_unanswered(true);
            consume_script_line();
            run_script_action(*line);
        }
        return exit_code;
    }

    ControlState& script_control(const ScriptLine& line, std::string_view name, std::string_view action) {
        ControlState* control = resolve(name);
        if (control == nullptr) fail_script(line, this->name() + " has no control \"" + std::string(name) + "\"");
        if (!control->enabled) fail_script(line, "control " + std::to_string(control->id()) + " is disabled");
        if (control->kind() == ControlKind::Label) {
            fail_script(line, "control " + std::to_string(control->id()) + " is a label; it cannot be " +
                                  std::string(action));
        }
        return *control;
    }

    void run_script_action(const ScriptLine& line) {
        const auto [word, rest] = split_word(line.text);
        const std::string keyword = lower(word);
        const auto wrong_kind = [&](const ControlState& control, const char* wanted) {
            fail_script(line, "control " + std::to_string(control.id()) + " is a " + kind_name(control.kind()) +
                                  "; " + keyword + " needs " + wanted);
        };
        if (keyword == "press") {
            ControlState& control = script_control(line, rest, "pressed");
            if (!has_caption(control.kind())) wrong_kind(control, "a button, check box or radio button");
            press(control);
        } else if (keyword == "set") {
            const auto [name, text] = split_word(rest);
            ControlState& control = script_control(line, name, "set");
            if (!takes_text(control.kind())) wrong_kind(control, "a field or combo box");
            type_text(control, std::string(text));
        } else if (keyword == "select") {
            const auto [name, text] = split_word(rest);
            ControlState& control = script_control(line, name, "selected");
            if (!takes_items(control.kind())) wrong_kind(control, "a list or combo box");
            std::string error;
            std::optional<std::vector<int>> selected = parse_items(control, text, error);
            if (!selected) fail_script(line, error);
            pick_items(control, std::move(*selected));
        } else if (keyword == "focus") {
            focus(script_control(line, rest, "entered"));
        } else if (keyword == "expect") {
            fail_script(line, name() + " is still shown");
        } else if (keyword == "answer") {
            fail_script(line, "no message box is shown; " + name() + " is");
        } else {
            fail_script(line, "unknown action; expected expect, set, focus, press, select or answer");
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
        if (!trim(control.definition.text).empty()) return shown_text(control.definition.text);
        if (index > 0 && labels_next_field(index - 1)) return shown_text(controls[index - 1].text);
        return {};
    }

    // A static text directly before a field without a caption labels it.
    bool labels_next_field(std::size_t index) const {
        if (controls[index].kind() != ControlKind::Label || trim(controls[index].text).empty()) return false;
        if (index + 1 >= controls.size()) return false;
        const ControlState& next = controls[index + 1];
        const bool field = takes_text(next.kind()) || next.kind() == ControlKind::List;
        return field && trim(next.definition.text).empty();
    }

    // One control as the user addresses it: its number and state.
    static std::string segment(const ControlState& control) {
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
        std::size_t digits = std::to_string(control.items.empty() ? 0 : control.items.size() - 1).size();
        for (std::size_t i = 0; i < control.items.size(); ++i) {
            if (trim(control.items[i]).empty()) continue;
            const bool selected = std::find(control.selection.begin(), control.selection.end(),
                                            static_cast<int>(i)) != control.selection.end();
            std::string number = std::to_string(i);
            number.insert(0, digits - number.size(), ' ');
            cells.push_back(number + (selected ? "*" : " ") + control.items[i]);
        }
        return in_columns(cells, width);
    }

    // Cells in as many columns as fit the width, each column as wide as its
    // widest cell.
    static std::vector<std::string> in_columns(const std::vector<std::string>& cells, int width) {
        constexpr std::size_t kIndent = 2;
        constexpr std::size_t kGap = 2;
        const std::size_t room = static_cast<std::size_t>(std::max(width - 1, 20));
        std::size_t rows = cells.size();
        for (std::size_t r = 1; r <= cells.size(); ++r) {
            const std::size_t columns = (cells.size() + r - 1) / r;
            std::size_t total = kIndent;
            for (std::size_t c = 0; c < columns; ++c) {
                std::size_t widest = 0;
                for (std::size_t i = c * r; i < std::min(cells.size(), (c + 1) * r); ++i)
                    widest = std::max(widest, cells[i].size());
                total += widest + (c + 1 < columns ? kGap : 0);
            }
            if (total <= room) {
                rows = r;
                break;
            }
        }
        std::vector<std::string> lines(rows, std::string(kIndent, ' '));
        const std::size_t columns = rows == 0 ? 0 : (cells.size() + rows - 1) / rows;
        for (std::size_t c = 0; c < columns; ++c) {
            std::size_t widest = 0;
            for (std::size_t i = c * rows; i < std::min(cells.size(), (c + 1) * rows); ++i)
                widest = std::max(widest, cells[i].size());
            for (std::size_t i = c * rows; i < std::min(cells.size(), (c + 1) * rows); ++i) {
                std::string& line = lines[i - c * rows];
                line += cells[i];
                if (c + 1 < columns) line += std::string(widest - cells[i].size() + kGap, ' ');
            }
        }
        for (std::string& line : lines) line.resize(trim_right(line).size());
        return lines;
    }

    // The lines that show the controls of the dialog that `shown` picks, laid
    // out to the width; the items of lists and combo boxes where `items` says.
    std::vector<std::string> control_lines(int width, const std::vector<bool>& shown,
                                           const std::vector<bool>& items) const {
        const std::size_t room = static_cast<std::size_t>(std::max(width - 1, 20));
        std::vector<std::string> lines;
        std::string current;
        const auto flush = [&] {
            if (!current.empty()) lines.push_back(current);
            current.clear();
        };
        const auto put = [&](const std::string& text, bool own_line) {
            if (own_line || current.empty() || current.size() + 3 + text.size() > room) {
                flush();
                std::vector<std::string> parts = wrapped(text, room);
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
                        flush();
                        for (std::string& line : item_block) lines.push_back(std::move(line));
                    }
                    after_field = true;
                    break;
                }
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

    static std::vector<std::string> wrapped(const std::string& text, std::size_t room) {
        std::vector<std::string> lines;
        std::string_view rest = trim(text);
        while (rest.size() > room) {
            std::size_t cut = rest.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0) cut = room;
            lines.emplace_back(trim(rest.substr(0, cut)));
            rest = trim(rest.substr(cut));
        }
        if (!rest.empty()) lines.emplace_back(rest);
        return lines;
    }

    void list_controls() {
        const TerminalSize size = terminal_size();
        std::vector<std::string> lines{"== " + title + " =="};
        const std::vector<bool> all(controls.size(), true);
        for (std::string& line : control_lines(size.columns, all, all)) lines.push_back(std::move(line));
        lines.emplace_back("NUMBER presses, NUMBER TEXT fills or picks; ? lists again; Enter is OK.");
        write_paged(lines, size);
    }

    // Lines beyond one screen wait for Enter; "q" skips the rest, and so
    // does an action typed there, which then runs.
    void write_paged(const std::vector<std::string>& lines, const TerminalSize& size) {
        const std::size_t page = static_cast<std::size_t>(std::max(size.rows - 2, 3));
        const bool paging = lines.size() + 1 > static_cast<std::size_t>(size.rows);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (paging && i > 0 && i % page == 0) {
                std::cerr << "-- more: Enter goes on, q stops --" << std::flush;
                std::string answer;
                if (!std::getline(std::cin, answer)) {
                    std::cerr << '\n';
                    return;
                }
                if (lower(trim(answer)) == "q") return;
                if (!trim(answer).empty()) {
                    typed_ahead = answer;
                    return;
                }
            }
            std::cerr << terminal_line(lines[i]) << '\n';
        }
    }

    // What the user sees of their action: every control it changed,
    // directly or through a handler (a message in a static text too).
    struct Snapshot {
        std::string text;
        bool checked = false;
        std::vector<std::string> items;
        std::vector<int> selection;
        bool enabled = true;
        bool operator==(const Snapshot&) const = default;
    };

    std::vector<Snapshot> snapshot() const {
        std::vector<Snapshot> states;
        for (const ControlState& control : controls)
            states.push_back({control.text, control.checked, control.items, control.selection, control.enabled});
        return states;
    }

    void show_changes(const std::vector<Snapshot>& before) const {
        const std::vector<Snapshot> after = snapshot();
        std::vector<bool> changed(controls.size(), false);
        std::vector<bool> new_items(controls.size(), false);  // a choice alone shows in the field
        bool any = false;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            changed[i] = !(before[i] == after[i]);
            new_items[i] = before[i].items != after[i].items;
            any = any || changed[i];
        }
        if (!any) return;
        for (const std::string& line : control_lines(terminal_size().columns, changed, new_items))
            std::cerr << terminal_line(line) << '\n';
    }

    void run_terminal_line(std::string_view line) {
        line = trim(line);
        if (line == "?") {
            list_controls();
            return;
        }
        ControlState* control = nullptr;
        std::string_view value;
        if (line.empty()) {
            control = find(kOk);
            if (control == nullptr) {
                end(kOk);
                return;
            }
        } else if (const auto [word, rest] = split_word(line); parse_int(word)) {
            control = find(*parse_int(word));
            value = rest;
            if (control == nullptr) {
                std::cerr << "There is no control " << word << ".\n";
                return;
            }
        } else {
            control = resolve(line);
            if (control == nullptr) {
                std::cerr << "Type a control's number, or ? for the list.\n";
                return;
            }
        }
        if (control->kind() == ControlKind::Label) {
            std::cerr << "Control " << control->id() << " is a label.\n";
            return;
        }
        if (!control->enabled) {
            std::cerr << "Control " << control->id() << " is disabled.\n";
            return;
        }
        const std::vector<Snapshot> before = snapshot();
        const long long dialogs_before = input_state().dialogs_shown;
        if (has_caption(control->kind())) {
            if (!value.empty()) {
                std::cerr << "Control " << control->id() << " takes no text; type " << control->id() << " alone.\n";
                return;
            }
            press(*control);
        } else if (control->kind() == ControlKind::List) {
            std::string error;
            std::optional<std::vector<int>> selected = parse_items(*control, value, error);
            if (!selected) {
                std::cerr << error << ".\n";
                return;
            }
            focus(*control);
            if (!ended) pick_items(*control, std::move(*selected));
        } else {
            focus(*control);
            if (!ended) type_text(*control, std::string(value));
        }
        if (ended) return;
        // After another dialog the whole dialog is shown again.
        if (input_state().dialogs_shown != dialogs_before) {
            list_controls();
        } else {
            show_changes(before);
        }
    }

    int show_in_terminal() {
        list_controls();
        while (!ended) {
            std::optional<std::string> line;
            line.swap(typed_ahead);
            if (!line) line = read_terminal_line();
            if (!line) return kCancel;
            run_terminal_line(*line);
        }
        return exit_code;
    }
};

namespace {

const DialogDefinition& defined_dialog(int number) {
    const DialogDefinition* definition = find_definition(number);
    if (definition == nullptr) fail("dialog " + std::to_string(number) + " is not defined");
    return *definition;
}

}  // namespace

Dialog::Dialog(int number) : state_(std::make_unique<State>(*this, defined_dialog(number))) {}

Dialog::~Dialog() = default;

int Dialog::number() const { return state_->definition.number; }

void Dialog::set_title(std::string title) { state_->title = std::move(title); }

void Dialog::set_text(int control, std::string text) {
    ControlState& target = state_->at(control);
    target.text = std::move(text);
}

std::string Dialog::text(int control) const { return state_->at(control).text; }

void Dialog::set_checked(int control, bool on) {
    ControlState& target = state_->at(control);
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

int Dialog::show() {
    State& state = *state_;
    if (state.showing) fail(state.name() + " is shown twice at once");
    ++input_state().dialogs_shown;
    state.showing = true;
    state.ended = false;
    state.exit_code = kCancel;
    int code = kCancel;
    switch (input_source()) {
        case InputSource::Script: code = state.show_from_script(); break;
        case InputSource::Window: {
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

int message_box(std::string_view title, std::string_view text, BoxIcon icon, BoxButtons buttons) {
    const InputSource source = input_source();
    if (source == InputSource::Window) return window_backend()->message_box(title, text, icon, buttons);
    std::cerr << box_line(title, text) << std::endl;
    if (source == InputSource::None || (buttons == BoxButtons::Ok && batch_mode())) tell_unattended(text);
    if (source == InputSource::Script) return script_box(buttons);
    if (source == InputSource::None) return unanswered_box_result(buttons);
    if (buttons == BoxButtons::Ok && batch_mode()) return kOk;
    return terminal_box(buttons);
}

void set_unattended_message_listener(std::function<void(std::string_view)> listener) {
    input_state().unattended_listener = std::move(listener);
}

void beep() {
    if (batch_mode()) return;
    if (WindowBackend* window = window_backend()) {
        window->beep();
        return;
    }
    if (!terminal_input()) return;
    std::cerr << '\a' << std::flush;
}

InputSource input_source() {
    InputState& state = input_state();
    if (!state.script_chosen) {
        const char* path = std::getenv("KALV_DIALOG_SCRIPT");
        load_script(path != nullptr ? path : "");
    }
    if (!state.script_path.empty()) return InputSource::Script;
    if (window_backend() != nullptr) return InputSource::Window;
    return terminal_input() ? InputSource::Terminal : InputSource::None;
}

void set_batch_mode(bool batch) { input_state().batch = batch; }

bool batch_mode() { return input_state().batch; }

void use_dialog_script(const std::string& path) { load_script(path); }

void set_terminal_input_for_testing(bool is_terminal) { input_state().terminal_override = is_terminal; }

void set_terminal_size_for_testing(int columns, int rows) {
    if (columns > 0 && rows > 0) {
        input_state().terminal_size_override = std::make_pair(columns, rows);
    } else {
        input_state().terminal_size_override.reset();
    }
}

void register_dialog_for_testing(const DialogDefinition& definition) {
    std::vector<DialogDefinition>& dialogs = input_state().test_dialogs;
    std::erase_if(dialogs, [&](const DialogDefinition& known) { return known.number == definition.number; });
    dialogs.push_back(definition);
}

// ---- the desktop window's view of a shown dialog -------------------------------

namespace {

template <class State>
auto& control_at(State& state, int index) { return state.controls.at(static_cast<std::size_t>(index)); }

}  // namespace

DialogDriver::DialogDriver(Dialog& dialog) : dialog_(dialog) {}

const DialogDefinition& DialogDriver::definition() const { return dialog_.state_->definition; }

const std::string& DialogDriver::title() const { return dialog_.state_->title; }

int DialogDriver::count() const { return static_cast<int>(dialog_.state_->controls.size()); }

const ControlDefinition& DialogDriver::control(int index) const {
    return control_at(*dialog_.state_, index).definition;
}

const std::string& DialogDriver::text(int index) const { return control_at(*dialog_.state_, index).text; }

bool DialogDriver::checked(int index) const { return control_at(*dialog_.state_, index).checked; }

const std::vector<std::string>& DialogDriver::items(int index) const {
    return control_at(*dialog_.state_, index).items;
}

const std::vector<int>& DialogDriver::selection(int index) const {
    return control_at(*dialog_.state_, index).selection;
}

bool DialogDriver::enabled(int index) const { return control_at(*dialog_.state_, index).enabled; }

void DialogDriver::press(int index) { dialog_.state_->press(control_at(*dialog_.state_, index)); }

void DialogDriver::type(int index, std::string text) {
    dialog_.state_->type_text(control_at(*dialog_.state_, index), std::move(text));
}

void DialogDriver::pick(int index, std::vector<int> selected) {
    dialog_.state_->pick_items(control_at(*dialog_.state_, index), std::move(selected));
}

void DialogDriver::enter(int index) { dialog_.state_->focus(control_at(*dialog_.state_, index)); }

void DialogDriver::cancel() {
    Dialog::State& state = *dialog_.state_;
    ControlState* button = state.find(kCancel);
    if (button != nullptr && button->kind() == ControlKind::Button && button->enabled) {
        state.press(*button);
    } else {
        state.end(kCancel);
    }
}

bool DialogDriver::ended() const { return dialog_.state_->ended; }

int DialogDriver::exit_code() const { return dialog_.state_->exit_code; }

}  // namespace kalv::platform
