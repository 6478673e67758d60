/*
 * Sorts files through sort_data_file and SortScratchGuard and checks the order, the form and the
 * fate of what they write. A test writes a dictionary and data for DATAIN, runs the sort and
 * mostly reads the result back from out.dat. Given a list of keys, sort_data_file works as a
 * service; given none, it takes them from ID= statements in a run file or from a dialog, depending
 * on the session's statement source. Settings, file assignments, printed lines and the abort flag
 * are shared state, so a test that sorts again after a failure resets the flag first.
 */
#include "core/sort/sort_data.h"

#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/workers.h"
#include "support/file_size_limit.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kalv::core {
namespace {

class SortDataTest : public UnitSetTest {
protected:
    void SetUp() override {
        UnitSetTest::SetUp();
        session_settings().PageWidth = 256;
        session_settings().PageLength = 32000;
        session_state().CurrentCommandName = "SORTDATA";
        reset_statement_reader();
        reset_statement_log();
        set_statement_log_command_line("SORTDATA DICTIN=A.DIC DATAIN=A.DAT DATAOUT=B.DAT");
        begin_command_statement_log();
        ASSERT_EQ(assign_file("DATAOUT", path("out.dat")), AssignStatus::Done);
    }
    void TearDown() override {
        // run_command leaves job.run open, so it is closed here. A test that runs a second command
        // closes the unit itself in between.
        close_statement_unit(kMainRunfileUnit);
        UnitSetTest::TearDown();
    }

    // The SORTDATA command on these option lines of the run file.
    void run_command(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file("job.run", text);
        ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, path("job.run")));
        // An empty key list with a count of 0 makes the sort read its keys from the statement
        // source, here the run file just opened.
        sort_data_file({}, 0);
    }

    std::vector<std::string> output() const { return test_support::read_records(path("out.dat")); }
    bool output_exists() const { return std::filesystem::exists(path("out.dat")); }

    // Key V1 (C, columns 1-4) and a second key V2 (C, columns 5-7); a text V3 at 8-9.
    void write_two_key_data(const std::vector<std::string>& lines) {
        // The last variable ends in column 9, so shorter lines come back as records of 9
        // characters, padded with blanks.
        write_dictionary({TestVariable(1, 'C', 1, 4), TestVariable(2, 'C', 5, 3),
                          TestVariable(3, 'A', 8, 2)});
        write_text_data(lines);
    }
};

