/*
 * Builds short texts about a wrong statement from the tables of commands, option lines, help pages
 * and keywords. An unknown command name is scored against the table names, and the best group is
 * joined into a question. A word misplaced on a command line is first ruled out as a unit, then
 * looked up in the command's keyword tables to find the line it belongs on and that line's number.
 * Separately, a keyword's type, count and third field are put into words as the value it takes.
 * Nothing is kept between calls.
 */
#include "core/options/statement_hints.h"

#include "core/options/option_parser.h"
#include "core/text/text_utils.h"
#include "resources/commands.h"
#include "resources/help_pages.h"
#include "resources/option_lines.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kalv::core {
namespace {

using namespace resources;

constexpr std::size_t kMostNamesSuggested = 3;
constexpr std::size_t kShortestPrefix = 3;  // a shorter word is a prefix of too much

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i letters of a and the first j of b. The
    // first row and column are pure inserts and deletes; each later cell takes the cheapest step
    // from cells already filled.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit rather than two replacements: USTAST is one
            // edit from USTATS.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// How many edits still leave a name recognisable in a word of this length.
std::size_t edits_allowed(std::size_t length) {
    if (length <= 3) return 1;
    if (length <= 6) return 2;
    return 3;
}

bool one_begins_the_other(std::string_view word, std::string_view name) {
    // Both words need three letters, so that a typed ST does not match every longer name beginning
    // with it.
    if (word.size() < kShortestPrefix || name.size() < kShortestPrefix) return false;
    return name.starts_with(word) || word.starts_with(name);
}

// "A", "A or B", "A, B or C".
std::string joined(const std::vector<std::string>& words, std::string_view last_joint) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? std::string(last_joint) : std::string(", ");
        text += words[i];
    }
    return text;
}

bool is_unit_name(std::string_view word) {
    // A word ending in a digit counts as a unit before any table is read, so a keyword of that
    // form gets no hint.
    if (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back()))) return true;
    if (std::find(OtherUnitNames.begin(), OtherUnitNames.end(), word) != OtherUnitNames.end()) return true;
    for (const CommandRow& row : CommandTable) {
        for (std::string_view unit : row.units) {
            if (!unit.empty() && (unit.front() == '-' || unit.front() == '+')) unit.remove_prefix(1);
            if (!unit.empty() && unit == word) return true;
        }
    }
    return false;
}

// A keyword table of the command's option lines and the line it belongs to.
struct LineOfKeyword {
    const OptionLineKind* kind = nullptr;  // nullptr: the command's one option line
    bool found = false;
};

// The line of the command whose table holds `word` as a keyword; the earliest
// line when more than one does.
LineOfKeyword line_of_keyword(std::string_view command, std::string_view word) {
    LineOfKeyword line;
    for (const OptionLineKind& kind : CommandOptionLines) {
        if (kind.command != command || find_option_keyword(*kind.keywords, word) == 0) continue;
        // The lowest rank wins, and of equal ranks the first in the table. line.kind may be read
        // only once found is set, hence the order of the test.
        if (!line.found || kind.rank < line.kind->rank) line = {&kind, true};
    }
    if (line.found) return line;
    // The help pages decide only when no option line holds the word, and then with a null kind,
    // which the hint treats as rank 1.
    for (const CommandHelpPage& page : CommandHelpPages) {
        if (page.command != command || page.keywords == nullptr || page.scope != 0) continue;
        if (find_option_keyword(*page.keywords, word) != 0) return {nullptr, true};
    }
    return {};
}

bool reads_title(std::string_view command) {
    return std::find(CommandsWithoutTitleLine.begin(), CommandsWithoutTitleLine.end(), command) ==
           CommandsWithoutTitleLine.end();
}

// The name of the line of rank 1 of a command of several kinds of line.
std::string first_line_name(std::string_view command) {
    for (const OptionLineKind& kind : CommandOptionLines)
        if (kind.command == command && kind.rank == 1) return std::string(kind.line);
    return "option line";
}

std::string words_of(const OptionKeywordTable& table, const OptionKeywordSpec& spec) {
    std::vector<std::string> words;
    // `third` counts words from 1: 4 with a count of 3 takes words[3] to words[5]. Empty entries
    // are left out.
    for (int w = spec.third; w < spec.third + spec.count; ++w) {
        const std::string_view word = table.words[static_cast<std::size_t>(w - 1)];
        if (!word.empty()) words.emplace_back(word);
    }
    return joined(words, spec.type == kWordKeyword ? " or " : " and ");
}

std::string variable_list_description(const OptionKeywordSpec& spec) {
    // For a variable list the same field holds the separator bits. Where a dash separates, V3-V5
    // is no range, so the example shows single variables.
    const int bits = spec.third;
    std::string text = (bits & kDashSeparates) != 0 ? "a variable list such as V1,V3,V5"
                                                     : "a variable list such as V1,V3-V5";
    if (spec.count > 0) text += ", at most " + std::to_string(spec.count) + " variables";
    // This agrees with the list reader, which takes "/" under any of these bits but "*" only under
    // its own; the asterisk bit therefore names both signs.
    if ((bits & (kSlashSeparates | kAsteriskSeparates)) != 0) {
        text += (bits & kAsteriskSeparates) != 0 ? ", its parts separated by / or *"
                                                  : ", its parts separated by /";
    } else if ((bits & kSlashCounted) != 0) {
        text += ", its groups separated by /";
    }
    if ((bits & kColonPairs) != 0) text += ", pairs joined by : such as V1:V4";
    return text;
}

