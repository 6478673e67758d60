#include "platform/dialogs/terminal_backend.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_text.h"

namespace kalv::platform {

using resources::ControlKind;

namespace {

// Dialogs shown at the terminal so far: tells when another dialog came
// between.
long long terminal_dialogs_shown = 0;

std::vector<std::string> wrapped(const std::string& text, std::size_t room) {
    const std::string_view words = trim(text);
    return words.empty() ? std::vector<std::string>() : folded(words, room);
}

// One show of a dialog at the terminal.
//
// A dialog is listed in the reading order of its definition: a field on a
// line of its own after its label (the static text before it, or its
// caption), buttons and boxes side by side as the width allows, and the
// items of lists and combo boxes in columns. As it opens, and again after
// another dialog, a dialog fits the screen: its longest lists are counted
// instead of listed until it does, and it never waits for a page to be read,
// so that Enter is always OK. "?" lists everything, a screenful at a time.
class TerminalForm {
public:
    explicit TerminalForm(DialogDriver& dialog) : dialog_(dialog), note_(dialog.terminal_note()) {}

    int run() {
        list_controls(false);
        note_.clear();
        while (!dialog_.ended()) {
            std::optional<TypedLine> typed;
            typed.swap(typed_ahead_);
            if (!typed) {
                const std::vector<std::string> completions = default_list_items();
                typed = read_typed_line("> ", {}, &completions);
            }
            switch (typed->end) {
                case LineEnd::Closed: return kCancel;
                case LineEnd::Cancel: cancel(); break;
                case LineEnd::Help: help(); break;
                case LineEnd::Entered: run_line(typed->text); break;
            }
        }
        return dialog_.exit_code();
    }

private:
    ControlKind kind(int index) const { return dialog_.control(index).kind; }
    int id(int index) const { return dialog_.control(index).id; }

    // ---- the listing ----

    // The label shown before a field: its caption, else the static text just
    // before it in the definition (which is then not shown on its own).
    std::string field_label(int index) const {
        if (!trim(dialog_.control(index).text).empty()) return shown_text(dialog_.control(index).text);
        if (index > 0 && labels_next_field(index - 1)) return shown_text(dialog_.text(index - 1));
        return {};
    }

    // A static text directly before a field without a caption labels it.
    bool labels_next_field(int index) const {
        if (kind(index) != ControlKind::Label || trim(dialog_.text(index)).empty()) return false;
        if (index + 1 >= dialog_.count()) return false;
        const ControlKind next = kind(index + 1);
        const bool field = takes_text(next) || next == ControlKind::List;
        return field && trim(dialog_.control(index + 1).text).empty();
    }

    // One control as the user addresses it: its number and state.
    std::string segment(int index) const {
        const std::string& value = dialog_.text(index);
        std::string text = std::to_string(id(index)) + " ";
        switch (kind(index)) {
            case ControlKind::Label: return shown_text(value);
            case ControlKind::Button: text += "<" + shown_text(value) + ">"; break;
            case ControlKind::CheckBox: text += (dialog_.checked(index) ? "[x] " : "[ ] ") + shown_text(value); break;
            case ControlKind::RadioButton:
                text += (dialog_.checked(index) ? "(*) " : "( ) ") + shown_text(value);
                break;
            case ControlKind::Edit:
            case ControlKind::Combo: text += "[" + value + "]"; break;
            case ControlKind::List: {
                std::string picked;
                for (const int item : dialog_.selection(index))
                    picked += (picked.empty() ? "" : " ") + std::to_string(item);
                text += "[" + picked + "]";
                break;
            }
        }
        if (!dialog_.enabled(index)) text += " (disabled)";
        return text;
    }

    // The items of a list or combo box in columns, filled downwards, a '*'
    // after the number of a selected one; empty items are left out (they
    // only stand for "none").
    std::vector<std::string> item_lines(int index, int width) const {
        const std::vector<std::string>& items = dialog_.items(index);
        const std::vector<int>& selection = dialog_.selection(index);
        std::vector<std::string> cells;
        std::size_t digits = std::to_string(items.empty() ? 0 : items.size() - 1).size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (trim(items[i]).empty()) continue;
            const bool selected = std::find(selection.begin(), selection.end(), static_cast<int>(i)) != selection.end();
            std::string number = std::to_string(i);
            number.insert(0, digits - number.size(), ' ');
            cells.push_back(number + (selected ? "*" : " ") + items[i]);
        }
        return in_columns(cells, width);
    }

