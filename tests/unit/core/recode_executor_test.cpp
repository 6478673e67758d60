/*
 * Runs small hand-built recode programs and checks the values they store, the flags they return
 * and the errors that abort them. A test describes a set with the builder functions, sends it
 * through load, which serialises it and reads it back, and runs it on a table with one entry per
 * variable; the stored form is therefore exercised along with the executor. Instructions, logic
 * rows and constants are numbered from 1, and an instruction names the one that follows it. Run
 * status, message text, instruction limit, release count and random seed live outside the set, so
 * tests must reset, restore or set them.
 */
#include "core/recode/recode_executor.h"

#include "core/cases/field_values.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/shared_text.h"
#include "support/recode_set_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

using namespace kalv::test_support;

class RecodeExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An abort or message left by another test would make the aborted() checks fail, so both
        // buffers start afresh.
        run_status() = RunStatus{};
        shared_text() = SharedTextBuffers{};
        clear_recode_sets();
    }
    void TearDown() override { clear_recode_sets(); }

    // Writes `description` as set 1 and loads it, as GETDIC does.
    LoadedRecodeSet load(const LoadedRecodeSet& description) {
        store_recode_set(1, serialise_recode_set(description));
        LoadedRecodeSet set;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a set. After a failed load the test goes on with whatever the set
        // holds.
        EXPECT_TRUE(load_recode_set(1, set));
        return set;
    }
    // One entry per position of the set's variable list.
    static std::vector<RecodeVariableEntry> table(const std::vector<double>& values) {
        std::vector<RecodeVariableEntry> entries;
        // The last two fields are the missing-data codes MD1 and MD2, here MissingValue and
        // InvalidValue. Tests that need other codes overwrite md1 and md2 after the call.
        for (double v : values) entries.push_back({0, 0, v, MissingValue, InvalidValue});
        return entries;
    }
    // Checks the abort and its full text, then clears both so that the next case of a loop starts
    // without an error. A case that expects an error has to end with this call, or the following
    // one would see the old abort.
    void expect_error(const std::string& reason) {
        EXPECT_TRUE(aborted());
        EXPECT_EQ(shared_text().MessageText, "Recoding error:  " + reason);
        run_status() = RunStatus{};
        shared_text().MessageText.clear();
    }
};

// R1 = opcode(op1 constant a, op2 constant b); R1 is position 1.
LoadedRecodeSet one_operation(int opcode, double a, double b) {
    LoadedRecodeSet set;
    // In the variable list a negative number stands for a result variable and a positive one for a
    // V variable: -1 is R1, 1 is V1. Operands refer to the position in this list and not to the
    // number itself.
    set.variables = {-1};
    const int ca = add_constant(set, a);
    const int cb = add_constant(set, b);
    // The last argument is the number of the next instruction, here 2, the end instruction.
    set.instructions = {instruction(opcode, constant(ca), constant(cb), rvar(1), 2),
                        end_instruction()};
    return set;
}

TEST_F(RecodeExecutorTest, ComputesEachOperation) {
    struct Case {
        int opcode;
        double op1, op2;
        double expected;
    };
    // Rounding takes halves upward: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    // Truncation goes toward zero, so -2.7 gives -2. Operations with one operand read op2; the op1
    // given with them has no effect on the result. In the division that overflows, 1e300 / 1e-300
    // would be 1e600, beyond a double, and -8 to the power 0.5 has no real value. Such results are
    // stored as InvalidValue and do not abort the run.
    const Case cases[] = {
        {kRecodeAdd, 2, 10, 12},
        {kRecodeSub, 2, 10, 8},  // op2 - op1
        {kRecodeMult, 2, 10, 20},
        {kRecodeDiv, 2, 10, 5},  // op2 / op1
        {kRecodeLog, 0, 1000, 3},
        {kRecodeSqrt, 0, 16, 4},
        {kRecodeAssi, 1, 7, 7},
        {kRecodeExp, 2, 10, 1024},  // op1 to the power op2
        {kRecodeUneg, 1, 10, -10},
        {kRecodeTrun, 0, -2.7, -2},
        {kRecodeTrun, 0, 2.7, 2},
        {kRecodeRnd, 0, -2.7, -3},
        {kRecodeRnd, 0, -2.5, -2},
        {kRecodeRnd, 0, 2.5, 3},
        {kRecodeRnd, 0, -0.4, 0},
        {kRecodeRnd, 0, 3e10, 3e10},  // beyond a 32-bit integer
        {kRecodeAbs, 0, -3.5, 3.5},
        // Results that are not finite reals store InvalidValue.
        {kRecodeAdd, 1e308, 1e308, InvalidValue},
        {kRecodeMult, 1e200, 1e200, InvalidValue},
        {kRecodeExp, 10, 400, InvalidValue},
        {kRecodeExp, -8, 0.5, InvalidValue},
        {kRecodeDiv, 1e-300, 1e300, InvalidValue},
        {kRecodeUneg, 0, -1e308, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "opcode " << c.opcode << " op1 " << c.op1 << " op2 " << c.op2);
        LoadedRecodeSet set = load(one_operation(c.opcode, c.op1, c.op2));
        // The result starts as MissingValue, which no case expects, so an operation that stored
        // nothing would be noticed.
        std::vector<RecodeVariableEntry> variables = table({MissingValue});
        const RecodeRunFlags flags = run_recode_program(set, variables);
        EXPECT_FALSE(aborted());
        EXPECT_FALSE(flags.reject || flags.end_of_file || flags.release);
        EXPECT_DOUBLE_EQ(variables[0].value, c.expected);
    }
}

