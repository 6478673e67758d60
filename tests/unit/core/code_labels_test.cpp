// Code labels from the dictionary copy and from the loaded recode set's LABEL
// statements, the walk over the dictionary copy, and the dictionary listing.
#include "core/dictionary/code_labels.h"

#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/capture_window.h"
#include "support/record_text.h"
#include "support/scratch_directory.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <utility>

namespace kalv::core {
namespace {

using test_support::at_columns;

// A 16-character label.
std::string label(const std::string& text) { return text + std::string(16 - text.size(), ' '); }

// Each text may hold at most 16 characters: label() subtracts the length from 16 in unsigned
// arithmetic, so a longer one would wrap round and ask for a huge string.
std::vector<std::string> labels(std::initializer_list<std::string> texts) {
    std::vector<std::string> result;
    for (const std::string& text : texts) result.push_back(label(text));
    return result;
}

// Text records end with CR LF.
const std::string kV12Record = at_columns({{1, "T   12   12"}, {30, "AGE GROUP"}, {39, "C"},
                                           {42, "   21  2 0"}, {63, "        9"}, {73, "ABC00000"}});
// The wide form of a label record, marked by '*' in column 15. It holds two pairs, at columns 16
// and 43, each a ten-column code followed by a label of up to 16 characters. Records without the
// '*' hold four pairs, at 16, 30, 44 and 58, with five-column codes.
const std::string kV1Labels =
    at_columns({{1, "L    1    0  0*"}, {16, "         1Male"}, {43, "         2Female"}, {76, "00010"}});

// The heading of a dictionary listing as the listing copy keeps it.
const std::vector<std::string> kHeading = {
    "", " INPUT DICTIONARY", "",
    "   ?         ?                  TYPE  LOC  WID  DEC      MD1       MD2   REF  ID"};

// The code under test keeps its state in globals: the listing title, the scratch copy of each set,
// the shared record text and the recode set pointer. The fixture puts them back before each test,
// so a test sets up only what it needs and does not depend on the order of the tests.
class CodeLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        listing_title() = ListingTitle{};
        for (int set : {1, 2}) {
            dictionary_scratch_copy(set) = DictionaryScratchCopy{};
            set_code_label_recode_set(set, nullptr);
        }
        dictionary_record_text().assign(80, ' ');
        reopen_listing_copy();
    }
    // Runs before the fixture's members are destroyed. The pointer for set 1 has to be dropped
    // here because RecodeLabelsTest points it at its own member, which would otherwise leave a
    // dangling pointer behind.
    void TearDown() override {
        close_listing_copy();
        set_batch_mode(false);
        platform::use_dialog_script("");
        set_code_label_recode_set(1, nullptr);
    }

    // Closes the listing copy before reading it, so that everything printed is in the file. A test
    // that wants to print and compare again must call reopen_listing_copy() first, as LabelLists
    // does in its loop.
    std::vector<std::string> copy() {
        close_listing_copy();
        return test_support::read_records(listing_copy_path());
    }
    // The stream is a temporary that closes at the end of its statement, so the script is complete
    // on disk before the dialog backend is given its path.
    void script(const std::string& lines) {
        const std::string path = scratch_.file("dialogs.txt");
        std::ofstream(path) << lines;
        platform::use_dialog_script(path);
    }
    // Fills set 1 only and rewinds it. Set 2 stays without a copy, which
    // ClassifyWalksTheCopyByKind relies on in its last check.
    void use_copy(std::vector<std::string> records) {
        DictionaryScratchCopy& copy = dictionary_scratch_copy(1);
        copy.exists = true;
        copy.records = std::move(records);
        copy.next = 0;
    }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-labels"};
};

