// Opening logical units, data-file headers and records. Tests that reach the
// file-name box (asking, answering or cancelling) need its dialogs 199 and 208.
#include "core/files/logical_files.h"

#include "core/batch_stop.h"
#include "core/text/text_utils.h"
#include "file_test_fixture.h"
#include "support/file_size_limit.h"
#include "support/record_text.h"

#include <filesystem>

namespace kalv::core {
namespace {

using test_support::bytes;

// Drives the logical-file layer through real files in a scratch directory: a test assigns a name
// to a unit, opens the unit, moves records, closes it, then compares the bytes on disk, the
// printed lines and the run status. The assignment has to come first, because the open finds its
// file by unit name. The later fixtures build on the same helpers for outputs that replace their
// file at a KEEP close and for outputs held until finish_held_outputs. Run status, settings, slots
// and assignments are shared state, so a test that goes on after an expected failure clears the
// abort before its next step.
const std::string kHeader120 = bytes({'H', 'D', 'R', 1, 0, 0x78, 0, 0, 0, ' '});
// The older layout stores the record length in two bytes, low byte first, and has blanks where the
// current one has the two high bytes. Reading 0x78, 0, ' ', ' ' as four bytes would give
// 0x20200078, or 538968184, instead of 120, so a reader has to tell the layouts apart before it
// trusts the length.
const std::string kOldHeader120 = bytes({'H', 'D', 'R', 1, 0, 0x78, 0, ' ', ' ', ' '});

// The helpers leave a failure in run_status() instead of returning it, so a test looks at
// aborted() after an open before it uses the file.
class LogicalFilesTest : public FileLayerTest {
protected:
    // Keeps the format and length as they stand after the open. open_logical_file takes both by
    // reference and may replace what was asked: a request for recfm 2 and length 40 comes back as
    // 1 and 120 when the file's header says so.
    struct Opened {
        LogicalFile file;
        int recfm = 0;
        int record_length = 0;
    };
    // The mode may combine flags, such as kWriteMode | kHeldMode. The request is copied into the
    // result first, so the open changes that copy and not the caller's values.
    Opened open_unit(const std::string& unit, int recfm, int record_length, int mode) {
        Opened result;
        result.recfm = recfm;
        result.record_length = record_length;
        open_logical_file(unit, result.file, result.record_length, result.recfm, mode);
        return result;
    }
    // Writes the records to the unit's file and closes it.
    void write_records(const std::string& unit, int recfm, int record_length,
                       const std::vector<std::string>& records) {
        Opened out = open_unit(unit, recfm, record_length, kWriteMode);
        // A fatal assertion in a helper returns from the helper alone. The calling test runs on,
        // and its checks of the file contents then fail as well.
        ASSERT_FALSE(aborted());
        // The record's own size is passed, not the unit's record length. Padding a short fixed
        // record is left to write_record: "short" goes in with length 5 and takes 120 bytes in the
        // file.
        for (const std::string& record : records)
            write_record(out.file, record, static_cast<int>(record.size()));
        // The word decides whether the file survives the close; "DELETE" would remove it before
        // the test could read it.
        close_logical_file(out.file, "KEEP");
    }
};

// A header in the file wins over the requested format. Without one the request decides, and an
// empty file opens as recfm 0 even when recfm 2 was asked.
TEST_F(LogicalFilesTest, InputFormatComesFromTheFile) {
    // 240 bytes make two records of 120 or six of 40, so the data ends on a record boundary under
    // both lengths used below.
    const std::string data(240, 'd');
    // The asked values go into the open; recfm and record_length are what must come out. They are
    // compared just for rows that open, so refused rows carry zeros there.
    struct Case {
        const char* what;
        std::string content;
        int asked_recfm;
        int asked_length;
        bool opens;
        int recfm;
        int record_length;
    };
    // A leading Ctrl-Z makes the 5-byte file count as empty, but the 12-byte one opens as text.
    // Five bytes starting with HDR are too few for the 10-byte header and are read as text too.
    // Lengths have the low byte first: 0x00, 0xFA is 64000, the largest accepted, and 0x01, 0xFA
    // is 64001. In the old layout 0x00, 0x80 is a signed 16-bit -32768, hence the complaint about
    // a length below 1.
    const Case cases[] = {
        {"Ctrl-Z, 5 bytes", bytes({26, 'a', 'b', 'c', 'd'}), 0, 0, false, 0, 0},
        {"Ctrl-Z, 12 bytes", bytes({26}) + "abcdefghijk", 0, 0, true, 0, 64000},
        {"old header", kOldHeader120 + data, 0, 0, true, 1, 120},
        {"current header", kHeader120 + data, 0, 0, true, 1, 120},
        {"current header, asked recfm 2", kHeader120 + data, 2, 40, true, 1, 120},
        {"headerless, asked recfm 2", data, 2, 40, true, 1, 40},
        {"headerless, asked recfm 0", data, 0, 40, true, 0, 64000},
        {"empty", "", 0, 0, true, 0, 64000},
        {"empty, asked recfm 2", "", 2, 40, true, 0, 64000},
        {"HDR in 5 bytes", bytes({'H', 'D', 'R', 1, 0}), 0, 0, true, 0, 64000},
        {"record length 0", bytes({'H', 'D', 'R', 1, 0, 0, 0, 0, 0, ' '}) + data, 0, 0, false, 0, 0},
        {"negative old length", bytes({'H', 'D', 'R', 1, 0, 0x00, 0x80, ' ', ' ', ' '}), 0, 0, false, 0, 0},
        // No file is written with records above 64000 bytes; a damaged header
        // must not make a reader allocate its length.
        {"record length 64000", bytes({'H', 'D', 'R', 1, 0, 0x00, 0xFA, 0, 0, ' '}), 0, 0, true, 1, 64000},
        {"record length 64001", bytes({'H', 'D', 'R', 1, 0, 0x01, 0xFA, 0, 0, ' '}), 0, 0, false, 0, 0},
        {"record length 2^31-1", bytes({'H', 'D', 'R', 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, ' '}), 0, 0, false, 0, 0},
        {"record length 754974730, 23 bytes",
         bytes({'H', 'D', 'R', 1, 0, 0x0A, 0x00, 0x00, 0x2D, ' '}) + "0123456789abc", 0, 0, false, 0, 0},
        {"invalid recfm", bytes({'H', 'D', 'R', 3, 0, 0x78, 0, 0, 0, ' '}) + data, 0, 0, false, 0, 0},
    };
    session_state().BatchModeFlag = true;  // failures end the open without a prompt
    // The refused rows also write to standard error. The capture holds that text back, and it is
    // dropped after the loop because the print file is what gets compared.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused row leaves the abort flag set, which would make the next row that should open
        // look like a failure.
        run_status() = RunStatus{};
        // A row that opens leaves its file in the first slot. Freeing it lets the next row expect
        // kFirstFileSlot again.
        close_file_slots(kFirstFileSlot, kLastFileSlot);
        write_file("case.dat", c.content);
        ASSERT_EQ(assign_file("DATAIN", "CASE.DAT"), AssignStatus::Done);  // found as case.dat
        const Opened in = open_unit("DATAIN", c.asked_recfm, c.asked_length, kReadMode);
        EXPECT_EQ(aborted(), !c.opens);
        // A refusal in batch is a failure and not a cancel, so the cancel flag stays clear in
        // refused rows too.
        EXPECT_FALSE(run_status().CancelFlag);
        if (!c.opens) continue;
        EXPECT_EQ(in.recfm, c.recfm);
        EXPECT_EQ(in.record_length, c.record_length);
        EXPECT_EQ(in.file.recfm, c.recfm);
        EXPECT_EQ(in.file.record_length, c.record_length);
        EXPECT_EQ(in.file.unit, kFirstFileSlot);
        // Assigning DATAIN again in each row reuses its entry, so the index stays 0 instead of
        // growing with the rows.
        EXPECT_EQ(in.file.assignment_index, 0);
    }
    testing::internal::GetCapturedStderr();
    // Without a prompt to label, each reason is printed once; a record length
    // above 64000 is reported as an error.
    const std::string file = path("CASE.DAT");
    // Seven rows are refused, and their messages stand here in table order with the blank lines
    // printed before them. The name is the one assigned, CASE.DAT, although the file on disk is
    // case.dat.
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "", " ***** DATAIN FILE " + file + " is empty.",
                             "", " ***** DATAIN FILE " + file + " has record length < 1.",
                             "", " ***** DATAIN FILE " + file + " has record length < 1.",
                             "", "", " ***** Invalid record length 64001 in " + file,
                             "", "", " ***** Invalid record length 2147483647 in " + file,
                             "", "", " ***** Invalid record length 754974730 in " + file,
                             "", "", " *****  FILE " + file + " has invalid RECFM."}));
}

