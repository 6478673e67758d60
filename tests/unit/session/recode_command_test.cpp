// RECODE from a run file: sets and their headers, the statement echo, the
// error codes of the statement frame, the correction dialog and MAP.
#include "session/recode/recode_command.h"

#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "session/runfiles.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// Exercises the RECODE command from end to end. Most tests write statement lines to a run file in
// a scratch directory, let the command read them, and then check the stored sets, the captured
// window lines, the last message and the abort state. Scripted answers stand in for a user
// wherever a dialog opens, and the last tests take all their statements from a dialog instead of a
// file. The state under test is global, so it is reset before each test, and a test that uses the
// run file again first closes its statement unit.
class RecodeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session(256, 32000);
        // The run file is written to the scratch directory but opened by its bare name, so this
        // setting is what makes the name lead there.
        core::session_settings().DataDirectory = scratch_.path();
        core::shared_text() = core::SharedTextBuffers{};
        core::clear_file_assignments();
        core::clear_recode_sets();
        core::reset_statement_reader();
        core::reset_statement_log();
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so job.run is no longer open when the
        // scratch directory goes away.
        core::close_statement_unit(core::kMainRunfileSource);
        core::clear_recode_sets();
        platform::use_dialog_script("");
    }

    // Runs RECODE on these run-file lines; gives the next line the run file holds.
    std::string run(const std::vector<std::string>& lines) {
        // Binary mode keeps the explicit CR LF as written; a text stream on Windows would turn it
        // into CR CR LF.
        std::ofstream out(scratch_.file("job.run"), std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
        // Flushes the lines to disk before the file is opened for reading below.
        out.close();
        EXPECT_TRUE(open_runfile("job.run", core::kMainRunfileSource));
        // Selects where the command takes its statements from; the dialog tests set the command
        // screen here and do not use run().
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        core::session_state().RunfileName = "job.run";
        run_recode_command();
        // Shows how far the command read: a line after the closing END must still be there. End of
        // file also gives an empty string, so the result cannot tell it from an empty line.
        const std::optional<std::string> next = core::read_statement_line(core::kMainRunfileUnit);
        return next.value_or("");
    }
    // Answers to the correction dialog.
    void script(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the next line names it.
        std::ofstream(scratch_.file("dialog.script")) << text;
        platform::use_dialog_script(scratch_.file("dialog.script"));
    }
    // Compares whole lines, leading blanks included, so a shift of one column in the listing fails
    // the test.
    bool printed(const std::string& line) {
        return std::find(window_->lines.begin(), window_->lines.end(), line) != window_->lines.end();
    }
    // A failed load is recorded but does not stop the test, and the caller then gets an empty set.
    // Callers therefore use at(0), which throws on an empty list, or assert the size before
    // indexing.
    static core::LoadedRecodeSet load(int number) {
        core::LoadedRecodeSet set;
        EXPECT_TRUE(core::load_recode_set(number, set)) << number;
        return set;
    }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-recode"};
};

TEST_F(RecodeCommandTest, HeaderNumbersTheSetAndStatementsAreEchoed) {
    // END in column one ends the command, and the line behind it is left for the next reader.
    EXPECT_EQ(run({" RECODE=5", " NAME R1'Twice V3'", "END", "NEXT"}), "NEXT");
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(core::recode_set_defined(5));
    EXPECT_FALSE(core::recode_set_defined(1));
    EXPECT_TRUE(printed(" RECODE STATEMENTS"));
    // The echo puts four blanks before the statement as read, which already begins with one.
    EXPECT_TRUE(printed("     RECODE=5"));
    EXPECT_TRUE(printed("     NAME R1'Twice V3'"));
    const core::LoadedRecodeSet set = load(5);
    ASSERT_EQ(set.names.size(), 1u);
    // Compares just the eight characters typed; whatever the stored name holds after them is left
    // unchecked.
    EXPECT_EQ(set.names[0].name.substr(0, 8), "Twice V3");
    EXPECT_EQ(core::find_assigned_file("R  5"), scratch_.file("job.run"));
}

TEST_F(RecodeCommandTest, WithoutAHeaderTheSetIsSetOne) {
    run({" NAME R2'X'", "END"});
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(core::recode_set_defined(1));
}

TEST_F(RecodeCommandTest, NoStatementsEndsTheCommand) {
    ::testing::internal::CaptureStderr();
    run({"END"});
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_NE(reported.find("No RECODE statements"), std::string::npos) << reported;
    EXPECT_FALSE(core::recode_set_defined(1));
}

