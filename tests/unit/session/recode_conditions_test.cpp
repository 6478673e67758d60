// Recode conditions, labels and control statements: IF rows and test rows,
// truth cells, jumps and labels, BRANCH, SELECT, DUMMY, MDATA() and the
// one-word statements, checked in the written set and through the executor.
#include "recode_compile_fixture.h"

#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"

#include <cstdint>

namespace kalv::session {
namespace {

using test_support::cell;
using test_support::closing_row;
using test_support::constant;
using test_support::end_instruction;
using test_support::goto_instruction;
using test_support::if_row;
using test_support::instruction;
using test_support::md1_of;
using test_support::md2_of;
using test_support::none;
using test_support::Operand;
using test_support::rvar;
using test_support::temp;
using test_support::test_row;
using test_support::var;

// R1 and the other results keep this value when no executed instruction assigns them, so comparing
// a result with it shows that a clause was skipped.
constexpr double kMissing = core::MissingValue;

using RecodeConditionTest = RecodeCompileTest;

// The false branch needs its own exit from the true one: both assignments name instruction 4, the
// END, as their successor, so the THEN clause does not run on into the ELSE clause.
TEST_F(RecodeConditionTest, IfThenElseJumpsOverTheOtherClause) {
    compile_all({" IF V1 EQ 1 THEN R1=1 ELSE R1=2"});
    core::LoadedRecodeSet set = finish();
    // The set begins with the condition: instruction 1 stays the GOTO into IF row 1.
    // Constants: 1 at 10000, 2 at 9999, so after the move 2 is first.
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  goto_instruction(1, 1),
                  instruction(core::kRecodeAssi, none(), constant(2), rvar(1), 4),
                  instruction(core::kRecodeAssi, none(), constant(1), rvar(1), 4),
                  end_instruction()}));
    // The IF row sends a true condition to instruction 2 and a false one to instruction 3. Its
    // test reads var(2), which is V1 because R1 takes the first place in the variable list, and
    // constant(2), which is the value 1 after the move.
    EXPECT_EQ(describe_all(set.logic_rows),
              describe_all(std::vector<core::RecodeLogicRow>{
                  if_row(2, 0, 3, 0), test_row(core::kLogicEq, var(2), constant(2)),
                  closing_row()}));
    EXPECT_EQ(set.variables, (std::vector<std::int32_t>{-1, 1}));
    // The count is one more than the number of logic rows: three rows here give 4, and the six
    // rows of the worked example below give 7.
    EXPECT_EQ(set.header.truth_cell_count, 4);
    EXPECT_EQ(result_of(set, {{1, 1.0}}, 1), 1.0);
    EXPECT_EQ(result_of(set, {{1, 7.0}}, 1), 2.0);
}

// AND binds tighter than OR. The row for V3 EQ 3 carries the AND itself and joins its own result
// with the cell before it, so cell 4 already holds "V2 EQ 2 AND V3 EQ 3". One more row then joins
// cells 2 and 4 with OR.
TEST_F(RecodeConditionTest, WorkedExampleGivesItsTruthCells) {
    compile_all({" IF V1 EQ 1 OR V2 EQ 2 AND V3 EQ 3 THEN R1=1"});
    core::LoadedRecodeSet set = finish();
    // Constants 1, 2, 3 went down from 10000; V1..V3 follow R1 in the list.
    EXPECT_EQ(set.constants, (std::vector<double>{3.0, 2.0, 1.0}));
    EXPECT_EQ(set.variables, (std::vector<std::int32_t>{-1, 1, 2, 3}));
    EXPECT_EQ(describe_all(set.logic_rows),
              describe_all(std::vector<core::RecodeLogicRow>{
                  if_row(2, 0, 3, 0),
                  test_row(core::kLogicEq, var(2), constant(3)),                     // cell 2
                  test_row(core::kLogicEq, var(3), constant(2)),                     // cell 3
                  test_row(core::kLogicEq, var(4), constant(1), core::kLogicAnd),    // cell 4
                  test_row(core::kLogicTruth, cell(2), cell(4), core::kLogicOr),     // cell 5
                  closing_row()}));
    EXPECT_EQ(set.header.truth_cell_count, 7);
    // Each bit switches one of the three tests on or off. For bits 6 the second and third hold and
    // R1 becomes 1; for bits 2 only the second holds, and with no ELSE clause R1 stays missing.
    for (int bits = 0; bits < 8; ++bits) {
        const bool a = bits & 1, b = bits & 2, d = bits & 4;
        const double expected = a || (b && d) ? 1.0 : kMissing;
        EXPECT_EQ(result_of(set, {{1, a ? 1.0 : 0.0}, {2, b ? 2.0 : 0.0}, {3, d ? 3.0 : 0.0}}, 1),
                  expected)
            << bits;
    }
}