TEST_F(CodeLabelsTest, ClassifyWalksTheCopyByKind) {
    EXPECT_EQ(classify_next_dictionary_record(1), 2);  // no copy
    use_copy({kV12Record, at_columns({{1, "R    4"}}), kV1Labels, at_columns({{1, "M"}}), kV12Record});
    // The kinds are 0 for 'T', 1 for 'L', -1 for 'R' and 2 for the end. The 'M' record gives 2 and
    // rewinds the copy, so the fifth call reads the first 'T' again and the sixth the 'R'. Had the
    // walk gone on past 'M', the sixth call would have found the end and returned 2.
    const int expected[] = {0, -1, 1, 2, 0, -1};
    for (int kind : expected) EXPECT_EQ(classify_next_dictionary_record(1), kind);
    // The shared record text holds the record that the last call read, here the 'R' record reached
    // after the rewind.
    EXPECT_EQ(dictionary_record_text(), at_columns({{1, "R    4"}}));

    use_copy({kV12Record});
    EXPECT_EQ(classify_next_dictionary_record(1), 0);
    EXPECT_EQ(classify_next_dictionary_record(1), 2);  // end of the copy rewinds it
    EXPECT_EQ(dictionary_scratch_copy(1).next, 0u);
    EXPECT_EQ(classify_next_dictionary_record(1), 0);
    EXPECT_EQ(classify_next_dictionary_record(2), 2);
}

TEST_F(CodeLabelsTest, DictionaryLabelsNarrowAndWide) {
    use_copy({
        at_columns({{1, "T    1"}}),
        kV1Labels,
        at_columns({{1, "T    3"}}),
        at_columns({{1, "L    3    0  0"}, {16, "    1ONE"}, {30, "    2TWO"}, {44, "    3THREE"}, {58, "    4FOUR"}, {76, "00010"}}),
        at_columns({{1, "K    3    0  0"}, {16, "    5FIVE"}, {30, "    6SIX"}, {44, "    7SEVEN"}, {58, "    8EIGHT"}, {76, "00020"}}),
        at_columns({{1, "T    5"}}),
        // A 'K' record that follows no 'L' record continues nothing.
        at_columns({{1, "K    5    0  0*"}, {16, "         3Maybe"}, {76, "00010"}}),
        at_columns({{1, "L    5    0  0*"}, {16, "         1Yes"}, {43, "         9No"}, {76, "00020"}}),
    });
    struct Case {
        int variable;
        // A negative count asks for labels in the order they are stored, up to that many: against
        // the eight labels of variable 3, -5 gives five and -20 gives eight. A positive count is
        // the number of codes to look up, and a code without a label gets 16 blanks while the
        // count stays as it was.
        int count;
        std::vector<int> codes;
        int expected_count;
        std::vector<int> expected_codes;
        std::vector<std::string> expected_labels;
    };
    const Case cases[] = {
        {3, -5, {}, 5, {1, 2, 3, 4, 5}, labels({"ONE", "TWO", "THREE", "FOUR", "FIVE"})},
        {3, -20, {}, 8, {1, 2, 3, 4, 5, 6, 7, 8},
         labels({"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT"})},
        {3, 2, {7, 2}, 2, {7, 2}, labels({"SEVEN", "TWO"})},
        {1, 3, {1, 2, 9}, 3, {1, 2, 9}, labels({"Male", "Female", ""})},
        {5, -10, {}, 2, {1, 9}, labels({"Yes", "No"})},
        {4, -10, {}, 0, {}, {}},
        {-3, -10, {}, 0, {}, {}},  // R3 has no labels in the dictionary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variable " + std::to_string(c.variable) + " count " + std::to_string(c.count));
        // The call changes count and codes in place, so each pass works on its own copies of the
        // constant case.
        int count = c.count;
        std::vector<int> codes = c.codes;
        std::vector<std::string> found;
        get_code_labels(1, c.variable, count, codes, found);
        EXPECT_EQ(count, c.expected_count);
        EXPECT_EQ(codes, c.expected_codes);
        EXPECT_EQ(found, c.expected_labels);
        // Each lookup leaves the copy rewound, found or not. That is why the cases can ask for
        // variable 1 after variable 3, although its records come earlier.
        EXPECT_EQ(dictionary_scratch_copy(1).next, 0u);
    }
}

