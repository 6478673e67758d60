// Recode expressions and assignments: the instruction sequences the
// compiler emits (checked in the written set, positions 1-based, variables
// at their places in the variable list, constants after the top region has
// moved down), their values through the executor, and the errors.
#include "recode_compile_fixture.h"

#include "core/text/field_format.h"

#include <cstdint>
#include <cstring>

namespace kalv::session {
namespace {

using test_support::constant;
using test_support::end_instruction;
using test_support::instruction;
using test_support::md1_of;
using test_support::none;
using test_support::rvar;
using test_support::temp;
using test_support::var;

using RecodeExpressionTest = RecodeCompileTest;

// The variable map handed to result_of is keyed by variable number, with R variables negative,
// while var() and rvar() count places in the set's own variable list. With V2 at place 1 and V1 at
// place 2, R1 ends up as rvar(3).
TEST_F(RecodeExpressionTest, SumOverTwoFollowsTheFixedScheme) {
    compile_all({" R1=(V1+V2)/2"});
    core::LoadedRecodeSet set = finish();
    // ADD takes the right operand first: op1 V2, op2 V1. V2 is met first.
    EXPECT_EQ(set.variables, (std::vector<std::int32_t>{2, 1, -1}));
    EXPECT_EQ(set.constants, (std::vector<double>{2.0}));
    // The last argument is the row, the 1-based number of the instruction that follows, so a
    // straight run counts 2, 3, 4. Comparing descriptions as text makes a mismatch readable.
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeAdd, var(1), var(2), temp(1), 2),
                  instruction(core::kRecodeDiv, constant(1), temp(1), temp(2), 3),
                  instruction(core::kRecodeAssi, none(), temp(2), rvar(3), 4),
                  end_instruction()}));
    EXPECT_EQ(set.header.temporary_count, 2);
    EXPECT_EQ(set.header.logic_row_count, 0);
    // V1 is 3 and V2 is 8, so temporary 1 takes 11 and temporary 2 takes 11 / 2 = 5.5, which ASSI
    // copies to R1.
    EXPECT_DOUBLE_EQ(result_of(set, {{1, 3.0}, {2, 8.0}}, 1), 5.5);
}