// A header is read after the file has been opened, so a refusal has to give the slot back. If it
// did not, the next unit would land in the second slot.
TEST_F(LogicalFilesTest, RefusedHeaderLeavesItsSlotFree) {
    session_state().BatchModeFlag = true;
    write_file("huge.dat", bytes({'H', 'D', 'R', 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, ' '}));
    write_file("fine.dat", kHeader120);
    assign_file("DATAIN", "huge.dat");
    assign_file("MATIN", "fine.dat");
    open_unit("DATAIN", kTextRecords, 0, kReadMode);
    EXPECT_TRUE(aborted());
    run_status() = RunStatus{};
    const Opened next = open_unit("MATIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(next.file.unit, kFirstFileSlot);
}

// The peak resident memory of this process in kB (each test runs in a process of its own).
long peak_resident_kb() {
    // VmHWM is a high-water mark: it does not fall when memory is freed, so a large buffer shows
    // even if it was released before the second reading. Reading by words puts the number directly
    // after its label.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    // Reached when the file cannot be opened or lacks the label; the caller skips its test on a
    // negative value.
    return -1;
}

TEST_F(LogicalFilesTest, LongLineIsNeverHeldWhole) {
    {
        std::ofstream out(path("wide.txt"), std::ios::binary);
        // This string is allocated before the first reading of the peak, so it is part of the
        // baseline and not of the growth.
        const std::string megabyte(1 << 20, 'x');
        for (int i = 0; i < 32; ++i) out << megabyte;
        out << "\r\nshort\r\n";
    }
    assign_file("DATAIN", "wide.txt");
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    // Taken after the open, so that whatever the open itself allocates does not count as the cost
    // of reading the line.
    const long before = peak_resident_kb();
    if (before < 0) GTEST_SKIP() << "no /proc/self/status";
    std::string buffer(10, ' ');
    int length = 0;
    ASSERT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_TRUE(in.file.line_cut);
    // The second read has to start at the next line, which shows that the first one skipped the
    // rest of the 32 MB instead of leaving it for later reads.
    ASSERT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer.substr(0, 5), "short");
    // Reading the 32 MB line whole would raise the peak by at least that much.
    EXPECT_LT(peak_resident_kb() - before, 8 * 1024);
}

TEST_F(LogicalFilesTest, FixedRecordsFollowTheirHeader) {
    assign_file("DATAOUT", "fixed.dat");
    write_records("DATAOUT", kFixedRecords, 120, {std::string(120, 'a'), "short"});
    EXPECT_EQ(contents("fixed.dat").substr(0, 10), kHeader120);
    EXPECT_EQ(contents("fixed.dat"), kHeader120 + std::string(120, 'a') + "short" + std::string(115, ' '));

    assign_file("DATAIN", "fixed.dat");
    // Text records are asked for, but the header makes this a fixed-record file with length 120.
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    // The empty buffer is on purpose: for fixed records the read enlarges it to the record length,
    // here 120.
    std::string buffer;
    int length = 0;
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(length, 120);
    EXPECT_EQ(buffer, std::string(120, 'a'));
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer, "short" + std::string(115, ' '));
    // Fixed records report their end as 1, where text records give -1. A caller that tests for one
    // value alone would miss the other.
    EXPECT_EQ(read_record(in.file, buffer, length), 1);
    EXPECT_FALSE(aborted());
}

TEST_F(LogicalFilesTest, HeaderlessRecordsStartAtTheFirstByte) {
    assign_file("DATAOUT", "plain.dat");
    write_records("DATAOUT", kFixedRecordsWithoutHeader, 4, {"abcd", "efgh"});
    EXPECT_EQ(contents("plain.dat"), "abcdefgh");

    assign_file("DATAIN", "plain.dat");
    Opened in = open_unit("DATAIN", kFixedRecordsWithoutHeader, 4, kReadMode);
    ASSERT_FALSE(aborted());
    // Once open, the file counts as plain fixed records. The missing header matters just for where
    // the first record starts.
    EXPECT_EQ(in.recfm, kFixedRecords);
    // Two characters longer than the record, to show that a read neither shrinks the buffer nor
    // blanks its tail.
    std::string buffer(6, '#');
    int length = 0;
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer, "abcd##");
    EXPECT_EQ(length, 4);
}