// Arithmetic inside a condition has to run before the test row can read it, so the label L1
// belongs to the ADD instruction and not to the IF row. A jump straight to the IF row would test a
// stale temporary.
TEST_F(RecodeConditionTest, LabelOnConditionArithmeticAndAGotoClause) {
    compile_all({"L1 IF V1 GT V2+1 THEN GOTO L2", " R1=1", "L2 R2=2"});
    // The end label is made while the IF statement compiles, before GOTO L2 is read, so it takes
    // the second place in the label table.
    ASSERT_EQ(c_.counters.label_count, 3);  // L1, the end label, L2
    EXPECT_EQ(c_.labels[0].name, "L1  ");
    EXPECT_EQ(c_.labels[0].kind, kLabelInstruction);
    EXPECT_EQ(c_.labels[0].index, 0);
    core::LoadedRecodeSet set = finish();
    // The ADD is redirected into the condition; the GOTO clause emits nothing.
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeAdd, constant(2), var(1), temp(1), 1, 1),
                  instruction(core::kRecodeAssi, none(), constant(2), rvar(2), 3),
                  instruction(core::kRecodeAssi, none(), constant(1), rvar(3), 4),
                  end_instruction()}));
    // V1 appears only in a test row and is numbered after the variables of the instructions: V2,
    // R1 and R2 take places 1 to 3 and V1 takes 4. The true exit goes directly to instruction 3,
    // where L2 stands, and the false exit to instruction 2.
    EXPECT_EQ(describe_all(set.logic_rows),
              describe_all(std::vector<core::RecodeLogicRow>{
                  if_row(3, 0, 2, 0), test_row(core::kLogicGt, var(4), temp(1)), closing_row()}));
    // 5 is greater than 1+1, so the jump skips R1=1. In the second run 1 is not greater than 2, so
    // R1 is set and control falls through to L2.
    std::map<int, double> after = run(set, {{1, 5.0}, {2, 1.0}});
    EXPECT_EQ(after[-1], kMissing);
    EXPECT_EQ(after[-2], 2.0);
    after = run(set, {{1, 1.0}, {2, 1.0}});
    EXPECT_EQ(after[-1], 1.0);
    EXPECT_EQ(after[-2], 2.0);
}

// A tab of 1 makes the row field point into the logic rows instead of the instructions. Without
// this redirection R1=1 would run on into the clause's instruction and set R2 without testing V1.
TEST_F(RecodeConditionTest, FallingThroughInstructionLeadsIntoTheNextCondition) {
    compile_all({" R1=1", " IF V1 EQ 1 THEN R2=1"});
    core::LoadedRecodeSet set = finish();
    EXPECT_EQ(set.instructions[0].tab, 1);
    EXPECT_EQ(set.instructions[0].row, 1);
    EXPECT_EQ(result_of(set, {{1, 1.0}}, 2), 1.0);
    EXPECT_EQ(result_of(set, {{1, 2.0}}, 2), kMissing);
}