    // How the items of a list or combo box are shown.
    enum class Items { None, All, Counted };

    // How much of the dialog a listing shows. As it opens, a dialog that
    // does not fit the screen is made to fit in steps, each taken only when
    // the one before was not enough: its longest lists counted instead of
    // listed, runs of fields in columns, long runs of boxes and choices
    // summarised (the ones set stay), and at last its end summarised by the
    // headings it holds. Its closing buttons always show.
    struct Layout {
        explicit Layout(std::vector<Items> shown_items) : items(std::move(shown_items)) {}
        std::vector<Items> items;                       // per control
        bool fields_in_columns = false;
        std::vector<std::pair<int, int>> summarised;    // runs of boxes or choices [first, end)
        int rest_from = -1;                             // from here to the closing buttons: summarised
    };

    Layout full_layout(Items items) const { return Layout(std::vector<Items>(static_cast<std::size_t>(dialog_.count()), items)); }

    bool is_field(int index) const {
        const ControlKind k = kind(index);
        return takes_text(k) || k == ControlKind::List;
    }

    // The closing buttons: the run of buttons that ends the definition.
    int closing_buttons() const {
        int first = dialog_.count();
        while (first > 0 && kind(first - 1) == ControlKind::Button) --first;
        return first;
    }

    // Whether a list's or combo box's items show below it.
    bool items_below(int index, const Layout& layout, int width) const {
        const Items items = layout.items[static_cast<std::size_t>(index)];
        return items == Items::Counted || (items == Items::All && !item_lines(index, width).empty());
    }

    // Fields next to each other from `index` on (each with the static text
    // that labels it), none of them showing items below it: the index after
    // the last.
    int end_of_field_run(int index, const Layout& layout, int width) const {
        int end = index;
        for (;;) {
            const int field = end < dialog_.count() && labels_next_field(end) ? end + 1 : end;
            if (field >= dialog_.count() || !is_field(field) || items_below(field, layout, width)) return end;
            end = field + 1;
        }
    }

    // Boxes or choices next to each other, three or more, from `index` on:
    // the index after the last; `index` when there is no such run.
    int end_of_box_run(int index) const {
        const ControlKind k = kind(index);
        if (k != ControlKind::CheckBox && k != ControlKind::RadioButton) return index;
        int end = index + 1;
        while (end < dialog_.count() && kind(end) == k) ++end;
        return end - index >= 3 ? end : index;
    }

    // A run of boxes or choices in short: those set, and how many more.
    std::vector<std::string> run_summary(int first, int end) const {
        std::vector<std::string> parts;
        for (int i = first; i < end; ++i)
            if (dialog_.checked(i)) parts.push_back(segment(i));
        const int rest = end - first - static_cast<int>(parts.size());
        const char* what = kind(first) == ControlKind::CheckBox ? " boxes" : " choices";
        parts.push_back("(" + std::to_string(rest) + (parts.empty() ? "" : " more") + what + ": ? lists them)");
        return parts;
    }

    // The controls from `first` to the closing buttons in short, on one line
    // of `room`: how many there are, and the headings among them that fit.
    std::string rest_summary(int first, std::size_t room) const {
        int count = 0;
        std::vector<std::string> headings;
        const int closing = closing_buttons();
        for (int i = first; i < closing; ++i) {
            if (kind(i) != ControlKind::Label) {
                ++count;
            } else if (!trim(dialog_.text(i)).empty() && !labels_next_field(i)) {
                headings.emplace_back(trim(shown_text(dialog_.text(i))));
            }
        }
        std::string text = "(" + std::to_string(count) + " more controls, ? lists them";
        for (std::size_t h = 0; h < headings.size(); ++h) {
            const std::string next = (h == 0 ? ": " : "; ") + headings[h];
            if (text.size() + next.size() + 1 > room) {
                text += h == 0 ? "" : "; ...";
                break;
            }
            text += next;
        }
        return text + ")";
    }

