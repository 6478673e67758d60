// The RECODE compiler's frame without the expression compiler: declarations,
// variable lists, the classifier, the error messages, the appenders and labels.
#include "session/recode/compiler_state.h"
#include "session/recode/declarations.h"

#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "support/capture_window.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// These two values stand in a missing-data record for a first or second code that the MDATA
// statement leaves out.
constexpr std::int32_t kMd1 = 1500000000;
constexpr std::int32_t kMd2 = 1600000000;

// Each test calls a compiler routine directly on a statement without blanks, so a failure points
// to that routine and not to the reading of statements. The work tables must be allocated before
// the set is started on them.
class RecodeFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::shared_text() = core::SharedTextBuffers{};
        allocate_recode_work(c_, 1000);
        start_recode_set(c_);
    }

    // Runs a compiler on a squeezed statement; gives the error code.
    int run(void (*compile)(RecodeCompiler&, int, int), const std::string& statement) {
        // The compilers receive only a first and last column, counted from 1 and both included, so
        // the text must be in place before the call. Records from earlier calls stay in the
        // tables; only the error code is cleared here.
        c_.statement = statement;
        c_.error_code = 0;
        compile(c_, 1, static_cast<int>(statement.size()));
        return c_.error_code;
    }

    test_support::ScopedCaptureWindow window_;
    RecodeCompiler c_;
};

// Decimals are forced into the range 0 to 15 without an error: 20 and 16 become 15, and -3 becomes
// 0. A later DEFAULT replaces the earlier one.
TEST_F(RecodeFrameTest, NdecSetsTheDefaultAndEachVariablesDecimals) {
    ASSERT_EQ(run(compile_ndec, "NDECDEFAULT(20),R1(3)"), 0);
    EXPECT_EQ(c_.counters.default_decimals, 15);
    ASSERT_EQ(c_.counters.decimals_count, 1);
    EXPECT_EQ(c_.decimals[0].variable, -1);
    EXPECT_EQ(c_.decimals[0].decimals, 3);

    ASSERT_EQ(run(compile_ndec, "NDECR2-R4(16),V7(0),DEFAULT(-3)"), 0);
    EXPECT_EQ(c_.counters.default_decimals, 0);
    ASSERT_EQ(c_.counters.decimals_count, 5);
    // Record 0 comes from the first statement, so the new ones are compared from k + 1 onwards.
    // The range R2-R4 gives a record of its own to each of its three variables, all with the
    // decimals that follow it.
    const std::vector<std::pair<int, int>> expected = {{-2, 15}, {-3, 15}, {-4, 15}, {7, 0}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(c_.decimals[k + 1].variable, expected[k].first);
        EXPECT_EQ(c_.decimals[k + 1].decimals, expected[k].second);
    }
}

// The text is written as the compilers see it, with the blanks already squeezed out.
struct ErrorCase {
    const char* statement;
    int code;
};

