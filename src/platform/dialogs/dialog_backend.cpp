/*
 * Turns what a user types or a script names into control positions and item indexes, and passes
 * the resulting actions on to the dialog's model. A backend looks up a control by number or
 * caption, reads its state by position, and then presses, types, picks or enters through the same
 * driver. The driver holds a reference to the model and no state of its own, so the model must
 * outlive it. After an action the backend asks ended(), because a callback may have ended the
 * dialog.
 */
#include "platform/dialogs/dialog_backend.h"

#include <algorithm>

#include "platform/terminal/terminal_text.h"

namespace kalv::platform {

using resources::ControlDefinition;
using resources::ControlKind;
using resources::DialogDefinition;

std::vector<int> box_answers(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok: return {kOk};
        case BoxButtons::OkCancel: return {kOk, kCancel};
        case BoxButtons::YesNo: return {kYes, kNo};
    }
    // Reached only by a value outside the three enumerators; it is then treated as an OK-only box.
    return {kOk};
}

// Blanks around the word and its case are ignored. A number comes back unchecked, so "7" gives kNo
// whatever box is open; the caller compares the result with box_answers().
std::optional<int> parse_box_answer(std::string_view text) {
    const std::string word = lower(trim(text));
    if (word == "ok" || word == "o") return kOk;
    if (word == "cancel" || word == "c") return kCancel;
    if (word == "yes" || word == "y") return kYes;
    if (word == "no" || word == "n") return kNo;
    return parse_int(word);
}

int unanswered_box_result(BoxButtons buttons) { return buttons == BoxButtons::Ok ? kOk : kCancel; }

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

DialogDriver::DialogDriver(DialogModel& dialog) : dialog_(dialog) {}

// A negative index turns into a huge unsigned one, so vector::at throws std::out_of_range for it
// just as for a position past the end. The method is const yet hands out a changeable state, since
// the model is held by reference.
ControlState& DialogDriver::at(int index) const { return dialog_.controls.at(static_cast<std::size_t>(index)); }

const DialogDefinition& DialogDriver::definition() const { return dialog_.definition; }

const std::string& DialogDriver::title() const { return dialog_.title; }

std::string DialogDriver::name() const { return dialog_.name(); }

int DialogDriver::count() const { return static_cast<int>(dialog_.controls.size()); }

const ControlDefinition& DialogDriver::control(int index) const { return at(index).definition; }

const std::string& DialogDriver::text(int index) const { return at(index).text; }

bool DialogDriver::checked(int index) const { return at(index).checked; }

const std::vector<std::string>& DialogDriver::items(int index) const { return at(index).items; }

const std::vector<int>& DialogDriver::selection(int index) const { return at(index).selection; }

bool DialogDriver::enabled(int index) const { return at(index).enabled; }

// The first match in definition order wins, so -1, the number labels share, finds the first label.
int DialogDriver::find(int id) const {
    for (int i = 0; i < count(); ++i) {
        if (control(i).id == id) return i;
    }
    return -1;
}

int DialogDriver::resolve(std::string_view name) const {
    name = trim(name);
    // A number is final: when no control has it the result is -1, and captions are not tried.
    if (const std::optional<int> id = parse_int(name)) return find(*id);
    for (int i = 0; i < count(); ++i) {
        const std::string& caption = text(i);
        // The caption "&HELP" is found both as "&HELP" and as "HELP". Fields, lists and labels are
        // left out, so they can be named by number alone.
        if (has_caption(control(i).kind) &&
            (same_ignoring_case(trim(caption), name) || same_ignoring_case(trim(shown_text(caption)), name)))
            return i;
    }
    return -1;
}

int DialogDriver::default_list() const {
    for (int i = 0; i < count(); ++i) {
        if (control(i).id == dialog_.default_list && takes_items(control(i).kind)) return i;
    }
    return -1;
}

