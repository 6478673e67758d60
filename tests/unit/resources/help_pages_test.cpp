// The help pages in help/ against the registry of src/resources/help_pages.h:
// every keyword a command's option lines take is documented on its page, in
// the layout the pages share:
//
//   KEYWORDS                    a heading starts in column 1
//     PRINT=(word,...)          an entry: 2 blanks, then the keyword forms
//         what it does          prose, indented further
//           DICT      ...       value words: 8 blanks, then words each
//                                 followed by 2 blanks or the line's end
//
// and every command page shows its statement and an example run file (lines
// indented by 4 blanks under EXAMPLE) whose listing tests/e2e/help_examples/
// holds. Sections that show a dialog name it by its number in parentheses,
// "(161)", and its controls by their numbers.
#include "resources/help_pages.h"

#include "resources/commands.h"
#include "resources/dialog_definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kalv::resources {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = KALV_SOURCE_DIR;
constexpr std::string_view kStatementHeading = "THE STATEMENT";
constexpr std::string_view kExampleHeading = "EXAMPLE";
constexpr size_t kTerminalWidth = 79;

fs::path page_path(std::string_view topic) {
    return kSourceDir / "help" / (std::string(topic) + ".txt");
}

std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool is_heading(const std::string& line) { return !line.empty() && line[0] != ' '; }

// The lines under `heading` up to the next heading; nullopt without it.
std::optional<std::vector<std::string>> section(const std::vector<std::string>& page,
                                                std::string_view heading) {
    const auto start = std::find(page.begin(), page.end(), heading);
    if (start == page.end()) return std::nullopt;
    const auto end = std::find_if(start + 1, page.end(), is_heading);
    return std::vector<std::string>(start + 1, end);
}

size_t indent(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

// '%' opens value words such as MCA's %MEAN.
bool is_word_char(char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '%';
}

std::string leading_word(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && is_word_char(text[end])) ++end;
    return std::string(text.substr(0, end));
}

struct KeywordEntry {
    std::string line;                   // for messages
    std::vector<std::string> keywords;  // as documented: VARS, PRINT, ZSCORES, ...
    std::vector<std::string> words;     // the value words listed under it
};

std::vector<KeywordEntry> keyword_entries(const std::vector<std::string>& lines) {
    std::vector<KeywordEntry> entries;
    for (const std::string& line : lines) {
        const size_t at = indent(line);
        if (at == 2 && at < line.size()) {
            KeywordEntry entry{line, {}, {}};
            size_t pos = at;
            while (pos < line.size()) {
                const size_t end = std::min(line.find(' ', pos), line.size());
                const std::string token = line.substr(pos, end - pos);
                if (std::isupper(static_cast<unsigned char>(token[0])))
                    entry.keywords.push_back(leading_word(token));
                pos = line.find_first_not_of(' ', end);
                if (pos == std::string::npos) break;
            }
            entries.push_back(entry);
        } else if (at == 8 && !entries.empty()) {
            // Value words stand in columns, each followed by 2 blanks or the
            // end of the line; the text after them describes them.
            std::string_view rest = std::string_view(line).substr(at);
            for (;;) {
                const std::string word = leading_word(rest);
                rest.remove_prefix(word.size());
                if (word.empty() || !(rest.empty() || rest.starts_with("  "))) break;
                entries.back().words.push_back(word);
                rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            }
        }
    }
    return entries;
}

// Whether keyword k (from 0) lies in the parenthesised scope of a flag and is
// no flag itself: the parser finds such a keyword only inside that scope.
bool is_scoped(const OptionKeywordTable& table, size_t k) {
    if (table.specs[k].type == kFlagKeyword) return false;
    for (size_t j = 0; j < k; ++j) {
        const OptionKeywordSpec& spec = table.specs[j];
        if (spec.type == kFlagKeyword && k <= j + static_cast<size_t>(spec.count)) return true;
    }
    return false;
}