TEST_F(RecodeExpressionTest, OperatorSequencesAndValues) {
    struct Case {
        const char* statement;
        std::vector<core::RecodeInstruction> code;  // without the END
        std::vector<std::int32_t> variables;
        // Listed in written order, lowest pool position first. New constants are put below older
        // ones, so the order is the reverse of first appearance: -5*3 gives 3 and then -5.
        std::vector<double> constants;
        // Fed to V2 in each case, also where the statement doesn't use it.
        double v2;
        double expected;
    };
    // The values pin down grouping as well as code: 2 EXP 3 EXP 2 is 8 squared, 64, where grouping
    // from the right would give 512. V2-10/4 with V2 = 7 is 7 - 2.5 = 4.5. In the MD1 case V2 is
    // 1, so the expected sum has MD1 reading 1500000000.
    const Case cases[] = {
        // Innermost call first, each into a new temporary.
        {" R1=SQRT(ABS(V2))",
         {instruction(core::kRecodeAbs, none(), var(1), temp(1), 2),
          instruction(core::kRecodeSqrt, none(), temp(1), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4)},
         {2, -1}, {}, -16.0, 4.0},
        // Unary minus binds below MULT.
        {" R1=-V2*3",
         {instruction(core::kRecodeMult, constant(1), var(1), temp(1), 2),
          instruction(core::kRecodeUneg, none(), temp(1), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4)},
         {2, -1}, {3.0}, 4.0, -12.0},
        // -5 is one constant; the later constant 3 sits lower in the top region.
        {" R1=-5*3",
         {instruction(core::kRecodeMult, constant(1), constant(2), temp(1), 2),
          instruction(core::kRecodeAssi, none(), temp(1), rvar(1), 3)},
         {-1}, {3.0, -5.0}, 0.0, -15.0},
        {" R1=-0.5",
         {instruction(core::kRecodeUneg, none(), constant(1), temp(1), 2),
          instruction(core::kRecodeAssi, none(), temp(1), rvar(1), 3)},
         {-1}, {0.5}, 0.0, -0.5},
        // EXP groups left to right and takes the base as op1.
        {" R1=2 EXP 3 EXP 2",
         {instruction(core::kRecodeExp, constant(2), constant(1), temp(1), 2),
          instruction(core::kRecodeExp, temp(1), constant(2), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(1), 4)},
         {-1}, {3.0, 2.0}, 0.0, 64.0},
        // SUB and DIV compute op2 - op1 and op2 / op1.
        {" R1=V2-10/4",
         {instruction(core::kRecodeDiv, constant(1), constant(2), temp(1), 2),
          instruction(core::kRecodeSub, temp(1), var(1), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4)},
         {2, -1}, {4.0, 10.0}, 7.0, 4.5},
        {" R1=V2", {instruction(core::kRecodeAssi, none(), var(1), rvar(2), 2)}, {2, -1}, {}, 9.0,
         9.0},
        // A minus after MULT negates the operand that follows it.
        {" R1=3*-V2",
         {instruction(core::kRecodeUneg, none(), var(1), temp(1), 2),
          instruction(core::kRecodeMult, temp(1), constant(1), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4)},
         {2, -1}, {3.0}, 4.0, -12.0},
        {" R1=--V2",
         {instruction(core::kRecodeUneg, none(), var(1), temp(1), 2),
          instruction(core::kRecodeUneg, none(), temp(1), temp(2), 3),
          instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4)},
         {2, -1}, {}, 4.0, 4.0},
        // MD1(V2) shares V2's position.
        {" R1=MD1(V2)+V2",
         {instruction(core::kRecodeAdd, var(1), md1_of(1), temp(1), 2),
          instruction(core::kRecodeAssi, none(), temp(1), rvar(2), 3)},
         {2, -1}, {}, 1.0, 1500000001.0},
        {" R1=TRUNC(V2)+ROUND(V2)+LOG(100)",
         {instruction(core::kRecodeTrun, none(), var(1), temp(1), 2),
          instruction(core::kRecodeRnd, none(), var(1), temp(2), 3),
          instruction(core::kRecodeLog, none(), constant(1), temp(3), 4),
          instruction(core::kRecodeAdd, temp(2), temp(1), temp(4), 5),
          instruction(core::kRecodeAdd, temp(3), temp(4), temp(5), 6),
          instruction(core::kRecodeAssi, none(), temp(5), rvar(2), 7)},
         {2, -1}, {100.0}, -2.5, -2.0},  // -2 + -2 + 2
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.statement);
        // The expected positions of variables, constants and temporaries start from 1 in each
        // case, so the fixture has to be set up again before the next statement. For the first
        // case this is already the second call, after the one googletest makes.
        SetUp();
        compile_all({t.statement});
        core::LoadedRecodeSet set = finish();
        // The table is const, so the END is added to a copy.
        std::vector<core::RecodeInstruction> code = t.code;
        code.push_back(end_instruction());
        EXPECT_EQ(describe_all(set.instructions), describe_all(code));
        EXPECT_EQ(set.variables, t.variables);
        EXPECT_EQ(set.constants, t.constants);
        // Running the set covers what the instruction comparison can't, namely that the executor
        // reads op1 and op2 in the order the compiler wrote them.
        EXPECT_DOUBLE_EQ(result_of(set, {{2, t.v2}}, 1), t.expected);
    }
}

// Four statements name four constants, but 7 and 'AB' each occur twice and are stored once. 'AB'
// was met later and so lies below 7, at index 0 of the written constants.
TEST_F(RecodeExpressionTest, ConstantsAreSharedAcrossTheSet) {
    compile_all({" R1=V1+7", " R2=V2*7", " R3='AB'", " R4='AB'"});
    core::LoadedRecodeSet set = finish();
    // The size is asserted rather than expected because the lines below index the vector.
    ASSERT_EQ(set.constants.size(), 2u);
    EXPECT_EQ(set.constants[1], 7.0);
    // An alphabetic constant holds its text blank-padded to 8 bytes.
    EXPECT_EQ(std::memcmp(&set.constants[0], "AB      ", 8), 0);
    EXPECT_EQ(set.header.temporary_count, 1);  // temporaries restart with each statement
}

// An empty right side emits no code, yet R1 counts as defined afterwards. Without that the second
// statement would fail with kRecodeErrUndefinedRInExpression, as R2=R1+1 does in the error test
// below.
TEST_F(RecodeExpressionTest, EmptyRightSideDefinesTheVariableOnly) {
    compile_all({" R1=", " R2=R1+1"});
    EXPECT_EQ(c_.counters.instruction_count, 2);  // ADD and ASSI of the second statement
    core::LoadedRecodeSet set = finish();
    // R1 comes in as 4 from the value map and nothing in the set overwrites it, so R2 becomes 4 +
    // 1 = 5.
    EXPECT_DOUBLE_EQ(result_of(set, {{-1, 4.0}}, 2), 5.0);
}

