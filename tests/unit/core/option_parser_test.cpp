/*
 * Checks how one option statement such as `VARS=1-5 ND=2` is turned into the flat arrays of
 * OptionValues. Keywords are numbered from 1, each has a first slot, and list slots hold a start
 * position in a value array followed by a count, so most assertions follow slot to position to
 * value. The fixture resets the process-wide state around each test, then either puts a statement
 * straight into the shared text and parses it, or writes a run file and lets the parser read it
 * line by line. Errors end in a prompt that is captured from stderr when nobody answers, or
 * answered from a script file. Slot numbers in the assertions come from the order of the keyword
 * tables, so moving a keyword there shifts them.
 */
#include "core/options/option_parser.h"

#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/group_definitions.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "resources/anova_keywords.h"
#include "resources/factor_analysis_keywords.h"
#include "resources/manova_keywords.h"
#include "resources/tables_keywords.h"
#include "resources/ttest_keywords.h"
#include "resources/ustats_keywords.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

using namespace resources;

// A table with one keyword of each kind the USTATS table lacks.
constexpr std::array<OptionKeywordSpec, 12> kTestSpecs = {{
    {kVariableListKeyword, 0, 0},                          // 1 VARS: slots 1-2
    {kWordKeyword, 3, 1},                                  // 2 SWIT: slot 3
    {kFlagKeyword, 2, 0},                                  // 3 STEP: slot 4, scope PROB and F
    {kFlagKeyword, 0, 0},                                  // 4 PROB: slot 5
    {kRealListKeyword, 2, real_keyword_default(0.5f)},     // 5 F: slots 6-7, reals 1-2
    {kTextKeyword, 10, 0},                                 // 6 TITL: slots 8-9, text 1-10
    {kAlternativeKeyword, 1, 1},                           // 7 LOW: slot 10
    {kAlternativeKeyword, 0, 2},                           // 8 HIGH: slot 10
    {kVariableListKeyword, 0, kColonPairs},                // 9 PAIR: slots 11-13
    {kVariableListKeyword, 0, kColonPairs},                // 10 REN: slots 14-16
    {kVariableListKeyword, 3, kDashSeparates},             // 11 LIST: slots 17-18
    {kVariableListKeyword, 0, kAsteriskSeparates},         // 12 PROD: slots 19-22
}};
// Names run parallel to kTestSpecs. A name's place, counted from 1, is the keyword number that
// named() and first_slot() take, so TITL is 6.
constexpr std::array<std::string_view, 12> kTestNames = {
    "VARS", "SWIT", "STEP", "PROB", "F", "TITL", "LOW", "HIGH", "PAIR", "REN", "LIST", "PROD"};
// The order of the words matters: SWIT=O agrees equally well with ON and OFF, and the earlier one
// is chosen.
constexpr std::array<std::string_view, 3> kTestWords = {"DEFA", "ON", "OFF"};
// Codes run parallel to kTestWords and are what the slot receives: DEFA gives -1, ON 1, OFF 0. The
// slot never holds the place of the word itself.
constexpr std::array<int, 3> kTestCodes = {-1, 1, 0};
constexpr OptionKeywordTable kTestTable{kTestSpecs, kTestNames, kTestWords, kTestCodes};

// The parser, the statement reader and the dialogs keep their state in process-wide objects rather
// than in the fixture, so a test that skipped this setup would start from whatever the previous
// one left behind.
class OptionParserTest : public ::testing::Test {
protected:
    // The accessors return references to shared objects, and assigning a fresh value puts each
    // back to its defaults. A test that needs a command name, a source unit or a dialog script
    // sets it after this.
    void SetUp() override {
        run_status() = RunStatus{};
        session_state() = SessionState{};
        session_settings() = SessionSettings{};
        shared_text() = SharedTextBuffers{};
        option_parser_state() = OptionParserState{};
        set_batch_mode(false);
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
    }
    // Runs before the members of the fixture are destroyed, so the run file and the dialog script,
    // which live in scratch_, are let go before that directory object is.
    void TearDown() override {
        platform::use_dialog_script("");
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
    }

    // Parses one statement from the start of a command's options.
    OptionValues parse(const std::string& statement, const OptionKeywordTable& table = UstatsKeywordTable,
                       int capacity = 1000) {
        // Starts from a new OptionValues each time, so nothing carries over between calls. The
        // result may be cancelled, and callers that read slots check that first where it matters.
        OptionValues values;
        // The capacity is the item limit for lists that have none of their own; it is the 1000 in
        // "VARS can have only 1000 items".
        begin_option_parse(capacity);
        shared_text().StatementText = statement;
        parse_option_text(table, values);
        return values;
    }

    // Parses a statement whose replacement prompt nobody answers; returns
    // what the prompt showed (its message and prompt line).
    std::string prompt_shown(const std::string& statement,
                             const OptionKeywordTable& table = UstatsKeywordTable, int capacity = 1000) {
        ::testing::internal::CaptureStderr();
        // The capture spans only the parse. Every use of this helper also asserts that the parse
        // was cancelled, since an unanswered prompt has no other outcome here.
        const OptionValues values = parse(statement, table, capacity);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(values.Cancelled) << statement;
        // The message; the statement it is about follows on the next line.
        const std::size_t end = shown.find('\n');
        // The statement is echoed below the message, indented by six blanks. An empty statement is
        // exempt from this check.
        if (end != std::string::npos && !statement.empty()) {
            EXPECT_EQ(shown.substr(end + 1, 6), "      ") << shown;
        }
        // Keeps the newline so that the result compares equal to prompt_line(). For `VA=1` stderr
        // holds the message line and then the indented statement, and only the first of them is
        // returned. Without a newline the whole text comes back.
        return shown.substr(0, end == std::string::npos ? end : end + 1);
    }