TEST_F(LogicalFilesTest, ShortLastRecordIsReported) {
    // The header says 4 and ten bytes follow, so there are two whole records and 2 bytes over.
    write_file("short.dat", bytes({'H', 'D', 'R', 1, 0, 4, 0, 0, 0, ' '}) + "aaaabbbbcc");
    assign_file("DATAIN", "short.dat");
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    std::string buffer;
    int length = 0;
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer, "aaaa");
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer, "bbbb");
    // The two leftover bytes are not handed out as a record. The read reports the end, and
    // IoStatus -1 and the message tell of them without aborting the command.
    EXPECT_EQ(read_record(in.file, buffer, length), 1);
    EXPECT_FALSE(aborted());
    EXPECT_EQ(run_status().IoStatus, -1);
    // Reading on after the end gives the same answer but no second message, as the printed lines
    // below show.
    EXPECT_EQ(read_record(in.file, buffer, length), 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "", " ***** Last record incomplete (2 bytes)"}));
}

TEST_F(LogicalFilesTest, TextRecordsEndInCrLfAndReadEitherEnding) {
    assign_file("OUTPUT", "lines.txt");
    Opened out = open_unit("OUTPUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    write_record(out.file, "first", 5);
    write_record(out.file, "", 0);
    // The length argument counts, not the string's size: 1 writes "x" and leaves out the other
    // characters. In the same way length 0 above writes a bare line end.
    write_record(out.file, "xyz   ", 1);
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("lines.txt"), "first\r\n\r\nx\r\n");

    // Covers a line ended by LF, one by CR LF, an empty line and a last line without an end, which
    // still counts as a record.
    write_file("mixed.txt", "one\ntwo\r\n\nlast");
    assign_file("DATAIN", "MIXED.TXT");
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    struct Expected {
        int end;
        int length;
        std::string buffer;
    };
    // The end is reported again on a further read, with length 0 both times, so a loop that reads
    // once too often gets no stale length.
    const Expected expected[] = {
        {0, 3, "one"}, {0, 3, "two"}, {0, 0, ""}, {0, 4, "last"}, {-1, 0, ""}, {-1, 0, ""},
    };
    for (const Expected& e : expected) {
        std::string buffer;
        buffer.resize(8, ' ');
        // A value no read returns, so a read that forgot to set the length would be noticed, at
        // the end of the file too.
        int length = -5;
        EXPECT_EQ(read_record(in.file, buffer, length), e.end);
        EXPECT_EQ(length, e.length);
        EXPECT_EQ(std::string(trim_right(buffer)), e.buffer);
    }
    EXPECT_FALSE(aborted());
}

TEST_F(LogicalFilesTest, TextLineFillsOnlyItsPartOfTheBuffer) {
    write_file("lines.txt", "abc\r\nabcdefghijklmno\r\n");
    assign_file("DATAIN", "lines.txt");
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    // The filler shows which characters a read touches. After "abc" the other seven stay as they
    // were, so the length, not the buffer, tells where the line ends.
    std::string buffer(10, '#');
    int length = 0;
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(buffer, "abc#######");
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    // The length is that of the line, 15, though ten characters were stored. A caller has to limit
    // it to its buffer's size before using it as an index.
    EXPECT_EQ(length, 15);
    EXPECT_EQ(buffer, "abcdefghij");
}

TEST_F(LogicalFilesTest, ALineOverTheLimitIsCutAndSaysSo) {
    const std::string limit(kMaxRecordLength, 'a');
    // A CR one past the limit belongs to the line; the last line has no end.
    write_file("long.txt", limit + "\r\n" + limit + "b\r\n" + limit + "\rd\n" + limit + "c\nshort\n" + limit + "f");
    assign_file("DATAIN", "long.txt");
    Opened in = open_unit("DATAIN", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    // As large as the limit, so a cut here comes from the limit and not from a small buffer.
    std::string buffer(kMaxRecordLength, ' ');
    struct Expected {
        int end;
        int length;
        bool cut;
        std::string start;  // of the buffer afterwards
    };
    // A line of exactly the limit is whole, since its CR LF does not count. The next three are one
    // or two characters over: "b", a CR followed by "d" instead of LF, and "c". "short" comes back
    // whole, so the flag belongs to the line just read and the rest of a cut line is skipped. The
    // end clears the flag and leaves the buffer alone.
    const Expected expected[] = {
        {0, kMaxRecordLength, false, "aaaaa"}, {0, kMaxRecordLength, true, "aaaaa"},
        {0, kMaxRecordLength, true, "aaaaa"},  {0, kMaxRecordLength, true, "aaaaa"},
        {0, 5, false, "short"},                {0, kMaxRecordLength, true, "aaaaa"},
        {-1, 0, false, "aaaaa"}};
    for (const Expected& e : expected) {
        int length = -5;
        EXPECT_EQ(read_record(in.file, buffer, length), e.end);
        EXPECT_EQ(length, e.length);
        EXPECT_EQ(in.file.line_cut, e.cut);
        EXPECT_EQ(buffer.substr(0, 5), e.start);
    }
    EXPECT_FALSE(aborted());
}

TEST_F(LogicalFilesTest, AppendToFixedRecordFileAddsRecordsOnly) {
    assign_file("DATAOUT", "fixed.dat");
    write_records("DATAOUT", kFixedRecords, 4, {"abcd"});
    // The suffix is an instruction and not part of the name on disk; it is accepted in lower,
    // upper and mixed case.
    assign_file("DATAOUT", "fixed.dat(append)");
    write_records("DATAOUT", kFixedRecords, 4, {"efgh"});
    // The header appears once, at the start. An append that wrote its own would put ten stray
    // bytes between "abcd" and "efgh", and readers would take them for records.
    const std::string header4 = bytes({'H', 'D', 'R', 1, 0, 4, 0, 0, 0, ' '});
    EXPECT_EQ(contents("fixed.dat"), header4 + "abcdefgh");
    EXPECT_FALSE(std::filesystem::exists(path("fixed.dat(append)")));

    // Another record length would spoil the file.
    open_unit("DATAOUT", kFixedRecords, 5, kWriteMode);
    EXPECT_TRUE(aborted());
    EXPECT_FALSE(run_status().CancelFlag);
    EXPECT_TRUE(was_printed(" ***** Record length differs from the file's"));
    // The length is compared before anything is written, so the refusal leaves the file byte for
    // byte as it was.
    EXPECT_EQ(contents("fixed.dat"), header4 + "abcdefgh");

    // Appending to a new file starts it with its header.
    run_status() = RunStatus{};
    assign_file("DATAOUT", "new.dat(APPEND)");
    write_records("DATAOUT", kFixedRecords, 4, {"wxyz"});
    EXPECT_EQ(contents("new.dat"), header4 + "wxyz");
}

TEST_F(LogicalFilesTest, AppendNeedsNoOverwriteQuestion) {
    // No input: a question would be answered No and the open would fail.
    write_file("out.dat", "old\r\n");
    assign_file("DATAOUT", "OUT.DAT(APPEND)");
    Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    write_record(out.file, "new", 3);
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("out.dat"), "old\r\nnew\r\n");
    // The assignment keeps the name as typed, with its case and suffix, although the open wrote to
    // out.dat.
    EXPECT_EQ(find_assigned_file("DATAOUT"), path("OUT.DAT(APPEND)"));
    EXPECT_TRUE(printed().empty());
}