// The selector V1 picks a FROM item by its number, counted from 1. GOTO is followed by one ASSI
// per item, and these all load temporary 1 and go on at row 5, where the paths join again.
TEST_F(RecodeExpressionTest, SelectFunctionBranchesIntoOneTemporary) {
    compile_all({" R1=SELECT(BY V1 FROM V2,5,V3)"});
    core::LoadedRecodeSet set = finish();
    const test_support::Operand statement{1, core::kOperandNone};
    // Three FROM items give a target count of 3.
    const test_support::Operand targets{3, core::kOperandNone};
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeGoto, statement, var(1), targets, 1),
                  instruction(core::kRecodeAssi, none(), var(2), temp(1), 5),
                  instruction(core::kRecodeAssi, none(), constant(1), temp(1), 5),
                  instruction(core::kRecodeAssi, none(), var(3), temp(1), 5),
                  instruction(core::kRecodeAssi, none(), temp(1), temp(1), 6),
                  instruction(core::kRecodeAssi, none(), temp(1), rvar(4), 7),
                  end_instruction()}));
    // Selector values 1, 2 and 3 pick V2, the constant 5 and V3 in turn, which shows that a branch
    // doesn't run on into the next item's ASSI.
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, 20.0}, {3, 30.0}}, 1), 20.0);
    EXPECT_EQ(result_of(set, {{1, 2.0}, {2, 20.0}, {3, 30.0}}, 1), 5.0);
    EXPECT_EQ(result_of(set, {{1, 3.0}, {2, 20.0}, {3, 30.0}}, 1), 30.0);

    // FROM may come before BY, both may take an equals sign, and the call can be an operand of a
    // larger expression: V1 = 2 picks V3 = 30, and 30 * 2 is 60.
    SetUp();
    compile_all({" R2=SELECT(FROM=V2,V3 BY=V1)*2"});
    set = finish();
    EXPECT_EQ(result_of(set, {{1, 2.0}, {2, 20.0}, {3, 30.0}}, 2), 60.0);
}

// The seed 7 doesn't appear in the instruction, whose operands are both empty. It takes effect at
// compile time, and the executor then draws from generator state that outlives a single run.
TEST_F(RecodeExpressionTest, RandDrawsFromTheSeededSessionGenerator) {
    compile_all({" R1=RAND(7)"});
    core::LoadedRecodeSet set = finish();
    EXPECT_EQ(describe(set.instructions[0]),
              describe(instruction(core::kRecodeRand, none(), none(), temp(1), 2)));
    // Two runs of the same set give two different draws because running it doesn't seed the
    // generator again.
    const double first = result_of(set, {}, 1);
    const double second = result_of(set, {}, 1);
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 1.0);
    EXPECT_NE(first, second);

    // Compiling the same statement again seeds the generator again.
    SetUp();
    compile_all({" R1=RAND(7)"});
    set = finish();
    // The draws must be taken in the same order as before: the first run after compiling repeats
    // first, and the next one repeats second.
    EXPECT_EQ(result_of(set, {}, 1), first);
    EXPECT_EQ(result_of(set, {}, 1), second);
}

