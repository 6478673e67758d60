/*
 * Pins the wording of the messages that help a user whose statement was not understood. The first
 * tests cover unknown command names: which known names count as near, how many are offered, and
 * how file assignments change the answer. The next covers option keywords typed on the command
 * line, where the hint depends on the command's layout and on the line where the command ended.
 * The last describes the value each type of keyword takes, using a small table built here so that
 * it does not depend on the real commands.
 */
#include "core/options/statement_hints.h"

#include "resources/option_keywords.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

using namespace resources;

// The flag with_files tells whether the statement assigned files, and it changes both the
// suggestions and the message. QIUT suggests QUIT only without files, and a correctly spelled QUIT
// with files is told that it takes none.
TEST(StatementHintsTest, AMisspelledNameGetsTheNearestNames) {
    struct Case {
        const char* word;
        bool with_files;
        const char* hint;
    };
    // TTEST is one edit from two names: a hyphen added gives T-TEST, a letter dropped gives TEST,
    // so both are offered. An empty word stands for a statement that began with a blank, and gets
    // its own message.
    const Case cases[] = {
        {"USTAT", true, "USTAT is not a command; did you mean USTATS?"},
        {"USTATZ", true, "USTATZ is not a command; did you mean USTATS?"},
        {"TTEST", true, "TTEST is not a command; did you mean T-TEST or TEST?"},
        // A beginning is as near as one edit, and ties list every name.
        {"CORR", true, "CORR is not a command; did you mean CORRELATIONS?"},
        {"ANOV", true, "ANOV is not a command; did you mean ANOVA or ANOVAR?"},
        {"LIST", true, "LIST is not a command; did you mean LISTDATA or LISTDICT?"},
        {"FACTOR", true, "FACTOR is not a command; did you mean FACTOR_ANALYSIS?"},
        {"LOGLINEAR", true, "LOGLINEAR is not a command; did you mean LOGIT_LINEAR?"},
        // Nothing close.
        {"FOO", true, "FOO is not a command"},
        {"FROBNICATE", false, "FROBNICATE is not a command"},
        {"US", false, "US is not a command"},
        // The session's own statements take no files, and are meant only without them.
        {"QIUT", false, "QIUT is not a command; did you mean QUIT?"},
        {"QIUT", true, "QIUT is not a command"},
        {"QUIT", true, "QUIT takes no file assignments"},
        {"KALVDATA", true, "KALVDATA takes no file assignments"},
        {"", false, "the statement begins with a blank; its command name goes in column 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unknown_command_hint(c.word, c.with_files), c.hint) << c.word;
}

TEST(StatementHintsTest, AtMostThreeNamesNearestFirst) {
    const std::vector<std::string_view> near = nearest_command_names("MNAS", true);
    // Both assertions must stop the test before front(), which is undefined on an empty vector.
    // MNA comes first because dropping the S from MNAS is a single edit.
    ASSERT_LE(near.size(), 3u);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front(), "MNA");
    EXPECT_TRUE(nearest_command_names("USTATS", true).empty());  // a name is not near itself
}

// An empty hint means the word is not taken for a misplaced option, which must hold for file units
// even when they resemble a keyword.
TEST(StatementHintsTest, AnOptionKeywordOnTheCommandLineIsNamedWithItsLine) {
    struct Case {
        const char* command;
        const char* word;
        bool with_equals;
        // Number of the line on which the command ended; 0 means it is not known, and the hint
        // then names no line.
        int command_line_end;
        bool in_dialog;
        const char* hint;  // "" for none
    };
    const Case cases[] = {
        {"USTATS", "VARS", true, 1, false,
         "VARS= is an option of USTATS; it goes on the option line (line 3), after the title"},
        {"USTATS", "repetition", true, 4, false,
         "REPETITION= is an option of USTATS; it goes on the option line (line 6), after the title"},
        {"USTATS", "NDEC", true, 0, false, "NDEC= is an option of USTATS; it goes on the option line, after the title"},
        {"TABLES", "VARS", true, 1, false,
         "VARS= is an option of TABLES; it goes on an analysis line (line 4), after the title and the general "
         "option line"},
        {"TABLES", "WT", true, 1, false,
         "WT= is an option of TABLES; it goes on the general option line (line 3), after the title"},
        {"SORTDATA", "ID", true, 2, false,
         "ID= is an option of SORTDATA; it goes on the option line (line 3), right after the command line"},
        {"USTATS", "VARS", true, 1, true,
         "VARS= is an option of USTATS, asked for by its dialog, not written on the command line"},
        // A flag typed without "=".
        {"CORRELATIONS", "WRITE", false, 1, false,
         "WRITE is an option of CORRELATIONS; it goes on the option line (line 3), after the title"},
        // Units, even those that begin like a keyword of the command.
        {"USTATS", "ZSCORES", true, 1, false, ""},
        {"USTATS", "DATAIN", true, 1, false, ""},
        {"USTATS", "SPRINT", true, 1, false, ""},
        {"MANOVA", "DMATRIX", true, 1, false, ""},
        {"MANOVA", "CMAT1", true, 1, false, ""},
        {"MINISSA", "ADDPTS", true, 1, false, ""},
        // No keyword of the command, or a command without option keywords.
        {"USTATS", "FOO", true, 1, false, ""},
        {"EXPORT", "VARS", true, 1, false, ""},
        {"NOSUCH", "VARS", true, 1, false, ""},
    };
    for (const Case& c : cases) {
        // A new place for each case, so nothing carries over. When in_dialog is set the hint
        // speaks of the dialog and leaves out the line, even though an end line is given.
        OptionLinePlace place;
        place.command_line_end = c.command_line_end;
        place.in_dialog = c.in_dialog;
        EXPECT_EQ(option_on_command_line_hint(c.command, c.word, c.with_equals, place), c.hint)
            << c.command << " " << c.word;
    }
}

// One keyword of each type, and the variants of the counts and option bits.
constexpr std::array<OptionKeywordSpec, 15> kSpecs = {{
    {kTextKeyword, 20, 0},                                  // 1 TITL
    {kAlternativeKeyword, 1, 1},                            // 2 LOW
    {kWordKeyword, 3, 1},                                   // 3 SWIT: DEFA, ON, OFF
    {kIntegerListKeyword, 1, 0},                            // 4 ND
    {kIntegerListKeyword, 3, 0},                            // 5 COLS
    {kRealListKeyword, 1, 0},                               // 6 LEVE
    {kRealListKeyword, 2, 0},                               // 7 CUTS
    {kWordSetKeyword, 3, 4},                                // 8 STAT: MEAN, SDEV, N
    {kWordSetKeyword, 1, 6},                                // 9 SHOW: N
    {kVariableListKeyword, 0, kSlashSeparates},             // 10 V
    {kVariableListKeyword, 5, kDashSeparates | kColonPairs},  // 11 PAIR
    {kVariableListKeyword, 0, kSlashCounted},               // 12 GRP
    {kFlagKeyword, 0, 0},                                   // 13 ZSCO
    {kFlagKeyword, 1, 0},                                   // 14 STEP, scope REPE
    {kCategoryListKeyword, 0, 0},                           // 15 REPE
}};
// Names run parallel to kSpecs: keyword k has its entry at index k - 1 in both, so an insertion
// must be made in both at the same place. STEP's description takes REPE from here, as kWords does
// not hold it.
constexpr std::array<std::string_view, 15> kNames = {"TITL", "LOW",  "SWIT", "ND",   "COLS", "LEVE", "CUTS", "STAT",
                                                     "SHOW", "V",    "PAIR", "GRP",  "ZSCO", "STEP", "REPE"};
// Word keywords point into this list by a count and a first position counted from 1. SWIT has 3
// from position 1, STAT has 3 from position 4, and SHOW has 1 from position 6, sharing N with
// STAT. Moving a word shifts what those entries mean.
constexpr std::array<std::string_view, 6> kWords = {"DEFA", "ON", "OFF", "MEAN", "SDEV", "N"};
// One code for each entry of kWords, in the same order: DEFA is -1, ON is 1 and OFF is 0.
constexpr std::array<int, 6> kCodes = {-1, 1, 0, 1, 1, 1};
constexpr OptionKeywordTable kTable{kSpecs, kNames, kWords, kCodes};

TEST(StatementHintsTest, WhatAKeywordTakesFollowsItsType) {
    // One text per entry of kSpecs, in its order. Limits change the wording: ND allows 1 number
    // and reads "a whole number", while COLS allows 3 and reads "up to 3". V has limit 0 and
    // mentions none. For PAIR the dash is a separator, so its example lists V1,V3,V5 instead of
    // the range V3-V5.
    const char* expected[] = {
        "a text, in single quotes when it holds a blank or a comma",
        "no value",
        "one of DEFA, ON or OFF",
        "a whole number",
        "up to 3 whole numbers, such as 1,3-5",
        "a number",
        "up to 2 numbers, such as 0.5,2",
        "any of MEAN, SDEV and N, more than one in parentheses",
        "the word N",
        "a variable list such as V1,V3-V5, its parts separated by /",
        "a variable list such as V1,V3,V5, at most 5 variables, pairs joined by : such as V1:V4",
        "a variable list such as V1,V3-V5, its groups separated by /",
        "no value",
        "no value, or = and one of REPE (several in parentheses)",
        "a group definition in parentheses, such as (V3=1-2$LOW/3-5$HIGH)",
    };
    // Keyword numbers start at 1, hence the k - 1. The bound comes from kSpecs, so a spec added
    // without its text would read past the end of expected.
    for (int k = 1; k <= static_cast<int>(kSpecs.size()); ++k)
        EXPECT_EQ(keyword_value_description(kTable, k), expected[k - 1]) << kNames[static_cast<std::size_t>(k - 1)];
}

}  // namespace
}  // namespace kalv::core