TEST_F(SortDataTest, NumericKeysSortInNumericOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<std::string> input;
        std::vector<std::string> expected;
    };
    // Byte order would fail the first case: a minus sign ranks above a blank, so the key 0 would
    // lead and -30 come last. In the second, the tie at -5 is settled by 1 before 2, as a negative
    // first key does not reverse the second. In the last, the byte E9 is 233 when unsigned and
    // follows z at 122; as a signed char it would come first.
    const Case cases[] = {
        {"negative first keys",
         {1},
         {"   5   a", "  -2   b", "  10   c", " -30   d", "   0   e"},
         {" -30   d", "  -2   b", "   0   e", "   5   a", "  10   c"}},
        {"second keys inside a negative first key",
         {1, 2},
         {"  -5  2a", "  -5  1b", "  -6  9c"},
         {"  -6  9c", "  -5  1b", "  -5  2a"}},
        {"negative second key",
         {1, 2},
         {"   1  5a", "   1 -2b", "   1  0c"},
         {"   1 -2b", "   1  0c", "   1  5a"}},
        {"text key",
         {3},
         {"   1  0zz", "   2  0ab", "   3  0b "},
         {"   2  0ab", "   3  0b ", "   1  0zz"}},
        // Equal keys: the whole record decides, byte by byte and unsigned.
        {"equal keys", {1}, {"   1  0\xE9", "   1  0z", "   1  0a"}, {"   1  0a", "   1  0z", "   1  0\xE9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_status() = RunStatus{};
        std::filesystem::remove(path("out.dat"));
        write_two_key_data(c.input);
        sort_data_file(c.keys, static_cast<int>(c.keys.size()));
        ASSERT_FALSE(aborted());
        std::vector<std::string> expected;
        for (const std::string& line : c.expected) expected.push_back(line + std::string(9 - line.size(), ' '));
        EXPECT_EQ(output(), expected);
    }
}

// A command's sort through "-ZRX02": DATAIN reads the sorted scratch file
// while the guard lives; afterwards both units hold their earlier files and
// the scratch file is gone, whether the sort worked or not.
TEST_F(SortDataTest, ScratchSortRestoresBothUnitsOnEveryExit) {
    struct Case {
        const char* name;
        bool dataout_assigned;
        std::vector<int> keys;
        bool sorts;
    };
    // V9 is not in the dictionary, which is what makes the failing cases fail. Sorting by V2
    // reverses the two records, since V2 is 2 in the first and 1 in the second.
    const Case cases[] = {
        {"sorted, DATAOUT assigned", true, {2}, true},
        {"sorted, DATAOUT unassigned", false, {2}, true},
        {"failed sort, DATAOUT assigned", true, {9}, false},
        {"failed sort, DATAOUT unassigned", false, {9}, false},
    };
    const std::string scratch = path("-ZRX02");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_status() = RunStatus{};
        write_two_key_data({"   1  2a", "   2  1b"});
        const std::string datain = find_assigned_file("DATAIN");
        assign_file("DATAOUT", c.dataout_assigned ? path("out.dat") : "");
        {
            // The inner block sets the guard's lifetime. The guard puts the assignments back and
            // removes the scratch file when it is destroyed at the closing brace, so the checks
            // for that have to stand after the block.
            SortScratchGuard guard;
            EXPECT_EQ(guard.sort(std::vector<int>(c.keys), 1), c.sorts);
            EXPECT_EQ(aborted(), !c.sorts);
            EXPECT_EQ(guard.sorted(), c.sorts);
            if (c.sorts) {
                EXPECT_EQ(find_assigned_file("DATAIN"), scratch);
                EXPECT_EQ(test_support::read_records(scratch),
                          (std::vector<std::string>{"   2  1b ", "   1  2a "}));
                // A later failure: the guard still puts everything back.
                set_abort_flag();
            }
        }
        // The flag is up in all four cases, through the failed sort or through set_abort_flag, so
        // the restoring is shown to work while an abort is pending.
        EXPECT_TRUE(aborted());
        EXPECT_EQ(find_assigned_file("DATAIN"), datain);
        EXPECT_EQ(find_assigned_file("DATAOUT"), c.dataout_assigned ? path("out.dat") : "");
        EXPECT_FALSE(std::filesystem::exists(scratch));
    }
}

// DATAOUT is written beside its file and takes that file's place only when
// it is whole: a sort in place works, and a sorted file that cannot be
// written leaves the earlier file (here the data themselves) as they were.
TEST_F(SortDataTest, TheSortedFileReplacesItsFileOnlyWhenWhole) {
    session_settings().OverwriteFiles = true;
    std::vector<std::string> lines;
    // The 3000 lines use the keys 0 to 999 three times each, right-aligned in 4 columns. A sorted
    // record has 9 characters and a line end of 2, so the output needs 3000 * 11 = 33,000 bytes,
    // against the limit of 16,384 set below.
    for (int i = 3000; i > 0; --i) lines.push_back(std::string(4 - std::to_string(i % 1000).size(), ' ') +
                                                  std::to_string(i % 1000) + "  1b");
    write_two_key_data(lines);
    const std::string datain = find_assigned_file("DATAIN");
    ASSERT_EQ(assign_file("DATAOUT", datain), AssignStatus::Done);
    const std::string before = test_support::read_file(datain);
    {
        // 33 KB of sorted records do not fit under a limit of 16 KB.
        test_support::FileSizeLimit limit(16 * 1024);
        sort_data_file(std::vector<int>{1}, 1);
    }
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** File too large " + datain));
    EXPECT_EQ(test_support::read_file(datain), before);
    // A leftover working copy would be recognised by kalvnew in its name; finding none shows that
    // the failed sort cleared up after itself.
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
        EXPECT_EQ(entry.path().filename().string().find("kalvnew"), std::string::npos) << entry.path();

    run_status() = RunStatus{};
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    const std::vector<std::string> sorted = test_support::read_records(datain);
    ASSERT_EQ(sorted.size(), 3000u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(0, 4)) < std::stoi(b.substr(0, 4));
    }));
}