class RecodeLabelsTest : public CodeLabelsTest {
protected:
    // The base SetUp must come first: it empties the scratch copy and clears the recode set
    // pointer, and would undo both steps below if it ran after them.
    void SetUp() override {
        CodeLabelsTest::SetUp();
        use_copy({at_columns({{1, "T    4"}}),
                  at_columns({{1, "L    4    0  0*"}, {16, "         1Dict one"}, {76, "00010"}})});
        set_code_label_recode_set(1, &recode_);
    }
    // Replaces all the statements. The registered pointer refers to recode_ itself, so the set
    // need not be registered again.
    void labels_statements(std::initializer_list<RecodeCategoryLabelRecord> records) {
        recode_.labels = records;
    }
    // Codes and labels found for a request.
    std::pair<std::vector<int>, std::vector<std::string>> get(int variable, int count,
                                                              std::vector<int> codes = {}) {
        std::vector<std::string> found;
        // Here count is the helper's own copy, so the caller does not see the number returned. A
        // request such as -10 must come back as zero or more, which the check below makes sure of.
        get_code_labels(1, variable, count, codes, found);
        if (count < 0) ADD_FAILURE() << "count not returned";
        return {codes, found};
    }

    LoadedRecodeSet recode_;
};

TEST_F(RecodeLabelsTest, LabelStatementsOfTheLoadedSet) {
    // A negative number stands for a recode variable, so -4 is R4 and 4 is the dictionary's
    // variable 4. The statement for 4 lies between the two for R4 and must not end the search. The
    // texts also cover a comma inside quotes, blanks around '=' and a double blank that has to
    // survive.
    labels_statements({{-4, "1=Low, 2=\"Mid, high\",3 = Top"},
                       {4, "9=Other"},
                       {-4, "4=\"Very  high\""}});
    using Result = std::pair<std::vector<int>, std::vector<std::string>>;
    EXPECT_EQ(get(-4, -10), Result({1, 2, 3, 4}, labels({"Low", "Mid, high", "Top", "Very  high"})));
    EXPECT_EQ(get(-4, -2), Result({1, 2}, labels({"Low", "Mid, high"})));
    EXPECT_EQ(get(-4, 2, {3, 1}), Result({3, 1}, labels({"Top", "Low"})));
    // A dictionary variable takes what the dictionary lacks from the LABEL statements.
    EXPECT_EQ(get(4, 2, {1, 9}), Result({1, 9}, labels({"Dict one", "Other"})));
}

TEST_F(RecodeLabelsTest, CodeThatDoesNotConvertIsOfferedForCorrection) {
    // The bad code X stands in the middle, so the results show what is kept: 1=Low was read before
    // it and stays, 3=Top comes after it and is lost, and 4=High belongs to the next statement.
    labels_statements({{-4, "1=Low,X=Mid,3=Top"}, {-4, "4=High"}});
    using Result = std::pair<std::vector<int>, std::vector<std::string>>;

    // Nobody can answer: Cancel drops the rest of that statement only.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get(-4, -10), Result({1, 4}, labels({"Low", "High"})));
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("***** Error in LABELS string: R4 1=Low,X=Mid,3=Top"), std::string::npos) << shown;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get(-4, 2, {3, 4}), Result({3, 4}, labels({"", "High"})));
    ::testing::internal::GetCapturedStderr();

    // A corrected statement is read again from its start; its pairs count once.
    script("expect 123\nset 1081 1=Low,2=Mid,3=Top\npress 1\n");
    EXPECT_EQ(get(-4, -10), Result({1, 2, 3, 4}, labels({"Low", "Mid", "Top", "High"})));

    // OK with the text unchanged ignores it like Cancel.
    script("expect 123\npress 1\n");
    // The same error turns up again after the corrected run, so the correction served that one
    // call and was not stored in the loaded set.
    EXPECT_EQ(get(-4, -10), Result({1, 4}, labels({"Low", "High"})));
    EXPECT_FALSE(run_status().AbortFlag);
}