    // The lines that show the controls of the dialog that `shown` picks, laid
    // out to the width as `layout` says.
    std::vector<std::string> control_lines(int width, const std::vector<bool>& shown, const Layout& layout) const {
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
        const auto put_block = [&](std::vector<std::string> block) {
            if (block.empty()) return;
            flush();
            for (std::string& line : block) lines.push_back(std::move(line));
        };
        const int closing = closing_buttons();
        bool after_field = false;  // boxes start a line of their own after a field
        for (int i = 0; i < dialog_.count(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (!shown[at]) continue;
            if (layout.rest_from >= 0 && i >= layout.rest_from && i < closing) {
                if (i == layout.rest_from) {
                    // A field the dialog refused (its text marked "?") stays in
                    // sight: it is what the user must change.
                    for (int f = i; f < closing; ++f)
                        if (takes_text(kind(f)) && dialog_.text(f).starts_with('?')) {
                            const std::string label = field_label(f);
                            put((label.empty() ? "" : label + "  ") + segment(f), true);
                        }
                    put(rest_summary(i, room), true);
                    flush();
                }
                after_field = true;
                continue;
            }
            if (const auto run = std::find_if(layout.summarised.begin(), layout.summarised.end(),
                                              [&](const std::pair<int, int>& r) { return r.first == i; });
                run != layout.summarised.end()) {
                bool own_line = after_field;
                for (const std::string& part : run_summary(run->first, run->second)) {
                    put(part, own_line);
                    own_line = false;
                }
                after_field = false;
                i = run->second - 1;
                continue;
            }
            if (layout.fields_in_columns) {
                const int end = end_of_field_run(i, layout, width);
                std::vector<std::string> cells;
                for (int f = i; f < end; ++f) {
                    if (!is_field(f)) continue;
                    const std::string label = field_label(f);
                    cells.push_back((label.empty() ? "" : label + "  ") + segment(f));
                }
                const bool narrow_enough = std::all_of(cells.begin(), cells.end(),
                                                       [&](const std::string& cell) { return cell.size() <= room; });
                if (cells.size() >= 2 && narrow_enough) {
                    put_block(in_columns(cells, width, 0, 3));
                    after_field = true;
                    i = end - 1;
                    continue;
                }
            }
            switch (kind(i)) {
                case ControlKind::Label:
                    if (trim(dialog_.text(i)).empty() || (labels_next_field(i) && shown[at + 1])) break;
                    put(shown_text(dialog_.text(i)), true);
                    after_field = false;
                    break;
                case ControlKind::Edit:
                case ControlKind::Combo:
                case ControlKind::List: {
                    // The number stays with the value: a label too long to share a line with them
                    // takes lines of its own.
                    const std::string label = field_label(i);
                    const std::string field = segment(i);
                    if (!label.empty() && label.size() + 2 + field.size() > room) {
                        put(label, true);
                        put(field, true);
                    } else {
                        put((label.empty() ? "" : label + "  ") + field, true);
                    }
                    if (layout.items[at] == Items::All) put_block(item_lines(i, width));
                    if (layout.items[at] == Items::Counted) put_block({counted_items(i)});
                    after_field = true;
                    break;
                }
                case ControlKind::Button: put(segment(i), false); break;
                default:
                    put(segment(i), after_field);
                    after_field = false;
                    break;
            }
        }
        flush();
        return lines;
    }

    // In place of the items: how many there are.
    std::string counted_items(int index) const {
        const std::vector<std::string>& items = dialog_.items(index);
        const auto count = std::count_if(items.begin(), items.end(), [](const std::string& item) { return !trim(item).empty(); });
        return "  (" + std::to_string(count) + " items: ? lists them)";
    }

    // The title, the controls and the keys; as the dialog opens, its note.
    std::vector<std::string> listing(const TerminalSize& size, const Layout& layout) const {
        const std::size_t room = static_cast<std::size_t>(std::max(size.columns - 1, 20));
        // A title wider than the screen takes the rows it is shown on.
        std::vector<std::string> lines = wrapped("== " + dialog_.title() + " ==", room);
        const std::vector<bool> all(static_cast<std::size_t>(dialog_.count()), true);
        for (std::string& line : control_lines(size.columns, all, layout)) lines.push_back(std::move(line));
        // One line of keys, so that the Command Screen fits 24 rows.
        for (std::string& line :
             wrapped("NUMBER acts; NUMBER TEXT fills/picks; ? lists; Enter is OK, Esc Cancel, F1 Help", room))
            lines.push_back(std::move(line));
        for (std::string& line : wrapped(note_, room)) lines.push_back(std::move(line));
        return lines;
    }

    // The list or combo box still listed whose items take the most lines,
    // when they take more than one; -1 when there is none.
    int longest_item_block(const std::vector<Items>& items, int width) const {
        std::size_t most = 1;
        int longest = -1;
        for (int i = 0; i < dialog_.count(); ++i) {
            const ControlKind k = kind(i);
            if (items[static_cast<std::size_t>(i)] != Items::All || (k != ControlKind::List && k != ControlKind::Combo))
                continue;
            if (const std::size_t lines = item_lines(i, width).size(); lines > most) {
                most = lines;
                longest = i;
            }
        }
        return longest;
    }

    // The dialog laid out to fit the screen, in the steps Layout names.
    std::vector<std::string> fitted_listing(const TerminalSize& size) const {
        // The prompt needs a row below the listing.
        const auto fits = [&](const std::vector<std::string>& lines) {
            return lines.size() + 1 <= static_cast<std::size_t>(size.rows);
        };
        Layout layout = full_layout(Items::All);
        std::vector<std::string> lines = listing(size, layout);
        while (!fits(lines)) {
            const int longest = longest_item_block(layout.items, size.columns);
            if (longest < 0) break;
            layout.items[static_cast<std::size_t>(longest)] = Items::Counted;
            lines = listing(size, layout);
        }
        if (fits(lines)) return lines;
        layout.fields_in_columns = true;
        lines = listing(size, layout);
        // The longest runs of boxes and choices first.
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < dialog_.count(); ++i)
            if (const int end = end_of_box_run(i); end > i) {
                runs.emplace_back(i, end);
                i = end - 1;
            }
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
            return a.second - a.first > b.second - b.first;
        });
        for (const std::pair<int, int>& run : runs) {
            if (fits(lines)) return lines;
            layout.summarised.push_back(run);
            lines = listing(size, layout);
        }
        if (fits(lines)) return lines;
        // The end in short, from as late a heading as lets the dialog fit
        // (or, when none does, a control); the first control always shows.
        int first_control = 1;
        while (first_control < dialog_.count() && kind(first_control - 1) == ControlKind::Label) ++first_control;
        for (const bool at_headings : {true, false}) {
            for (int from = closing_buttons() - 1; from >= first_control; --from) {
                if (at_headings && (kind(from) != ControlKind::Label || labels_next_field(from))) continue;
                Layout shorter = layout;
                shorter.rest_from = from;
                std::vector<std::string> fewer = listing(size, shorter);
                if (fits(fewer)) return fewer;
                if (!at_headings && from == first_control) return fewer;
            }
        }
        return lines;
    }

    // The whole dialog: everything ("?"), a screenful at a time; or, as it
    // opens and after another dialog, fitted to the screen and never paused.
    void list_controls(bool everything) {
        const TerminalSize size = terminal_size();
        if (everything) {
            if (std::optional<TypedLine> typed = write_paged(listing(size, full_layout(Items::All)), size))
                typed_ahead_ = std::move(*typed);
            return;
        }
        for (const std::string& line : fitted_listing(size)) std::cerr << terminal_line(line) << '\n';
    }

    // ---- what an action changed ----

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
        for (int i = 0; i < dialog_.count(); ++i)
            states.push_back({dialog_.text(i), dialog_.checked(i), dialog_.items(i), dialog_.selection(i),
                              dialog_.enabled(i)});
        return states;
    }

    void show_changes(const std::vector<Snapshot>& before) const {
        const std::vector<Snapshot> after = snapshot();
        std::vector<bool> changed(after.size(), false);
        std::vector<Items> new_items(after.size(), Items::None);  // a choice alone shows in the field
        bool any = false;
        for (std::size_t i = 0; i < after.size(); ++i) {
            changed[i] = !(before[i] == after[i]);
            if (before[i].items != after[i].items) new_items[i] = Items::All;
            any = any || changed[i];
        }
        if (!any) return;
        for (const std::string& line : control_lines(terminal_size().columns, changed, Layout(new_items)))
            std::cerr << terminal_line(line) << '\n';
    }

    // Runs one action of the user and shows what it changed; after another
    // dialog came between, the whole dialog again.
    template <class Action>
    void act(Action&& action) {
        const std::vector<Snapshot> before = snapshot();
        const long long dialogs_before = terminal_dialogs_shown;
        action();
        if (dialog_.ended()) return;
        if (terminal_dialogs_shown != dialogs_before) {
            list_controls(false);
        } else {
            show_changes(before);
        }
    }

    // Whether the user may act on the control; says why not.
    bool usable(int index) const {
        if (kind(index) == ControlKind::Label) {
            std::cerr << "Control " << id(index) << " is a label.\n";
            return false;
        }
        if (!dialog_.enabled(index)) {
            std::cerr << "Control " << id(index) << " is disabled.\n";
            return false;
        }
        return true;
    }

    // ---- picking items by number or name ----

    // The items of the default list, for Tab to complete.
    std::vector<std::string> default_list_items() const {
        std::vector<std::string> names;
        if (const int list = dialog_.default_list(); list >= 0) {
            for (const std::string& item : dialog_.items(list))
                if (!trim(item).empty()) names.push_back(item);
        }
        return names;
    }

    // The item a number names when the list shows that number.
    std::optional<int> numbered_item(int index, std::string_view text) const {
        const std::vector<std::string>& items = dialog_.items(index);
        const std::optional<int> number = parse_int(trim(text));
        if (!number || *number < 0 || *number >= static_cast<int>(items.size())) return std::nullopt;
        if (trim(items[static_cast<std::size_t>(*number)]).empty()) return std::nullopt;
        return number;
    }

    // A number, name or unique first letters typed alone: an item of the
    // default list. False when the dialog has none or a number names none.
    bool pick_from_default_list(std::string_view typed) {
        const int list = dialog_.default_list();
        if (list < 0) return false;
        const std::vector<int> matches = dialog_.match_items(list, typed);
        if (matches.empty() && parse_int(typed)) return false;
        if (matches.size() != 1) {
            std::cerr << terminal_line(dialog_.unmatched(list, typed, matches)) << ".\n";
            // An ambiguous beginning stays in the field, so that OK cannot
            // take the item it held before.
            if (matches.size() > 1 && kind(list) == ControlKind::Combo && usable(list))
                act([&] {
                    dialog_.enter(list);
                    if (!dialog_.ended()) dialog_.type(list, std::string(typed));
                });
            return true;
        }
        if (!usable(list)) return true;
        act([&] {
            dialog_.enter(list);
            if (!dialog_.ended()) dialog_.pick(list, {matches.front()});
        });
        return true;
    }

    // A field or combo box takes the text; a combo box's item number picks
    // that item, as the numbers shown beside its items say.
    void fill(int index, std::string_view text) {
        if (kind(index) == ControlKind::Combo) {
            if (const std::optional<int> item = numbered_item(index, text)) {
                dialog_.pick(index, {*item});
                return;
            }
        }
        dialog_.type(index, std::string(text));
    }

    // ---- entering a control ----

    // NUMBER alone on a field, combo or list: the control is entered (its
    // Focused callback runs), then its value is offered for editing; Enter
    // keeps what the line holds. Plain input cannot put the value on the
    // line: an empty answer keeps it there and "-" clears it.
    void enter(int index) {
        dialog_.enter(index);
        if (dialog_.ended()) return;
        const bool list = kind(index) == ControlKind::List;
        std::string value = dialog_.text(index);
        // A field refused with "?" in front is offered without it: what is
        // typed then replaces the mark rather than follow it.
        if (!list && value.starts_with('?')) value.erase(0, 1);
        if (list) {
            value.clear();
            for (const int item : dialog_.selection(index)) value += (value.empty() ? "" : " ") + std::to_string(item);
        }
        const bool editing = line_editing_available();
        std::vector<std::string> completions = list ? std::vector<std::string>() : dialog_.items(index);
        std::erase_if(completions, [](const std::string& item) { return trim(item).empty(); });
        if (!editing) {
            std::cerr << terminal_line(segment(index)) << "  (Enter keeps it, - clears it)\n";
        }
        const std::string prompt = std::to_string(id(index)) + "> ";
        const TypedLine typed = read_typed_line(prompt, value, &completions);
        switch (typed.end) {
            case LineEnd::Closed: return;
            case LineEnd::Cancel: cancel(); return;
            case LineEnd::Help: help(); return;
            case LineEnd::Entered: break;
        }
        std::string answer = typed.text;
        if (!editing) {
            if (trim(answer).empty()) return;
            if (trim(answer) == "-") answer.clear();
        }
        if (list) {
            std::string error;
            std::optional<std::vector<int>> selected = dialog_.parse_items(index, answer, error);
            if (!selected) {
                std::cerr << error << ".\n";
                return;
            }
            std::vector<int> sorted = *selected;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            if (sorted != dialog_.selection(index)) dialog_.pick(index, std::move(*selected));
        } else if (answer != dialog_.text(index)) {
            fill(index, answer);
        }
    }

    // ---- Cancel and Help from the keyboard ----

    // Esc on the Command Screen would end the session: it asks first, as the
    // window does.
    void cancel() {
        const std::string& question = dialog_.cancel_question();
        if (!question.empty()) {
            write_terminal_box(dialog_.title(), question);
            if (terminal_box(BoxButtons::YesNo) != kYes) return;
        }
        act([&] { dialog_.cancel(); });
    }

    void help() {
        for (int i = 0; i < dialog_.count(); ++i) {
            if (kind(i) == ControlKind::Button && dialog_.enabled(i) &&
                same_ignoring_case(trim(shown_text(dialog_.text(i))), "help")) {
                act([&] { dialog_.press(i); });
                return;
            }
        }
        std::cerr << "This dialog has no Help.\n";
    }

    void run_line(std::string_view line) {
        line = trim(line);
        if (line == "?") {
            list_controls(true);
            return;
        }
        int index = -1;
        std::string_view value;
        if (line.empty()) {
            index = dialog_.find(kOk);
            if (index < 0) {
                dialog_.end(kOk);
                return;
            }
        } else if (const auto [word, rest] = split_word(line); parse_int(word)) {
            // An item of the default list comes before a control of that number.
            if (rest.empty() && pick_from_default_list(word)) return;
            index = dialog_.find(*parse_int(word));
            value = rest;
            if (index < 0) {
                std::cerr << "There is no control " << word << ".\n";
                return;
            }
        } else {
            index = dialog_.resolve(line);
            if (index < 0) {
                if (pick_from_default_list(line)) return;
                std::cerr << "Type a control's number, or ? for the list.\n";
                return;
            }
        }
        if (!usable(index)) return;
        if (has_caption(kind(index))) {
            if (!value.empty()) {
                std::cerr << "Control " << id(index) << " takes no text; type " << id(index) << " alone.\n";
                return;
            }
            act([&] { dialog_.press(index); });
            return;
        }
        if (value.empty()) {
            act([&] { enter(index); });
            return;
        }
        if (kind(index) == ControlKind::List) {
            std::string error;
            std::optional<std::vector<int>> selected = dialog_.parse_items(index, value, error);
            if (!selected) {
                std::cerr << error << ".\n";
                return;
            }
            act([&] {
                dialog_.enter(index);
                if (!dialog_.ended()) dialog_.pick(index, std::move(*selected));
            });
            return;
        }
        act([&] {
            dialog_.enter(index);
            if (!dialog_.ended()) fill(index, value);
        });
    }

    DialogDriver& dialog_;
    std::string note_;                      // under the first listing only
    std::optional<TypedLine> typed_ahead_;  // an action typed at a page's pause
};

}  // namespace