TEST_F(LogicalFilesTest, TwentyFileSlots) {
    session_state().BatchModeFlag = true;
    // Holds the open files so that a single one can be closed later by its position.
    std::vector<LogicalFile> files;
    for (int i = 1; i <= 20; ++i) {
        const std::string unit = "OUT" + std::to_string(i);
        assign_file(unit, "f" + std::to_string(i) + ".txt");
        files.push_back(open_unit(unit, kTextRecords, 0, kWriteMode).file);
        ASSERT_FALSE(aborted()) << unit;
        // Slots are handed out upward from 11, so twenty files take 11 to 30.
        EXPECT_EQ(files.back().unit, 10 + i);
    }
    assign_file("OUT21", "f21.txt");
    open_unit("OUT21", kTextRecords, 0, kWriteMode);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Too many Kalvenstat files in use"));
    // The slot is looked for before the file is created, so a refused open leaves no empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path("f21.txt")));

    // A closed slot is handed out again; the statement loop closes the rest.
    run_status() = RunStatus{};
    // Index 4 is the fifth file, in slot 15. It is the one free slot, so OUT21 has to get it.
    close_logical_file(files[4], "KEEP");
    EXPECT_EQ(open_unit("OUT21", kTextRecords, 0, kWriteMode).file.unit, 15);
    EXPECT_FALSE(aborted());
    // Closes slots 11 to 20 and leaves 21 to 30 open. The next open takes the lowest free one, 11.
    close_file_slots(kFirstFileSlot, 20);
    assign_file("OUT22", "f22.txt");
    EXPECT_EQ(open_unit("OUT22", kTextRecords, 0, kWriteMode).file.unit, 11);
    EXPECT_FALSE(aborted());
}

TEST_F(LogicalFilesTest, CloseDeletesUnlessKept) {
    assign_file("DATAOUT", "scratch.dat");
    Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    close_logical_file(out.file, "DELETE");
    EXPECT_FALSE(std::filesystem::exists(path("scratch.dat")));
    // The assignment outlives the close and the deletion, so the unit can be opened again without
    // a new assign_file.
    out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    close_logical_file(out.file, "KEEP");
    EXPECT_TRUE(std::filesystem::exists(path("scratch.dat")));
}

TEST_F(LogicalFilesTest, OutputFailuresAreReported) {
    session_state().BatchModeFlag = true;
    assign_file("DATAOUT", "nodir/x.dat");
    open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    EXPECT_TRUE(aborted());
    // A failed open leaves the system's positive error number here, whereas an incomplete last
    // record is marked by -1.
    EXPECT_GT(run_status().IoStatus, 0);
    EXPECT_TRUE(was_printed(" ***** No such file or directory " + path("nodir/x.dat")));
    // The message was printed already; one still waiting here could be shown a second time.
    EXPECT_TRUE(shared_text().MessageText.empty());

    run_status() = RunStatus{};
    assign_file("DATAOUT", "x.dat");
    // One above the largest length a reader accepts. It is refused before the file is created, so
    // no file arises that could not be read back.
    open_unit("DATAOUT", kFixedRecords, 64001, kWriteMode);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Record length exceeds maximum allowed"));
    EXPECT_FALSE(std::filesystem::exists(path("x.dat")));
}

// Written in place (a device), the records wait in the buffer: the close
// tells that they never reached the disk, whoever closes the unit.
TEST_F(LogicalFilesTest, AFullDiskIsToldAtTheClose) {
    // This Linux device can be opened like a file but fails writes with ENOSPC, which gives a full
    // disk without filling one.
    assign_file("DATAOUT", "/dev/full");
    for (const bool closed_by_the_command : {true, false}) {
        SCOPED_TRACE(closed_by_the_command ? "closed by the command" : "left open");
        run_status() = RunStatus{};
        // Both rounds print to the same file, so the second has to judge just the lines added
        // after this point.
        const std::size_t before = printed().size();
        // The device exists already, so a plain write mode would ask about overwriting it. The
        // replace flag leaves the question out.
        Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode | kReplaceMode);
        ASSERT_FALSE(aborted());
        write_record(out.file, "record", 6);
        // Six characters fit in the buffer, so nothing has reached the device yet and the write
        // cannot know of the failure.
        EXPECT_FALSE(aborted());
        if (closed_by_the_command) {
            close_logical_file(out.file, "KEEP");
        } else {
            close_file_slots(kFirstFileSlot, kLastFileSlot);
        }
        EXPECT_TRUE(aborted());
        EXPECT_EQ(run_status().IoStatus, ENOSPC);
        EXPECT_EQ(messages_since(before), std::vector<std::string>{" ***** No space left on device /dev/full"});
    }
    // A failed close must not clean up by deleting its target, which here is a device.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(LogicalFilesTest, ReplaceModeOverwritesWithoutAWord) {
    write_file("out.dat", "old");
    assign_file("DATAOUT", "out.dat");
    Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode | kReplaceMode);
    ASSERT_FALSE(aborted());
    // The flag steers the open alone. The file keeps the bare write mode, so a later comparison
    // with kWriteMode holds.
    EXPECT_EQ(out.file.mode, kWriteMode);
    close_logical_file(out.file, "KEEP");
    // Nothing was written, so the empty file shows that the open itself dropped the old contents.
    EXPECT_EQ(contents("out.dat"), "");
    EXPECT_TRUE(printed().empty());
}

// ---- outputs that replace their file only on success ----