// The option parser's rules: a keyword matches the table name equal to its
// first 4, 3, 2 or 1 characters, the first in table order at the longest.
// Inside the scope of keyword `scope` (from 1) only its keywords count;
// outside, the keywords of no scope come first.
std::optional<size_t> matched_keyword(const OptionKeywordTable& table, std::string_view typed, int scope = 0) {
    typed = typed.substr(0, 4);
    const auto search = [&](auto&& searchable) -> std::optional<size_t> {
        for (size_t length = typed.size(); length > 0; --length)
            for (size_t k = 0; k < table.names.size(); ++k)
                if (searchable(k) && table.names[k] == typed.substr(0, length)) return k;
        return std::nullopt;
    };
    if (scope > 0) {
        const auto first = static_cast<size_t>(scope);
        const size_t last = first + static_cast<size_t>(table.specs[first - 1].count);
        return search([&](size_t k) { return k >= first && k < last; });
    }
    if (const auto k = search([&](size_t k) { return !is_scoped(table, k); })) return k;
    return search([](size_t) { return true; });
}

// ... and a value word the first word of the keyword's group whose first
// 4, 3, 2 or 1 characters (blank-padded) agree with it.
std::optional<size_t> matched_word(const OptionKeywordTable& table, size_t keyword, std::string_view typed) {
    const OptionKeywordSpec& spec = table.specs[keyword];
    typed = typed.substr(0, 4);
    for (size_t length = typed.size(); length > 0; --length) {
        for (int w = spec.third; w < spec.third + spec.count; ++w) {
            std::string word(table.words[static_cast<size_t>(w - 1)]);
            word.resize(4, ' ');
            if (word.compare(0, length, typed, 0, length) == 0) return static_cast<size_t>(w - 1);
        }
    }
    return std::nullopt;
}

// Whether the parser can reach keyword k (from 0) at all: an earlier keyword
// of the same scope with the same name (COMPARE's second DEFA) hides it.
bool reachable(const OptionKeywordTable& table, size_t k) {
    int scope = 0;
    if (is_scoped(table, k)) {
        for (size_t j = 0; j < k; ++j) {
            const OptionKeywordSpec& spec = table.specs[j];
            if (spec.type == kFlagKeyword && k <= j + static_cast<size_t>(spec.count)) scope = static_cast<int>(j) + 1;
        }
    }
    return matched_keyword(table, table.names[k], scope) == k;
}

bool has_words(const OptionKeywordSpec& spec) {
    return spec.type == kWordKeyword || spec.type == kWordSetKeyword;
}

std::vector<std::string> example_run_lines(const std::vector<std::string>& page) {
    std::vector<std::string> run;
    if (const auto example = section(page, kExampleHeading)) {
        for (const std::string& line : *example)
            if (line.starts_with("    ")) run.push_back(line.substr(4));
    }
    return run;
}

std::set<std::string> registered_topics() {
    std::set<std::string> topics;
    for (const CommandRow& row : CommandTable) topics.emplace(row.help_topic);
    for (const StatementRow& row : OtherStatementTable) topics.emplace(row.help_topic);
    for (const CommandHelpPage& page : CommandHelpPages) topics.emplace(page.topic());
    for (std::string_view topic : DialogHelpTopics) topics.emplace(topic);
    for (std::string_view topic : ProgramHelpTopics) topics.emplace(topic);
    return topics;
}

