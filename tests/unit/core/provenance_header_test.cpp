// The comment lines at the top of generated recode files, and that the
// statement reader passes over them.
#include "core/recode/provenance_header.h"

#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "file_test_fixture.h"
#include "platform/os/system_info.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace kalv::core {
namespace {

// The header is made from the logged statements, so a test logs its command before it opens the
// file. Clock, log, reader and run-file unit outlive a test and are put back on both sides of it;
// a line left in the log would turn up in the next header.
class ProvenanceHeaderTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        set_batch_mode(true);
        reset_statement_log();
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
        // A Sunday with a one-digit day: "Sun Mar  1 09:05:07 2026".
        platform::fix_clock_for_testing({2026, 3, 1, 9, 5, 7, 0});
    }
    void TearDown() override {
        platform::unfix_clock_for_testing();
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
        reset_statement_log();
        FileLayerTest::TearDown();
    }

    // The log of a command read from a run file: line 1 the command line, a
    // blank line 2, then the option statements.
    void log_command(const std::string& command_line, const std::vector<std::string>& options) {
        set_statement_log_command_line(command_line);
        begin_command_statement_log();
        for (const std::string& option : options) {
            // log_statement takes no argument: it logs what StatementLogLine holds, so the text
            // goes there first.
            shared_text().StatementLogLine = option;
            log_statement();
        }
    }

    // Writes a generated file on ZSCORES: the header and then `body`.
    void write_generated(const std::string& file_name, const std::vector<std::string>& body) {
        ASSERT_EQ(assign_file("ZSCORES", file_name), AssignStatus::Done);
        LogicalFile file;
        open_file_with_provenance("ZSCORES", file, "ZSCORES");
        ASSERT_FALSE(aborted());
        for (const std::string& line : body) write_record(file, line, static_cast<int>(line.size()));
        // KEEP lets the new file take the name. Slots closed without it leave the earlier file as
        // it was.
        close_logical_file(file, "KEEP");
    }
};

TEST_F(ProvenanceHeaderTest, HeaderHoldsDateTitleAndEachLoggedStatement) {
    // Trailing blanks are dropped, so "VARS=V1,V2   " becomes "&*VARS=V1,V2", and an option of
    // blanks alone gives no line. A bare "&" closes the header before the body.
    log_command("USTATS DICTIN=A.DIC ZSCORES=Z.REC", {"VARS=V1,V2   ", "    "});
    write_generated("z.rec", {"RECODE"});
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("z.rec"),
              "&Sun Mar  1 09:05:07 2026\r\n"
              "&ZSCORES FROM:\r\n"
              "&*USTATS DICTIN=A.DIC ZSCORES=Z.REC\r\n"
              "&*VARS=V1,V2\r\n"
              "&\r\n"
              "RECODE\r\n");
}

TEST_F(ProvenanceHeaderTest, AppendedFileGetsASecondHeader) {
    log_command("USTATS ZSCORES=Z.REC(APPEND)", {});
    const std::string header =
        "&Sun Mar  1 09:05:07 2026\r\n&ZSCORES FROM:\r\n&*USTATS ZSCORES=Z.REC(APPEND)\r\n&\r\n";
    write_generated("z.rec(APPEND)", {"RECODE", "R1=1"});
    // Each open writes its own header, so the second one lands in the middle of the file, after
    // R1=1.
    write_generated("z.rec(APPEND)", {"RECODE", "R1=2"});
    EXPECT_EQ(contents("z.rec"), header + "RECODE\r\nR1=1\r\n" + header + "RECODE\r\nR1=2\r\n");
}

TEST_F(ProvenanceHeaderTest, FailedOpenWritesNothing) {
    log_command("USTATS", {});
    // Assigning succeeds though the directory is absent; the abort arises at the open.
    ASSERT_EQ(assign_file("ZSCORES", "missing/z.rec"), AssignStatus::Done);
    LogicalFile file;
    open_file_with_provenance("ZSCORES", file, "ZSCORES");
    EXPECT_TRUE(aborted());
    EXPECT_FALSE(platform::file_exists(path("missing/z.rec")));
}