std::string scope_description(const OptionKeywordTable& table, int keyword, const OptionKeywordSpec& spec) {
    if (spec.count == 0) return "no value";
    std::vector<std::string> names;
    // The count covers the keywords right after this one: keyword 4 with a count of 3 names 5, 6
    // and 7, cut off at the end of the table.
    const int last = std::min(static_cast<int>(table.specs.size()), keyword + spec.count);
    for (int k = keyword + 1; k <= last; ++k) names.emplace_back(table.names[static_cast<std::size_t>(k - 1)]);
    return "no value, or = and one of " + joined(names, " or ") + " (several in parentheses)";
}

std::string counted(int count, std::string_view one, std::string_view many) {
    if (count <= 1) return std::string(one);
    return "up to " + std::to_string(count) + " " + std::string(many);
}

}  // namespace

std::vector<std::string_view> nearest_command_names(std::string_view word, bool with_files) {
    struct Candidate {
        std::string_view name;
        std::size_t distance;
        std::size_t score;  // a name one begins the other with is as near as one edit
        std::size_t order;
    };
    std::vector<Candidate> candidates;
    const auto consider = [&](std::string_view name) {
        const std::size_t distance = edit_distance(word, name);
        std::size_t score = distance;
        // ABC is three edits from ABCDEF, more than a three-letter word is allowed, but as its
        // beginning it scores 1 and passes. The true distance is kept to order equal scores.
        if (one_begins_the_other(word, name)) score = std::min<std::size_t>(score, 1);
        // A distance of 0 is the name itself, which is no suggestion.
        if (score <= edits_allowed(word.size()) && distance > 0)
            candidates.push_back({name, distance, score, candidates.size()});
    };
    if (word.empty()) return {};
    for (const CommandRow& row : CommandTable) consider(row.name);
    if (!with_files)
        for (const StatementRow& row : OtherStatementTable) consider(row.name);
    if (candidates.empty()) return {};
    // The order of entry settles the last ties, since std::sort does not keep equal elements in
    // their order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.order < b.order;
    });
    std::vector<std::string_view> names;
    for (const Candidate& c : candidates) {
        // Only names sharing the best score are offered: scores 1, 1, 2 give two names.
        if (c.score != candidates.front().score || names.size() == kMostNamesSuggested) break;
        names.push_back(c.name);
    }
    return names;
}

std::string unknown_command_hint(std::string_view word, bool with_files) {
    if (word.empty()) return "the statement begins with a blank; its command name goes in column 1";
    const std::string name(word);
    // Checked first, because this name does exist and nearest_command_names() leaves its table out
    // when files are assigned.
    if (with_files && std::any_of(OtherStatementTable.begin(), OtherStatementTable.end(),
                                  [&](const StatementRow& row) { return row.name == word; }))
        return name + " takes no file assignments";
    const std::vector<std::string_view> near = nearest_command_names(word, with_files);
    std::string hint = name + " is not a command";
    if (near.empty()) return hint;
    return hint + "; did you mean " + joined(std::vector<std::string>(near.begin(), near.end()), " or ") + "?";
}

std::string option_on_command_line_hint(std::string_view command, std::string_view word, bool with_equals,
                                        const OptionLinePlace& place) {
    const std::string typed = to_upper(word);
    // The unit test comes before the keyword lookup, so a word that is both gets no hint.
    if (typed.empty() || is_unit_name(typed)) return {};
    const LineOfKeyword line = line_of_keyword(command, typed);
    if (!line.found) return {};
    const std::string name(command);
    std::string hint = typed + (with_equals ? "=" : "") + " is an option of " + name;
    if (place.in_dialog) return hint + ", asked for by its dialog, not written on the command line";

    const bool title = reads_title(command);
    const int rank = line.kind == nullptr ? 1 : line.kind->rank;
    const std::string line_name = line.kind == nullptr ? "option line" : std::string(line.kind->line);
    hint += "; it goes on " + option_line_with_article(line_name, rank);
    if (place.command_line_end > 0)
        hint += " (line " + std::to_string(place.command_line_end + rank + (title ? 1 : 0)) + ")";
    if (rank > 1) return hint + ", after the " + (title ? "title and the " : "") + first_line_name(command);
    return hint + (title ? ", after the title" : ", right after the command line");
}

std::string option_line_with_article(std::string_view line, int rank) {
    if (rank == 1) return "the " + std::string(line);
    const bool vowel = !line.empty() && std::string_view("aeiou").find(line.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(line);
}

std::string keyword_value_description(const OptionKeywordTable& table, int keyword) {
    // `keyword` counts from 1 and must lie within the table.
    const OptionKeywordSpec& spec = table.specs[static_cast<std::size_t>(keyword - 1)];
    switch (spec.type) {
        case kTextKeyword: return "a text, in single quotes when it holds a blank or a comma";
        case kAlternativeKeyword: return "no value";
        case kWordKeyword: return "one of " + words_of(table, spec);
        case kIntegerListKeyword: return counted(spec.count, "a whole number", "whole numbers, such as 1,3-5");
        case kRealListKeyword: return counted(spec.count, "a number", "numbers, such as 0.5,2");
        case kWordSetKeyword:
            if (spec.count == 1) return "the word " + words_of(table, spec);
            return "any of " + words_of(table, spec) + ", more than one in parentheses";
        case kVariableListKeyword: return variable_list_description(spec);
        case kFlagKeyword: return scope_description(table, keyword, spec);
        case kCategoryListKeyword: return "a group definition in parentheses, such as (V3=1-2$LOW/3-5$HIGH)";
        default: return "a value";
    }
}

}  // namespace kalv::core