class ReplaceOnKeepTest : public LogicalFilesTest {
protected:
    // The base runs first so that the settings made here stand. Together they let an existing file
    // be replaced with neither a question nor a notice, which keeps printed() free for the
    // messages under test.
    void SetUp() override {
        LogicalFilesTest::SetUp();
        session_settings().OverwriteFiles = true;
        session_state().BatchModeFlag = true;
    }
    // Opens DATAOUT in the mode and writes "new".
    LogicalFile write_new(const std::string& name) {
        assign_file("DATAOUT", name);
        Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode | kReplaceOnKeepMode);
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // recorded and the test goes on.
        EXPECT_FALSE(aborted());
        write_record(out.file, "new", 3);
        // Handed back still open, because the way it is closed is what the tests vary.
        return out.file;
    }
    // The names in the data directory besides the print file.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
            if (entry.path().filename() != "print.lst") names.push_back(entry.path().filename().string());
        // The directory is listed in no fixed order. Comparing the whole sorted list also catches
        // temporaries left behind.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplaceOnKeepTest, OnlyAKeepCloseReplacesTheFile) {
    namespace fs = std::filesystem;
    write_file("out.dat", "old\r\n");
    // Not the usual permissions of a new file, so the check at the end shows that the replacement
    // took over those of the old file.
    fs::permissions(path("out.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    LogicalFile file = write_new("out.dat");
    EXPECT_EQ(contents("out.dat"), "old\r\n");  // untouched while written
    close_logical_file(file, "DELETE");
    EXPECT_EQ(contents("out.dat"), "old\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});

    // The statement loop's close, after an abnormal end, keeps the old file too.
    file = write_new("out.dat");
    // This close has no KEEP to go by, so the output counts as unfinished and is dropped, as with
    // DELETE.
    close_file_slots(kFirstFileSlot, kLastFileSlot);
    EXPECT_EQ(contents("out.dat"), "old\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});

    file = write_new("out.dat");
    close_logical_file(file, "KEEP");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("out.dat"), "new\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});
    EXPECT_EQ(fs::status(path("out.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplaceOnKeepTest, NewFilesLinksAndAppends) {
    namespace fs = std::filesystem;
    // A new file appears only on KEEP.
    LogicalFile file = write_new("fresh.dat");
    close_logical_file(file, "DELETE");
    // Neither the name nor a temporary is left, since the output was dropped before it took its
    // place.
    EXPECT_TRUE(files().empty());
    file = write_new("fresh.dat");
    close_logical_file(file, "KEEP");
    EXPECT_EQ(contents("fresh.dat"), "new\r\n");

    // Through a link the file behind it is replaced and the link stays.
    write_file("target.dat", "old\r\n");
    fs::create_symlink(path("target.dat"), path("link.dat"));
    file = write_new("link.dat");
    close_logical_file(file, "KEEP");
    EXPECT_TRUE(fs::is_symlink(path("link.dat")));
    EXPECT_EQ(contents("target.dat"), "new\r\n");
    // So through a link to a file not there yet.
    fs::create_symlink("later.dat", path("ahead.dat"));
    file = write_new("ahead.dat");
    close_logical_file(file, "KEEP");
    EXPECT_TRUE(fs::is_symlink(path("ahead.dat")));
    EXPECT_EQ(contents("later.dat"), "new\r\n");

    // "(APPEND)" writes in place.
    write_file("log.dat", "old\r\n");
    file = write_new("log.dat(APPEND)");
    // With no temporary in between, DELETE removes the file itself, old lines included. It is
    // therefore written afresh before the KEEP case.
    close_logical_file(file, "DELETE");
    EXPECT_FALSE(std::filesystem::exists(path("log.dat")));
    write_file("log.dat", "old\r\n");
    file = write_new("log.dat(APPEND)");
    close_logical_file(file, "KEEP");
    EXPECT_EQ(contents("log.dat"), "old\r\nnew\r\n");
}

// An output that cannot be written whole never takes its file's place, even
// when the command closes it with KEEP after the failure was reported.
TEST_F(ReplaceOnKeepTest, AFailedOutputLeavesTheOldFile) {
    write_file("out.dat", "old\r\n");
    // The first mode replaces the file at the close and the second at finish_held_outputs, so the
    // failure has to be remembered up to either point.
    for (const int mode : {kReplaceOnKeepMode, kHeldMode}) {
        SCOPED_TRACE(mode == kHeldMode ? "held" : "replaced on KEEP");
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        assign_file("DATAOUT", "out.dat");
        Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode | mode);
        ASSERT_FALSE(aborted());
        {
            // 2000 records of 102 bytes with their line ends would make 204000 bytes against a
            // limit of 16384, so the failure comes during the writes. The limit ends with this
            // block, before the close and its checks.
            test_support::FileSizeLimit limit(16 * 1024);
            const std::string record(100, 'x');
            for (int i = 0; i < 2000 && !aborted(); ++i) write_record(out.file, record, 100);
        }
        EXPECT_TRUE(aborted());
        // Stands for a command that goes on after the failure. The close has to set the flag again
        // from what the file remembers, though the message must still appear just once.
        run_status().AbortFlag = false;
        close_logical_file(out.file, "KEEP");
        EXPECT_TRUE(aborted());
        // Even a successful end of the command finds nothing to put in place, because the failed
        // output was dropped at its close.
        finish_held_outputs(true);
        EXPECT_EQ(messages_since(before), std::vector<std::string>{" ***** File too large " + path("out.dat")});
        EXPECT_EQ(contents("out.dat"), "old\r\n");
        EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});
    }
}

// Someone who may create files in the folder plants links where the
// temporaries were once written: neither the file a link points at nor its
// permissions change, and the output is written all the same.
TEST_F(ReplaceOnKeepTest, APlantedLinkRedirectsNothing) {
    namespace fs = std::filesystem;
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read;
    // Differs from the permissions of victim.txt, so copying those of out.dat through a link would
    // show.
    const fs::perms private_ = fs::perms::owner_read | fs::perms::owner_write;
    write_file("victim.txt", "important\r\n");
    fs::permissions(path("victim.txt"), shared);
    write_file("out.dat", "old\r\n");
    fs::permissions(path("out.dat"), private_);
    fs::create_symlink(path("victim.txt"), path("out.dat.kalvnew"));
    fs::create_symlink(path("victim.txt"), path("new.dat.kalvnew"));
    // One name has an old file whose permissions are taken over and the other has none; both run
    // beside a link that must stay as it is.
    for (const char* name : {"out.dat", "new.dat"}) {
        LogicalFile file = write_new(name);
        close_logical_file(file, "KEEP");
        EXPECT_FALSE(aborted());
        EXPECT_EQ(contents(name), "new\r\n");
    }
    EXPECT_EQ(contents("victim.txt"), "important\r\n");
    EXPECT_EQ(fs::status(path("victim.txt")).permissions(), shared);
    EXPECT_EQ(fs::status(path("out.dat")).permissions(), private_);
    // The two links are still there and no other temporary is, so the output was written under a
    // different name and then moved.
    EXPECT_EQ(files(), (std::vector<std::string>{"new.dat", "new.dat.kalvnew", "out.dat", "out.dat.kalvnew",
                                                 "victim.txt"}));
}

TEST_F(ReplaceOnKeepTest, ABatchStopLeavesTheOldFile) {
    write_file("out.dat", "old\r\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The stop writes its KALV_STOP90 file to the current directory, which would otherwise be
    // wherever the tests were started.
    std::filesystem::current_path(scratch_.path());
    // The block runs in a child process, since the stop ends the process. What the child left on
    // disk can be checked here, but its open files and flags are gone with it, so it has to remove
    // its temporary itself.
    EXPECT_EXIT(
        {
            write_new("out.dat");
            stop_batch_run(kStopAbnormalEnd);
        },
        testing::ExitedWithCode(kStopAbnormalEnd), "");
    std::filesystem::current_path(previous);
    EXPECT_EQ(contents("out.dat"), "old\r\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"KALV_STOP90", "out.dat"}));
}

TEST_F(ReplaceOnKeepTest, AFailedReplacementIsReported) {
    // The temporary cannot take the place of a directory.
    std::filesystem::create_directory(path("out.dat"));
    LogicalFile file = write_new("out.dat");
    ASSERT_FALSE(aborted());
    close_logical_file(file, "KEEP");
    EXPECT_TRUE(aborted());
    EXPECT_GT(run_status().IoStatus, 0);
    EXPECT_TRUE(std::filesystem::is_directory(path("out.dat")));
    // The temporary is removed after the failed rename too.
    EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});
}

// ---- held outputs: a command's files change together, after it succeeded ----

class HeldOutputTest : public ReplaceOnKeepTest {
protected:
    // Writes `text` through the unit, held, and closes it with KEEP.
    void write_held(const std::string& unit, const std::string& name, const std::string& text) {
        assign_file(unit, name);
        Opened out = open_unit(unit, kTextRecords, 0, kWriteMode | kHeldMode);
        ASSERT_FALSE(aborted());
        write_record(out.file, text, static_cast<int>(text.size()));
        close_logical_file(out.file, "KEEP");
        // A KEEP close of a held output succeeds without touching the target; problems with
        // putting it in place come at the end of the command.
        ASSERT_FALSE(aborted());
    }
    std::vector<std::string> read_lines(const std::string& unit) {
        Opened in = open_unit(unit, kTextRecords, 0, kReadMode);
        std::vector<std::string> lines;
        std::string buffer(80, ' ');
        int length = 0;
        // The abort is tested first, because after a failed open there is no file to read. The
        // comparison with 0 ends the loop at both end values, -1 and 1.
        while (!aborted() && read_record(in.file, buffer, length) == 0)
            lines.push_back(buffer.substr(0, static_cast<std::size_t>(length)));
        close_logical_file(in.file, "KEEP");
        return lines;
    }
};

TEST_F(HeldOutputTest, AKeepCloseHoldsUntilTheCommandEnds) {
    namespace fs = std::filesystem;
    // Both rounds use the same names, so the second also shows that the first left nothing held.
    // The old files are written again at the start of each.
    for (const bool success : {false, true}) {
        SCOPED_TRACE(success ? "success" : "failure");
        write_file("out.dic", "old dictionary\r\n");
        write_file("out.dat", "old data\r\n");
        fs::permissions(path("out.dat"), fs::perms::owner_read | fs::perms::owner_write);
        // Two units are held at once: neither target may change while the other is still being
        // written, and both must follow the same outcome.
        write_held("DICTOUT", "out.dic", "new dictionary");
        write_held("DATAOUT", "out.dat", "new data");
        EXPECT_EQ(contents("out.dic"), "old dictionary\r\n");
        EXPECT_EQ(contents("out.dat"), "old data\r\n");
        // Later opens of the unit reach the held file.
        EXPECT_EQ(read_lines("DATAOUT"), std::vector<std::string>{"new data"});
        // rfind with position 0 tests for a prefix. The held file lies beside its target under the
        // target's name plus a suffix, so it can be renamed into place within one directory.
        EXPECT_EQ(held_output_path("DATAOUT").rfind(path("out.dat") + ".kalvnew-", 0), 0u);

        finish_held_outputs(success);
        // Dropping the outputs of a failed command is not itself a failure, so the flag stays
        // clear in both rounds.
        EXPECT_FALSE(aborted());
        EXPECT_EQ(files(), (std::vector<std::string>{"out.dat", "out.dic"}));
        EXPECT_EQ(contents("out.dic"), success ? "new dictionary\r\n" : "old dictionary\r\n");
        EXPECT_EQ(contents("out.dat"), success ? "new data\r\n" : "old data\r\n");
        EXPECT_EQ(fs::status(path("out.dat")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(held_output_path("DATAOUT"), "");
    }
}

TEST_F(HeldOutputTest, ReassignPutsTheHeldFileInPlaceFirst) {
    write_file("out.dat", "old\r\n");
    write_file("previous.dat", "p\r\n");
    ASSERT_EQ(assign_file("DATAIN", "previous.dat"), AssignStatus::Done);
    write_held("DATAOUT", "out.dat", "new");

    // A failed command neither renames nor moves.
    set_abort_flag();
    reassign_unit_file("DATAOUT", "DATAIN");
    EXPECT_EQ(contents("out.dat"), "old\r\n");
    EXPECT_EQ(find_assigned_file("DATAIN"), path("previous.dat"));
    EXPECT_EQ(find_assigned_file("DATAOUT"), path("out.dat"));
    EXPECT_NE(held_output_path("DATAOUT"), "");

    run_status().AbortFlag = false;
    // The held file is put in place first and then DATAIN gets its name. In the other order DATAIN
    // would point at the old contents. DATAOUT ends up without a file.
    reassign_unit_file("DATAOUT", "DATAIN");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("out.dat"), "new\r\n");
    EXPECT_EQ(find_assigned_file("DATAIN"), path("out.dat"));
    EXPECT_EQ(find_assigned_file("DATAOUT"), "");
    // previous.dat loses its assignment but stays on disk, and the temporary is gone.
    EXPECT_EQ(files(), (std::vector<std::string>{"out.dat", "previous.dat"}));
    EXPECT_EQ(read_lines("DATAIN"), std::vector<std::string>{"new"});
}

TEST_F(HeldOutputTest, WrittenAgainOrDroppedOrClaimedByAnotherUnit) {
    write_held("DATAOUT", "out.dat", "first");
    // Writing the unit again replaces its held file instead of adding to it, so one output is held
    // and not two.
    write_held("DATAOUT", "out.dat", "second");
    EXPECT_EQ(read_lines("DATAOUT"), std::vector<std::string>{"second"});

    // Another unit may not write the file a held output will replace.
    session_state().BatchModeFlag = true;
    assign_file("DICTOUT", "out.dat");
    Opened other = open_unit("DICTOUT", kTextRecords, 0, kWriteMode);
    EXPECT_TRUE(aborted());
    close_logical_file(other.file, "KEEP");
    run_status().AbortFlag = false;

    // A close without KEEP drops it.
    Opened again = open_unit("DATAOUT", kTextRecords, 0, kWriteMode | kHeldMode);
    ASSERT_FALSE(aborted());
    close_logical_file(again.file, "DELETE");
    EXPECT_EQ(held_output_path("DATAOUT"), "");
    finish_held_outputs(true);
    // out.dat did not exist before and its output was dropped, so a successful end of the command
    // must not create it.
    EXPECT_TRUE(files().empty());
}

TEST_F(HeldOutputTest, ABatchStopRemovesHeldFiles) {
    write_file("out.dat", "old\r\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    // The held files are closed by now, so closing the open slots would not find them. The stop
    // has to remove them on its own account.
    EXPECT_EXIT(
        {
            write_held("DATAOUT", "out.dat", "new");
            write_held("DICTOUT", "new.dic", "new");
            stop_batch_run(kStopAbnormalEnd);
        },
        testing::ExitedWithCode(kStopAbnormalEnd), "");
    std::filesystem::current_path(previous);
    EXPECT_EQ(contents("out.dat"), "old\r\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"KALV_STOP90", "out.dat"}));
}

TEST_F(HeldOutputTest, AFailedRenameEndsTheCommand) {
    // The held file cannot take the place of a directory; the other output is dropped.
    std::filesystem::create_directory(path("out.dat"));
    write_held("DATAOUT", "out.dat", "new");
    write_held("DICTOUT", "out.dic", "new");
    finish_held_outputs(true);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Is a directory " + path("out.dat")));
    EXPECT_TRUE(std::filesystem::is_directory(path("out.dat")));
    // DATAOUT was held first and its rename fails, so DICTOUT's file is not put in place either:
    // out.dic is missing, and so are both temporaries.
    EXPECT_EQ(files(), std::vector<std::string>{"out.dat"});
}

TEST_F(LogicalFilesTest, OverwriteSettingOverwritesWithANotice) {
    session_settings().OverwriteFiles = true;
    write_file("out.dat", "old");
    assign_file("DATAOUT", "out.dat");
    Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("out.dat"), "");
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "", " ***** DATAOUT FILE " + path("out.dat") + " already exists.",
                             "       (Overwriting)"}));

    // In batch the notice is left out.
    session_state().BatchModeFlag = true;
    write_file("out.dat", "old");
    out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("out.dat"), "");
    // Still the three lines of the first open, so the second one printed nothing.
    EXPECT_EQ(printed().size(), 3u);
}

TEST_F(LogicalFilesTest, ExistingOutputAsksBeforeOverwriting) {
    write_file("out.dat", "old");
    assign_file("DATAOUT", "out.dat");
    // Supplies the answer in advance; without one the open would take the question as answered No.
    script({"answer yes"});
    Opened out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("out.dat"), "");

    // No: another name.
    write_file("out.dat", "old");
    // The steps are used in order: the No leads to the name box 208, which gets other.dat and is
    // confirmed.
    script({"answer no", "expect 208", "set 1550 other.dat", "press 1"});
    out = open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    write_record(out.file, "new", 3);
    close_logical_file(out.file, "KEEP");
    EXPECT_EQ(contents("out.dat"), "old");
    EXPECT_EQ(contents("other.dat"), "new\r\n");
    // The unit now stands for the file really written, so a later open reaches other.dat and not
    // the refused name.
    EXPECT_EQ(find_assigned_file("DATAOUT"), path("other.dat"));
    EXPECT_TRUE(printed().empty());
}