    // The line after the message of the prompt nobody answers: a hint, or the
    // statement itself when there is none.
    std::string line_after_message(const std::string& statement, const OptionKeywordTable& table) {
        ::testing::internal::CaptureStderr();
        parse(statement, table);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        // With no newline at all, npos + 1 wraps to 0 and the first line is returned instead, so a
        // missing prompt shows up as a failed comparison and not as an exception.
        const std::size_t second = shown.find('\n') + 1;
        return shown.substr(second, shown.find('\n', second) - second);
    }

    // Answers the next prompts from `lines`.
    void script(const std::string& lines) {
        const std::string path = scratch_.file("dialogs.txt");
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before the script is opened on the next line.
        std::ofstream(path) << lines;
        platform::use_dialog_script(path);
    }

    // `slot` is the first slot of a variable list: it holds the 1-based start position, and the
    // next one holds the count. The count includes the zeros stored for separators, so 1-5/10
    // comes back as seven entries. A count of -1, used for ALL, gives an empty vector.
    static std::vector<int> entries(const OptionValues& values, int slot) {
        std::vector<int> list;
        for (int i = 0; i < values.slot(slot + 1); ++i)
            list.push_back(values.variable_at(values.slot(slot) + i));
        return list;
    }

    // Holds dialogs.txt and opts.run. GoogleTest builds a new fixture object for each test, so
    // each gets its own ScratchDirectory object.
    test_support::ScratchDirectory scratch_{"kalv-options"};
};

// Without anyone to answer, the prompt reports only what is wrong.
std::string prompt_line(const std::string& message) { return "***** " + message + "\n"; }

TEST_F(OptionParserTest, WorkedExampleFillsExactlyItsSlots) {
    const OptionValues v = parse("VARS=1-5/10 STAT=(MEAN,SDEV) ND=2 ZSCORES");
    ASSERT_FALSE(v.Cancelled);
    // First slots of the nine keywords. The distance to the next one is the width of a keyword: V
    // takes 4 - 1 = 3 slots, WT 6 - 4 = 2, ZSCO 17 - 16 = 1. The vector counts from 0 and keywords
    // from 1, so SlotIndex[8] belongs to keyword 9.
    EXPECT_EQ(v.SlotIndex, (std::vector<int>{1, 4, 6, 8, 10, 12, 14, 16, 17}));
    EXPECT_EQ(v.SlotIndex[8], kUstatsStatisticsSlot);
    EXPECT_EQ(v.first_slot(6), kUstatsDecimalsSlot);
    const std::vector<int> expected_slots = {
        1, 7, 1,                  // V: start, count, slash count
        1, 0,                     // WT: integer position 1, none given
        0, 0,                     // P
        2, 0,                     // REPV
        3, 0,                     // R
        4, 1,                     // ND: integer position 4, one given
        0, 0,                     // REPE
        1,                        // ZSCO
        0, 1, 1, 0, 0, 0, 0, 0};  // STAT: MEAN and SDEV
    EXPECT_EQ(v.Slots, expected_slots);
    // The range 1-5 is expanded to five entries, the slash becomes a 0 and 10 follows, which makes
    // the count of 7 and the slash count of 1 in the first three slots.
    EXPECT_EQ(std::vector<int>(v.VariableList.begin(), v.VariableList.begin() + 7),
              (std::vector<int>{1, 2, 3, 4, 5, 0, 10}));
    // WT, REPV, R and ND own integer positions 1 to 4 whether they are given or not. Only ND
    // appears in the statement, so its 2 lands in the last place.
    EXPECT_EQ(v.Integers, (std::vector<int>{0, 0, 0, 2}));
}

TEST_F(OptionParserTest, RepeatedKeywordsReplaceTheirValues) {
    const OptionValues print = parse("P=DI P=CODE");
    // P spreads its words over slots 6 and 7. The second P clears what the first one set, so DI is
    // back to 0 instead of being joined by CODE.
    EXPECT_EQ(print.slot(6), 0);
    EXPECT_EQ(print.slot(7), 1);

    const OptionValues decimals = parse("ND=4 ND=5");
    EXPECT_EQ(decimals.integer_at(4), 5);
    // The count stays 1: the second value overwrites the first in position 4 and is not added as
    // another item, which would break the one-integer limit of ND.
    EXPECT_EQ(decimals.slot(13), 1);
}

TEST_F(OptionParserTest, VariableListsAndTheirForms) {
    struct Case {
        const char* statement;
        std::vector<int> variables;
        int decimals;
    };
    // Ranges may run downwards, as 5-1 does, and may have blanks around the dash. V3 is stored as
    // 3 and R2 as -2, so the sign tells the two kinds of variable apart. Where ND is not given,
    // its default of 3 is expected.
    const Case cases[] = {
        {"VARS=5-1", {5, 4, 3, 2, 1}, 3},
        {"VARS=1 2 ND=3", {1, 2}, 3},
        {"V=V3,R2 5 ND=7", {3, -2, 5}, 7},
        {"VARS=(4,2 9) ND=1", {4, 2, 9}, 1},
        {"VARS=1 - 3 ND=0", {1, 2, 3}, 0},
        {"WT=G4 VARS=2", {2}, 3},
    };
    for (const Case& c : cases) {
        const OptionValues v = parse(c.statement);
        ASSERT_FALSE(v.Cancelled) << c.statement;
        EXPECT_EQ(entries(v, 1), c.variables) << c.statement;
        // Slot 12 holds the position of ND among the integers, so this goes through the position
        // rather than assuming it is 4.
        EXPECT_EQ(v.integer_at(v.slot(12)), c.decimals) << c.statement;
    }
    EXPECT_EQ(parse("WT=G4").integer_at(1), 4);
}