// A header counts as a statement: unlike a lone END, which aborts, it gives a set that can be
// loaded and holds nothing to execute but its end.
TEST_F(RecodeCommandTest, AHeaderAloneWritesTheEndInstruction) {
    run({" RECODE=5", "END"});
    EXPECT_FALSE(core::aborted());
    const core::LoadedRecodeSet set = load(5);
    ASSERT_EQ(set.instructions.size(), 1u);
    EXPECT_EQ(set.instructions[0].opcode, core::kRecodeEnd);
    EXPECT_EQ(set.header.logic_row_count, 0);
    EXPECT_TRUE(set.constants.empty());
    EXPECT_TRUE(set.variables.empty());
    // Pins the stored layout: one instruction with no logic rows, constants or variables takes 60
    // + 16 = 76 bytes.
    EXPECT_EQ(core::recode_set_bytes(5)->size(), 60u + 16u);
}

// The leading blank makes the difference: \" END\" finishes set 2 and reading goes on with the
// next header, while \"END\" in column one finishes set 3 and the command.
TEST_F(RecodeCommandTest, AnEndNotInColumnOneClosesASetAndTheNextOneFollows) {
    run({" RECODE=2", " NAME R1'A'", " END", " RECODE=3", " NAME R1'B'", "END"});
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(load(2).names.at(0).name.substr(0, 1), "A");
    EXPECT_EQ(load(3).names.at(0).name.substr(0, 1), "B");
}

TEST_F(RecodeCommandTest, ALastCompilationOfANumberWins) {
    run({" RECODE=3", " NAME R1'A'", "END"});
    // The second run() rewrites job.run and opens it on the same source again, so the first
    // opening has to end here.
    core::close_statement_unit(core::kMainRunfileSource);
    run({" RECODE=3", " NAME R1'B'", "END"});
    EXPECT_EQ(load(3).names.at(0).name.substr(0, 1), "B");
}

// Each bad line is replaced in the dialog by a valid NAME statement, and compilation goes on. No
// header has been accepted in any case, so the correction lands in set 1, even after the rejected
// RECODE=1000.
TEST_F(RecodeCommandTest, FrameErrorsGoToTheCorrectionDialog) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"R1=V3", "Statement length 0 or starts in column 1"},
        {" RECODE=1000", "Syntax error in RECODE statement"},
        {" RECODE=X", "Syntax error in RECODE statement"},
        {" XYZ", "Unidentified statement type"},
        {" NAME R1'RECODE X", "Unbalanced primes in NAME or LABEL statement"},
    };
    for (const Case& t : cases) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileSource);
        // Every case ends up in set 1; a set left from the case before would satisfy the checks
        // below by itself.
        core::clear_recode_sets();
        script("expect 210\nset 1564 NAME R7'Fixed'\npress 1\n");
        run({t.line, "END"});
        EXPECT_FALSE(core::aborted()) << t.line;
        // The message outlives the correction, which lets the test see what opened the dialog.
        EXPECT_EQ(core::shared_text().MessageText, t.message) << t.line;
        ASSERT_TRUE(core::recode_set_defined(1)) << t.line;
        // R variables are stored under negative numbers, so R7 appears as -7.
        EXPECT_EQ(load(1).names.at(0).variable, -7) << t.line;
    }
}