TEST_F(LogicalFilesTest, ExistingOutputKeptWhenNobodyAnswers) {
    write_file("out.dat", "old");
    assign_file("DATAOUT", "out.dat");
    testing::internal::CaptureStderr();
    open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("DATAOUT FILE " + path("out.dat") +
                         " already exists. Do you want to overwrite it?"),
              std::string::npos)
        << shown;
    // A question is not an error, so it lacks the asterisks that mark error messages.
    EXPECT_EQ(shown.find("*****"), std::string::npos) << shown;
    EXPECT_TRUE(aborted());
    EXPECT_EQ(contents("out.dat"), "old");
}

TEST_F(LogicalFilesTest, ExistingOutputStopsABatchRun) {
    session_settings().OverwriteFiles = false;
    set_batch_mode(true);
    session_state().BatchModeFlag = true;
    session_state().CurrentCommandName = "SORTDATA";
    write_file("out.dat", "old");
    assign_file("DATAOUT", "out.dat");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The stop file KALV_STOP30 is written to the current directory, and the test looks for it in
    // the scratch one.
    std::filesystem::current_path(scratch_.path());
    // Standard error says why and how to go on, as the listing does.
    EXPECT_EXIT(
        {
            LogicalFile file;
            int length = 0;
            int recfm = kTextRecords;
            open_logical_file("DATAOUT", file, length, recfm, kWriteMode);
        },
        testing::ExitedWithCode(kStopOutputExists),
        "\\*\\*\\*\\*\\* DATAOUT FILE .*out.dat already exists.\n.*The run stops at SORTDATA.*\n"
        ".*put SET OVER=YES before SORTDATA; or give DATAOUT another name.");
    std::filesystem::current_path(previous);
    // The child process printed this line, so it had to reach the print file before the exit for
    // the parent to read it here.
    EXPECT_TRUE(was_printed(" ***** DATAOUT FILE " + path("out.dat") + " already exists."));
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("       The run stops at SORTDATA"); }));
    EXPECT_TRUE(was_printed("       To replace the file, put SET OVER=YES before SORTDATA; or give DATAOUT another name."));
    EXPECT_TRUE(std::filesystem::exists(path("KALV_STOP30")));
    EXPECT_EQ(contents("out.dat"), "old");
}