// L1 is already defined when the GOTO in the clause refers to it, while L5 is still open. R1
// counts 1, 2, 3 and the loop ends when 3 LT 3 fails; the jump to L5 then passes over R2=1.
TEST_F(RecodeConditionTest, BackwardAndForwardJumps) {
    compile_all({" R1=0", "L1 R1=R1+1", " IF R1 LT 3 THEN GOTO L1", " GOTO L5", " R2=1",
                 "L5 R3=2"});
    core::LoadedRecodeSet set = finish();
    const std::map<int, double> after = run(set, {});
    EXPECT_EQ(after.at(-1), 3.0);
    EXPECT_EQ(after.at(-2), kMissing);
    EXPECT_EQ(after.at(-3), 2.0);
}

// A labelled CONTINUE directly before an instruction costs nothing if that instruction can take
// the label. The count of 3 covers the two assignments and a single GOTO, so the CONTINUE without
// a label adds none.
TEST_F(RecodeConditionTest, LabelledContinuesShareOneGoto) {
    compile_all({"L3 CONTINUE", " R2=3", "L1 CONTINUE", "L2 CONTINUE", " CONTINUE", " R1=1"});
    // L3 waits for the ASSI; L1 and L2 meet at one GOTO to the next instruction.
    ASSERT_EQ(c_.counters.instruction_count, 3);
    EXPECT_EQ(c_.instructions[1].opcode, core::kRecodeGoto);
    // Row numbers in the compiler's work tables start at 0, so 2 is the third instruction, R1=1.
    // The numbers in a finished set start at 1.
    EXPECT_EQ(c_.instructions[1].row, 2);
    ASSERT_EQ(c_.counters.label_count, 3);
    for (int k = 0; k < 3; ++k) {
        const RecodeLabel& label = c_.labels[static_cast<std::size_t>(k)];
        EXPECT_EQ(label.kind, kLabelInstruction) << label.name;
        EXPECT_EQ(label.index, label.name == "L3  " ? 0 : 1) << label.name;
    }
    EXPECT_EQ(compile(" CONTINUE X"), kRecodeErrSyntax);
}

// A NOT beside an AND needs parentheses, and a second NOT in one condition is refused even with
// OR. The two refused statements must leave no rows behind, or the row positions checked for the
// third one would shift.
TEST_F(RecodeConditionTest, NotOnceAndOnlyParenthesizedWithAnd) {
    EXPECT_EQ(compile(" IF NOT V1 EQ 1 AND V2 EQ 2 THEN R1=1"), kRecodeErrNot);
    EXPECT_EQ(compile(" IF NOT V1 EQ 1 OR NOT V2 EQ 2 THEN R1=1"), kRecodeErrNot);
    EXPECT_EQ(compile(" IF NOT(V1 EQ 1 AND V2 EQ 2) THEN R1=1"), 0);
    // The IF row in front and the last row are cut off, which leaves the two comparisons and the
    // NOT that reverses their joined result.
    const std::vector<std::string> rows = describe_all(std::vector<core::RecodeLogicRow>(
        c_.logic_rows.begin() + 1, c_.logic_rows.begin() + c_.counters.logic_row_count - 1));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(c_.logic_rows[3].test, core::kLogicNot);
    EXPECT_EQ(c_.logic_rows[2].op, core::kLogicAnd);
    core::LoadedRecodeSet set = finish();
    // Only when both comparisons hold does the NOT make the condition false and leave R1 missing;
    // one failing comparison is enough to assign 1.
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, 2.0}}, 1), kMissing);
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, 3.0}}, 1), 1.0);
    EXPECT_EQ(result_of(set, {{1, 0.0}, {2, 2.0}}, 1), 1.0);
}

// Blanks do not survive into the compiled text, so the letters AND inside RAND look just like the
// separator between two assignments. Splitting there would break the function name.
TEST_F(RecodeConditionTest, ClauseSplitsAtAndButNotInRand) {
    compile_all({" IF V1 EQ 1 THEN R1=RAND(5) AND R2=1"});
    core::LoadedRecodeSet set = finish();
    std::map<int, double> after = run(set, {{1, 1.0}});
    EXPECT_EQ(after[-2], 1.0);
    // The drawn number is not fixed, so only its open interval from 0 to 1 can be checked.
    EXPECT_GT(after[-1], 0.0);
    EXPECT_LT(after[-1], 1.0);
    after = run(set, {{1, 0.0}});
    EXPECT_EQ(after[-1], kMissing);
    EXPECT_EQ(after[-2], kMissing);
}