// Set 2 was finished by its own END before the error and survives. Set 3 was still being compiled
// when the dialog was cancelled, so it is not stored.
TEST_F(RecodeCommandTest, CancelledCorrectionEndsTheCommandKeepingEarlierSets) {
    script("expect 210\npress 2\n");
    run({" RECODE=2", " NAME R1'A'", " END", " RECODE=3", " BAD", "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::recode_set_defined(2));
    EXPECT_FALSE(core::recode_set_defined(3));
}

TEST_F(RecodeCommandTest, WithoutAnyoneToAnswerTheMessageGoesToStandardError) {
    ::testing::internal::CaptureStderr();
    run({" XYZ", "END"});
    const std::string reported = ::testing::internal::GetCapturedStderr();
    // The captured text is compared as a whole, so any further output on standard error fails the
    // test too.
    EXPECT_TRUE(core::aborted());
    // The error and the statement, as the print file of a batch run gets them.
    EXPECT_EQ(reported, "***** Unidentified statement type\n      XYZ\n");
}

// Statements are told apart by text outside the quotes. Otherwise the first line could pass for a
// header, and the equals sign in the second for an assignment.
TEST_F(RecodeCommandTest, QuotedKeywordsDoNotChangeTheStatementKind) {
    run({" NAME R1'RECODE X'", " LABEL R1'1=COMBINE'", "END"});
    EXPECT_FALSE(core::aborted());
    const core::LoadedRecodeSet set = load(1);
    EXPECT_EQ(set.names.at(0).name.substr(0, 8), "RECODE X");
    EXPECT_EQ(set.labels.at(0).text.substr(0, 9), "1=COMBINE");
}

// A line of blanks is passed over and does not raise the error for a statement of length 0. NAME
// adds no instruction, so the map shows the END row with zeros throughout.
TEST_F(RecodeCommandTest, BlankStatementsAreSkippedAndMapListsTheSet) {
    run({" MAP", "     ", " NAME R1'A'", "END"});
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(printed("   OPERAND  TYPE   OPERAND  TYPE   OPERAND  TYPE   OP   TAB  ROW"));
    EXPECT_TRUE(printed("         0     0         0     0         0     0  END    0    0"));
}

TEST_F(RecodeCommandTest, CompilesAnAssignmentIntoTheNumberedSet) {
    run({" RECODE=5", " R1=V3*2", "END"});
    EXPECT_FALSE(core::aborted());
    core::LoadedRecodeSet set = load(5);
    ASSERT_EQ(set.instructions.size(), 3u);
    EXPECT_EQ(set.instructions[0].opcode, core::kRecodeMult);
    EXPECT_EQ(set.instructions[1].opcode, core::kRecodeAssi);
    EXPECT_EQ(set.instructions[2].opcode, core::kRecodeEnd);
    // V variables are positive and R variables negative, in the order the compiler met them: V3 on
    // the right side comes before the target R1.
    EXPECT_EQ(set.variables, (std::vector<std::int32_t>{3, -1}));
    EXPECT_EQ(set.constants, (std::vector<double>{2.0}));
    // The entries run parallel to set.variables, so values[0] is V3 and values[1] is R1; the
    // program gives 21.5 * 2 = 43.
    std::vector<core::RecodeVariableEntry> values(2);
    values[0].value = 21.5;
    core::run_recode_program(set, values);
    EXPECT_EQ(values[1].value, 43.0);
}

TEST_F(RecodeCommandTest, MapListsTheInstructionSequence) {
    // Operands are listed as an index and a type, where the index is a place in a table counted
    // from 1, not a variable number. The variable table here is V2, V1, R1, so ADD with 1 and 2
    // takes V2 and V1, and ASSI stores to place 3, R1. Type 1 marks a V variable, 2 an R variable,
    // 16 a constant and 32 a temporary. The right operand comes first, so DIV names the divisor
    // before T1.
    run({" MAP", " R1=(V1+V2)/2", "END"});
    EXPECT_FALSE(core::aborted());
    // ADD (op1 V2, op2 V1, T1), DIV (op1 the constant 2, op2 T1, T2), ASSI T2 to R1.
    const std::vector<std::string> instructions = {
        "         1     1         2     1         1    32  ADD    0    2",
        "         1    16         1    32         2    32  DIV    0    3",
        "         0     0         2    32         3     2 ASSI    0    4",
        "         0     0         0     0         0     0  END    0    0",
    };
    const auto heading =
        std::find(window_->lines.begin(), window_->lines.end(),
                  "   OPERAND  TYPE   OPERAND  TYPE   OPERAND  TYPE   OP   TAB  ROW");
    // Must stop the test on failure, since the next line steps on from this iterator.
    ASSERT_NE(heading, window_->lines.end());
    EXPECT_EQ(std::vector<std::string>(heading + 1, heading + 5), instructions);
    EXPECT_TRUE(printed("    1   2.000000"));
    EXPECT_TRUE(printed("      2"));
    EXPECT_TRUE(printed("      1"));
    EXPECT_TRUE(printed("     R1"));
}

// In the first case the first statement is valid and only the second one fails. R2=R1+1 fails
// because no earlier statement has given R1 a value.
TEST_F(RecodeCommandTest, StatementErrorsOfTheLanguageReachTheCorrectionDialog) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    const Case cases[] = {
        {{"L1 R1=V3", "L1 R2=V3"}, "Duplicate label"},
        {{" R2=R1+1"}, "Undefined R variable in expression or list"},
        {{" R40000=V1"}, "Missing or incorrect variable reference or variable number too large"},
        {{" R1=V40000"}, "Missing or incorrect variable reference or variable number too large"},
        {{" R1=V1 EQ 2"}, "Error expression"},
    };
    for (const Case& t : cases) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileSource);
        core::clear_recode_sets();
        script("expect 210\nset 1075\nset 1564 NAME R7'Fixed'\npress 1\n");
        // END goes into a copy, so t.lines.back() in the failure messages still names the faulty
        // statement.
        std::vector<std::string> lines = t.lines;
        lines.push_back("END");
        run(lines);
        EXPECT_FALSE(core::aborted()) << t.lines.back();
        EXPECT_EQ(core::shared_text().MessageText, t.message) << t.lines.back();
        ASSERT_TRUE(core::recode_set_defined(1)) << t.lines.back();
        const core::LoadedRecodeSet set = load(1);
        EXPECT_EQ(set.names.at(0).variable, -7) << t.lines.back();
    }
}