// The advice names the unit as the user wrote it: CSV FILE (whose name says
// FILE already), OUT= for the pair it assigns, or what a command that named
// the file itself says; a note outlived by a new assignment no longer holds.
TEST_F(LogicalFilesTest, ExistingOutputAdviceNamesWhatTheUserWrote) {
    struct Case {
        std::string unit;
        std::string noted;      // note_output_naming's change; empty: none
        bool reassigned;        // the unit got another file after the note
        std::string reason;     // the listing's first line after " ***** "
        std::string change;     // after "SET OVER=YES before EXPORT; or "
    };
    // CSV FILE is not followed by a second FILE. A note replaces the unit's name in the advice,
    // and in the last row the note is outdated, so the advice falls back to the unit.
    const Case cases[] = {
        {"CSV FILE", "", false, "CSV FILE " + path("out.csv") + " already exists.", "give CSV FILE another name."},
        {"DATAOUT", "give OUT another name", false, "DATAOUT FILE " + path("out.csv") + " already exists.",
         "give OUT another name."},
        {"DATAOUT", "give OUT another name", true, "DATAOUT FILE " + path("out.csv") + " already exists.",
         "give DATAOUT another name."},
    };
    session_settings().OverwriteFiles = false;
    set_batch_mode(true);
    session_state().CurrentCommandName = "EXPORT";
    write_file("out.csv", "old");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    for (const Case& c : cases) {
        // The note is tied to the file assigned when it is made. In the last row that is
        // other.csv, so assigning out.csv afterwards outdates it; in the other rows the same name
        // is assigned again and a note still holds.
        assign_file(c.unit, c.reassigned ? "other.csv" : "out.csv");
        note_output_naming(c.unit, c.noted);
        assign_file(c.unit, "out.csv");
        EXPECT_EXIT(
            {
                LogicalFile file;
                int length = 0;
                int recfm = kTextRecords;
                open_logical_file(c.unit, file, length, recfm, kWriteMode);
            },
            testing::ExitedWithCode(kStopOutputExists), "")
            << c.unit;
        EXPECT_TRUE(was_printed(" ***** " + c.reason)) << c.reason;
        EXPECT_TRUE(was_printed("       To replace the file, put SET OVER=YES before EXPORT; or " + c.change))
            << c.change;
        // The block above ran in a child, so this process still has the note. It is cleared so
        // that it cannot reach the next row, which uses the same unit.
        note_output_naming(c.unit, "");
        std::filesystem::remove(path("KALV_STOP30"));
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(contents("out.csv"), "old");
}

TEST_F(LogicalFilesTest, FileInUseIsUnavailable) {
    assign_file("DATAOUT", "x.dat");
    // The result is thrown away on purpose: dropping a LogicalFile does not close its slot, so
    // x.dat stays in use.
    open_unit("DATAOUT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    // Differs from the open file in case alone. The check for a file in use has to see that both
    // names mean the same file.
    assign_file("DATAIN", "X.DAT");

    // Batch asks nobody, but the print file and standard error say why.
    session_state().BatchModeFlag = true;
    const std::string unavailable = "DATAIN FILE " + path("X.DAT") + " unavailable--already in use.";
    testing::internal::CaptureStderr();
    open_unit("DATAIN", kTextRecords, 0, kReadMode);
    // The text matches the listing's except for the leading blank, which the print file has and
    // standard error does not.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "***** " + unavailable + "\n");
    EXPECT_TRUE(aborted());
    EXPECT_FALSE(run_status().CancelFlag);
    EXPECT_TRUE(was_printed(" ***** " + unavailable));

    run_status() = RunStatus{};
    // Interactive, but with no answer scripted, so this open ends in an abort as well after
    // telling the same reason.
    session_state().BatchModeFlag = false;
    testing::internal::CaptureStderr();
    open_unit("DATAIN", kTextRecords, 0, kReadMode);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "***** " + unavailable + "\n");
    EXPECT_TRUE(aborted());
}

TEST_F(LogicalFilesTest, FailedInputOpenAsksForAnotherFile) {
    write_file("empty.dat", bytes({26}));
    write_file("good.txt", "line\r\n");
    assign_file("DATAIN", "empty.dat");
    testing::internal::CaptureStderr();
    open_unit("DATAIN", kTextRecords, 0, kReadMode);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("DATAIN FILE " + path("empty.dat") + " is empty."), std::string::npos) << shown;
    EXPECT_TRUE(aborted());
    // In an interactive run the reason goes with the request for another file and not into the
    // listing, unlike the batch case.
    EXPECT_TRUE(printed().empty());

    // A missing file of a unit that accepts one; the answer is opened instead.
    run_status() = RunStatus{};
    assign_file("SCORES", "missing.dat");
    // A failed input open asks through box 199, an output through 208. The name given here is
    // assigned to the unit before the open tries again.
    script({"expect 199", "set 1550 good.txt", "press 1"});
    Opened in = open_unit("SCORES", kTextRecords, 0, kReadMode);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(find_assigned_file("SCORES"), path("good.txt"));
    std::string buffer(4, ' ');
    int length = 0;
    EXPECT_EQ(read_record(in.file, buffer, length), 0);
    EXPECT_EQ(buffer, "line");
}

