// Recode constants, lists, tables and RECODE functions: BRAC, TABLE
// definitions and lookups, RECODE-function tables, COMBINE, the two regions
// of the constant pool; the layouts in the written set and the values the
// executor finds in them.
#include "recode_compile_fixture.h"

#include "core/text/field_format.h"

#include <bit>
#include <cstdint>

namespace kalv::session {
namespace {

using test_support::constant;
using test_support::end_instruction;
using test_support::instruction;
using test_support::none;
using test_support::packed_table_size;
using test_support::rvar;
using test_support::temp;
using test_support::var;

// The result expected from a RECODE function when no row matches and no ELSE was given.
constexpr double kMissingNumber = core::MissingValue;

using RecodeTableTest = RecodeCompileTest;

// Each rule is stored as a closed range, so the open tests <0 and >10 need end points moved
// slightly away from 0 and 10. Values inside those small gaps match no rule.
TEST_F(RecodeTableTest, BracketRulesAndTheirBounds) {
    compile_all({" R1=BRAC(V2,<0=1,0-10=2,>10=3)"});
    core::LoadedRecodeSet set = finish();
    // The lower end for >10 is 10 plus a millionth of 10, that is 10.00001.
    const double above_ten = 10.0 + 10.0 / 1000000.0;
    // The table begins with the value for no match, 99 when no ELSE is given, and the number of
    // rules, 3. After a third word come low end, high end and result for each rule: -3e38 to -1e-7
    // gives 1, 0 to 10 gives 2, 10.00001 to 3e38 gives 3.
    EXPECT_EQ(set.constants, (std::vector<double>{99.0, 3.0, 0.0, -3e38, -1e-7, 1.0, 0.0, 10.0, 2.0,
                                                  above_ten, 3e38, 3.0}));
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeBrac, constant(1), var(1), temp(1), 2),
                  instruction(core::kRecodeAssi, none(), temp(1), rvar(2), 3),
                  end_instruction()}));
    struct Case {
        double v2, r1;
    };
    // The interesting inputs are the edges. 0 and 10 belong to the middle rule, 10.000005 falls
    // between 10 and 10.00001, and -5e-8 falls between -1e-7 and 0, so those last two give 99.
    for (const Case& t : {Case{0, 2}, Case{10, 2}, Case{11, 3}, Case{-1, 1}, Case{10.000005, 99},
                          Case{-5e-8, 99}, Case{above_ten, 3}})
        EXPECT_EQ(result_of(set, {{2, t.v2}}, 1), t.r1) << t.v2;
}

// The first BRAC defines AGE with its rules and its ELSE value, and the second names AGE alone and
// gets both. No second copy is stored.
TEST_F(RecodeTableTest, NamedBracketTableIsReused) {
    compile_all({" R1=BRAC(V2,TAB=AGE,ELSE=9,1-5=1,6-9=2)", " R3=BRAC(V4,TAB=AGE)*10"});
    EXPECT_EQ(c_.counters.named_table_count, 1);
    core::LoadedRecodeSet set = finish();
    // Instruction 0 is the first BRAC, 1 its ASSI and 2 the second BRAC. Equal op1 positions mean
    // that both read the same table.
    EXPECT_EQ(set.instructions[0].op1_index, set.instructions[2].op1_index);
    // op1_index is 1-based, so adding 1 and using it as a 0-based subscript reaches the table's
    // third word. It is 1 for this named table and was 0 for the unnamed one in the test above.
    EXPECT_EQ(set.constants[static_cast<std::size_t>(set.instructions[0].op1_index + 1)], 1.0);
    std::map<int, double> after = run(set, {{2, 3.0}, {4, 7.0}});
    EXPECT_EQ(after[-1], 1.0);
    EXPECT_EQ(after[-3], 20.0);
    // 0 lies in neither range, so the ELSE value 9 stored with AGE is used and then multiplied: 9
    // * 10 = 90.
    EXPECT_EQ(run(set, {{2, 0.0}, {4, 0.0}})[-3], 90.0);

    struct Case {
        const char* statement;
        int code;
    };
    // These run in the compiler that already knows AGE, which is what makes giving it rules again
    // an error. XYZ and R9 were not defined.
    const Case errors[] = {
        {" R5=BRAC(V4,TAB=XYZ)", kRecodeErrTableNotDefined},
        {" R5=BRAC(V4,TAB=AGE,1=1)", kRecodeErrTableDefined},
        {" R5=BRAC(V2,TAB=,1=1)", kRecodeErrTableNameMissing},
        {" R5=BRAC(V2,1-=3)", kRecodeErrBracketRule},
        {" R5=BRAC(V2,1=)", kRecodeErrBracketRule},
        {" R5=BRAC(V2,1=1,)", kRecodeErrBracketRule},
        {" R5=BRAC(TAB=A,V2,1=1)", kRecodeErrWordTOrE},
        {" R5=BRAC(V2 1=1)", kRecodeErrComma},
        {" R5=BRAC(V2,ELSE=9X,1=1)", kRecodeErrComma},
        {" R5=BRAC(R9,1=1)", kRecodeErrUndefinedRInExpression},
        {" R5=BRAC(V40000,1=1)", kRecodeErrVariableReference},
    };
    for (const Case& t : errors) EXPECT_EQ(compile(t.statement), t.code) << t.statement;
}