TEST_F(OptionParserTest, AllStandsAloneAsTheFirstValue) {
    // ALL is recorded as a count of -1 and is not expanded into variables. Code that loops up to
    // the count has to test for it first.
    EXPECT_EQ(parse("VARS=ALL ND=2").slot(2), -1);
    EXPECT_EQ(parse("VARS=all").slot(2), -1);
    EXPECT_EQ(prompt_shown("VARS=(ALL)"), prompt_line("Option keyword error near: \"ALL)\""));
    EXPECT_EQ(prompt_shown("VARS=1,ALL"), prompt_line("Option keyword error near: \"ALL\""));
}

TEST_F(OptionParserTest, EmptyStatementChangesNothing) {
    // Blanks and a lone asterisk count as empty. An asterisk after options, as in `ND=6 *` below,
    // leaves the values before it in force.
    for (const char* statement : {"", "   ", "*", "  * "}) {
        const OptionValues v = parse(statement);
        EXPECT_FALSE(v.Cancelled) << statement;
        // The count tells a given value from a default: the integer already reads 3 while the
        // count of ND is still 0.
        EXPECT_EQ(v.slot(13), 0) << statement;
        EXPECT_EQ(v.integer_at(4), 3) << statement;  // the default of ND
    }
    EXPECT_EQ(parse("ND=6 *").integer_at(4), 6);
}

TEST_F(OptionParserTest, RepetitionGoesToTheGroupParser) {
    const OptionValues v = parse("REPE=(V3=1-2$LOW/3-5$HIGH) ND=1");
    ASSERT_FALSE(v.Cancelled);
    // The list in parentheses leaves only a summary in the slots, 3 for the variable V3 and 2 for
    // the two groups LOW and HIGH. The text itself is kept by the group parser without its outer
    // parentheses. ND after it shows that parsing resumes behind the closing one.
    EXPECT_EQ(v.slot(14), 3);
    EXPECT_EQ(v.slot(15), 2);
    EXPECT_EQ(group_definition_state().RepetitionStatementText, "V3=1-2$LOW/3-5$HIGH");
    EXPECT_EQ(v.integer_at(4), 1);
}

TEST_F(OptionParserTest, KeywordsMatchOnTheirLongestPrefix) {
    // The name in the table must be a prefix of the typed word, not the other way round: VARSX
    // matches VARS, but VA is too short for it.
    EXPECT_EQ(parse("VARSX=1", kTestTable).slot(2), 1);
    EXPECT_EQ(prompt_shown("VA=1", kTestTable), prompt_line("VA is not a valid keyword"));
    // USTATS: V is VARS, REPE is REPETITION, R is RECODE.
    const OptionValues v = parse("VARIABLES=2 REPETITION=(V1=1$A/2$B) RECODE=4 REPVAR=7");
    EXPECT_EQ(entries(v, 1), std::vector<int>{2});
    // REPETITION begins with both R and REPE, and the longer name wins. Otherwise its value would
    // have gone to RECODE, which is integer position 3 below.
    EXPECT_EQ(v.slot(15), 2);
    EXPECT_EQ(v.integer_at(3), 4);
    EXPECT_EQ(v.integer_at(2), 7);
}

TEST_F(OptionParserTest, ValueWordsMatchTheLongestAgreementEarlierWordFirst) {
    struct Case {
        const char* statement;
        int code;
    };
    // The count of agreeing leading letters decides. O agrees with ON and OFF in one letter each,
    // so ON wins as the earlier word; OF agrees with OFF in two and with ON in one, giving 0.
    // OFFICE still agrees with OFF in three letters, and case is ignored.
    const Case cases[] = {
        {"", -1}, {"SWIT=O", 1}, {"SWIT=OF", 0}, {"SWIT=on", 1}, {"SWIT=OFFICE", 0}, {"SWIT=D", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.statement, kTestTable).slot(3), c.code) << c.statement;
}