TEST_F(LogicalFilesTest, CsvUnitsNeedCsvFiles) {
    // The ending is compared without regard to case, while the file is created under the name
    // exactly as written.
    assign_file("CSV FILE", "Out.Csv");
    Opened out = open_unit("CSV FILE", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    close_logical_file(out.file, "KEEP");
    EXPECT_TRUE(std::filesystem::exists(path("Out.Csv")));  // the name keeps its case

    // The append suffix follows the extension, so it has to be taken off before the ending is
    // checked.
    assign_file("EXPORT", "table.csv(Append)");
    out = open_unit("EXPORT", kTextRecords, 0, kWriteMode);
    ASSERT_FALSE(aborted());
    close_logical_file(out.file, "KEEP");
    EXPECT_TRUE(std::filesystem::exists(path("table.csv")));

    // Any other name is refused, unassigned, and asked for again.
    assign_file("CSV FILE", "out.txt");
    testing::internal::CaptureStderr();
    open_unit("CSV FILE", kTextRecords, 0, kWriteMode);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("CSV FILE file not assigned."), std::string::npos) << shown;
    EXPECT_TRUE(was_printed(" ***** CSV FILE file must end in .csv or .csv(append)"));
    // Leaving the request for a name unanswered counts as a cancel, which sets both flags; the
    // batch refusals above set just the abort.
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_EQ(find_assigned_file("CSV FILE"), "");
    // The ending is checked before the file is created, so the refused name leaves nothing on
    // disk.
    EXPECT_FALSE(std::filesystem::exists(path("out.txt")));
}

}  // namespace
}  // namespace kalv::core