TEST(HelpPagesTest, TheMatchingRulesAreTheParsers) {
    struct Case {
        std::string_view typed;
        std::string_view name;  // empty: no keyword
    };
    const Case cases[] = {{"VARS", "V"}, {"REPETITION", "REPE"}, {"REPVAR", "REPV"}, {"RECODE", "R"},
                          {"NDEC", "ND"}, {"ZSCORES", "ZSCO"}, {"WEIGHT", ""}, {"STATS", "STAT"}};
    for (const Case& c : cases) {
        const std::optional<size_t> k = matched_keyword(UstatsKeywordTable, c.typed);
        EXPECT_EQ(k ? UstatsKeywordTable.names[*k] : std::string_view(), c.name) << c.typed;
    }
    const size_t print = *matched_keyword(CorrelationsKeywordTable, "PRINT");
    EXPECT_EQ(CorrelationsKeywordTable.words[*matched_word(CorrelationsKeywordTable, print, "PART")], "PART");
    EXPECT_EQ(CorrelationsKeywordTable.words[*matched_word(CorrelationsKeywordTable, print, "DICT")], "DI");
    EXPECT_FALSE(matched_word(CorrelationsKeywordTable, print, "MEAN"));
    // Scopes: TITLE is the analysis' own outside them, VARIMAX's inside its scope.
    EXPECT_EQ(matched_keyword(FactorAnalysisKeywordTable, "TITLE"), std::optional<size_t>(kFactorTitle - 1));
    EXPECT_EQ(matched_keyword(FactorAnalysisKeywordTable, "TITLE", kFactorVarimax),
              std::optional<size_t>(kFactorVarimaxTitle - 1));
    EXPECT_EQ(matched_keyword(FactorAnalysisKeywordTable, "MAXCYCLE", kFactorOblimin),
              std::optional<size_t>(kFactorObliminMaxCycles - 1));
    EXPECT_FALSE(matched_keyword(FactorAnalysisKeywordTable, "VARS", kFactorCommunalities));
}

TEST(HelpPagesTest, EveryTopicHasItsPageAndEveryPageIsRegistered) {
    const std::set<std::string> topics = registered_topics();
    for (const std::string& topic : topics) EXPECT_TRUE(fs::is_regular_file(page_path(topic))) << topic;
    for (const fs::directory_entry& file : fs::directory_iterator(kSourceDir / "help")) {
        EXPECT_EQ(file.path().extension(), ".txt") << file.path();
        EXPECT_TRUE(topics.contains(file.path().stem().string()))
            << file.path() << " is shown by nothing: register it in src/resources/help_pages.h";
    }
}

TEST(HelpPagesTest, EveryKeywordOfEveryTableIsOnItsCommandsPage) {
    // A table may be documented over several sections (its scopes): the
    // entries found for each keyword of a table, over all its sections.
    std::map<const OptionKeywordTable*, std::vector<std::vector<KeywordEntry>>> documented;
    std::map<const OptionKeywordTable*, std::string> pages;
    for (const CommandHelpPage& page : CommandHelpPages) {
        if (page.keywords == nullptr) continue;
        const OptionKeywordTable& table = *page.keywords;
        const std::string where = "help/" + std::string(page.topic()) + ".txt, " + std::string(page.heading);
        const std::optional<std::vector<std::string>> lines = section(read_lines(page_path(page.topic())), page.heading);
        ASSERT_TRUE(lines) << where << ": no such heading";
        const std::vector<KeywordEntry> entries = keyword_entries(*lines);
        std::vector<std::vector<KeywordEntry>>& found = documented[&table];
        found.resize(table.names.size());
        pages[&table] = "help/" + std::string(page.topic()) + ".txt";

        for (const KeywordEntry& entry : entries) {
            ASSERT_FALSE(entry.keywords.empty()) << where << ": no keyword in \"" << entry.line << "\"";
            for (const std::string& keyword : entry.keywords) {
                const std::optional<size_t> k = matched_keyword(table, keyword, page.scope);
                if (k) found[*k].push_back(entry);
                else ADD_FAILURE() << where << ": " << keyword << " is not a keyword of the command";
            }
            // Every value word listed must be one the entry's keywords accept.
            for (const std::string& word : entry.words) {
                const bool accepted = std::any_of(entry.keywords.begin(), entry.keywords.end(), [&](const std::string& keyword) {
                    const std::optional<size_t> k = matched_keyword(table, keyword, page.scope);
                    return k && has_words(table.specs[*k]) && matched_word(table, *k, word);
                });
                EXPECT_TRUE(accepted) << where << ": " << word << " is no value of \"" << entry.line << "\"";
            }
        }
    }
    for (const auto& [table_pointer, found] : documented) {
        const OptionKeywordTable& table = *table_pointer;
        const std::string& where = pages[table_pointer];
        for (size_t k = 0; k < table.names.size(); ++k) {
            if (found[k].empty() && !reachable(table, k)) continue;
            if (found[k].empty()) {
                ADD_FAILURE() << where << ": keyword " << table.names[k] << " (" << k + 1 << ") is not documented";
                continue;
            }
            const OptionKeywordSpec& spec = table.specs[k];
            if (!has_words(spec)) continue;
            for (int w = spec.third; w < spec.third + spec.count; ++w) {
                const std::string_view word = table.words[static_cast<size_t>(w - 1)];
                if (word.empty()) continue;  // a code no one can type
                const bool listed = std::any_of(found[k].begin(), found[k].end(), [&](const KeywordEntry& entry) {
                    return std::any_of(entry.words.begin(), entry.words.end(), [&](const std::string& typed) {
                        return matched_word(table, k, typed) == static_cast<size_t>(w - 1);
                    });
                });
                EXPECT_TRUE(listed) << where << ": " << table.names[k] << " value " << word << " is not listed";
            }
        }
    }
}

