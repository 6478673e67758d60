/*
 * Turns the text of a group definition into parallel arrays of values and separators, and later
 * tells which group a case's value falls in. The parser walks the text once, giving each value the
 * separator that stood before it. The lookup walks the arrays in the same order and counts the
 * group openers again, so the group numbers are not stored. Labels are kept by group number. The
 * last text compiled lives in one state object for the session, which also holds the definition
 * that callers may pass in.
 */
#include "core/options/group_definitions.h"

#include "core/listing/listing.h"
#include "core/options/lists.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kalv::core {

namespace {

constexpr std::string_view kErrorHead = "Error in repetition/group definition: ";
constexpr std::string_view kMissingVariable = "Missing or invalid variable number";
constexpr std::string_view kInvalidVariable = "Invalid variable number";
constexpr std::string_view kNoCategories = "No variable categories found";
constexpr std::string_view kTooMany = "Too many values (> 126) or repetitions/groups (>25)";
constexpr std::string_view kInvalidValue = "Missing or invalid category value";

// Values are kept as 16-bit integers, so anything beyond 32767 either way has to be refused before
// the cast in the parser.
constexpr int kLargestValue = 32767;

// Reports a fault found at `position` (0-based) of the squeezed definition,
// quoting the characters from one before it to four after it.
void report_fault(std::string_view text, std::size_t position, std::string_view reason) {
    // Clamping to the text's length keeps substr from throwing when the fault lies at or behind
    // the end. A fault at position 3 quotes positions 2 to 7; one at position 0 quotes the first
    // five characters.
    const std::size_t first = std::min(position == 0 ? 0 : position - 1, text.size());
    std::string message(kErrorHead);
    message += text;
    message += " near ";
    message += text.substr(first, position + 5 - first);
    // The message box shows the reason on a line of its own ('\\' would
    // be printed as it stands: report_error keeps it ordinary).
    if (!reason.empty()) {
        message += '\n';
        message += reason;
    }
    report_error(message);
}

}  // namespace

GroupDefinitionState& group_definition_state() {
    static GroupDefinitionState state;
    return state;
}

void parse_group_definition(GroupDefinition& definition, std::string& text, int& variable,
                            int& group_count, bool& error) {
    error = false;
    // Squeezing works on the caller's string, so all fault positions below count in the squeezed
    // text, not in what the user typed.
    text.resize(static_cast<std::size_t>(squeeze_blanks(text, ' ')));
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    // Kept before any check, so the statement text is also that of a definition that fails.
    group_definition_state().RepetitionStatementText = text.substr(0, kRepetitionStatementLength);
    definition.ValueCount = 0;
    for (std::string& label : definition.Labels) label.clear();

    const auto fail = [&](std::size_t position, std::string_view reason) {
        report_fault(text, position, reason);
        error = true;
    };

    // With '=' at position 1 there is no number between the letter and the sign, as in "V=1",
    // hence the test for at least 2.
    const std::size_t equals = text.find('=');
    if (text.empty() || (text[0] != 'V' && text[0] != 'R') || equals == std::string::npos ||
        equals < 2) {
        fail(0, kMissingVariable);
        return;
    }
    bool bad = false;
    const int number = parse_variable_number(std::string_view(text).substr(0, equals), bad);
    if (bad) {
        fail(0, kInvalidVariable);
        return;
    }

    // `pending` is the separator the next value will get; it starts as a group opener so that the
    // first value opens group 1. For "V5=1-3,7/9$HIGH" the values become 1, 3, 7, 9, the
    // separators '/', '-', '0', '/', the group count 2, and the second label "HIGH".
    int groups = 0;
    char pending = kNewGroupEntry;
    std::size_t position = equals + 1;
    while (position < text.size()) {
        const std::size_t start = position;
        // A '-' at the start of a value is its sign.
        std::size_t end = text.find_first_of("/$,-", text[start] == '-' ? start + 1 : start);
        if (end == std::string::npos) end = text.size();
        if (end == start) {
            fail(start, kInvalidValue);
            return;
        }
        // A full value table refuses any further value, but with 25 groups open a value that
        // continues the last group is still accepted.
        if (definition.ValueCount == kMaxGroupValues ||
            (pending == kNewGroupEntry && groups == kMaxGroups)) {
            fail(start, kTooMany);
            return;
        }
        const int value = parse_variable_number(std::string_view(text).substr(start, end - start), bad);
        if (bad || value < -kLargestValue || value > kLargestValue) {
            fail(start, kInvalidValue);
            return;
        }
        const auto entry = static_cast<std::size_t>(definition.ValueCount++);
        definition.Values[entry] = static_cast<std::int16_t>(value);
        definition.Separators[entry] = pending;
        if (pending == kNewGroupEntry) ++groups;
        // A range is always stored low, then high.
        if (pending == kRangeUpperEntry && definition.Values[entry] < definition.Values[entry - 1])
            std::swap(definition.Values[entry], definition.Values[entry - 1]);
        if (end == text.size()) break;

        position = end + 1;
        switch (text[end]) {
            case '/': pending = kNewGroupEntry; break;
            case ',': pending = kSameGroupEntry; break;
            case '-':
                if (pending == kRangeUpperEntry) {
                    fail(start, "");  // 1-5-9
                    return;
                }
                pending = kRangeUpperEntry;
                break;
            default: {  // '$': the group's label, up to the next '/'
                // Only '/' ends a label, so it may contain commas, hyphens and '$'. Without a '/'
                // the label takes the rest, and the position set behind the end stops the loop.
                std::size_t label_end = text.find('/', position);
                if (label_end == std::string::npos) label_end = text.size();
                const std::string_view label = std::string_view(text).substr(position, label_end - position);
                definition.Labels[static_cast<std::size_t>(groups - 1)] =
                    std::string(trim_right(label.substr(0, kGroupLabelLength)));
                pending = kNewGroupEntry;
                position = label_end + 1;
                break;
            }
        }
    }
    if (definition.ValueCount == 0) {
        fail(text.size(), kNoCategories);
        return;
    }
    // The variable and the count are set only here, after the whole text has passed; a failure may
    // leave values of the new text in the arrays.
    definition.Variable = number;
    variable = number;
    group_count = groups;
}

int find_value_group(int value, const GroupDefinition& definition) {
    int group = 0;
    // The first matching entry wins when groups overlap. With "1-3,7/9", value 2 misses the entry
    // 1, then lies between 1 and 3 at the upper entry and gives group 1. The bounds test relies on
    // the parser having stored ranges low, then high.
    for (std::size_t k = 0; k < static_cast<std::size_t>(definition.ValueCount); ++k) {
        if (definition.Separators[k] == kNewGroupEntry) ++group;
        if (definition.Values[k] == value) return group;
        if (definition.Separators[k] == kRangeUpperEntry && k > 0 &&
            definition.Values[k - 1] <= value && value <= definition.Values[k])
            return group;
    }
    return 0;
}

std::string get_group_label(int group, const GroupDefinition& definition) {
    if (group < 1 || group > kMaxGroups) return {};
    return definition.Labels[static_cast<std::size_t>(group - 1)];
}

std::string get_group_definition_text() {
    return group_definition_state().RepetitionStatementText;
}

}  // namespace kalv::core