// "-ZRX02" is a fixed name beside the user's files: a link planted there is
// replaced by the sorted file, and the file it points at stays as it was.
TEST_F(SortDataTest, AScratchSortNeverWritesThroughALink) {
    write_two_key_data({"   2  1b", "   1  2a"});
    write_file("victim.dat", "important\r\n");
    std::filesystem::create_symlink(path("victim.dat"), path("-ZRX02"));
    {
        SortScratchGuard guard;
        ASSERT_TRUE(guard.sort(std::vector<int>{1}, 1));
        EXPECT_FALSE(std::filesystem::is_symlink(path("-ZRX02")));
        EXPECT_EQ(test_support::read_records(path("-ZRX02")),
                  (std::vector<std::string>{"   1  2a ", "   2  1b "}));
    }
    EXPECT_EQ(contents("victim.dat"), "important\r\n");
    EXPECT_FALSE(std::filesystem::exists(path("-ZRX02")));
}

TEST_F(SortDataTest, LargeIntegerKeys) {
    write_dictionary({TestVariable(1, 'C', 1, 11)});
    // 3000000000 and -2500000000 lie outside the 32-bit range. Cut to 32 bits they would become
    // -1294967296 and 1794967296 and change places in the result.
    write_text_data({" 3000000000", " 1000000000", "         99", "-2500000000"});
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(output(), (std::vector<std::string>{"-2500000000", "         99", " 1000000000",
                                                  " 3000000000"}));
}

TEST_F(SortDataTest, RealKeysAndHeaderlessFixedRecords) {
    // An F key with no decimals still sorts by its whole value; the dictionary
    // record length makes input and output headerless fixed records of 10 bytes.
    write_dictionary({TestVariable(1, 'F', 1, 8), TestVariable(2, 'C', 9, 2)}, 10);
    // 1.7 and 1.2 would tie at 1 if the key were cut to a whole number. The digit at the end of
    // each record is its input position, counted from 0, so the order can be checked without
    // reading the reals back.
    const std::vector<double> values = {1.7, 1.2, -0.5, 1e12, -1e12};
    std::string bytes;
    for (std::size_t i = 0; i < values.size(); ++i) bytes += real_bytes(values[i]) + " " + std::to_string(i);
    write_data(bytes, "DATAIN");
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    const std::string out = contents("out.dat");
    ASSERT_EQ(out.size(), 50u);
    std::string order;
    // The tenth byte of a record is that digit. Five records of 10 bytes account for the whole 50,
    // which leaves no room for a header or line ends.
    for (std::size_t r = 0; r < 5; ++r) order += out[r * 10 + 9];
    EXPECT_EQ(order, "42103");  // -1e12, -0.5, 1.2, 1.7, 1e12
}

TEST_F(SortDataTest, DataWithHeaderKeepTheirForm) {
    write_dictionary({TestVariable(1, 'C', 1, 2)});
    write_fixed_data({" 2x", " 1y"}, 3, true);
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    // The header takes the first 10 bytes and the records of 3 follow with nothing between them,
    // so the input's form is carried over and not turned into text lines.
    EXPECT_EQ(contents("out.dat").substr(10), " 1y 2x");
    EXPECT_EQ(contents("out.dat").substr(0, 3), "HDR");
}

TEST_F(SortDataTest, ShortTextLinesArePaddedAndNoneIsLost) {
    // The last variable ends in column 51, so the file holds many more lines
    // than its size divided by 51.
    write_dictionary({TestVariable(1, 'C', 1, 3), TestVariable(2, 'C', 50, 2)});
    std::vector<std::string> lines;
    // A line has at most 3 digits and 2 bytes of line end, so the file stays within 1000 bytes,
    // and 1000 / 51 would suggest fewer than 20 records where there are 200. The digits start in
    // column 1 with blanks after them, and still 3 has to sort before 20.
    for (int i = 200; i > 0; --i) lines.push_back(std::to_string(i % 1000));
    write_text_data(lines);
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    const std::vector<std::string> out = output();
    ASSERT_EQ(out.size(), 200u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].size(), 51u);
        EXPECT_EQ(std::stoi(out[i]), static_cast<int>(i) + 1);
    }
}

TEST_F(SortDataTest, UnreadableKeySortsLastAndIsReported) {
    write_two_key_data({"   x  1a", "   3  0b", "  -1  0c", "  ab  0d"});
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    const std::vector<std::string> out = output();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].substr(0, 8), "  -1  0c");
    EXPECT_EQ(out[1].substr(0, 8), "   3  0b");
    // The two unreadable ones last, in record order.
    EXPECT_EQ(out[2].substr(0, 8), "   x  1a");
    EXPECT_EQ(out[3].substr(0, 8), "  ab  0d");
    EXPECT_TRUE(was_printed(" *****  2 occurrences of invalid data found"));
}