TEST_F(CodeLabelsTest, ListingOfAVariableWithLabels) {
    // Setting the title also marks the heading as pending. The first record printed brings the
    // heading out, and the '0' in front of the title becomes the blank line above it.
    set_listing_title("0INPUT DICTIONARY");
    dictionary_record_text() = kV12Record;
    print_dictionary_record();
    dictionary_record_text() = kV1Labels;
    print_dictionary_record();

    std::vector<std::string> expected = kHeading;
    // The text "   21  2 0" from column 42 is split into location 21, width 2 and decimals 0. The
    // blank MD1 prints as a '?' at the left of its ten columns, and only the first three
    // characters of "ABC00000" are shown as the ID.
    expected.push_back("    V12 \"AGE GROUP\"                 C    21   2    0 ?                 9    12  ABC");
    expected.push_back("          1=Male, 2=Female");
    expected.push_back("");
    const std::vector<std::string> lines = copy();
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(listing_title().pending);

    // The record line column by column (1-based columns in the comments).
    ASSERT_EQ(lines.size(), 7u);
    const std::string& line = lines[4];
    EXPECT_EQ(line.substr(0, 7), "    V12");            // 1-7
    EXPECT_EQ(line.substr(8, 11), "\"AGE GROUP\"");     // from 9
    EXPECT_EQ(line.substr(36, 1), "C");                 // 37
    EXPECT_EQ(line.substr(37, 6), "    21");            // 38-43
    EXPECT_EQ(line.substr(43, 4), "   2");              // 44-47
    EXPECT_EQ(line.substr(47, 5), "    0");             // 48-52
    EXPECT_EQ(line.substr(52, 10), " ?        ");       // 53-62
    EXPECT_EQ(line.substr(62, 10), "         9");       // 63-72
    EXPECT_EQ(line.substr(72, 6), "    12");            // 73-78
    EXPECT_EQ(line.substr(78), "  ABC");                // 79-83
    EXPECT_EQ(lines[5].find('1'), 10u);                 // column 11

    // The window drops the CSV marks and cuts to the page width.
    ASSERT_EQ(window_->lines.size(), 7u);
    EXPECT_EQ(window_->lines[3], " " + std::string(31, ' ') + "TYPE  LOC  WID  DEC      MD1       MD2   REF  ID");
    // The ID stands in columns 81-83 of the line with its quotes, beyond the 80 columns that the
    // heading just fills, so it is cut off. Dropping the two quotes then moves everything after
    // the name two columns to the left.
    EXPECT_EQ(window_->lines[4], "    V12 AGE GROUP                 C    21   2    0                   9    12");
}

TEST_F(CodeLabelsTest, SentinelsAndRecodeVariableRecord) {
    set_listing_title("0INPUT DICTIONARY");
    // With the heading no longer pending, the copy holds the record line alone.
    listing_title().pending = false;
    // An 'R' record as GETDIC builds it, MD2 blank: InvalidValue.
    dictionary_record_text() = at_columns({{1, "R    4    4"}, {15, "Recode variable R4"}, {39, "F"},
                                           {42, "    0  8 2"}, {54, "       -1"}, {73, "REC00000"}});
    print_dictionary_record();
    EXPECT_EQ(copy(), std::vector<std::string>{
                          "     R4 \"Recode variable R4\"        F     0   8    2        -1 ?             4  REC"});
}

TEST_F(CodeLabelsTest, UndecodableRecordPrintsOnlyTheHeading) {
    set_batch_mode(true);
    set_listing_title("0INPUT DICTIONARY");
    dictionary_record_text() = at_columns({{1, "T    2    2"}, {30, "X"}, {39, "Q"}, {42, "    1  4 0"}});
    ::testing::internal::CaptureStderr();
    // The heading is printed before the record is decoded, so a record that fails still uses up
    // the pending heading. The failure drops only this record's line and does not set the abort
    // flag.
    print_dictionary_record();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(copy(), kHeading);
    EXPECT_FALSE(run_status().AbortFlag);
}