// The unquoted equals sign decides the kind before the keyword does, so \"NDEC R1\" is taken as
// the target and fails as a variable reference. The parenthesised form in the script is the one
// that sets decimals.
TEST_F(RecodeCommandTest, NdecWithAnEqualsSignIsAnAssignment) {
    script("expect 210\nset 1564 NDEC R1(2)\npress 1\n");
    run({" NDEC R1=2", "END"});
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(core::shared_text().MessageText,
              "Missing or incorrect variable reference or variable number too large");
    EXPECT_EQ(load(1).decimals.at(0).decimals, 2);
}

TEST_F(RecodeCommandTest, AnUndefinedLabelIsFatalAtEnd) {
    ::testing::internal::CaptureStderr();
    // The GOTO is accepted when read, because its label may still follow. Only at END is L9 known
    // to be missing; by then there is no single statement to correct, so the command aborts and
    // set 4 is not stored.
    run({" RECODE=4", " GOTO L9", " R1=1", "END"});
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_NE(reported.find("FATAL RECODE ERROR: Undefined label"), std::string::npos) << reported;
    EXPECT_FALSE(core::recode_set_defined(4));
}

TEST_F(RecodeCommandTest, RandGivesTheSameValuesInTwoRuns) {
    // Compiles and loads the set afresh on each call, then runs it three times on the same loaded
    // copy. With the two variables R1 and R2 that gives 3 * 2 = 6 values.
    const auto draws = [&] {
        core::close_statement_unit(core::kMainRunfileSource);
        run({" R1=RAND(7)", " R2=RAND(7)", "END"});
        EXPECT_FALSE(core::aborted());
        core::LoadedRecodeSet set = load(1);
        std::vector<core::RecodeVariableEntry> values(set.variables.size());
        std::vector<double> drawn;
        for (int k = 0; k < 3; ++k) {
            core::run_recode_program(set, values);
            for (const core::RecodeVariableEntry& v : values) drawn.push_back(v.value);
        }
        return drawn;
    };
    const std::vector<double> first = draws();
    const std::vector<double> second = draws();
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 6u);
    // Positions 0 and 2 hold the same variable after the first and second pass; position 1 belongs
    // to the other one.
    EXPECT_NE(first[0], first[2]);  // later draws go on from the seed
    for (double x : first) {
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
}

TEST_F(RecodeCommandTest, TheDialogNumbersSetsAndDoneEndsTheCommand) {
    // Statements now come from dialog 209, so no run file is written or opened.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // OK with an empty statement only marks the field; END moves the number on.
    script("expect 209\nset 1562 4\npress 1\nset 1564 R1=V3*2\npress 1\n"
           "expect 209\nset 1564 END\npress 1\n"
           "expect 209\nset 1564 NAME R2'B'\npress 1\n"
           "expect 209\npress 1563\n");
    run_recode_command();
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(load(4).instructions.size(), 3u);
    // The script enters only the number 4; set 5 comes from the step that END makes.
    EXPECT_EQ(load(5).names.at(0).variable, -2);
    // The command builds this header itself and pads the number with blanks, while a header from a
    // run file is echoed as typed.
    EXPECT_TRUE(printed("     RECODE=  4"));
    EXPECT_TRUE(printed("     RECODE=  5"));
    const auto log = core::statement_log_lines();
    // The statement was entered without a leading blank but is logged with one, as it would stand
    // in a run file.
    EXPECT_NE(std::find(log.begin(), log.end(), " R1=V3*2"), log.end());
    // The typed END came before the NAME statement, so this last one was logged by the Done
    // button.
    EXPECT_EQ(log.back(), "END");
}

// END has already stored set 1 and moved on to the next number. Done then closes a set without
// statements, which aborts just as an empty run file does, but set 1 stays.
TEST_F(RecodeCommandTest, DoneRightAfterEndFindsAnEmptySet) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    script("expect 209\nset 1562 1\nset 1564 NAME R2'B'\npress 1\n"
           "expect 209\nset 1564 END\npress 1\n"
           "expect 209\npress 1563\n");
    ::testing::internal::CaptureStderr();
    run_recode_command();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::recode_set_defined(1));
    EXPECT_EQ(core::shared_text().MessageText, "No RECODE statements");
}

TEST_F(RecodeCommandTest, CancelInTheDialogCancelsTheCommand) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    script("expect 209\npress 2\n");
    run_recode_command();
    EXPECT_TRUE(core::aborted());
    // A cancel leaves its own mark in the run status besides the abort.
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::session