std::optional<std::vector<int>> DialogDriver::parse_items(int index, std::string_view text,
                                                          std::string& error) const {
    const ControlState& control = at(index);
    // The comparison is exact, including case, and the first of several equal items is taken.
    const auto index_of = [&](std::string_view item) -> std::optional<int> {
        const auto found = std::find(control.items.begin(), control.items.end(), item);
        if (found == control.items.end()) return std::nullopt;
        return static_cast<int>(found - control.items.begin());
    };
    text = trim(text);
    // Blank text is a valid choice of nothing, distinct from nullopt, so a script line can clear a
    // selection.
    if (text.empty()) return std::vector<int>{};
    // Tried before splitting, so that the item "ALL CASES" is not taken for two words. A number is
    // held back for the loop, where it is an index first: with items "2", "1", "0", the text "0"
    // picks the first item.
    if (const std::optional<int> whole = index_of(text); whole && !parse_int(text)) return std::vector<int>{*whole};
    std::vector<int> selected;
    for (const std::string_view word : split_words(text)) {
        std::optional<int> item = parse_int(word);
        // A number that is no valid index may still be an item's text: with items "10" and "20",
        // "20" is out of range as an index and then matches the second item, giving 1.
        if (!item || *item < 0 || *item >= static_cast<int>(control.items.size())) item = index_of(word);
        if (!item) {
            error = "no item \"" + std::string(word) + "\" in " + kind_name(control.kind()) + " " +
                    std::to_string(control.id());
            return std::nullopt;
        }
        selected.push_back(*item);
    }
    // Words are counted before duplicates are dropped, so "0 0" is refused for a combo box too.
    if (control.kind() == ControlKind::Combo && selected.size() > 1) {
        error = "combo box " + std::to_string(control.id()) + " takes one item";
        return std::nullopt;
    }
    return selected;
}

std::vector<int> DialogDriver::match_items(int index, std::string_view typed) const {
    typed = trim(typed);
    const std::vector<std::string>& listed = items(index);
    if (typed.empty()) return {};
    // A number is taken as an index and not as first letters: with items "10" and "11", typing "1"
    // gives item 1, "11". Out of range, or at a blank item, it names nothing.
    if (const std::optional<int> number = parse_int(typed)) {
        if (*number < 0 || *number >= static_cast<int>(listed.size())) return {};
        if (trim(listed[static_cast<std::size_t>(*number)]).empty()) return {};
        return {*number};
    }
    std::vector<int> matches;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string_view item = trim(listed[i]);
        if (item.empty() || item.size() < typed.size()) continue;
        // A full name beats longer items and discards matches gathered so far: with "USTATS" and
        // "UST", typing "ust" first notes item 0, then returns item 1 alone.
        if (same_ignoring_case(item, typed)) return {static_cast<int>(i)};
        if (same_ignoring_case(item.substr(0, typed.size()), typed)) matches.push_back(static_cast<int>(i));
    }
    return matches;
}

// Expects the result of match_items() for the same list, since the indexes are used unchecked. It
// is meant for no match or several.
std::string DialogDriver::unmatched(int index, std::string_view typed, const std::vector<int>& matches) const {
    typed = trim(typed);
    if (matches.empty())
        return "Nothing in " + std::to_string(control(index).id) + " begins with " + std::string(typed);
    std::string names;
    for (const int item : matches) names += (names.empty() ? "" : ", ") + items(index)[static_cast<std::size_t>(item)];
    return std::string(typed) + " could be " + names;
}

const std::string& DialogDriver::cancel_question() const { return dialog_.cancel_question; }

int DialogDriver::quit_button() const {
    // Zero stands for no quit button and is not looked up. A number belonging to another kind of
    // control also gives -1.
    const int index = dialog_.quit_button != 0 ? find(dialog_.quit_button) : -1;
    return index >= 0 && control(index).kind == ControlKind::Button ? index : -1;
}

const std::string& DialogDriver::terminal_note() const { return dialog_.terminal_note; }

// Neither the driver nor the model looks at enabled() here, so a backend must test it before
// passing on an action.
void DialogDriver::press(int index) { dialog_.press(at(index)); }

void DialogDriver::type(int index, std::string text) { dialog_.type_text(at(index), std::move(text)); }

void DialogDriver::pick(int index, std::vector<int> selected) { dialog_.pick_items(at(index), std::move(selected)); }

void DialogDriver::enter(int index) { dialog_.focus(at(index)); }

void DialogDriver::cancel() { dialog_.cancel(); }

void DialogDriver::end(int code) { dialog_.end(code); }

bool DialogDriver::ended() const { return dialog_.ended; }

int DialogDriver::exit_code() const { return dialog_.exit_code; }

int DialogDriver::resume_field() const { return dialog_.resume_field; }

void DialogDriver::keep_resume_field(int index) { dialog_.resume_field = index; }

}  // namespace kalv::platform