// The same slip has a different code in each statement: a comma left out between two groups is a
// keyword error in NDEC, LABEL and NAME but a comma error in MDATA. Merging the checks of these
// compilers would change the messages users see.
TEST_F(RecodeFrameTest, DeclarationErrorsGiveTheirCodes) {
    struct Case {
        void (*compile)(RecodeCompiler&, int, int);
        ErrorCase error;
    };
    const Case cases[] = {
        {compile_ndec, {"NDECR1(X)", kRecodeErrNdecValue}},
        {compile_ndec, {"NDECR1()", kRecodeErrNdecValue}},
        {compile_ndec, {"NDECR1(2", kRecodeErrNdecParenthesis}},
        {compile_ndec, {"NDECR1", kRecodeErrNdecParenthesis}},
        {compile_ndec, {"NDECDEFAULT(2", kRecodeErrNdecParenthesis}},
        {compile_ndec, {"NDECR1(2)V2(1)", kRecodeErrNdecKeyword}},
        {compile_ndec, {"NDEC(2)", kRecodeErrVariableReference}},
        {compile_mdata, {"MDATA(1)", kRecodeErrConditionCount}},
        {compile_mdata, {"MDATAR1", kRecodeErrParenthesis}},
        {compile_mdata, {"MDATAR1(1", kRecodeErrParenthesis}},
        {compile_mdata, {"MDATAR1(X)", kRecodeErrConstant}},
        {compile_mdata, {"MDATAR1(1)R2(2)", kRecodeErrComma}},
        {compile_mdata, {"MDATAR1(,)", kRecodeErrFatalSyntax}},
        {compile_label, {"LABELR1'1=Low,2'", kRecodeErrLabelPair}},
        {compile_label, {"LABELR1'Low=1'", kRecodeErrLabelPair}},
        {compile_label, {"LABELR1", kRecodeErrNameKeyword}},
        {compile_label, {"LABEL'1=A'", kRecodeErrFatalSyntax}},
        {compile_label, {"LABELR1'1=A", kRecodeErrPrimes}},
        {compile_label, {"LABELR1'1=A'R2'2=B'", kRecodeErrNameKeyword}},
        {compile_name, {"NAMER1", kRecodeErrNameKeyword}},
        {compile_name, {"NAME", kRecodeErrNameKeyword}},
        {compile_name, {"NAMER1'X", kRecodeErrPrimes}},
        {compile_name, {"NAMER1'X'V2'Y'", kRecodeErrNameKeyword}},
        {compile_name, {"NAMER40000'X'", kRecodeErrVariableReference}},
        {compile_carry, {"CARRY(R1,V2)", kRecodeErrSyntax}},
        {compile_carry, {"CARRY(R1", kRecodeErrParenthesis}},
        {compile_carry, {"CARRY(R1)X", kRecodeErrSyntax}},
        {compile_carry, {"CARRYR1", kRecodeErrSyntax}},
    };
    for (const Case& t : cases) {
        // A new set for each case keeps records from a half-compiled statement out of the next
        // one.
        start_recode_set(c_);
        EXPECT_EQ(run(t.compile, t.error.statement), t.error.code) << t.error.statement;
    }
}

// The place of a value is decided by the comma: (9) gives only the first code and (,99) only the
// second, and the place left out keeps its default. A pair behind a range is copied to each
// variable in it.
TEST_F(RecodeFrameTest, MdataKeepsTheDefaultOfAValueLeftOut) {
    ASSERT_EQ(run(compile_mdata, "MDATAR1(9),R2(,99),V3-V4(-1,-2)"), 0);
    ASSERT_EQ(c_.counters.missing_data_count, 4);
    const core::RecodeMissingDataRecord expected[] = {
        {-1, 9, kMd2}, {-2, kMd1, 99}, {3, -1, -2}, {4, -1, -2}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(c_.missing_data[k].variable, expected[k].variable);
        EXPECT_EQ(c_.missing_data[k].md1, expected[k].md1);
        EXPECT_EQ(c_.missing_data[k].md2, expected[k].md2);
    }
}

// Two quoted pieces with nothing between them are joined into one text, so the comma between the
// categories has to be inside the quotes. Double quotes protect a comma that belongs to a label,
// as in "A,B".
TEST_F(RecodeFrameTest, LabelGivesEveryListedVariableTheJoinedText) {
    ASSERT_EQ(run(compile_label, "LABELR1,R2'1=Low,''2=High',V3'1=\"A,B\"'"), 0);
    ASSERT_EQ(c_.counters.category_label_count, 3);
    EXPECT_EQ(c_.category_labels[0].variable, -1);
    EXPECT_EQ(c_.category_labels[1].variable, -2);
    EXPECT_EQ(c_.category_labels[2].variable, 3);
    // Label texts are padded to 100 columns: the joined text has 12 characters and 88 blanks
    // follow.
    EXPECT_EQ(c_.category_labels[0].text, "1=Low,2=High" + std::string(88, ' '));
    EXPECT_EQ(c_.category_labels[2].text.substr(0, 7), "1=\"A,B\"");

    // One character over the limit is refused, not cut. The text has no category pair either, so
    // the length is evidently checked before the pairs are.
    const std::string long_text(101, 'X');
    EXPECT_EQ(run(compile_label, "LABELR1'" + long_text + "'"), kRecodeErrLabelTooLong);
}