TEST_F(OptionParserTest, DefaultsOfEachKind) {
    const OptionValues v = parse("", kTestTable);
    // LOW and HIGH both show 10 because alternatives share one slot. PROD starts at 19 and takes
    // four slots, which gives the total of 22.
    EXPECT_EQ(v.SlotIndex, (std::vector<int>{1, 3, 4, 5, 6, 8, 10, 10, 11, 14, 17, 19}));
    EXPECT_EQ(v.Slots.size(), 22u);  // a third of 32 reserves four slots
    EXPECT_EQ(v.slot(3), -1);     // SWIT: the code of its first word
    EXPECT_EQ(v.slot(6), 1);      // F: real position 1 ...
    EXPECT_EQ(v.slot(7), 0);      // ... none given
    // The default fills both real positions of F although its count is 0, so a command may read
    // either one without looking at the count.
    EXPECT_EQ(v.Reals, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(v.slot(8), 1);      // TITL: text position 1, length 0
    EXPECT_EQ(v.slot(9), 0);
    EXPECT_EQ(v.Text, std::string(10, ' '));
    EXPECT_EQ(v.slot(10), 1);     // LOW/HIGH: the first keyword's code
}

TEST_F(OptionParserTest, TextsKeepTheirCaseAndFitTheirField) {
    struct Case {
        const char* statement;
        std::string text;
    };
    // A doubled quote inside quotes, or a doubled closing parenthesis inside parentheses, stands
    // for one character. A bare text ends at the blank. Twelve characters are cut to the ten of
    // the field without an error.
    const Case cases[] = {
        {"TITL='It''s'", "It's"},
        {"TITL=(a b))c) SWIT=ON", "a b)c"},
        {"TITL=Mixed SWIT=ON", "Mixed"},
        {"TITL='0123456789AB'", "0123456789"},
    };
    for (const Case& c : cases) {
        const OptionValues v = parse(c.statement, kTestTable);
        ASSERT_FALSE(v.Cancelled) << c.statement;
        EXPECT_EQ(v.text_at(v.slot(8), v.slot(9)), c.text) << c.statement;
        // Text keeps its full width of 10 whatever was typed; the used length is in slot 9, so
        // reading has to go through text_at with that length.
        EXPECT_EQ(v.Text.size(), 10u) << c.statement;
    }
    EXPECT_EQ(parse("TITL=Mixed SWIT=ON", kTestTable).slot(3), 1);
}

// An empty text reads like an absent one; only `named` tells them apart.
TEST_F(OptionParserTest, NamedKeywordsAreKnownEvenWithAnEmptyValue) {
    const OptionValues empty = parse("TITL='' SWIT=ON", kTestTable);
    EXPECT_EQ(empty.slot(9), 0);
    EXPECT_TRUE(empty.named(6));
    EXPECT_TRUE(empty.named(2));
    EXPECT_FALSE(empty.named(1));
    EXPECT_FALSE(parse("SWIT=ON", kTestTable).named(6));
}

TEST_F(OptionParserTest, AlternativesShareTheirGroupSlot) {
    EXPECT_EQ(parse("HIGH", kTestTable).slot(10), 2);
    // Both keywords write slot 10, so the last one typed decides: HIGH stores 2 and LOW then
    // replaces it with 1.
    EXPECT_EQ(parse("HIGH LOW", kTestTable).slot(10), 1);
}

TEST_F(OptionParserTest, FlagScopes) {
    // Naming STEP sets its own slot and opens its scope, in which F is known. Without parentheses
    // the scope covers a single keyword.
    const OptionValues one = parse("STEP=F=2.5", kTestTable);
    EXPECT_EQ(one.slot(4), 1);
    EXPECT_EQ(one.slot(7), 1);
    EXPECT_EQ(one.real_at(1), 2.5);

    // Parentheses let several keywords of the scope follow. After the closing one, names are
    // looked up in the outer level again, which is why SWIT is found.
    const OptionValues several = parse("STEP=(PROB F=1,2) SWIT=ON", kTestTable);
    EXPECT_EQ(several.slot(5), 1);
    EXPECT_EQ(several.Reals, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(several.slot(3), 1);

    // A flag inside a scope is reachable from outside it; other keywords are not.
    EXPECT_EQ(parse("PROB", kTestTable).slot(5), 1);
    EXPECT_EQ(prompt_shown("F=1", kTestTable), prompt_line("F is not a valid keyword"));
    // The scope of a bare STEP is used up by the first F, so the second one is looked up outside,
    // where F does not exist.
    EXPECT_EQ(prompt_shown("STEP=F=1 F=2", kTestTable), prompt_line("F is not a valid keyword"));
    EXPECT_EQ(prompt_shown("STEP=", kTestTable), prompt_line("Option keyword error near: \"EP=\""));
}

TEST_F(OptionParserTest, BareListEndsBeforeTheNextKeyword) {
    // After a comma, an item followed by "=" or that is no value of the list
    // starts the next keyword.
    const auto real = [](const OptionValues& v, int keyword) { return v.real_at(v.slot(v.first_slot(keyword))); };
    // Three steps lead to a value: the keyword number gives its first slot, that slot gives a
    // position, and the position gives the number. first_slot() alone is not a position.
    const auto integer = [](const OptionValues& v, int keyword) {
        return v.integer_at(v.slot(v.first_slot(keyword)));
    };
    const auto given = [](const OptionValues& v, int keyword) { return v.slot(v.first_slot(keyword) + 1); };

    // CONV takes a list of numbers, so the comma after 0.001 could continue it. MAXC is followed
    // by "=", which ends the list and starts the next keyword.
    const OptionValues a = parse("V=1 COMM=(SMR,CONV=0.001,MAXC=25)", FactorAnalysisKeywordTable);
    ASSERT_FALSE(a.Cancelled);
    EXPECT_EQ(a.slot(a.first_slot(kFactorSmr)), 1);
    EXPECT_DOUBLE_EQ(real(a, kFactorCommunalityConvergence), 0.001);
    EXPECT_EQ(given(a, kFactorCommunalityConvergence), 1);
    EXPECT_EQ(integer(a, kFactorCommunalityCycles), 25);

    // HSQ has no "=" after it but is no number either, so it also ends the list of MAXC. The count
    // of 1 shows that nothing of it was taken as a value. KAISER lies behind the parenthesis and
    // belongs to the outer level again.
    const OptionValues b = parse("V=1 COMM=(SMR,MAXC=25,HSQ) KAISER", FactorAnalysisKeywordTable);
    ASSERT_FALSE(b.Cancelled);
    EXPECT_EQ(integer(b, kFactorCommunalityCycles), 25);
    EXPECT_EQ(given(b, kFactorCommunalityCycles), 1);
    EXPECT_EQ(b.slot(b.first_slot(kFactorZeroCommunalities)), 1);
    EXPECT_EQ(b.slot(b.first_slot(kFactorKaiser)), 1);

    const OptionValues c = parse("V=1 OBLIMIN=(GAMMA=0,CONV=0.01)", FactorAnalysisKeywordTable);
    ASSERT_FALSE(c.Cancelled);
    // The count matters here: a GAMMA of 0 that was given cannot be told by its value from one
    // that was left out.
    EXPECT_EQ(given(c, kFactorObliminGamma), 1);
    EXPECT_DOUBLE_EQ(real(c, kFactorObliminGamma), 0.0);
    EXPECT_DOUBLE_EQ(real(c, kFactorObliminConvergence), 0.01);

    // A variable list ends the same way; blanks and values still continue it.
    const OptionValues d = parse("V=1,2, 3 -5,MAXF=2 VARIMAX=(M=8,WRITE,TITLE='R')", FactorAnalysisKeywordTable);
    ASSERT_FALSE(d.Cancelled);
    EXPECT_EQ(entries(d, 1), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(integer(d, kFactorMaxFactors), 2);
    EXPECT_EQ(integer(d, kFactorVarimaxMatrix), 8);
    EXPECT_EQ(d.slot(d.first_slot(kFactorVarimaxWrite)), 1);
    EXPECT_EQ(d.text_at(d.slot(d.first_slot(kFactorVarimaxTitle)), 1), "R");

    // An unknown word after a comma is reported as a keyword.
    EXPECT_EQ(prompt_shown("V=1 COMM=(CONV=0.1,XYZ)", FactorAnalysisKeywordTable),
              prompt_line("XYZ is not a valid keyword"));
}

TEST_F(OptionParserTest, RealListsTakeNoRanges) {
    EXPECT_EQ(prompt_shown("STEP=F=1-2", kTestTable), prompt_line("F may not have a range,"));
    // The first dash belongs to the exponent of 1E-2. Only the second one is a range mark and
    // causes the message.
    EXPECT_EQ(prompt_shown("STEP=F=1E-2-3", kTestTable), prompt_line("F may not have a range,"));
}

// A negative exponent's sign is no range mark.
TEST_F(OptionParserTest, RealsTakeNegativeExponents) {
    EXPECT_EQ(parse("STEP=F=1E-10", kTestTable).real_at(1), 1e-10);
    // Covers a leading sign and a point without digits after it. The comparison is exact, so the
    // parsed numbers must be the same doubles as the literals.
    EXPECT_EQ(parse("STEP=F=(2.5E-3,-4.E-1)", kTestTable).Reals, (std::vector<double>{2.5e-3, -0.4}));
    EXPECT_EQ(parse("STEP=F=1,2E-3", kTestTable).Reals, (std::vector<double>{1.0, 2e-3}));
}

TEST_F(OptionParserTest, ColonBlocksAndPairs) {
    struct Case {
        const char* statement;
        int slot;
        std::vector<int> variables;
        int colons;
    };
    // PAIR and REN have identical specs yet store differently: PAIR keeps `1 2 3:4 5 6` in typed
    // order with one colon, while REN interleaves it to 1 4 2 5 3 6 and counts three pairs. The
    // spec alone therefore does not choose the form. The third slot of the keyword holds the colon
    // or pair count.
    const Case cases[] = {
        {"PAIR=1 2 3:4 5 6", 11, {1, 2, 3, 4, 5, 6}, 1},
        {"PAIR=1:4 2:5", 11, {1, 4, 2, 5}, 2},
        {"PAIR=1 : 4", 11, {1, 4}, 1},
        {"REN=1 2 3:4 5 6", 14, {1, 4, 2, 5, 3, 6}, 3},
        {"REN=1:4 2:5", 14, {1, 4, 2, 5}, 2},
    };
    for (const Case& c : cases) {
        const OptionValues v = parse(c.statement, kTestTable);
        ASSERT_FALSE(v.Cancelled) << c.statement;
        EXPECT_EQ(entries(v, c.slot), c.variables) << c.statement;
        EXPECT_EQ(v.slot(c.slot + 2), c.colons) << c.statement;
    }
    const std::string improper = prompt_line("Improper use of \":\"");
    // The improper forms are sides of unequal length, a colon in a list that does not allow pairs,
    // and more than one colon between blocks of several variables. Repeated single pairs such as
    // 1:4 2:5 remain valid.
    EXPECT_EQ(prompt_shown("PAIR=1 2:3", kTestTable), improper);
    EXPECT_EQ(prompt_shown("VARS=1:3", kTestTable), improper);
    EXPECT_EQ(prompt_shown("REN=1 2:3 4 5 6:7 8", kTestTable), improper);
}

TEST_F(OptionParserTest, DashSeparatesUnderBitOneAndCountsAreLimited) {
    // Here the dash only separates, so 1-3 is the two items 1 and 3 and not a range of three.
    EXPECT_EQ(entries(parse("LIST=1-3", kTestTable), 17), (std::vector<int>{1, 3}));
    EXPECT_EQ(prompt_shown("LIST=1,2,3,4", kTestTable), prompt_line("LIST can have only 3 items,"));
}

TEST_F(OptionParserTest, SlashAndAsteriskPutSeparatorsUnderBit32) {
    const OptionValues v = parse("PROD=1*2 3/4 PROB", kTestTable);
    ASSERT_FALSE(v.Cancelled);
    // The asterisk and the slash are both stored as 0, and both add to the separator count: one of
    // each gives the 2 checked below. The list alone no longer shows which of them was typed.
    EXPECT_EQ(entries(v, 19), (std::vector<int>{1, 0, 2, 3, 0, 4}));
    EXPECT_EQ(v.slot(21), 2);  // the slash count
    EXPECT_EQ(v.slot(5), 1);
    // The quoted text fits a window from three characters before the point of failure to two after
    // it, cut at the end of the statement. For the asterisk in VARS=1*2 that gives S=1*2.
    EXPECT_EQ(prompt_shown("VARS=1*2", kTestTable), prompt_line("Option keyword error near: \"S=1*2\""));
}

TEST_F(OptionParserTest, ASubListSeparatorMayOpenTheList) {
    // An empty first sub-list under bit 16 is the command's to judge.
    const OptionValues v = parse("VARS=/3 4 ND=2");
    ASSERT_FALSE(v.Cancelled);
    // The slash leaves a leading 0, so the first sub-list is empty and the entries 3 and 4 form
    // the second one.
    EXPECT_EQ(entries(v, 1), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(v.slot(3), 1);  // the slash count
    // A list of nothing else still wants a value; under bit 32 a term cannot be empty.
    EXPECT_EQ(prompt_shown("VARS=/"), prompt_line("Option keyword error near: \"S=/\""));
    EXPECT_EQ(prompt_shown("PROD=/1*2", kTestTable), prompt_line("Option keyword error near: \"OD=/1*\""));
}

TEST_F(OptionParserTest, HugeRangeReportsTheItemLimitAtOnce) {
    // The range would have two billion entries, so the limit must be met without expanding it
    // first. VARS has no limit of its own, and the message shows the capacity passed in.
    EXPECT_EQ(prompt_shown("VARS=1-2000000000", UstatsKeywordTable, 1000),
              prompt_line("VARS can have only 1000 items,"));
}

TEST_F(OptionParserTest, MessagesAreCollectedIntoOnePrompt) {
    // An error does not stop the parse; later keywords are still checked and their messages
    // joined. The comma after "is not a valid keyword" is dropped when that message comes last,
    // while the one after "is invalid after STAT" stays.
    EXPECT_EQ(prompt_shown("XYZ=1 STAT=(FOO)"),
              prompt_line("XYZ is not a valid keyword, FOO is invalid after STAT,"));
    EXPECT_EQ(prompt_shown("ND 3"),
              prompt_line("ND must be followed by \"=\", 3 is not a valid keyword"));
    // After a blank, V2 is read as the keyword V and not as variable 2, so it lacks its "=". After
    // a comma, as in `V3,R2`, the same form is a variable.
    EXPECT_EQ(prompt_shown("VARS=1 V2"), prompt_line("V2 must be followed by \"=\""));
}

// Keywords of another kind of line of the command's statement: one line
// after the messages names the line they belong on.
TEST_F(OptionParserTest, MisplacedKeywordsNameTheLineTheyBelongOn) {
    struct Case {
        const char* command;
        const OptionKeywordTable* table;
        const char* statement;
        const char* hint;  // "" for none
    };
    // Keywords are listed in typed order and in capitals, with the verb agreeing in number.
    // NONPARAMETRIC is tested with the table of TABLES, so the command in the hint has to come
    // from the session and not from the table.
    const Case cases[] = {
        {"TABLES", &TablesGeneralKeywordTable, "VARS=V7 STRATA=V2 STATS=CHI",
         "VARS, STRATA and STATS belong on an analysis line; TABLES reads its general option line first "
         "(leave it empty when there is none)"},
        {"NONPARAMETRIC", &TablesGeneralKeywordTable, "vars=1 XYZ=2",
         "VARS belongs on an analysis line; NONPARAMETRIC reads its general option line first "
         "(leave it empty when there is none)"},
        {"TABLES", &TablesAnalysisKeywordTable, "VARS=1 WT=3 R=2",
         "WT and R belong on the general option line, which TABLES reads before its analysis lines"},
        {"T-TEST", &TtestGeneralKeywordTable, "VARS=1,2",
         "VARS belongs on an analysis line; T-TEST reads its general option line first "
         "(leave it empty when there is none)"},
        {"ANOVA", &AnovaGeneralKeywordTable, "VARS=1 DEPV=2",
         "VARS and DEPV belong on an analysis line; ANOVA reads its general option line first "
         "(leave it empty when there is none)"},
        // A first line that is never empty.
        {"MANOVA", &ManovaGeneralKeywordTable, "FACTOR=3",
         "FACTOR belongs on a factor or test line; MANOVA reads its general option line first"},
        // No keyword of another line: the messages alone.
        {"TABLES", &TablesGeneralKeywordTable, "XYZ=1", ""},
        // A command of one kind of line.
        {"USTATS", &UstatsKeywordTable, "WT=1 XYZ=1", ""},
        // The table of another command.
        {"USTATS", &TablesGeneralKeywordTable, "VARS=1", ""},
    };
    for (const Case& c : cases) {
        // The hint depends on the command as well as on the table. In the last case the table does
        // not belong to USTATS, and no hint appears although VARS would earn one under TABLES.
        session_state().CurrentCommandName = c.command;
        // Without a hint the statement itself moves up to the second line, so that is the text to
        // expect there.
        EXPECT_EQ(line_after_message(c.statement, *c.table),
                  "      " + std::string(*c.hint == '\0' ? c.statement : c.hint))
            << c.statement;
    }
}

// A wrong value gets a line after the messages: the keyword as typed, the
// value, and what the keyword's type takes.
TEST_F(OptionParserTest, WrongValuesSayWhatTheirKeywordTakes) {
    struct Case {
        const OptionKeywordTable* table;
        const char* statement;
        const char* hint;  // "" for none
    };
    // The keyword is shown in capitals and its value as typed: `ndec=` becomes `NDEC=`, but Vx
    // keeps its small letter. Inside a scope the hint names the inner keyword, so `STEP=F=1-2` is
    // reported as F.
    const Case cases[] = {
        {&UstatsKeywordTable, "VARS=V1 NDEC=X", "NDEC=X: NDEC takes a whole number"},
        {&UstatsKeywordTable, "VARS=V1 ndec=", "NDEC=: NDEC takes a whole number"},
        {&UstatsKeywordTable, "ND=1,2", "ND=1,2: ND takes a whole number"},
        {&UstatsKeywordTable, "VARS=V1-Vx", "VARS=V1-Vx: VARS takes a variable list such as V1,V3-V5, its parts separated by /"},
        {&UstatsKeywordTable, "STATS=(MEAN,FOO)",
         "STATS=(MEAN,FOO): STATS takes any of SUM, MEAN, SDEV, SKEW, KURT, COFV, RANG and N, more than one in "
         "parentheses"},
        {&UstatsKeywordTable, "REPETITION=V3",
         "REPETITION=V3: REPETITION takes a group definition in parentheses, such as (V3=1-2$LOW/3-5$HIGH)"},
        {&kTestTable, "SWITCH=MAYBE", "SWITCH=MAYBE: SWITCH takes one of DEFA, ON or OFF"},
        {&kTestTable, "STEP=F=1-2", "F=1-2: F takes up to 2 numbers, such as 0.5,2"},
        {&kTestTable, "STEP=F=(1,x)", "F=(1,x): F takes up to 2 numbers, such as 0.5,2"},
        {&kTestTable, "TITLE='open", "TITLE='open: TITLE takes a text, in single quotes when it holds a blank or a comma"},
        // A keyword error is no value error.
        {&UstatsKeywordTable, "XYZ=1 ND=2", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_after_message(c.statement, *c.table),
                  "      " + std::string(*c.hint == '\0' ? c.statement : c.hint))
            << c.statement;
    }
}

// An option line that fails right after a title line holding keywords with
// "=": the two lines were most likely swapped. One that fails right after an
// empty title line and does not look like options: the empty line most
// likely came before the title.
TEST_F(OptionParserTest, OptionsReadAsTheTitleSayTheTitleComesFirst) {
    struct Case {
        const char* command;
        const OptionKeywordTable* table;
        const char* lines;
        const char* hint;  // "" for none
    };
    const Case cases[] = {
        {"USTATS", &UstatsKeywordTable, "VARS=V1 NDEC=2\r\nAge and income\r\n",
         "`VARS=V1 NDEC=2` on line 1 was read as the title line; the title line comes first, then the option line"},
        {"USTATS", &UstatsKeywordTable, "INCLUDE V1=1-5\r\nvars=v1,v2\r\nAge and income\r\n",
         "`vars=v1,v2` on line 2 was read as the title line; the title line comes first, then the option line"},
        // An analysis keyword in the title of TABLES, whose general option line fails.
        {"TABLES", &TablesGeneralKeywordTable, "VARS=V1\r\nAge and income\r\n",
         "`VARS=V1` on line 1 was read as the title line; the title line comes first, then the general option line"},
        // A title without keywords, or with an "=" that is no keyword's.
        {"USTATS", &UstatsKeywordTable, "Age, income\r\nAge and income\r\n", ""},
        {"USTATS", &UstatsKeywordTable, "Income 2024=100\r\nAge and income\r\n", ""},
        // Not the statement right after the title.
        {"USTATS", &UstatsKeywordTable, "VARS=V1\r\nND=2\r\nAge and income\r\n", ""},
        // An empty title line, then the title.
        {"USTATS", &UstatsKeywordTable, "\r\nAGES\r\nVARS=V1\r\n",
         "line 1 is empty and was read as the title line; the option line follows the title"},
        {"USTATS", &UstatsKeywordTable, "INCLUDE V1=1-5\r\n   \r\nAge and income\r\n",
         "line 2 is empty and was read as the title line; the option line follows the title"},
        // An empty title, then options with a wrong keyword.
        {"USTATS", &UstatsKeywordTable, "\r\nVARS=V1 FOO=2\r\n", ""},
    };
    for (const Case& c : cases) {
        session_state().CurrentCommandName = c.command;
        // Binary mode writes the \r\n endings unchanged on every platform. The file is rewritten
        // for each case, and the temporary stream closes it before it is opened for reading.
        std::ofstream(scratch_.file("opts.run"), std::ios::binary) << c.lines;
        ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, scratch_.file("opts.run")));
        session_state().StatementSourceUnit = kMainRunfileSource;
        // Must come before the option parse: it consumes the title line, with an INCLUDE line
        // ahead of it if there is one, and leaves the reader at the option line.
        read_filter_and_title(1);
        ASSERT_FALSE(run_status().AbortFlag);
        OptionValues v;
        begin_option_parse(1000);
        ::testing::internal::CaptureStderr();
        parse_option_statement(*c.table, v);
        // In this case ND=2 parses without error, so a second statement has to be read before
        // anything fails. By then the failing line no longer follows the title directly, and no
        // hint is due.
        if (std::string(c.lines).starts_with("VARS=V1\r\nND=2")) parse_option_statement(*c.table, v);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(v.Cancelled) << c.lines;
        const bool hinted = shown.find("      " + std::string(c.hint) + "\n") != std::string::npos;
        // Cases without a hint check that its wording is absent, because searching for an empty
        // hint would say nothing about that.
        if (*c.hint == '\0') {
            EXPECT_EQ(shown.find("was read as the title line"), std::string::npos) << shown;
        } else {
            EXPECT_TRUE(hinted) << shown;
        }
        // The next case writes the same path and opens the same unit, so the unit has to be closed
        // first. The run status is reset so that a failed case cannot abort the following ones.
        close_statement_unit(kMainRunfileUnit);
        run_status() = RunStatus{};
    }
}

TEST_F(OptionParserTest, FullMessageBufferPromptsAtOnce) {
    // Each message is 26 characters and takes 27 with its blank. Eight reach 216, still within
    // 225; the ninth passes it and prompts at once, so X10 to X12 are never reported.
    std::string statement;
    std::string expected;
    for (int i = 1; i <= 12; ++i) {
        statement += "X" + std::to_string(i) + "=1 ";
        if (i <= 9) expected += (i > 1 ? " X" : "X") + std::to_string(i) + " is not a valid keyword,";
    }
    expected.pop_back();
    // Nine messages take the next position to 243, past 225.
    EXPECT_EQ(prompt_shown(statement), prompt_line(expected));
}

TEST_F(OptionParserTest, ItemLimitMessageNeedsRoomBelow174) {
    // Seven messages reach 7 * 27 = 189, which is still short of 225 but past the 174 allowed for
    // the item limit message. The surplus value of ND therefore brings the prompt at once, without
    // its own message and before X8 is looked at.
    std::string statement;
    std::string expected;
    for (int i = 1; i <= 7; ++i) {
        statement += "X" + std::to_string(i) + "=1 ";
        expected += (i > 1 ? " X" : "X") + std::to_string(i) + " is not a valid keyword,";
    }
    expected.pop_back();
    // After seven messages the next position is 189.
    EXPECT_EQ(prompt_shown(statement + "ND=1,2 X8=1"), prompt_line(expected));
}

TEST_F(OptionParserTest, ReplacementIsParsedOnTopOfTheValuesSet) {
    // The script puts the new statement in the field and presses 1 to accept it; pressing 2
    // cancels, as the next test does.
    script("expect 123\nset 1081 STAT=MEAN\npress 1\n");
    const OptionValues v = parse("ND=2 XYZ=1 STAT=(FOO)");
    EXPECT_FALSE(v.Cancelled);
    // ND comes from the first statement and MEAN, slot 18 as the second word of STAT, from the
    // replacement. Nothing set before the error is undone.
    EXPECT_EQ(v.integer_at(4), 2);
    EXPECT_EQ(v.slot(18), 1);
    EXPECT_EQ(shared_text().StatementText, "STAT=MEAN");
}

TEST_F(OptionParserTest, CancelledPromptSetsCancelled) {
    script("expect 123\npress 2\n");
    const OptionValues v = parse("XYZ=1");
    EXPECT_TRUE(v.Cancelled);
    // A cancelled prompt and the end of input are separate outcomes, and a caller has to test
    // both.
    EXPECT_FALSE(v.InputEnded);
}

TEST_F(OptionParserTest, EmptyReplacementEndsTheStatement) {
    // Had a second prompt come, the ended script would cancel it.
    script("expect 123\nset 1081\npress 1\n");
    const OptionValues v = parse("XYZ=1 ND=4");
    EXPECT_FALSE(v.Cancelled);
    // ND stands behind the unknown keyword but was parsed before the prompt came, so its value is
    // already set when the empty replacement ends the statement.
    EXPECT_EQ(v.integer_at(4), 4);
}

TEST_F(OptionParserTest, EmptyReplacementWhileAValueIsExpectedAsksAgain) {
    script(
        "expect 123\nset 1081\npress 1\n"
        "expect 123\nset 1081 6\npress 1\n");
    // ND= stops with a value still due. The first, empty answer does not settle that and brings a
    // second prompt; the answer 6 is then read as the value, without repeating the keyword.
    const OptionValues v = parse("VARS=1 ND=");
    EXPECT_FALSE(v.Cancelled);
    EXPECT_EQ(entries(v, 1), std::vector<int>{1});
    EXPECT_EQ(v.integer_at(4), 6);  // the replacement is the value still expected
    EXPECT_EQ(v.slot(13), 1);
}

TEST_F(OptionParserTest, CallersErrorGoesStraightToThePrompt) {
    OptionValues v;
    begin_option_parse(1000);
    shared_text().StatementText = "ND=2";
    parse_option_text(UstatsKeywordTable, v);
    ASSERT_FALSE(v.Cancelled);

    ::testing::internal::CaptureStderr();
    // This is how a command reports a fault it finds only after a successful parse. The error
    // stays pending, so the next parse_option_statement opens the prompt instead of reading a new
    // statement.
    report_option_error("What variables?");
    script("expect 123\nset 1081 VARS=1-3\npress 1\n");
    parse_option_statement(UstatsKeywordTable, v);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "ERROR: What variables?\n");  // report_error's box
    EXPECT_FALSE(v.Cancelled);
    EXPECT_EQ(entries(v, 1), (std::vector<int>{1, 2, 3}));
    // The replacement is added to the earlier values, so ND still holds 2 from the statement that
    // parsed without error.
    EXPECT_EQ(v.integer_at(4), 2);
}

TEST_F(OptionParserTest, CallersErrorIsTheMessageOfThePrompt) {
    OptionValues v;
    begin_option_parse(1000);
    shared_text().StatementText = "ND=2";
    parse_option_text(UstatsKeywordTable, v);
    ::testing::internal::CaptureStderr();
    report_option_error("What variables?");
    parse_option_statement(UstatsKeywordTable, v);
    // Three lines are expected in this order: the error box, the prompt repeating the same
    // message, and the statement last parsed, indented by six blanks.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: What variables?\n" + prompt_line("What variables?") + "      ND=2\n");
    EXPECT_TRUE(v.Cancelled);
}

TEST_F(OptionParserTest, StatementsAreReadUntilInputEnds) {
    std::ofstream(scratch_.file("opts.run"), std::ios::binary) << "VARS=1-3\r\nVARS=7 ND=4\r\n";
    ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, scratch_.file("opts.run")));
    session_state().StatementSourceUnit = kMainRunfileSource;

    OptionValues v;
    begin_option_parse(1000);
    parse_option_statement(UstatsKeywordTable, v);
    EXPECT_EQ(entries(v, 1), (std::vector<int>{1, 2, 3}));
    // The same OptionValues is passed again. The list of VARS is replaced, not extended: only 7 is
    // left and its start position is 1 again.
    parse_option_statement(UstatsKeywordTable, v);
    EXPECT_EQ(entries(v, 1), std::vector<int>{7});
    EXPECT_EQ(v.slot(1), 1);  // each statement's entries start at position 1
    EXPECT_EQ(v.integer_at(4), 4);
    EXPECT_FALSE(v.InputEnded);
    // Both lines have been read, so this third call finds no statement. It sets InputEnded and
    // raises no prompt.
    parse_option_statement(UstatsKeywordTable, v);
    EXPECT_TRUE(v.InputEnded);
    EXPECT_FALSE(v.Cancelled);
}

TEST_F(OptionParserTest, TableWithAnUnknownTypeCancels) {
    // Type 10 lies outside the range of 1 to 9, which makes this an error of the table and not of
    // the statement. It is reported as an error box alone and cancels without offering a
    // replacement.
    constexpr std::array<OptionKeywordSpec, 1> specs = {{{10, 0, 0}}};
    constexpr std::array<std::string_view, 1> names = {"BAD"};
    const OptionKeywordTable table{specs, names, {}, {}};
    ::testing::internal::CaptureStderr();
    const OptionValues v = parse("BAD", table);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: KEYWORD TYPE MUST BE 1-9\n");
    EXPECT_TRUE(v.Cancelled);
}

}  // namespace
}  // namespace kalv::core