// In a ROWS entry the first number is the row code and the rest are cell values. Row 5 has two
// values for three columns and is filled up with the PAD value 0, and 1-3 in row 6 is short for 1,
// 2, 3.
TEST_F(RecodeTableTest, TableDefinitionAndLookup) {
    compile_all({" TABLE T1, PAD=0, COLS 1-3, ROWS (5,7,8), (6,1-3) ENDTAB",
                 " R1=TABLE(TAB=T1,V1,V2)", " R2=TABLE(TAB=T1,V1,V2,ELSE=V3*2)"});
    core::LoadedRecodeSet set = finish();
    // The table fills the bottom region; the shared 99 and then 2 went down
    // from 10000 and follow it in reverse.
    const std::vector<double> table = {packed_table_size(2, 3), 1, 2, 3, 5, 7, 8, 0, 6, 1, 2, 3,
                                       2, 99};
    // The packed size, three column codes and two rows of four words make 12 words, and the two
    // shared constants bring the total to 14.
    ASSERT_EQ(set.constants.size(), table.size());
    // Bits are compared because the first word packs two sizes into a double. Comparing with ==
    // would also take 0.0 and -0.0 as equal and a NaN as different from itself.
    for (std::size_t k = 0; k < table.size(); ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(set.constants[k]),
                  std::bit_cast<std::uint64_t>(table[k]))
            << k;
    // The first three instructions belong to the call without ELSE. The second call, which
    // computes V3*2, isn't compared as code but through its value below.
    const std::vector<std::string> first_call(
        describe_all(std::vector<core::RecodeInstruction>(set.instructions.begin(),
                                                          set.instructions.begin() + 3)));
    // ADD with an empty second operand loads the default 99 from position 14 into temporary 1,
    // which ASSI then copies to R1. A successful lookup must not have its value replaced by this
    // default.
    EXPECT_EQ(first_call, describe_all(std::vector<core::RecodeInstruction>{
                              instruction(core::kRecodeTabl, var(1), var(2), constant(1), 1),
                              instruction(core::kRecodeAdd, constant(14), none(), temp(1), 3),
                              instruction(core::kRecodeAssi, none(), temp(1), rvar(3), 4)}));
    struct Case {
        double v1, v2, r1, r2;
    };
    // V1 selects the row and V2 the column. Row 5, column 3 is the padded cell, and row 7 doesn't
    // exist, so R1 gets 99 and R2 gets V3 * 2 = 8.
    for (const Case& t : {Case{5, 3, 0, 0}, Case{6, 2, 2, 2}, Case{5, 1, 7, 7}, Case{7, 1, 99, 8}}) {
        std::map<int, double> after = run(set, {{1, t.v1}, {2, t.v2}, {3, 4.0}});
        EXPECT_EQ(after[-1], t.r1) << t.v1 << "," << t.v2;
        EXPECT_EQ(after[-2], t.r2) << t.v1 << "," << t.v2;
    }
}