TEST_F(SortDataTest, UnreadableKeysAreCountedOnceWhateverTheThreads) {
    // Enough records that the keys are built in several ranges; every 7th key
    // cannot be read.
    std::vector<std::string> lines;
    int unreadable = 0;
    for (int r = 0; r < 70000; ++r) {
        char line[16];
        // One record in 7 makes 70000 / 7 = 10000 unreadable keys. Both branches write 4
        // characters, so the records share one layout.
        if (r % 7 == 3) {
            std::snprintf(line, sizeof line, "  x%d", r % 10);
            ++unreadable;
        } else {
            std::snprintf(line, sizeof line, "%4d", (r * 7919) % 5000);
        }
        lines.push_back(std::string(line) + "  0ab");
    }
    const std::string report = " *****  " + std::to_string(unreadable) + " occurrences of invalid data found";
    std::vector<std::string> reference;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        platform::set_worker_count(threads);
        std::filesystem::remove(path("out.dat"));
        run_status() = RunStatus{};
        write_two_key_data(lines);
        // The report is searched for from this point on; otherwise the one printed by the run with
        // one worker would also satisfy the run with three.
        const std::size_t from = printed().size();
        sort_data_file(std::vector<int>{1}, 1);
        ASSERT_FALSE(aborted());
        const std::vector<std::string> messages = messages_since(from);
        EXPECT_NE(std::find(messages.begin(), messages.end(), report), messages.end());
        const std::vector<std::string> out = output();
        ASSERT_EQ(out.size(), lines.size());
        // The unreadable ones last.
        const auto first_unreadable = out.end() - unreadable;
        const auto unreadable_key = [](const std::string& line) { return line.starts_with("  x"); };
        EXPECT_TRUE(std::all_of(first_unreadable, out.end(), unreadable_key));
        // The record just before the block must be readable. Together with the check above, this
        // means that exactly the counted number of unreadable records stands at the end.
        EXPECT_FALSE(unreadable_key(first_unreadable[-1]));
        // The first pass is compared with itself; the comparison counts in the second, where three
        // workers must give the same file as one.
        if (reference.empty()) reference = out;
        EXPECT_EQ(out, reference);
    }
    platform::set_worker_count(0);
}