TEST(HelpPagesTest, CommandPagesShowTheirStatementAndARunnableExample) {
    std::set<std::string_view> seen;
    for (const CommandHelpPage& page : CommandHelpPages) {
        if (!seen.insert(page.topic()).second) continue;
        const std::string where = "help/" + std::string(page.topic()) + ".txt";
        const std::vector<std::string> lines = read_lines(page_path(page.topic()));
        EXPECT_TRUE(section(lines, kStatementHeading)) << where << ": no " << kStatementHeading;
        if (page.command_screen_only) {
            EXPECT_TRUE(section(lines, "THE COMMAND SCREEN")) << where << ": no THE COMMAND SCREEN";
            continue;
        }
        const std::vector<std::string> run = example_run_lines(lines);
        const bool runs_the_command = std::any_of(run.begin(), run.end(), [&](const std::string& line) {
            return line.starts_with(page.command) &&
                   (line.size() == page.command.size() || line[page.command.size()] == ' ');
        });
        EXPECT_TRUE(runs_the_command) << where << ": the example does not run " << page.command;
    }
}

// A reader runs an example where its files are: every EXAMPLE says so.
TEST(HelpPagesTest, EveryExampleSaysItRunsInTheExamplesFolder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / "help")) {
        if (entry.path().extension() != ".txt") continue;
        const auto example = section(read_lines(entry.path()), kExampleHeading);
        if (!example) continue;
        std::string prose;
        for (const std::string& line : *example)
            if (!line.starts_with("    ")) prose += line + " ";
        EXPECT_NE(prose.find("the examples/ folder"), std::string::npos)
            << entry.path().filename() << ": the EXAMPLE does not say it runs in the examples/ folder";
    }
}

// Every example runs as an end-to-end case, which needs its listing; one that
// needs a program kalvenstat lacks (QUORVEX's driver) is shown, not run, and
// impute's runs as a case of its own.
TEST(HelpPagesTest, EveryExampleHasItsExpectedListing) {
    std::set<std::string> not_run(ProgramHelpTopics.begin(), ProgramHelpTopics.end());
    for (const CommandHelpPage& page : CommandHelpPages) {
        if (page.needs_outside_program) not_run.emplace(page.topic());
    }
    for (const std::string& topic : registered_topics()) {
        if (not_run.contains(topic)) continue;
        const bool has_example = !example_run_lines(read_lines(page_path(topic))).empty();
        const fs::path listing = kSourceDir / "tests/e2e/help_examples" / (topic + ".lst");
        EXPECT_EQ(has_example, fs::is_regular_file(listing)) << topic << " and " << listing;
    }
}

// The numbers in a section: "(161)" names a dialog, a bare 4-digit number a control.
struct DialogMentions {
    std::vector<int> dialogs;
    std::vector<int> controls;
};

DialogMentions dialog_mentions(const std::vector<std::string>& lines) {
    DialogMentions found;
    for (const std::string& line : lines) {
        for (size_t pos = 0; pos < line.size();) {
            if (!std::isdigit(static_cast<unsigned char>(line[pos]))) {
                ++pos;
                continue;
            }
            size_t end = pos;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
            const int number = std::stoi(line.substr(pos, end - pos));
            const bool parenthesised = pos > 0 && line[pos - 1] == '(' && end < line.size() && line[end] == ')';
            if (parenthesised) found.dialogs.push_back(number);
            else if (end - pos == 4) found.controls.push_back(number);
            pos = end;
        }
    }
    return found;
}