// BRANCH compiles to a selecting GOTO followed by one plain GOTO for each label. The selector
// picks one of these, so they must stand directly behind it and in the order of the labels.
TEST_F(RecodeConditionTest, BranchPicksTheLabelBySelector) {
    compile_all({" BRANCH(V3,L1,L2)", "L1 R1=1", " RETURN", "L2 R1=2"});
    core::LoadedRecodeSet set = finish();
    const Operand statement{1, core::kOperandNone};
    const Operand targets{2, core::kOperandNone};
    EXPECT_EQ(describe(set.instructions[0]),
              describe(instruction(core::kRecodeGoto, statement, var(1), targets, 1)));
    // Counting from 1, the selecting GOTO and its two jumps are instructions 1 to 3, so L1 stands
    // at 4, RETURN at 5 and L2 at 6.
    EXPECT_EQ(describe(set.instructions[1]), describe(goto_instruction(4)));
    EXPECT_EQ(describe(set.instructions[2]), describe(goto_instruction(6)));
    // The 3 in the first operand is the statement number: RETURN is the third statement of the
    // set.
    EXPECT_EQ(describe(set.instructions[4]),
              describe(instruction(core::kRecodeRtrn, none(3), none(), none(), 1)));
    EXPECT_EQ(result_of(set, {{3, 1.0}}, 1), 1.0);
    // The fraction of the selector is dropped, not rounded: 2.9 picks the second label. With two
    // labels, 3.0 is out of range and aborts the run.
    EXPECT_EQ(result_of(set, {{3, 2.9}}, 1), 2.0);
    run(set, {{3, 3.0}});
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(core::shared_text().MessageText, "Recoding error:  Invalid result index");

    // SetUp() is called by hand to begin again with an empty set, so nothing from the BRANCH above
    // can influence the error codes.
    SetUp();
    EXPECT_EQ(compile(" BRANCH(R4,L1)"), kRecodeErrSyntax);
    EXPECT_EQ(compile(" BRANCH(V1 L1)"), kRecodeErrComma);
    EXPECT_EQ(compile(" BRANCH(V1,L1"), kRecodeErrParenthesis);
}

// R1=0 comes first because SELECT wants the first R variable of its list to be defined already;
// R3, later in the same list, is not. BRANCH and SELECT each compile to several instructions, so
// the jump over the other clause has to clear the whole group.
TEST_F(RecodeConditionTest, BranchAndSelectAsClauses) {
    compile_all({" R1=0", " IF V1 EQ 3 THEN SELECT(BY V2 FROM R1,R3)=5 ELSE R4=1",
                 " IF V1 EQ 1 THEN BRANCH(V2,L1,L2) ELSE R2=9", " RETURN", "L1 R2=1", " RETURN",
                 "L2 R2=2"});
    core::LoadedRecodeSet set = finish();
    // The keys of expected follow the compiler's numbering, in which an R variable is negative: -2
    // stands for R2.
    struct Case {
        double v1, v2;
        std::map<int, double> expected;
    };
    // With V1=1 and V2=2 the first condition fails and gives R4=1, the second branches to L2 and
    // R2 becomes 2. With V1=3 and V2=2 the SELECT stores 5 in its second variable, R3, leaves R1
    // at 0, and R2 becomes 9.
    const Case cases[] = {
        {1, 2, {{-2, 2}, {-3, kMissing}, {-4, 1}}},
        {1, 1, {{-2, 1}, {-4, 1}}},
        {0, 1, {{-2, 9}, {-4, 1}}},
        {3, 2, {{-1, 0}, {-2, 9}, {-3, 5}, {-4, kMissing}}},
        {3, 1, {{-1, 5}, {-2, 9}, {-3, kMissing}, {-4, kMissing}}},
    };
    for (const Case& t : cases) {
        std::map<int, double> after = run(set, {{1, t.v1}, {2, t.v2}});
        for (const auto& [variable, value] : t.expected)
            EXPECT_EQ(after[variable], value) << "R" << -variable << " V1 " << t.v1 << " V2 " << t.v2;
    }
}