TEST_F(SortDataTest, MissingKeyVariableWritesNothing) {
    write_two_key_data({"   1  0a"});
    run_command({"ID=V2,V9"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Variable V9 is not in the dictionary"));
    EXPECT_FALSE(output_exists());
}

TEST_F(SortDataTest, DamagedDictionaryOrHeaderEndsTheCommandWithAReason) {
    // Each once made the sort allocate gigabytes, divide by a record length of
    // 0 or copy a key of size_t(-3) bytes.
    struct Case {
        const char* what;
        std::vector<TestVariable> variables;
        std::string data;
        std::string message;
    };
    // The length is passed because the text holds a zero byte, at which a string built from the
    // literal alone would end after 4 characters.
    const std::string huge_header = std::string("HDR\x01\x00\xFF\xFF\xFF\x7F ", 10);
    // A key whose place or width cannot be used is reported as if the variable were not in the
    // dictionary. In the last case the bad field is not the key: V2 starts at 63999 with a width
    // of 5 and would end at 64003, past the limit of 64000.
    const Case cases[] = {
        {"record length 2^31-1", {TestVariable(1, 'C', 1, 4)}, huge_header,
         " ***** Invalid record length 2147483647 in " + path("DATAIN.dat")},
        {"key of WIDTH 0", {TestVariable(1, 'C', 1, 0)}, "1234\r\n",
         " ***** Variable V1 is not in the dictionary"},
        {"key at LOC 0", {TestVariable(1, 'C', 0, 1)}, "1234\r\n",
         " ***** Variable V1 is not in the dictionary"},
        {"A key of WIDTH -3", {TestVariable(1, 'A', 1, -3), TestVariable(2, 'C', 1, 4)}, "1234\r\n",
         " ***** Variable V1 is not in the dictionary"},
        {"a field beyond 64000", {TestVariable(1, 'C', 1, 4), TestVariable(2, 'C', 63999, 5)}, "1234\r\n",
         " ***** Variable V2 lies beyond the record length limit of 64000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_status() = RunStatus{};
        close_statement_unit(kMainRunfileUnit);
        std::filesystem::remove(path("out.dat"));
        write_dictionary(c.variables);
        write_data(c.data, "DATAIN");
        const std::size_t before = printed().size();
        run_command({"ID=V1"});
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(was_printed(c.message));
        EXPECT_FALSE(output_exists());
        // The refusal has to come before the record length is announced, so that line must be
        // missing from what this case printed.
        for (std::size_t i = before; i < printed().size(); ++i)
            EXPECT_FALSE(printed()[i].starts_with(" Record length is")) << printed()[i];
    }
}

TEST_F(SortDataTest, RunFileOptions) {
    // ID=ALL asks for the next option statement.
    write_two_key_data({"   2  1a", "   1  2b"});
    run_command({"ID=ALL", "ID=V2"});
    ASSERT_FALSE(aborted());
    // V2 keeps the input order, 1 before 2, while V1 would reverse it, so the first record tells
    // which key was used.
    EXPECT_EQ(output()[0].substr(0, 8), "   2  1a");
    EXPECT_TRUE(was_printed(" Record length is 9"));
    EXPECT_TRUE(was_printed(" Sorting 2 records..."));
    close_statement_unit(kMainRunfileUnit);

    // ...and as the last line of the run file it ends the command.
    run_status() = RunStatus{};
    std::filesystem::remove(path("out.dat"));
    run_command({"ID=ALL"});
    EXPECT_TRUE(aborted());
    EXPECT_FALSE(output_exists());
}

TEST_F(SortDataTest, ManyRecordsFromTheCommandAndAsAService) {
    write_dictionary({TestVariable(1, 'C', 1, 5)});
    std::vector<std::string> lines;
    for (int i = 1001; i > 0; --i) lines.push_back(std::to_string(i + 10000));
    write_text_data(lines);
    run_command({"ID=V1"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Sorting 1001 records..."));
    EXPECT_TRUE(was_printed(" SORT done; writing data..."));
    EXPECT_TRUE(was_printed(" Loading ID values..."));
    EXPECT_EQ(output().front(), "10001");
    close_statement_unit(kMainRunfileUnit);

    // As a service only the sorting line is printed.
    const std::size_t before = printed().size();
    std::filesystem::remove(path("out.dat"));
    sort_data_file(std::vector<int>{1}, 1);
    ASSERT_FALSE(aborted());
    const std::vector<std::string> after = printed();
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()),
              (std::vector<std::string>{"", " Sorting 1001 records..."}));
}

TEST_F(SortDataTest, LargeFileEqualsAnIndependentSort) {
    write_two_key_data({});
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> first(-500, 500);
    std::uniform_int_distribution<int> second(-99, 999);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    std::vector<std::tuple<int, int, std::string>> independent;
    char line[16];
    for (int i = 0; i < 100000; ++i) {
        const int a = first(random);
        const int b = second(random);
        std::snprintf(line, sizeof line, "%4d%3d%c%c", a, b, letter(random), letter(random));
        text += std::string(line) + "\r\n";
        // The tuple orders by first key, second key and then the whole record, the same rule as
        // the sort. With 1001 * 1099 possible key pairs and 100000 records, some thousands share
        // both keys, so the last part matters too.
        independent.emplace_back(a, b, line);
    }
    write_data(text, "DATAIN");
    sort_data_file(std::vector<int>{1, 2}, 2);
    ASSERT_FALSE(aborted());
    std::sort(independent.begin(), independent.end());
    std::vector<std::string> expected;
    for (const auto& record : independent) expected.push_back(std::get<2>(record));
    EXPECT_EQ(output(), expected);
}

TEST_F(SortDataTest, Dialog) {
    write_two_key_data({"   2  1a", "   1  2b"});
    session_state().StatementSourceUnit = kCommandScreenSource;
    // ALL shows the dialog again; the script then ends, which cancels.
    script({"expect 141", "set 1129 ALL", "press 1", "expect 141"});
    sort_data_file({}, 0);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_FALSE(output_exists());

    // A run is logged as its ID= statement.
    run_status() = RunStatus{};
    std::filesystem::remove(path("out.dat"));
    script({"expect 141", "set 1129 V2", "press 1"});
    sort_data_file({}, 0);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(output()[0].substr(0, 8), "   2  1a");
    const auto lines = statement_log_lines();
    // The dialog's answer is logged in the form a run file uses, so the statement found here could
    // be passed to run_command.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ID=V2"), lines.end());
}

}  // namespace
}  // namespace kalv::core