void write_terminal_box(std::string_view title, std::string_view text) {
    const std::size_t room = static_cast<std::size_t>(std::max(terminal_size().columns - 1, 20));
    std::string_view rest = text;
    std::string first = title.empty() ? std::string() : std::string(title) + ": ";
    for (;;) {
        const std::size_t end = rest.find('\n');
        for (const std::string& line : folded(first + terminal_line(rest.substr(0, end)), room)) std::cerr << line << '\n';
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
        first.clear();
    }
    std::cerr << std::flush;
}

int terminal_box(BoxButtons buttons) {
    // Enter alone gives the first answer, as a window's default button does.
    const char* question = buttons == BoxButtons::Ok       ? "Press Enter."
                           : buttons == BoxButtons::YesNo ? "yes or no? (Enter: yes)"
                                                          : "ok or cancel? (Enter: ok)";
    const std::vector<int> allowed = box_answers(buttons);
    for (;;) {
        std::cerr << question << '\n';
        const TypedLine line = read_typed_line();
        if (line.end == LineEnd::Closed || line.end == LineEnd::Cancel) return unanswered_box_result(buttons);
        // F1 finds no Help in a box, which asks again.
        if (line.end == LineEnd::Help) continue;
        if (buttons == BoxButtons::Ok) return kOk;
        if (trim(line.text).empty()) return allowed.front();
        const std::optional<int> answer = parse_box_answer(line.text);
        if (answer && std::find(allowed.begin(), allowed.end(), *answer) != allowed.end()) {
            return *answer;
        }
    }
}

int TerminalBackend::show_dialog(DialogDriver& dialog) {
    ++terminal_dialogs_shown;
    return TerminalForm(dialog).run();
}

}  // namespace kalv::platform