// A negative mean puts a minus sign straight after the subtraction operator, so the expression
// compiler must take the second one as a sign. For V3=2 the result is (2+0.5)/0.000025 = 100000; a
// missing V3 takes the THEN clause and never reaches the division.
TEST_F(RecodeConditionTest, ZscoreStatementAsUstatsWritesIt) {
    const double mean = -0.5;
    const double deviation = 2.5e-5;
    compile_all({" IF MDATA(V3) THEN R3=9 ELSE R3=(V3-" + core::format_general(mean, 0, 15) +
                 ")/" + core::format_general(deviation, 0, 15)});
    core::LoadedRecodeSet set = finish();
    EXPECT_DOUBLE_EQ(result_of(set, {{3, 2.0}}, 3), 100000.0);
    EXPECT_EQ(result_of(set, {{3, kMissing}}, 3), 9.0);
}

// The right side V2*10 is worked out once, ahead of the selecting GOTO. Behind that GOTO stands
// one assignment for each listed variable, which makes six instructions together with R1=0.
TEST_F(RecodeConditionTest, SelectAssignsTheListedVariableAndJoins) {
    compile_all({" R1=0", " SELECT(BY V1 FROM R1-R3)=V2*10"});
    ASSERT_EQ(c_.counters.instruction_count, 6);
    EXPECT_EQ(c_.instructions[2].opcode, core::kRecodeGoto);
    EXPECT_EQ(c_.instructions[2].result_index, 3);
    core::LoadedRecodeSet set = finish();
    // Each assignment leaves for the END. If the first one fell through instead, choosing R1 would
    // also overwrite R2 and R3.
    for (int k = 3; k < 6; ++k) {
        EXPECT_EQ(set.instructions[static_cast<std::size_t>(k)].row, 7);  // END
        EXPECT_EQ(set.instructions[static_cast<std::size_t>(k)].tab, 0);
    }
    std::map<int, double> after = run(set, {{1, 2.0}, {2, 3.0}});
    EXPECT_EQ(after[-1], 0.0);
    EXPECT_EQ(after[-2], 30.0);
    EXPECT_EQ(after[-3], kMissing);
    after = run(set, {{1, 1.0}, {2, 4.0}});
    EXPECT_EQ(after[-1], 40.0);

    SetUp();
    // The keywords may come in either order and may be followed by an equals sign. A V variable
    // can also be the target: V1=2 picks the second entry, V7, whose result is found under the
    // positive key 7.
    compile_all({" R5=0", " SELECT(FROM R5,V7 BY=V1)=5"});
    set = finish();
    EXPECT_EQ(run(set, {{1, 2.0}})[7], 5.0);

    SetUp();
    EXPECT_EQ(compile(" SELECT(BY V1 FROM R5,R6)=1"), kRecodeErrSyntax);  // R5 not defined
    EXPECT_EQ(compile(" SELECT(BY V1 FROM V2)"), kRecodeErrSyntax);
    EXPECT_EQ(compile(" SELECT(BY V1 V2)=1"), kRecodeErrSyntax);
    EXPECT_EQ(compile(" SELECT(BY V1 FROM)=1"), kRecodeErrNullVariableList);
}