// Names have a fixed width of 24 columns. Shorter ones are padded, so "Income" gets 18 blanks, and
// longer ones are cut without an error, unlike labels: the alphabet ends at X.
TEST_F(RecodeFrameTest, NameJoinsQuotedPiecesAndCutsAt24) {
    ASSERT_EQ(run(compile_name, "NAMER1'Income',V2'Age of''head',R3'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"),
              0);
    ASSERT_EQ(c_.counters.name_count, 3);
    EXPECT_EQ(c_.names[0].variable, -1);
    EXPECT_EQ(c_.names[0].name, "Income" + std::string(18, ' '));
    EXPECT_EQ(c_.names[1].variable, 2);
    // The pieces are joined without a blank between them, which gives "Age ofhead" with 10
    // characters.
    EXPECT_EQ(c_.names[1].name, "Age ofhead" + std::string(14, ' '));
    EXPECT_EQ(c_.names[2].name, "ABCDEFGHIJKLMNOPQRSTUVWX");
}

// The number of variables given to allocate_recode_work also limits the declaration records. With
// 2 allowed, R3 is the one that no longer fits in both statements.
TEST_F(RecodeFrameTest, DeclarationRecordsStopAtMaxVariables) {
    allocate_recode_work(c_, 2);
    start_recode_set(c_);
    EXPECT_EQ(run(compile_ndec, "NDECR1-R3(2)"), kRecodeErrTooManyDeclarations);
    EXPECT_EQ(run(compile_name, "NAMER1'A',R2'B',R3'C'"), kRecodeErrTooManyDeclarations);
}

// The list is ordered by the signed number, which puts R3 (-3) before R1 (-1). Naming R2 again
// adds no second entry, so the count stays 3. Carried variables count as defined even though no
// statement has assigned them.
TEST_F(RecodeFrameTest, CarryKeepsItsListSortedAndDefinesTheVariables) {
    ASSERT_EQ(run(compile_carry, "CARRY(R3,R1-R2)"), 0);
    ASSERT_EQ(run(compile_carry, "CARRY(R2)"), 0);
    EXPECT_EQ(c_.carry, (std::vector<std::int32_t>{-3, -2, -1}));
    EXPECT_EQ(c_.counters.carry_count, 3);
    for (int n : {1, 2, 3}) EXPECT_TRUE(r_variable_defined(c_, n)) << n;
    EXPECT_FALSE(r_variable_defined(c_, 4));
}

// R variables come out negative and V variables positive, and a range may run downwards. Both ends
// must be of the same kind, since V1-R2 has no numbers in between that make sense. After an error
// the list is empty, with no partial result.
TEST_F(RecodeFrameTest, VariableListsExpandRangesAndRefuseMixedOnes) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> list;
        int code;
    };
    const Case cases[] = {
        {"V1-V3,R2", {1, 2, 3, -2}, 0},
        {"V3-V1", {3, 2, 1}, 0},
        {"R32767", {-32767}, 0},
        {"V1-R2", {}, kRecodeErrRange},
        {"V1-V2-V3", {}, kRecodeErrRange},
        {"V1;V2", {}, kRecodeErrRange},
        {"V1,", {}, kRecodeErrRange},
        {"V1-", {}, kRecodeErrRange},
        {"V32768", {}, kRecodeErrVariableReference},
        {"R40000", {}, kRecodeErrVariableReference},
        {"V0", {}, kRecodeErrVariableReference},
        {"X1", {}, kRecodeErrVariableReference},
        {"V1-V6", {}, kRecodeErrListTooLong},
    };
    for (const Case& t : cases) {
        c_.statement = t.text;
        c_.error_code = 0;
        // The last argument is the longest list allowed: V1-V6 expands to six entries and is
        // refused at a limit of 5.
        const std::vector<std::int32_t> list =
            parse_recode_variable_list(c_, 1, static_cast<int>(c_.statement.size()), 5);
        EXPECT_EQ(c_.error_code, t.code) << t.text;
        EXPECT_EQ(list, t.list) << t.text;
    }
}