// T1 takes four words of the bottom region: the packed size, one column code, one row code and one
// cell. A refused statement must leave that count and the one table name as they were.
TEST_F(RecodeTableTest, TableErrors) {
    compile_all({" TABLE T1, COLS 1, ROWS (1,2)"});
    struct Case {
        const char* statement;
        int code;
    };
    // The row (5,7,8) was accepted in the test above thanks to PAD=0; without PAD, two values for
    // three columns are an error. Too many values are refused as well. T3 can be tried again and
    // again because a failed definition doesn't keep its name.
    const Case errors[] = {
        {" TABLE T2, COLS 1-3, ROWS (5,7,8)", kRecodeErrRowLength},
        {" TABLE T2, COLS 1-3, ROWS (5,1,2,3,4)", kRecodeErrRowLength},
        {" TABLE T2, COLS 1, ROWS (5,1) (6,2)", kRecodeErrRowLength},
        {" TABLE T2, COLS 1-3, ROWS (5,1,2,3", kRecodeErrParenthesis},
        {" TABLE T1, COLS 1, ROWS (1,2)", kRecodeErrTableDefined},
        {" TABLE T3, ROWS (1,2)", kRecodeErrTableKeyword},
        {" TABLE T3 COLS 1 ROWS(1,2)", kRecodeErrTableKeyword},
        {" TABLE , COLS 1, ROWS (1,2)", kRecodeErrTableNameMissing},
        {" TABLE T3, COLS 1, ROWS", kRecodeErrIncompleteTable},
        {" TABLE T3, PAD=0, COLS 1-10000, ROWS (1)", kRecodeErrTooManyConstants},
        {" R3=TABLE(TAB=ZZ,V1,V2)", kRecodeErrTableNotDefined},
        {" R3=TABLE(TAB=T1)", kRecodeErrTableNotDefined},
        {" R3=TABLE(V1,V2)", kRecodeErrSyntax},
        {" R3=TABLE(TAB=T1,V1,V2,ELSE=)", kRecodeErrSyntax},
        {" R3=TABLE(TAB=T1,V1,V2,V3)", kRecodeErrTableDimension},
    };
    for (const Case& t : errors) {
        EXPECT_EQ(compile(t.statement), t.code) << t.statement;
        EXPECT_EQ(c_.counters.named_table_count, 1) << t.statement;
        // A table that fails halfway, for example on its second row, must also give back the words
        // it had already stored.
        EXPECT_EQ(c_.counters.constant_bottom_count, 4) << t.statement;
    }
}

// PRINT lists the table while the statement is compiled, so finish() isn't needed here. A row line
// is the row code in 5 columns followed by its values in 10 columns each.
TEST_F(RecodeTableTest, PrintedTable) {
    compile_all({" TABLE T4, PRINT, COLS 1-2, ROWS (1,10,20)"});
    EXPECT_TRUE(listed("TABLE T4"));
    EXPECT_TRUE(listed("COLUMN INDEX"));
    EXPECT_TRUE(listed("ROW INDEX"));
    EXPECT_TRUE(listed(core::format_int(1, 5) + core::format_int(10, 10) + core::format_int(20, 10)));
}

// A row matches when V1 fits its first list and V2 its second. Each list is stored once in the
// constant pool, and the row refers to it by position.
TEST_F(RecodeTableTest, RecodeFunctionTableAndItsMissingDefault) {
    compile_all({" R1=RECODE(V1,V2) (1-3/1)=1, (4-6/2)=2"});
    core::LoadedRecodeSet set = finish();
    // R and M, then per row two value-list positions and the value; the
    // lists (1-3, 1, 4-6, 2) went down from 10000 and now follow at 9 to 22.
    EXPECT_EQ(std::vector<double>(set.constants.begin(), set.constants.begin() + 8),
              (std::vector<double>{2, 2, 19, 16, 1, 12, 9, 2}));
    // A list holds its number of single values, its number of ranges, then the values themselves.
    // So position 9 starts 1, 0, 2 for the single value 2, and position 12 starts 0, 1, 4, 6 for
    // the range 4-6. The list met first, 1-3, lies last, at position 19.
    EXPECT_EQ(std::vector<double>(set.constants.begin() + 8, set.constants.end()),
              (std::vector<double>{1, 0, 2, 0, 1, 4, 6, 1, 0, 1, 0, 1, 1, 3}));
    // RECO has no room for its arguments, so a carrier instruction with opcode -1 follows it and
    // holds V1 and V2. R1 is at place 1 of the variable list, ahead of the arguments.
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeReco, constant(1), none(), rvar(1), 0),
                  instruction(-1, var(2), var(3), none(), 3), end_instruction()}));
    EXPECT_EQ(result_of(set, {{1, 2.0}, {2, 1.0}}, 1), 1.0);
    EXPECT_EQ(result_of(set, {{1, 5.0}, {2, 2.0}}, 1), 2.0);
    // 5 fits the second row and 1 fits the first, so no single row matches on both variables.
    EXPECT_EQ(result_of(set, {{1, 5.0}, {2, 1.0}}, 1), kMissingNumber);
}