// Each code list belongs to the variable in the same place, so V1=4 lies in 3-5 and gives R1=0,
// R2=1. A value in no list sets all the variables to 0, or to the ELSE value when there is one.
TEST_F(RecodeConditionTest, DummyVariablesFromCodeLists) {
    compile_all({" DUMMY R1,R2 USING V1 (1,2)(3-5)"});
    core::LoadedRecodeSet set = finish();
    struct Case {
        double v1, r1, r2;
    };
    for (const Case& t : {Case{1, 1, 0}, Case{2, 1, 0}, Case{4, 0, 1}, Case{9, 0, 0}}) {
        std::map<int, double> after = run(set, {{1, t.v1}});
        EXPECT_EQ(after[-1], t.r1) << t.v1;
        EXPECT_EQ(after[-2], t.r2) << t.v1;
    }

    SetUp();
    // The addition compiles only because DUMMY marks its variables as defined. For V1=7 both take
    // the ELSE value 9, so R3 is 18.
    compile_all({" DUMMY R1-R2 USING V1 (1)(2) ELSE 9", " R3=R1+R2"});
    set = finish();
    for (const Case& t : {Case{1, 1, 0}, Case{2, 0, 1}, Case{7, 9, 9}}) {
        std::map<int, double> after = run(set, {{1, t.v1}});
        EXPECT_EQ(after[-1], t.r1) << t.v1;
        EXPECT_EQ(after[-2], t.r2) << t.v1;
        EXPECT_EQ(after[-3], t.r1 + t.r2) << t.v1;
    }

    SetUp();
    EXPECT_EQ(compile(" DUMMY R1,R2 USING V1 (1)"), kRecodeErrConditionCount);
    EXPECT_EQ(compile(" DUMMY R1 USING V1 (1) OTHER 2"), kRecodeErrElse);
    EXPECT_EQ(compile(" DUMMY R1 V1 (1)"), kRecodeErrDummyKeyword);
    EXPECT_EQ(compile(" DUMMY R1 USING V1 1"), kRecodeErrParenthesis);
    EXPECT_EQ(compile(" DUMMY R1 USING R8 (1)"), kRecodeErrUndefinedR);
    // None of the refused statements leaves an instruction in the table.
    EXPECT_EQ(c_.counters.instruction_count, 0);
}

// The temporary is set to 1 before the first check, because a missing value jumps directly to the
// IF row and passes over the instruction that changes it. Only when V1 and V2 are both present
// does that instruction run and make the test fail.
TEST_F(RecodeConditionTest, MissingDataTestSetsATemporary) {
    compile_all({" IF MDATA(V1,V2) THEN R1=1"});
    core::LoadedRecodeSet set = finish();
    // J, where the =MD instructions jump, is the condition's IF row.
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeAssi, none(), constant(2), temp(1), 2),
                  instruction(core::kRecodeMissingData, var(1), md1_of(1), md2_of(1), 1, 1),
                  instruction(core::kRecodeMissingData, var(2), md1_of(2), md2_of(2), 1, 1),
                  instruction(core::kRecodeAssi, none(), constant(1), temp(1), 1, 1),
                  instruction(core::kRecodeAssi, none(), constant(2), rvar(3), 6),
                  end_instruction()}));
    EXPECT_EQ(describe_all(set.logic_rows),
              describe_all(std::vector<core::RecodeLogicRow>{
                  if_row(5, 0, 6, 0), test_row(core::kLogicEq, temp(1), constant(2)),
                  closing_row()}));
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, kMissing}}, 1), 1.0);
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, 2.0}}, 1), kMissing);

    SetUp();
    EXPECT_EQ(compile(" IF MDATA() THEN R1=1"), kRecodeErrListTooLong);  // its message for an empty list
    EXPECT_EQ(compile(" IF MDATA(R4) THEN R1=1"), kRecodeErrUndefinedRInExpression);
}

TEST_F(RecodeConditionTest, ValueListsAndEndOfFile) {
    compile_all({" IF V1 IN(1,3-5) OR V1 INLIST(-2) THEN R1=1", " IF EOF THEN R2=1"});
    core::LoadedRecodeSet set = finish();
    EXPECT_EQ(set.header.tests_end_of_file, -1);
    for (double v : {1.0, 3.0, 4.5, 5.0, -2.0}) EXPECT_EQ(result_of(set, {{1, v}}, 1), 1.0) << v;
    for (double v : {2.0, 5.5, 0.0}) EXPECT_EQ(result_of(set, {{1, v}}, 1), kMissing) << v;
    EXPECT_EQ(result_of(set, {}, 2), kMissing);
    // End of file is looked up while the set runs: the same compiled set gives another result once
    // this flag is on.
    set.header.RecodeEndOfFileFlag = -1;
    EXPECT_EQ(result_of(set, {}, 2), 1.0);

    SetUp();
    EXPECT_EQ(compile(" IF V1 IN(1)V2 EQ 1 THEN R1=1"), kRecodeErrAfterInlist);
    EXPECT_EQ(compile(" IF V1 IN(1,,2) THEN R1=1"), kRecodeErrRange);
    EXPECT_EQ(compile(" IF V1 IN(1-2-3) THEN R1=1"), kRecodeErrList);
    EXPECT_EQ(compile(" IF V1 IN 1 THEN R1=1"), kRecodeErrExpressionParenthesis);
}