TEST_F(RecodeExecutorTest, RunTimeErrorsEndTheRun) {
    struct Case {
        LoadedRecodeSet set;
        std::string reason;
    };
    // The three bad sets are valid programs with one field of the first instruction spoiled
    // afterwards, so the error comes from that field alone. A constant as the result operand is
    // refused because a result needs a variable to go to.
    LoadedRecodeSet bad_operator = one_operation(kRecodeAdd, 1, 2);
    bad_operator.instructions[0].opcode = 24;
    LoadedRecodeSet bad_operand = one_operation(kRecodeAdd, 1, 2);
    bad_operand.instructions[0].op1_type = 3;
    LoadedRecodeSet bad_result = one_operation(kRecodeAdd, 1, 2);
    bad_result.instructions[0].result_type = kOperandConstant;
    LoadedRecodeSet user_error;
    user_error.variables = {-1};
    // An assignment with an empty operand stores MissingValue. It runs before the error, which
    // shows that values stored earlier stay in the table after an abort. The statement number in
    // the message, 12, comes from the operand of the error instruction.
    user_error.instructions = {instruction(kRecodeAssi, {}, {}, rvar(1), 2),
                               instruction(kRecodeErr, none(12), {}, {}, 0)};
    const Case cases[] = {
        {one_operation(kRecodeDiv, 0, 7), "Division by 0"},  // R1 = 7 / 0
        {one_operation(kRecodeLog, 0, 0), "Negative LOG argument"},
        {one_operation(kRecodeLog, 0, -1), "Negative LOG argument"},
        {one_operation(kRecodeSqrt, 0, -1), "Negative SQRT argument"},
        {bad_operator, "Invalid operator code"},
        {bad_operand, "Invalid OP code"},
        {bad_result, "Invalid result index"},
        {user_error, "User-defined error at statement 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        LoadedRecodeSet set = load(c.set);
        // -5 is a start value none of the operations would give, so finding it afterwards proves
        // that the failing instruction stored nothing.
        std::vector<RecodeVariableEntry> variables = table({-5});
        const RecodeRunFlags flags = run_recode_program(set, variables);
        // An error is not reported through the flags: they stay false as after a normal end, and a
        // caller has to ask aborted() to tell the two apart.
        EXPECT_FALSE(flags.reject || flags.end_of_file || flags.release);
        // Only the user error comes after an instruction that ran.
        const double expected = c.reason.starts_with("User") ? MissingValue : -5;
        EXPECT_EQ(variables[0].value, expected);
        expect_error(c.reason);
    }
}

TEST_F(RecodeExecutorTest, ComputedGotoTakesTheSelectedTarget) {
    // GO TO (L1, L2, L3) ON V1, each label assigning 10, 20 or 30 to R1.
    LoadedRecodeSet description;
    description.variables = {1, -1};
    const int ten = add_constant(description, 10);
    const int twenty = add_constant(description, 20);
    const int thirty = add_constant(description, 30);
    // The three GO TO instructions after the first serve as its target table, so they must follow
    // it directly and in label order. Selector n continues at instruction 1 + n: 2 leads to
    // instruction 3, which goes to 7, where R1 becomes 20. The 3 in the result operand is the
    // number of targets.
    description.instructions = {
        instruction(kRecodeGoto, none(5), var(1), {3, 0}, 0),         // 1
        goto_instruction(5),                                          // 2
        goto_instruction(7),                                          // 3
        goto_instruction(9),                                          // 4
        instruction(kRecodeAssi, {}, constant(ten), rvar(2), 6),      // 5
        end_instruction(),                                            // 6
        instruction(kRecodeAssi, {}, constant(twenty), rvar(2), 8),   // 7
        end_instruction(),                                            // 8
        instruction(kRecodeAssi, {}, constant(thirty), rvar(2), 10),  // 9
        end_instruction(),                                            // 10
    };
    LoadedRecodeSet set = load(description);
    struct Case {
        double selector;
        double expected;  // 0: "Invalid result index"
    };
    // The selector is cut to a whole number before its range is checked: 2.9 counts as 2 and gives
    // 20, while 0.5 counts as 0 and is refused like 4 and -1. No label assigns 0, so 0 is free to
    // mark the error cases.
    const Case cases[] = {{1, 10}, {2, 20}, {2.9, 20}, {3, 30}, {4, 0}, {0, 0}, {0.5, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        std::vector<RecodeVariableEntry> variables = table({c.selector, MissingValue});
        run_recode_program(set, variables);
        if (c.expected == 0) {
            EXPECT_EQ(variables[1].value, MissingValue);
            expect_error("Invalid result index");
        } else {
            EXPECT_FALSE(aborted());
            EXPECT_EQ(variables[1].value, c.expected);
        }
    }
}

TEST_F(RecodeExecutorTest, RecodeFunctionOfFourArguments) {
    // R1 = RECODE(V1, V2, V3, V4) (1)(10-20)(5,6)(8)=100 (1)(10-20)(5,6)(9)=200 [ELSE]
    for (const bool has_else : {true, false}) {
        SCOPED_TRACE(has_else ? "ELSE -1" : "no ELSE");
        LoadedRecodeSet description;
        description.variables = {1, 2, 3, 4, -1};
        const int one = add_value_list(description, {1}, {});
        const int range = add_value_list(description, {}, {{10, 20}});
        const int five_six = add_value_list(description, {5, 6}, {});
        const int eight = add_value_list(description, {8}, {});
        const int nine = add_value_list(description, {9}, {});
        // A row applies when each argument is found in the list at the same place in the row. The
        // two rows share their first three lists by index and differ in the fourth, 8 against 9.
        const int function = add_function_table(
            description, 4,
            {{{one, range, five_six, eight}, 100}, {{one, range, five_six, nine}, 200}});
        const Operand else_value = has_else ? constant(add_constant(description, -1)) : none();
        description.instructions = {
            instruction(kRecodeReco, constant(function), else_value, rvar(5), 0)};
        // The arguments travel in carrier instructions behind the function, at most three in each.
        // Four arguments need two carriers, which with the function and the end instruction makes
        // the four instructions asserted below.
        for (const auto& carrier : reco_arguments({1, 2, 3, 4}, has_else, 4))
            description.instructions.push_back(carrier);
        description.instructions.push_back(end_instruction());
        // Three arguments in the first carrier, one in the second.
        ASSERT_EQ(description.instructions.size(), 4u);
        LoadedRecodeSet set = load(description);

        struct Case {
            std::vector<double> arguments;
            double expected;
        };
        const double otherwise = has_else ? -1 : 99;  // without ELSE: MD1 of R1
        // Each case that falls through breaks one list: 7 is in neither fourth list, 25 lies above
        // 10-20, and 2 is not the 1 of the first list. The third case, with 10, shows that the
        // lower end of a range belongs to it.
        const Case cases[] = {
            {{1, 15, 6, 8}, 100},
            {{1, 15, 6, 9}, 200},  // the fourth list decides
            {{1, 10, 5, 9}, 200},
            {{1, 15, 6, 7}, otherwise},
            {{1, 25, 6, 8}, otherwise},
            {{2, 15, 6, 8}, otherwise},
        };
        for (const Case& c : cases) {
            std::vector<double> values = c.arguments;
            values.push_back(MissingValue);
            std::vector<RecodeVariableEntry> variables = table(values);
            // MD1 is set to 99 because table() gives MissingValue both as the start value and as
            // MD1; without the change a result left untouched would look like the right one.
            variables[4].md1 = 99;
            run_recode_program(set, variables);
            EXPECT_FALSE(aborted());
            EXPECT_EQ(variables[4].value, c.expected)
                << c.arguments[0] << "," << c.arguments[1] << "," << c.arguments[2] << ","
                << c.arguments[3];
        }
    }
}

TEST_F(RecodeExecutorTest, TableLookupTakesTheFirstMatchingColumn) {
    // R1 = TABLE(V1, V2) with the column key 1 twice; default from the second instruction.
    struct Case {
        Operand default_value;
        double row_key, column_key;
        double expected;
    };
    // The default can be a constant, one of the two missing-data codes, or a variable. In the last
    // case it is V1 itself, so the missing row 30 gives back 30.
    const Case cases[] = {
        {constant(1), 10, 2, 12},
        {constant(1), 20, 1, 21},  // first of the two columns keyed 1
        {constant(1), 30, 1, -9},  // no such row
        {constant(1), 10, 5, -9},  // no such column
        {{0, kOperandRecodeMd1}, 30, 1, MissingValue},
        {{0, kOperandRecodeMd2}, 30, 1, InvalidValue},
        {var(1), 30, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row_key << "," << c.column_key);
        LoadedRecodeSet description;
        description.variables = {1, 2, -1};
        // -9 has to be the first constant added, since the cases refer to it as constant(1).
        add_constant(description, -9);
        const int lookup =
            add_lookup_table(description, {1, 2, 1}, {{10, {11, 12, 13}}, {20, {21, 22, 23}}});
        // The second instruction is a carrier: its first operand is the default and its result
        // operand the variable to fill. Its add opcode is not carried out, as row 10 with column 2
        // gives 12 exactly, with nothing added.
        description.instructions = {
            instruction(kRecodeTabl, var(1), var(2), {lookup, kOperandConstant}, 1),
            instruction(kRecodeAdd, c.default_value, {}, rvar(3), 3),
            end_instruction(),
        };
        LoadedRecodeSet set = load(description);
        std::vector<RecodeVariableEntry> variables = table({c.row_key, c.column_key, 0});
        run_recode_program(set, variables);
        EXPECT_FALSE(aborted());
        EXPECT_EQ(variables[2].value, c.expected);
    }
}

TEST_F(RecodeExecutorTest, BracketsInStoredOrderThenTheDefault) {
    LoadedRecodeSet description;
    description.variables = {1, -1};
    // A bracket is low end, high end and value, with both ends included. The two overlap from 5 to
    // 10, so 7 fits both and gets 1 from the bracket stored first; 15 fits just the second and
    // gets 2.
    const int brackets = add_bracket_table(description, 99, {{0, 10, 1}, {5, 20, 2}});
    const int empty = add_bracket_table(description, 77, {});
    description.instructions = {
        instruction(kRecodeBrac, constant(brackets), var(1), rvar(2), 2),
        end_instruction(),
    };
    LoadedRecodeSet set = load(description);
    struct Case {
        double x, expected;
    };
    const Case cases[] = {{0, 1}, {7, 1}, {10, 1}, {15, 2}, {20, 2}, {25, 99}, {-1, 99}};
    for (const Case& c : cases) {
        std::vector<RecodeVariableEntry> variables = table({c.x, 0});
        run_recode_program(set, variables);
        EXPECT_EQ(variables[1].value, c.expected) << c.x;
    }

    // The same program is pointed at the table without brackets and stored again. With nothing to
    // match, the value 5 goes straight to that table's own default.
    description.instructions[0].op1_index = static_cast<std::int16_t>(empty);
    LoadedRecodeSet no_brackets = load(description);
    std::vector<RecodeVariableEntry> variables = table({5, 0});
    run_recode_program(no_brackets, variables);
    EXPECT_EQ(variables[1].value, 77);
}

// R1 = 0, then IF <rows> THEN R1 = 1: instructions 1 to 3, the condition at row 1.
LoadedRecodeSet condition_set(const std::vector<RecodeLogicRow>& tests) {
    LoadedRecodeSet set;
    set.variables = {1, 2, -1};
    const int zero = add_constant(set, 0);
    const int one = add_constant(set, 1);
    // The extra 1 at the end of the first instruction says that its successor is a logic row and
    // not an instruction. R1 is therefore 0 before the condition is examined, and a false
    // condition leaves that 0 in place.
    set.instructions = {
        instruction(kRecodeAssi, {}, constant(zero), rvar(3), 1, 1),
        instruction(kRecodeAssi, {}, constant(one), rvar(3), 3),
        end_instruction(),
    };
    // The arguments are the target when true and the target when false, each followed by a flag
    // that is 1 for a logic row and 0 for an instruction. Here true goes to instruction 2, which
    // stores 1, and false to instruction 3, the end.
    set.logic_rows = {if_row(2, 0, 3, 0)};
    for (const RecodeLogicRow& row : tests) set.logic_rows.push_back(row);
    set.logic_rows.push_back(closing_row());
    // The count follows the tests passed in. A caller that inserts a row afterwards must raise it
    // too: an empty list gives 3, and one added test makes it 4.
    set.header.truth_cell_count = static_cast<int>(tests.size()) + 3;
    return set;
}

TEST_F(RecodeExecutorTest, ValueListFindsSinglesAndRanges) {
    LoadedRecodeSet description = condition_set({});
    const int list = add_value_list(description, {3, 7}, {{10, 20}, {30, 40}});
    // The test goes between the IF row and the closing row, which has to stay last.
    description.logic_rows.insert(description.logic_rows.begin() + 1,
                                  test_row(kLogicIn, var(1), constant(list)));
    description.header.truth_cell_count = 4;
    LoadedRecodeSet set = load(description);
    struct Case {
        double x;
        double found;
    };
    // 5 lies between the single values 3 and 7 and 25 between the two ranges, so neither may
    // match. 9.99 shows that the value is compared with the lower end 10 as it stands, without
    // rounding.
    const Case cases[] = {{3, 1},  {7, 1}, {10, 1}, {15, 1}, {20, 1},
                          {40, 1}, {5, 0}, {25, 0}, {41, 0}, {9.99, 0}};
    for (const Case& c : cases) {
        std::vector<RecodeVariableEntry> variables = table({c.x, 0, MissingValue});
        run_recode_program(set, variables);
        EXPECT_EQ(variables[2].value, c.found) << c.x;
    }
}

TEST_F(RecodeExecutorTest, ConditionsCombineTheirTests) {
    // Constants: 1 is 0, 2 is 1, 3 is 5.
    const Operand five = constant(3);
    const Operand one = constant(2);
    struct Case {
        const char* what;
        std::vector<RecodeLogicRow> rows;
        double v1, v2;
        double expected;
    };
    // The operator on a row joins its outcome to that of the rows before it: with V1 = 6 and V2 =
    // 0, the first test is true, the second false, and AND gives 0.
    const std::vector<RecodeLogicRow> gt_and_eq = {test_row(kLogicGt, var(1), five),
                                                   test_row(kLogicEq, var(2), one, kLogicAnd)};
    const std::vector<RecodeLogicRow> gt_or_eq = {test_row(kLogicGt, var(1), five),
                                                  test_row(kLogicEq, var(2), one, kLogicOr)};
    const std::vector<RecodeLogicRow> eq_then_not = {test_row(kLogicEq, var(1), five),
                                                     test_row(kLogicNot, cell(0), cell(0))};
    // (V1 EQ 5) OR (V2 EQ 1) through a T/F row on cells 2 and 3.
    const std::vector<RecodeLogicRow> truth = {test_row(kLogicEq, var(1), five),
                                               test_row(kLogicEq, var(2), one),
                                               test_row(kLogicTruth, cell(2), cell(3), kLogicOr)};
    const std::vector<RecodeLogicRow> truth_and = {
        test_row(kLogicEq, var(1), five), test_row(kLogicEq, var(2), one),
        test_row(kLogicTruth, cell(2), cell(3), kLogicAnd)};
    // With cell 0 as its first operand the T/F row takes over cell 2 unchanged. The V2 test in
    // between has no say: V1 = 4 and V2 = 1 give 0.
    const std::vector<RecodeLogicRow> copy_cell = {test_row(kLogicEq, var(1), five),
                                                   test_row(kLogicEq, var(2), one),
                                                   test_row(kLogicTruth, cell(0), cell(2))};
    // A comparison with a missing-data code is plain equality. V1 holding InvalidValue does not
    // equal MD1, which is MissingValue here, although both are codes of the same variable.
    const std::vector<RecodeLogicRow> missing = {
        test_row(kLogicEq, var(1), {0, kOperandRecodeMd1})};
    const std::vector<RecodeLogicRow> invalid = {
        test_row(kLogicEq, var(1), {0, kOperandRecodeMd2})};
    // A cell used as a number is 1 when true. V1 = 6 passes the GT test, so cell 2 equals the
    // constant 1; V1 = 5 does not, and the cell differs from 1.
    const std::vector<RecodeLogicRow> cell_value = {test_row(kLogicGt, var(1), five),
                                                    test_row(kLogicEq, cell(2), one)};
    const Case cases[] = {
        {"GT AND EQ", gt_and_eq, 6, 1, 1},
        {"GT AND EQ", gt_and_eq, 6, 0, 0},
        {"GT AND EQ", gt_and_eq, 4, 1, 0},
        {"GT OR EQ", gt_or_eq, 4, 1, 1},
        {"GT OR EQ", gt_or_eq, 6, 0, 1},
        {"GT OR EQ", gt_or_eq, 4, 0, 0},
        {"NOT", eq_then_not, 5, 0, 0},
        {"NOT", eq_then_not, 4, 0, 1},
        {"T/F OR", truth, 5, 0, 1},
        {"T/F OR", truth, 4, 1, 1},
        {"T/F OR", truth, 4, 0, 0},
        {"T/F AND", truth_and, 5, 0, 0},
        {"T/F AND", truth_and, 5, 1, 1},
        {"T/F copy", copy_cell, 5, 0, 1},
        {"T/F copy", copy_cell, 4, 1, 0},
        {"EQ MissingValue", missing, MissingValue, 0, 1},
        {"EQ MissingValue", missing, InvalidValue, 0, 0},
        {"EQ InvalidValue", invalid, InvalidValue, 0, 1},
        {"cell as a value", cell_value, 6, 0, 1},
        {"cell as a value", cell_value, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " V1 " << c.v1 << " V2 " << c.v2);
        LoadedRecodeSet description = condition_set(c.rows);
        // This must be the first constant added after condition_set, whose 0 and 1 take numbers 1
        // and 2. The rows above already refer to 5 as constant 3.
        add_constant(description, 5);
        LoadedRecodeSet set = load(description);
        std::vector<RecodeVariableEntry> variables = table({c.v1, c.v2, MissingValue});
        run_recode_program(set, variables);
        EXPECT_FALSE(aborted());
        EXPECT_EQ(variables[2].value, c.expected);
    }
}

TEST_F(RecodeExecutorTest, IfRowLeadsToAnotherCondition) {
    // IF V1 GT 5 (then IF V1 LT 10 THEN R1 = 1).
    LoadedRecodeSet description = condition_set({});
    const int five = add_constant(description, 5);
    const int ten = add_constant(description, 10);
    // The first IF row goes to row 3 when true and to instruction 3 when false; the flag after
    // each target tells them apart. V1 = 7 passes both tests and reaches instruction 2. V1 = 12
    // fails at the second IF row and V1 = 3 at the first, and both keep the 0 stored at the start.
    description.logic_rows = {if_row(3, 1, 3, 0), test_row(kLogicGt, var(1), constant(five)),
                              if_row(2, 0, 3, 0), test_row(kLogicLt, var(1), constant(ten)),
                              closing_row()};
    description.header.truth_cell_count = 4;
    LoadedRecodeSet set = load(description);
    for (const auto& [x, expected] :
         std::vector<std::pair<double, double>>{{7, 1}, {12, 0}, {3, 0}}) {
        std::vector<RecodeVariableEntry> variables = table({x, 0, MissingValue});
        run_recode_program(set, variables);
        EXPECT_EQ(variables[2].value, expected) << x;
    }
}

TEST_F(RecodeExecutorTest, EndOfFileIsTrueOnlyOnTheExtraRun) {
    LoadedRecodeSet description = condition_set({test_row(kLogicEof, cell(0), cell(0))});
    description.header.tests_end_of_file = -1;
    LoadedRecodeSet set = load(description);
    EXPECT_EQ(set.header.tests_end_of_file, -1);
    for (const auto& [flag, expected] :
         std::vector<std::pair<int, double>>{{0, 0}, {0, 0}, {-1, 1}, {0, 0}}) {
        // The caller sets this flag in the loaded set before a run; -1 means that the file has
        // ended. The last pair, 0 after -1, shows that the condition follows the current flag and
        // remembers nothing of the run before.
        set.header.RecodeEndOfFileFlag = flag;
        std::vector<RecodeVariableEntry> variables = table({0, 0, MissingValue});
        run_recode_program(set, variables);
        EXPECT_EQ(variables[2].value, expected) << flag;
    }
}

TEST_F(RecodeExecutorTest, FlagsTellTheReaderWhatToDo) {
    struct Case {
        int opcode;
        bool reject, end_of_file, release;
    };
    const Case cases[] = {
        {kRecodeEnd, false, false, false}, {kRecodeRtrn, false, false, false},
        {kRecodeReje, true, false, false}, {kRecodeEndf, false, true, false},
        {kRecodeRele, false, false, true},
    };
    for (const Case& c : cases) {
        LoadedRecodeSet description;
        description.variables = {-1};
        const int two = add_constant(description, 2);
        // The third instruction would store MissingValue in R1. A program that ran on past the
        // second one would therefore lose the 2 that is checked at the end.
        description.instructions = {instruction(kRecodeAssi, {}, constant(two), rvar(1), 2),
                                    instruction(c.opcode, none(2), {}, {}, 0),
                                    instruction(kRecodeAssi, {}, {}, rvar(1), 4),
                                    end_instruction()};
        LoadedRecodeSet set = load(description);
        std::vector<RecodeVariableEntry> variables = table({0});
        const RecodeRunFlags flags = run_recode_program(set, variables);
        EXPECT_FALSE(aborted());
        EXPECT_EQ(flags.reject, c.reject) << c.opcode;
        EXPECT_EQ(flags.end_of_file, c.end_of_file) << c.opcode;
        EXPECT_EQ(flags.release, c.release) << c.opcode;
        EXPECT_EQ(variables[0].value, 2) << c.opcode;  // nothing after the stop ran
    }
}

TEST_F(RecodeExecutorTest, MissingDataBranchUsesTheCaseReaderRule) {
    // =MD of V1 with its MD1 and MD2: missing goes to ROW (R1 = 1), present
    // to the next instruction (R1 = 0).
    LoadedRecodeSet description;
    description.variables = {1, -1};
    const int zero = add_constant(description, 0);
    const int one = add_constant(description, 1);
    // The 3 on the first instruction is where a missing value goes; a value that is present falls
    // through to instruction 2.
    description.instructions = {
        instruction(kRecodeMissingData, var(1), md1_of(1), {1, 0}, 3),
        instruction(kRecodeAssi, {}, constant(zero), rvar(2), 4),
        instruction(kRecodeAssi, {}, constant(one), rvar(2), 4),
        end_instruction(),
    };
    LoadedRecodeSet set = load(description);
    struct Case {
        double md1, md2, value;
        bool missing;
    };
    // A value equal to MD1 is missing. For MD2 the sign decides the direction: with a code of 0 or
    // below, values at or under it are missing, so -3 is missing for MD2 = -1 and 0 is not; with a
    // positive code, values at or above it are, so 100 is missing for MD2 = 100 and 98 is not.
    // InvalidValue acts as a high positive code, which 1.7e9 reaches. MissingValue lies below it
    // and counts as present unless a code covers it.
    const Case cases[] = {
        {9, 0, 0, true},
        {9, 0, -3, true},
        {9, 0, 5, false},
        {9, 0, 9, true},
        {9, InvalidValue, 9, true},
        {9, InvalidValue, InvalidValue, true},
        {9, InvalidValue, 1.7e9, true},
        {9, InvalidValue, MissingValue, false},
        {9, InvalidValue, 5, false},
        {9, InvalidValue, 0, false},
        {9, InvalidValue, -3, false},
        {99, -1, -3, true},
        {99, -1, -1, true},
        {99, -1, 0, false},
        {99, 100, 100, true},
        {99, 100, 98, false},
    };
    for (const Case& c : cases) {
        std::vector<RecodeVariableEntry> variables = table({c.value, MissingValue});
        variables[0].md1 = c.md1;
        variables[0].md2 = c.md2;
        run_recode_program(set, variables);
        EXPECT_FALSE(aborted());
        EXPECT_EQ(variables[1].value, c.missing ? 1 : 0)
            << "MD1 " << c.md1 << " MD2 " << c.md2 << " value " << c.value;
    }
}

TEST_F(RecodeExecutorTest, InstructionLimitStopsEndlessLoops) {
    // R1 = R1 + 1 and GO TO back: 10,000,000 instructions hold 5,000,000 additions.
    LoadedRecodeSet loop;
    loop.variables = {-1};
    const int one = add_constant(loop, 1);
    // One pass takes two instructions, the addition and the GO TO, so the number of additions is
    // half the limit.
    loop.instructions = {instruction(kRecodeAdd, constant(one), rvar(1), rvar(1), 2),
                         goto_instruction(1), end_instruction()};
    LoadedRecodeSet set = load(loop);
    std::vector<RecodeVariableEntry> variables = table({0});
    const RecodeRunFlags flags = run_recode_program(set, variables);
    EXPECT_FALSE(flags.reject || flags.end_of_file || flags.release);
    EXPECT_EQ(variables[0].value, 5'000'000);
    expect_error("Instruction limit exceeded");

    // A lowered limit holds for the runs after it, until it is restored.
    set_recode_instruction_limit(1000);
    set = load(loop);
    variables = table({0});
    run_recode_program(set, variables);
    // The limit is not part of the set and would hold for later tests as well, so it is restored
    // before the checks. 1000 instructions make 500 additions.
    set_recode_instruction_limit(kRecodeInstructionLimit);
    EXPECT_EQ(variables[0].value, 500);
    expect_error("Instruction limit exceeded");

    // An IF row whose targets are itself, with no instruction in between.
    LoadedRecodeSet conditions = condition_set({});
    // Both targets are logic row 1 itself. Steps between logic rows must count toward the limit
    // too, since this loop never comes back to an instruction and could not end otherwise.
    conditions.logic_rows[0] = if_row(1, 1, 1, 1);
    LoadedRecodeSet endless = load(conditions);
    variables = table({0, 0, 0});
    run_recode_program(endless, variables);
    expect_error("Instruction limit exceeded");
}

TEST_F(RecodeExecutorTest, ReleasesOfOneRecordAreLimited) {
    // IF V1 EQ 1 THEN RELEASE.
    LoadedRecodeSet description = condition_set({});
    // The program starts with a jump to logic row 1, so instruction 1 only enters the condition.
    // V1 = 1 leads to the RELEASE in instruction 2, other values to the end.
    description.instructions = {goto_instruction(1, 1),
                                instruction(kRecodeRele, none(1), {}, {}, 0), end_instruction()};
    const int one = add_constant(description, 1);
    description.logic_rows.insert(description.logic_rows.begin() + 1,
                                  test_row(kLogicEq, var(1), constant(one)));
    description.header.truth_cell_count = 4;
    LoadedRecodeSet set = load(description);
    std::vector<RecodeVariableEntry> released = table({1, 0, 0});
    std::vector<RecodeVariableEntry> kept = table({0, 0, 0});

    // Releases are counted across calls, and a run that does not release starts the count again.
    // That is why a second full round passes after the run on kept. The next release in a row goes
    // over the limit: it aborts, and its release flag stays false.
    for (int k = 0; k < kRecodeReleaseLimit; ++k)
        ASSERT_TRUE(run_recode_program(set, released).release);
    EXPECT_FALSE(run_recode_program(set, kept).release);  // the next record
    for (int k = 0; k < kRecodeReleaseLimit; ++k)
        ASSERT_TRUE(run_recode_program(set, released).release);
    EXPECT_FALSE(aborted());
    EXPECT_FALSE(run_recode_program(set, released).release);
    expect_error("Too many RELEASEs");
}

TEST_F(RecodeExecutorTest, RandomDrawsRepeatAfterTheSameSeed) {
    LoadedRecodeSet description;
    description.variables = {-1};
    description.instructions = {instruction(kRecodeRand, {}, {}, rvar(1), 2), end_instruction()};
    LoadedRecodeSet set = load(description);
    // Does not seed: a call goes on from where the generator stands. Each run of the program draws
    // one number, so two calls give the same list only after the same seed.
    auto draws = [&](int count) {
        std::vector<double> values;
        std::vector<RecodeVariableEntry> variables = table({0});
        for (int k = 0; k < count; ++k) {
            run_recode_program(set, variables);
            values.push_back(variables[0].value);
        }
        return values;
    };
    seed_recode_random(5);
    const std::vector<double> first = draws(1000);
    seed_recode_random(5);
    EXPECT_EQ(draws(1000), first);
    seed_recode_random(6);
    EXPECT_NE(draws(1000), first);

    double sum = 0;
    for (double u : first) {
        // Both ends are excluded. A draw of 0 would make a program that takes its LOG abort, as
        // LOG of 0 is an error.
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
        sum += u;
    }
    // One draw has a standard deviation of about 0.289, so the mean of 1000 has a standard error
    // near 0.0091, and five of these are about 0.046. The seed is fixed, so the outcome is the
    // same on each run.
    EXPECT_NEAR(sum / 1000, 0.5, 0.05);  // 5 standard errors of a uniform mean
}

}  // namespace
}  // namespace kalv::core