// R2 has an ELSE expression, R3 four arguments and a row without a value, R4 defines RF and R5
// reuses it, and R6 combines a table name with a constant ELSE.
TEST_F(RecodeTableTest, RecodeFunctionForms) {
    compile_all({" R2=RECODE(V1),ELSE=V2+1,(1-3)=7",
                 " R3=RECODE(V1-V4)(1/2/3/4)=9,(1/2/3/5),(7/2/3/4)=8",
                 " R4=RECODE(V1,TAB=RF)(1)=5", " R5=RECODE(V2,TAB=RF)",
                 " R6=RECODE(V1,TAB=RG,ELSE=0)(1)=3"});
    core::LoadedRecodeSet set = finish();
    // The ELSE expression V2+1 is computed before RECO runs, so its ADD comes first. With it, the
    // carrier has opcode 1 instead of -1.
    const core::RecodeInstruction& carrier = set.instructions[2];  // after ADD and RECO
    EXPECT_EQ(carrier.opcode, 1);
    // Four arguments don't fit the three operand slots of one carrier, so a second one follows.
    EXPECT_EQ(set.instructions[4].opcode, -1);  // R3's two carriers
    EXPECT_EQ(set.instructions[5].opcode, -1);
    EXPECT_EQ(set.instructions[6].op1_index, set.instructions[8].op1_index);  // RF reused
    struct Case {
        std::map<int, double> values;
        std::map<int, double> expected;
    };
    // The row (1/2/3/5) has no value of its own and takes the next one given, so 1, 2, 3, 5 yields
    // 8 just as 7, 2, 3, 4 does. When V1 is 9, no row of R2 matches and V2 + 1 = 5 is used.
    const Case cases[] = {
        {{{1, 9}, {2, 4}, {3, 3}, {4, 4}}, {{-2, 5}, {-3, kMissingNumber}, {-6, 0}}},
        {{{1, 2}, {2, 1}, {3, 3}, {4, 4}}, {{-2, 7}, {-3, kMissingNumber}, {-5, 5}, {-6, 0}}},
        {{{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{-2, 7}, {-3, 9}, {-4, 5}, {-5, kMissingNumber}, {-6, 3}}},
        {{{1, 1}, {2, 2}, {3, 3}, {4, 5}}, {{-3, 8}, {-4, 5}, {-5, kMissingNumber}, {-6, 3}}},
        {{{1, 7}, {2, 2}, {3, 3}, {4, 4}}, {{-3, 8}}},
    };
    for (const Case& t : cases) {
        std::map<int, double> after = run(set, t.values);
        // R variables have negative keys, so the sign is turned to print the R number.
        for (const auto& [variable, value] : t.expected)
            EXPECT_EQ(after[variable], value) << "R" << -variable << " with V1 " << t.values.at(1);
    }

    struct Error {
        const char* statement;
        int code;
    };
    // RF was defined above for one argument. Calling it with two, or giving it rows again, is
    // reported as a duplicate, while an unknown name or no rows at all counts as undefined.
    const Error errors[] = {
        {" R7=RECODE(V1,V2,TAB=RF)", kRecodeErrDuplicateTable},
        {" R7=RECODE(V1,TAB=RF)(2)=1", kRecodeErrDuplicateTable},
        {" R7=RECODE(V1,TAB=ZZ)", kRecodeErrFunctionTableUndefined},
        {" R7=RECODE(V1)", kRecodeErrFunctionTableUndefined},
        {" R7=RECODE(V1,5)(1/2)=1", kRecodeErrSyntax},
        {" R7=RECODE(V1,V2)(1)=1", kRecodeErrParenthesizedTest},
        {" R7=RECODE(V1)(1)", kRecodeErrParenthesizedTest},
        {" R7=RECODE(V1)(1)=1,", kRecodeErrParenthesizedTest},
        {" R7=RECODE()(1)=1", kRecodeErrNullVariableList},
        {" R7=RECODE(V1),ELSE=,(1)=1", kRecodeErrNullFunctionExpression},
        {" R7=RECODE(V1,TAB=)(1)=1", kRecodeErrTableNameMissing},
        {" R7=RECODE(V1-V13)(1)=1", kRecodeErrListTooLong},
        {" R7=RECODE(R9)(1)=1", kRecodeErrUndefinedRInExpression},
        {" R7 RECODE(V1)(1)=1", kRecodeErrSyntax},
    };
    for (const Error& t : errors) EXPECT_EQ(compile(t.statement), t.code) << t.statement;
}

// The first variable runs fastest: the code is V1 + 2 * V2, where 2 is the number of codes of V1.
// MULT comes first, so V2 is at place 1 of the variable list and V1 at place 2.
TEST_F(RecodeTableTest, CombineBuildsTheSumAndListsItsCodes) {
    compile_all({" R5=COMBINE V1(2),V2(3)"});
    core::LoadedRecodeSet set = finish();
    EXPECT_EQ(describe_all(set.instructions),
              describe_all(std::vector<core::RecodeInstruction>{
                  instruction(core::kRecodeMult, var(1), constant(1), temp(1), 2),
                  instruction(core::kRecodeAdd, temp(1), var(2), temp(2), 3),
                  instruction(core::kRecodeAssi, none(), temp(2), rvar(3), 4), end_instruction()}));
    // V1 = 1 and V2 = 2 give 1 + 2 * 2 = 5, the same as the listed line for code 5.
    EXPECT_EQ(result_of(set, {{1, 1.0}, {2, 2.0}}, 5), 5.0);
    EXPECT_TRUE(listed("COMBINATION VARIABLE CODE TABLE"));
    EXPECT_TRUE(listed("    CODE      V1      V2"));
    EXPECT_TRUE(listed("       0       0       0"));
    EXPECT_TRUE(listed("       5       1       2"));
    // 2 * 3 codes make six combinations, 0 to 5, and all of them fit in the listing.
    EXPECT_FALSE(listed("and so forth"));

    SetUp();
    compile_all({" R6=COMBINE V1(10),V2(10)"});
    // Ten by ten codes make 100 combinations, but the listing stops after the 50 lines for codes 0
    // to 49. Code 49 is 9 + 10 * 4, which again shows V1 as the fast variable.
    EXPECT_TRUE(listed("      49       9       4"));
    EXPECT_FALSE(listed("      50       0       5"));
    EXPECT_TRUE(listed("and so forth...."));

    struct Case {
        const char* statement;
        int code;
    };
    // A code count must be positive, and a trailing comma or 13 variables are refused. R8 has no
    // definition in this set, so it can't be combined.
    const Case errors[] = {
        {" R5=COMBINE V1(0)", kRecodeErrCombine},
        {" R5=COMBINE V1(-2)", kRecodeErrCombine},
        {" R5=COMBINE V1(2),V2(3),", kRecodeErrCombine},
        {" R5 COMBINE V1(2)", kRecodeErrCombine},
        {" R5=COMBINE V1 2", kRecodeErrParenthesis},
        {" R5=COMBINE V1(2", kRecodeErrParenthesis},
        {" R5=COMBINE V1(2),V2(2),V3(2),V4(2),V5(2),V6(2),V7(2),V8(2),V9(2),V10(2),V11(2),"
         "V12(2),V13(2)",
         kRecodeErrCombineCount},
        {" R5=COMBINE R8(2)", kRecodeErrUndefinedRInExpression},
    };
    for (const Case& t : errors) EXPECT_EQ(compile(t.statement), t.code) << t.statement;
}

}  // namespace
}  // namespace kalv::session