// The statement number is kept in the instruction so that a stop during the run can name its
// source. ERROR stands in the clause of the third statement, and the message says 3.
TEST_F(RecodeConditionTest, OneWordStatementsCarryTheirStatementNumber) {
    compile_all({" IF V1 EQ 1 THEN REJECT", " IF V1 EQ 2 THEN RELEASE", " IF V1 EQ 3 THEN ERROR",
                 " RETURN"});
    core::LoadedRecodeSet set = finish();
    core::RecodeRunFlags flags;
    run(set, {{1, 1.0}}, &flags);
    EXPECT_TRUE(flags.reject);
    run(set, {{1, 2.0}}, &flags);
    EXPECT_TRUE(flags.release);
    // V1=4 meets none of the conditions. The flags object still went through the REJECT and
    // RELEASE runs, so the check below also shows that a new run clears it. It has to come before
    // V1=3, which aborts.
    run(set, {{1, 4.0}}, &flags);
    EXPECT_FALSE(flags.reject || flags.release || flags.end_of_file || core::aborted());
    run(set, {{1, 3.0}}, &flags);
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(core::shared_text().MessageText,
              "Recoding error:  User-defined error at statement 3");
}

// A refused statement must be taken back completely, including rows and instructions added before
// the error was found. In an empty set the logic row count is 1, not 0, because the first IF row
// is reserved in advance.
TEST_F(RecodeConditionTest, ConditionAndClauseErrors) {
    struct Case {
        const char* statement;
        int code;
    };
    const Case cases[] = {
        {" IF V1 EQ 1 R1=1", kRecodeErrIfThen},
        {" IF V1 EQ 1 THEN", kRecodeErrIfThen},
        {" IF V1 EQ 1 THEN R1=1 ELSE", kRecodeErrIfThen},
        {" IF THEN R1=1", kRecodeErrNullCondition},
        {" IF V1 EQ 1 THEN NAME R1'X'", kRecodeErrClauseStatement},
        {" IF V1 EQ 1 THEN CONTINUE", kRecodeErrClauseStatement},
        {" IF V1 EQ 1 THEN GOTO L1 AND R1=1", kRecodeErrMisplacedGoto},
        {" IF V1 EQ 1 THEN R1=1 AND", kRecodeErrIfThen},
        {" IF V1 THEN R1=1", kRecodeErrExpression},
        {" IF V1 EQ THEN R1=1", kRecodeErrOperandOrder},
        {" IF V1 XOR 1 THEN R1=1", kRecodeErrInvalidElement},
        {" IF V1 EQ R7 THEN R1=1", kRecodeErrUndefinedRInExpression},
        {" IF V40000 EQ 1 THEN R1=1", kRecodeErrVariableReference},
        {" IF (V1 EQ 1 THEN R1=1", kRecodeErrExpressionParenthesis},
        {" GO L1", kRecodeErrUnidentified},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.statement);
        SetUp();
        EXPECT_EQ(compile(t.statement), t.code);
        EXPECT_EQ(c_.counters.logic_row_count, 1);
        EXPECT_EQ(c_.counters.instruction_count, 0);
    }

    SetUp();
    compile_all({"L1 R1=1"});
    // Referring to a defined label as often as needed is allowed; only placing it on a second
    // statement is an error.
    EXPECT_EQ(compile(" GOTO L1"), 0);
    EXPECT_EQ(compile("L1 R2=2"), kRecodeErrLabelTwice);
}

}  // namespace
}  // namespace kalv::session