TEST_F(CodeLabelsTest, PageKeepingForTheHeading) {
    set_batch_mode(true);  // the pause box answers "more"
    session_settings().PageLength = 20;
    struct Case {
        bool pending;
        int line_count;
        bool page_breaks;
        bool new_page;
    };
    // With 20 lines to a page, a pending heading needs 11 free lines whatever the page break
    // setting: line count 9 leaves 11 and stays, 10 leaves 10 and starts a page. Without one, a
    // record needs two: 18 stays, 19 starts a page, but only if page breaks are on.
    const Case cases[] = {
        {true, 9, true, false},    // 11 lines free
        {true, 10, true, true},    // 10 lines free: not enough for the heading
        {true, 10, false, true},
        {false, 18, true, false},
        {false, 19, true, true},   // the new page repeats the heading
        {false, 19, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line count " + std::to_string(c.line_count));
        window_->lines.clear();
        session_settings().PageBreaks = c.page_breaks;
        listing_state().LineCount = c.line_count;
        listing_state().PageNumber = 1;
        set_listing_title("0INPUT DICTIONARY");
        // Must follow set_listing_title(), which turns pending on by itself.
        listing_title().pending = c.pending;
        dictionary_record_text() = kV12Record;
        print_dictionary_record();

        EXPECT_EQ(listing_state().PageNumber, c.new_page ? 2 : 1);
        const bool heading = std::find(window_->lines.begin(), window_->lines.end(),
                                       " INPUT DICTIONARY") != window_->lines.end();
        EXPECT_EQ(heading, c.pending || c.new_page);
        EXPECT_FALSE(listing_title().pending);
        ASSERT_FALSE(window_->lines.empty());
        EXPECT_EQ(window_->lines.back().substr(0, 7), "    V12");
    }
}

TEST_F(CodeLabelsTest, CancelledPauseEndsTheCall) {
    session_settings().PageLength = 20;
    // Leaves 5 of 20 lines, too few for the pending heading, so the pause box comes up. Outside
    // batch mode and without a script it counts as cancelled, and neither heading nor record is
    // written.
    listing_state().LineCount = 15;
    set_listing_title("0INPUT DICTIONARY");
    dictionary_record_text() = kV12Record;
    ::testing::internal::CaptureStderr();
    print_dictionary_record();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(copy().empty());
}

TEST_F(CodeLabelsTest, LabelLists) {
    const std::string p16 = "ABCDEFGHIJKLMNOP";
    auto wide = [&](const std::string& code1, const std::string& code2) {
        return at_columns({{1, "L    1    0  0*"}, {16, code1 + p16}, {43, code2 + p16}, {76, "00010"}});
    };
    struct Case {
        const char* name;
        std::vector<std::string> records;
        // A positive count is the number of label records to print, and -1 says that the text is a
        // LABEL statement. In each case, even with no records, the list ends with a blank line.
        int count;
        std::vector<std::string> expected;
    };
    const std::string ten(10, ' ');
    // The length is tested before a pair is added, not after. In the first case three pairs make
    // 10 + 18 + 20 + 23 = 71 characters, so the fourth still joins and the line grows to 91. One
    // more digit in the third code makes 72, and the fourth pair starts a new line.
    const Case cases[] = {
        {"line ends in column 72",
         {wide("         1", "         2"), wide("      1000", "         4")}, 2,
         {ten + "1=" + p16 + ", 2=" + p16 + ", 1000=" + p16 + ", 4=" + p16, ""}},
        {"line passes column 72",
         {wide("         1", "         2"), wide("     10000", "         4")}, 2,
         {ten + "1=" + p16 + ", 2=" + p16 + ", 10000=" + p16, ten + "4=" + p16, ""}},
        {"blank runs squeezed, empty pair left out",
         {at_columns({{1, "L    1    0  0*"}, {43, "        -3New   York"}, {76, "00010"}})}, 1,
         {ten + "-3=New York", ""}},
        {"narrow record",
         {at_columns({{1, "L    3    0  0"}, {16, "    1ONE"}, {30, "    2TWO"}, {44, "    3THREE"},
                      {58, "    4FOUR"}, {76, "00010"}})},
         1,
         {"             1 ONE          2 TWO          3 THREE        4FOUR", ""}},
        {"count only the records asked for", {kV1Labels, kV1Labels}, 1, {ten + "1=Male, 2=Female", ""}},
        {"no records", {}, 0, {""}},
        {"LABEL statement text", {"1=Low,2=\"Mid\",3=High"}, -1, {"         1=Low, 2=\"Mid\", 3=High", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // copy() closed the listing copy in the previous pass. Reopening it starts an empty one,
        // so each case is compared with its own lines only.
        reopen_listing_copy();
        print_label_list(c.records, c.count);
        EXPECT_EQ(copy(), c.expected);
    }
}

}  // namespace
}  // namespace kalv::core