// The order of the checks matters because the text has no blanks and one statement can look like
// several kinds. SELECT, IF and LABEL are recognized although they contain an equals sign, while
// NDECR1=2 is an assignment in spite of its first letters. Keywords inside quotes, as in
// NAMER1'RECODEX', must not count.
TEST_F(RecodeFrameTest, ClassifierFollowsItsOrder) {
    using enum RecodeStatementKind;
    struct Case {
        const char* text;
        RecodeStatementKind kind;
    };
    const Case cases[] = {
        {"R1=RECODE(V1)(1)=2", RecodeFunction},
        {"R5=COMBINEV1(2),V2(3)", Combine},
        {"NAMER1'RECODEX'", Name},
        {"LABELR1'1=COMBINE'", Label},
        {"BRANCH(V1,L1)", Branch},
        {"SELECT(BYV1FROMR1,R2)=V3", Select},
        {"MDATAR1(9)", Mdata},
        {"TABLEAGE,COLS1-2,ROWS(1,2,3)", Table},
        {"GOTOL1", Goto},
        {"IFV1EQ1THENR1=1", If},
        {"CONTINUE", Continue},
        {"RETURN", Return},
        {"REJECT", Reject},
        {"NDECR1=2", Assignment},
        {"R1=V3*2", Assignment},
        {"ENDFILE", Endfile},
        {"ERROR", Error},
        {"RELEASE", Release},
        {"CARRY(R1)", Carry},
        {"DUMMYR1,R2USINGV1(1)(2)", Dummy},
        {"NDECR1(2)", Ndec},
        {"XYZ", Unidentified},
    };
    for (const Case& t : cases) {
        c_.statement = t.text;
        EXPECT_EQ(classify_recode_statement(c_, 1, static_cast<int>(c_.statement.size())), t.kind)
            << t.text;
    }
}

// An ordinary error only fills the message text, prints nothing and lets the run go on. A fatal
// one also writes to stderr and aborts. Codes 17, 72 and 80 share the general text "Syntax error"
// but are fatal, unlike code 1.
TEST_F(RecodeFrameTest, ErrorMessagesAndFatalCodes) {
    struct Case {
        int code;
        const char* message;
        bool fatal;
    };
    const Case cases[] = {
        {1, "Syntax error in RECODE statement", false},
        {4, "Syntax error constant field or operator error or bad variable number", false},
        {3, "Statement length 0 or starts in column 1", false},
        {19, "Error expression", false},
        {20, "Undefined R variable in expression or list", false},
        {50, "Invalid variable number or incomplete category/label pair in LABEL statement", false},
        {11, "Undefined label", true},
        {61, "Too many constants", true},
        {65, "Arithmetic table size exceeded", true},
        {17, "Syntax error", true},
        {72, "Syntax error", true},
        {80, "Syntax error", true},
    };
    for (const Case& t : cases) {
        // The abort state would otherwise carry over from a fatal case into the next one and spoil
        // the check of a case that is not fatal.
        core::run_status() = core::RunStatus{};
        ::testing::internal::CaptureStderr();
        set_recode_error_message(t.code);
        const std::string reported = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(core::shared_text().MessageText, t.message) << t.code;
        EXPECT_EQ(core::aborted(), t.fatal) << t.code;
        const std::string fatal = std::string("FATAL RECODE ERROR: ") + t.message + "\n";
        if (t.fatal) {
            // Only the end of the output is compared, so other text may stand before the message.
            EXPECT_TRUE(reported.ends_with(fatal)) << reported;
        } else {
            EXPECT_EQ(reported, "") << t.code;
        }
    }
    core::run_status() = core::RunStatus{};
    ::testing::internal::CaptureStderr();
    set_recode_error_message(kRecodeErrNoStatements);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(reported.ends_with(": No RECODE statements\n")) << reported;
}