// A refused statement must give back what it took, or the statements after it would see stray
// instructions, constants or R variables.
TEST_F(RecodeExpressionTest, ErrorsLeaveNothingBehind) {
    struct Case {
        const char* statement;
        int code;
    };
    // Similar mistakes are told apart by where they are noticed. An unclosed SQRT( gives the
    // parenthesis error of the whole expression, while an unclosed MD1( gives a syntax error. EQ
    // and GT are both refused here, but with different codes.
    const Case cases[] = {
        {" R2=R1+1", kRecodeErrUndefinedRInExpression},
        {" R40000=V1", kRecodeErrVariableReference},
        {" R1=V40000", kRecodeErrVariableReference},
        {" R0=V1", kRecodeErrVariableReference},
        {" NDEC R1=2", kRecodeErrVariableReference},  // an assignment: "=" wins over NDEC
        {" R1=V1 EQ 2", kRecodeErrExpression},
        {" R1=V1+EOF", kRecodeErrExpression},
        {" R1 V1", kRecodeErrUnidentified},
        {" R1+V1=2", kRecodeErrMissingEquals},
        {" R1=V1+", kRecodeErrOperandOrder},
        {" R1=V1 V2", kRecodeErrOperandOrder},
        {" R1=(V1+V2)(V3)", kRecodeErrOperandOrder},
        {" R1=()", kRecodeErrOperandOrder},
        {" R1=(V1+V2", kRecodeErrExpressionParenthesis},
        {" R1=V1+V2)", kRecodeErrExpressionParenthesis},
        {" R1=V1+X", kRecodeErrInvalidElement},
        {" R1=V1 EX 2", kRecodeErrInvalidElement},
        {" R1=V1 GT 2", kRecodeErrInvalidElement},  // a test outside a condition
        {" R1=MDATA(V1)", kRecodeErrInvalidElement},
        {" R1=MD3(V1)", kRecodeErrSyntax},
        {" R1=MD1(V1", kRecodeErrSyntax},
        {" R1=1.2.3", kRecodeErrConstant},
        {" R1='AB", kRecodeErrConstant},
        {" R1=ABS()", kRecodeErrFunctionArguments},
        {" R1=RAND(V1)", kRecodeErrFunctionArguments},
        {" R1=SQRT(V1", kRecodeErrExpressionParenthesis},
        {" R1=SELECT(V1,V2)", kRecodeErrFunctionArguments},
        {" R1=SELECT(BY R7 FROM V2)", kRecodeErrUndefinedRInExpression},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.statement);
        SetUp();
        // One good statement comes first so that the counters are not at their starting values. It
        // also makes R9 the single defined R variable, which leaves R1 and R7 undefined for the
        // cases that need them so.
        compile_all({" R9=1"});
        // This is a copy taken by value, so the compile call below can't change it.
        const RecodeCounters before = c_.counters;
        EXPECT_EQ(compile(t.statement), t.code);
        EXPECT_EQ(c_.counters.instruction_count, before.instruction_count);
        // The top region grows downwards, so a constant kept from the failed statement would show
        // up as a lower index.
        EXPECT_EQ(c_.counters.constant_top_index, before.constant_top_index);
        // The target of a failed assignment must not stay behind as a defined R variable.
        EXPECT_EQ(c_.counters.r_variable_count, before.r_variable_count);
    }
}

// The nesting limits are tested from both sides: 20 open parentheses fail and 19 compile, 26
// nested ABS calls fail and 25 compile. The compiler isn't set up again in between, so this also
// relies on a refused statement leaving it usable.
TEST_F(RecodeExpressionTest, LimitsOfOneExpression) {
    std::string nested = " R1=";
    for (int k = 0; k < 20; ++k) nested += "(";
    nested += "V1";
    for (int k = 0; k < 20; ++k) nested += ")";
    EXPECT_EQ(compile(nested), kRecodeErrNesting);
    EXPECT_EQ(compile(" R1=" + std::string(19, '(') + "V1" + std::string(19, ')')), 0);

    std::string calls = " R1=";
    for (int k = 0; k < 26; ++k) calls += "ABS(";
    calls += "V1" + std::string(26, ')');
    EXPECT_EQ(compile(calls), kRecodeErrFunctionNesting);
    std::string deepest = " R1=";
    for (int k = 0; k < 25; ++k) deepest += "ABS(";
    // The 25 calls would use far more than 19 parentheses if call parentheses counted towards the
    // limit above, so the two depths are kept apart.
    EXPECT_EQ(compile(deepest + "V1" + std::string(25, ')')), 0);

    std::string long_sum = " R1=V1";
    for (int k = 0; k < 100; ++k) long_sum += "+V1";  // 2 + 201 elements
    EXPECT_EQ(compile(long_sum), kRecodeErrExpressionTooLarge);
}

// Expected rows are built with format_int(value, width): index in 10 columns and type in 6 for
// op1, op2 and the result, then the operation, TAB and ROW. Type 1 marks a V variable, 2 an R
// variable, 16 a constant and 32 a temporary.
TEST_F(RecodeExpressionTest, MapListsTheInstructions) {
    // The switch is set before compiling, and the rows are looked for after finish().
    c_.map_listing = true;
    compile_all({" R1=(V1+V2)/2"});
    finish();
    using core::format_int;
    EXPECT_TRUE(listed(format_int(1, 10) + format_int(1, 6) + format_int(2, 10) + format_int(1, 6) +
                       format_int(1, 10) + format_int(32, 6) + "  ADD" + format_int(0, 5) +
                       format_int(2, 5)));
    EXPECT_TRUE(listed(format_int(1, 10) + format_int(16, 6) + format_int(1, 10) +
                       format_int(32, 6) + format_int(2, 10) + format_int(32, 6) + "  DIV"));
    // ASSI has no first operand, which is printed as index 0 with type 0. R1 is at place 3 of the
    // variable list, behind V2 and V1.
    EXPECT_TRUE(listed(format_int(0, 10) + format_int(0, 6) + format_int(2, 10) + format_int(32, 6) +
                       format_int(3, 10) + format_int(2, 6) + " ASSI"));
}

}  // namespace
}  // namespace kalv::session