TEST_F(ProvenanceHeaderTest, AnEarlierFileStaysUnlessTheNewOneIsKept) {
    // With overwriting allowed the open succeeds over the existing file, so "old" survives because
    // of the close without KEEP and not because the open was refused.
    session_settings().OverwriteFiles = true;
    log_command("USTATS ZSCORES=Z.REC", {});
    write_file("z.rec", "old\r\n");
    ASSERT_EQ(assign_file("ZSCORES", "z.rec"), AssignStatus::Done);
    LogicalFile file;
    open_file_with_provenance("ZSCORES", file, "ZSCORES");
    ASSERT_FALSE(aborted());
    close_file_slots(kFirstFileSlot, kLastFileSlot);  // as after an abnormal end
    EXPECT_EQ(contents("z.rec"), "old\r\n");

    write_generated("z.rec", {"RECODE"});
    EXPECT_EQ(contents("z.rec").substr(0, 1), "&");
}

TEST_F(ProvenanceHeaderTest, GeneratedFileIsKeptOnlyWhenComplete) {
    session_settings().OverwriteFiles = true;
    log_command("DISCRIM SCORES=S.REC", {});
    write_file("s.rec", "old\r\n");
    ASSERT_EQ(assign_file("SCORES", "s.rec"), AssignStatus::Done);
    write_file_with_provenance("SCORES", "SCORES", {"RECODE", " R1000=V1", "END"});
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("s.rec"),
              "&Sun Mar  1 09:05:07 2026\r\n&SCORES FROM:\r\n&*DISCRIM SCORES=S.REC\r\n&\r\n"
              "RECODE\r\n R1000=V1\r\nEND\r\n");

    // A write that fails part-way (the file size limit reached): the file
    // written before stays, and nothing is left beside it.
    write_file("s.rec", "old\r\n");
    ASSERT_EQ(assign_file("SCORES", "s.rec"), AssignStatus::Done);
    // 4000 records of 100 characters are 400,000 bytes before line ends, well past the 65,536 set
    // below, so the limit is met part-way.
    const std::vector<std::string> lines(4000, std::string(100, 'X'));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Just the soft limit is lowered. The hard limit keeps its value, so an unprivileged process
    // can raise the soft one again afterwards.
    const rlimit small{64 * 1024, limit.rlim_max};
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
    // error that can become an abort.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write_file_with_provenance("SCORES", "SCORES", lines);
    // Limit and signal action belong to the whole process, so they are restored before the checks
    // and before later tests write files.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(aborted());
    EXPECT_EQ(contents("s.rec"), "old\r\n");
    int files = 0;
    // A leftover working file named after the target, such as s.rec with a suffix, would raise the
    // count to 2.
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        files += entry.path().filename().string().starts_with("s.rec") ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ProvenanceHeaderTest, StatementReaderTakesEveryHeaderLineAsComment) {
    // Were a logged line read as a directive, these files would be included.
    write_file("V5=1-3", "TABLES\r\n");
    write_file("other.run", "LIFETABLE\r\n");
    log_command("USTATS ZSCORES=Z.REC", {"INCLUDE V5=1-3", "&INCLUDE other.run", "ONERROR SKIPALL"});
    write_generated("z.rec", {"RECODE", "END"});

    ASSERT_TRUE(open_statement_unit(kMainRunfileUnit, path("z.rec")));
    session_state().StatementSourceUnit = kMainRunfileSource;
    const Statement first = read_statement();
    EXPECT_FALSE(first.end);
    // RECODE is the first statement returned, so the reader went past the date, the title, the
    // logged lines and the closing "&" without stopping at one.
    EXPECT_EQ(first.text, "RECODE ");
    const Statement last = read_statement();
    EXPECT_TRUE(last.end);
    EXPECT_EQ(last.text, "END");
    EXPECT_EQ(include_nesting_unit(), kNoIncludeUnit);
}

}  // namespace
}  // namespace kalv::core