// A statement's label has no position until its first instruction or logic row is added, so the
// appenders define it at that moment. The test sets the label fields by hand because no statement
// is read here.
TEST_F(RecodeFrameTest, AppendersDefineThePendingLabels) {
    RecodeCounters& n = c_.counters;
    n.statement_has_label = true;
    n.statement_label = "L1  ";
    n.define_labels_pending = true;
    const int index = add_arith_instruction(c_, pack_operand(2, 1), 0, 0, 0, pack_operand(-1, 2), 0,
                                            core::kRecodeAssi, 0, 1);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(n.label_count, 1);
    EXPECT_EQ(c_.labels[0].name, "L1  ");
    EXPECT_EQ(c_.labels[0].kind, kLabelInstruction);
    EXPECT_EQ(c_.labels[0].index, 0);

    // A condition's first row redirects the falling-through instruction into
    // its IF row and defines the labels there.
    const RecodeLabelReference forward = reference_label_name(c_, "L2");
    EXPECT_EQ(forward.kind, kLabelUnresolved);
    EXPECT_EQ(forward.index, 1);
    n.statement_has_label = true;
    n.statement_label = "L2  ";
    n.define_labels_pending = true;
    const int row = add_logic_row(c_, pack_operand(1, 1), pack_operand(10000, 16), core::kLogicEq,
                                  core::kLogicOpNone);
    // The first test goes into row 1 because row 0 is reserved as the IF row, where L2 now points.
    // Jumping to row 1 would miss the exits kept in the IF row.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(c_.labels[1].kind, kLabelIfRow);
    EXPECT_EQ(c_.labels[1].index, 0);
    EXPECT_EQ(c_.instructions[0].tab, 1);
    EXPECT_EQ(c_.instructions[0].row, 0);
    // An operand is handed over as one packed number; the row stores its index and type separately
    // again.
    EXPECT_EQ(c_.logic_rows[1].op2_index, 10000);
    EXPECT_EQ(c_.logic_rows[1].op2_type, 16);

    // Defining a defined label again is "Label used twice".
    n.statement_has_label = true;
    // L1 was defined with the first instruction, so defining it on this one must fail even though
    // adding an instruction is otherwise fine.
    n.statement_label = "L1  ";
    n.define_labels_pending = true;
    add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeRtrn, 0, 2);
    EXPECT_EQ(c_.error_code, kRecodeErrLabelTwice);
}

// With no instruction in front there is nothing to redirect into the IF row. The appender
// therefore adds a GOTO as instruction 0, so that a run, which begins with the instructions,
// reaches the condition.
TEST_F(RecodeFrameTest, AConditionFirstKeepsTheInitialGoto) {
    c_.counters.define_labels_pending = true;
    add_logic_row(c_, pack_operand(1, 1), pack_operand(10000, 16), core::kLogicEq, 0);
    EXPECT_EQ(c_.counters.instruction_count, 1);
    EXPECT_EQ(c_.instructions[0].opcode, core::kRecodeGoto);
    EXPECT_EQ(c_.instructions[0].tab, 1);
    EXPECT_EQ(c_.instructions[0].row, 0);
}

// A full table is reported by the index -1 together with an error code, so a caller must check the
// result before using it. A capacity of 2 logic rows leaves room for one test only, because the IF
// row already takes the first place.
TEST_F(RecodeFrameTest, FullTablesAreFatalCodes) {
    c_.instruction_capacity = 1;
    c_.logic_row_capacity = 2;
    EXPECT_GE(add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0), 0);
    EXPECT_EQ(add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0), -1);
    EXPECT_EQ(c_.error_code, kRecodeErrInstructionTableFull);
    c_.error_code = 0;
    EXPECT_GE(add_logic_row(c_, 0, 0, 0, 1), 0);
    EXPECT_EQ(add_logic_row(c_, 0, 0, 0, 1), -1);
    EXPECT_EQ(c_.error_code, kRecodeErrLogicTableFull);
}

// The tables hold 4 instructions, 3 logic rows and 5 labels per variable, cut off at 32767. For
// 50000 variables all three would pass that limit; the declaration tables are not cut and keep
// 50000.
TEST_F(RecodeFrameTest, CapacitiesFollowMaxVariablesUpTo32767) {
    allocate_recode_work(c_, 1000);
    EXPECT_EQ(c_.instruction_capacity, 4000);
    EXPECT_EQ(c_.logic_row_capacity, 3000);
    EXPECT_EQ(c_.label_capacity, 5000);
    allocate_recode_work(c_, 50000);
    EXPECT_EQ(c_.instruction_capacity, 32767);
    EXPECT_EQ(c_.logic_row_capacity, 32767);
    EXPECT_EQ(c_.label_capacity, 32767);
    EXPECT_EQ(c_.declaration_capacity, 50000);
}

// The number is set to the right in three columns, so the name has four characters like the padded
// labels of the user. Each new label is entered as unresolved at once and must still be defined by
// whoever asked for it.
TEST_F(RecodeFrameTest, GeneratedLabelsAreNumberedInThreeColumns) {
    std::string name;
    const RecodeLabelReference first = new_generated_label(c_, name);
    EXPECT_EQ(name, "@  1");
    EXPECT_EQ(first.kind, kLabelUnresolved);
    new_generated_label(c_, name);
    EXPECT_EQ(name, "@  2");
    EXPECT_EQ(c_.counters.label_count, 2);
}

}  // namespace
}  // namespace kalv::session