TEST(HelpPagesTest, DialogSectionsNameControlsOfTheirDialogs) {
    int sections = 0;
    for (const std::string& topic : registered_topics()) {
        const std::vector<std::string> page = read_lines(page_path(topic));
        for (const std::string_view heading : {"IN THE DIALOG", "THE COMMAND SCREEN"}) {
            const std::optional<std::vector<std::string>> lines = section(page, heading);
            if (!lines) continue;
            ++sections;
            const DialogMentions mentions = dialog_mentions(*lines);
            ASSERT_FALSE(mentions.dialogs.empty()) << topic << ", " << heading << ": no (dialog number)";
            for (int dialog : mentions.dialogs)
                EXPECT_NE(find_dialog_definition(dialog), nullptr) << topic << ": no dialog " << dialog;
            for (int control : mentions.controls) {
                const bool known = std::any_of(mentions.dialogs.begin(), mentions.dialogs.end(), [&](int dialog) {
                    const DialogDefinition* definition = find_dialog_definition(dialog);
                    return definition != nullptr &&
                           std::any_of(definition->controls.begin(), definition->controls.end(),
                                       [&](const ControlDefinition& c) { return c.id == control; });
                });
                EXPECT_TRUE(known) << topic << ", " << heading << ": " << control << " is no control of its dialogs";
            }
        }
    }
    EXPECT_GT(sections, 0);
}

TEST(HelpPagesTest, PagesFitAnEightyColumnTerminal) {
    for (const std::string& topic : registered_topics()) {
        const std::vector<std::string> lines = read_lines(page_path(topic));
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), kTerminalWidth) << topic << " line " << i + 1;
            EXPECT_EQ(lines[i].find('\t'), std::string::npos) << topic << " line " << i + 1;
        }
    }
}

// The README's list items ("- ", continued on indented lines) under "## Commands".
std::vector<std::string> readme_command_items() {
    const std::vector<std::string> readme = read_lines(kSourceDir / "README.md");
    std::vector<std::string> items;
    auto line = std::find(readme.begin(), readme.end(), "## Commands");
    if (line == readme.end()) return items;
    for (++line; line != readme.end() && !line->starts_with("## "); ++line) {
        if (line->starts_with("- ")) items.push_back(*line);
        else if (line->starts_with("  ") && !items.empty()) items.back() += *line;
    }
    return items;
}

TEST(HelpPagesTest, TheReadmeListsEveryCommandWithItsPage) {
    const std::vector<std::string> items = readme_command_items();
    ASSERT_FALSE(items.empty()) << "README.md has no list under \"## Commands\"";
    for (const CommandHelpPage& page : CommandHelpPages) {
        const std::string command = "`" + std::string(page.command) + "`";
        const std::string pointer = "help/" + std::string(page.topic()) + ".txt";
        const bool listed = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
            return item.find(command) != std::string::npos && item.find(pointer) != std::string::npos;
        });
        EXPECT_TRUE(listed) << "README.md lists no " << command << " with " << pointer;
    }
}

// A command name standing as a word of its own: not inside a longer name
// (TEST inside T-TEST, MNA inside a word).
bool names_command(const std::string& text, std::string_view name) {
    const auto word_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end]))) return true;
    }
    return false;
}

// The index pages a reader looks for a command in name every command.
TEST(HelpPagesTest, GuideAndReadmeListEveryCommand) {
    std::string guide;
    for (const std::string& line : read_lines(page_path("GUIDE"))) guide += line + "\n";
    const std::vector<std::string> items = readme_command_items();
    for (const CommandRow& row : CommandTable) {
        const std::string_view command = row.name;
        EXPECT_TRUE(names_command(guide, command)) << "help/GUIDE.txt does not name " << command;
        const std::string quoted = "`" + std::string(command) + "`";
        const bool listed = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
            return item.find(quoted) != std::string::npos;
        });
        EXPECT_TRUE(listed) << "README.md's command list does not name " << quoted;
    }
}

}  // namespace
}  // namespace kalv::resources
