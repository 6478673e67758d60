/*
 * Checks that a recode set turned into bytes, stored under a number and loaded again comes back
 * equal, and that a damaged one is refused as a whole. Sets are built in memory, written by
 * serialise_recode_set, kept in a store shared by the process and read by load_recode_set, which
 * on refusal returns false, raises the abort flag and leaves no instructions in its target.
 * sound_set supplies one valid set, and the refusal test spoils a fresh copy of it for each case,
 * so the numbers in the cases are measured against its positions and counts.
 */
#include "core/recode/recode_set.h"

#include "core/listing/run_status.h"
#include "file_test_fixture.h"
#include "support/recode_set_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

using namespace kalv::test_support;

// Stored sets are reached through free functions and outlive the test object. Clearing them on
// both sides of a test keeps a set stored under number 1 in one test from being found by the next.
class RecodeSetTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        clear_recode_sets();
    }
    void TearDown() override {
        clear_recode_sets();
        FileLayerTest::TearDown();
    }
};

// Positions of the tables in the sound set below.
struct Pool {
    // Positions count from 1 while set.constants counts from 0: the value list begins at
    // constants[list - 1], and position constants.size() + 1 is the first one past the pool.
    int five, list, bracket, lookup, function;
};

// A set that uses every kind of index the loader checks: V1, V2, R1; one
// temporary; an IF with an IN test; TABL, RECO, BRAC, a computed GOTO, =MD.
LoadedRecodeSet sound_set(Pool& pool) {
    LoadedRecodeSet set;
    // Operands name a variable by its place in this list, counted from 1, not by its number:
    // rvar(3) means the entry -1, which is R1. With three entries, position 4 is the first to be
    // refused.
    set.variables = {1, 2, -1};
    pool.five = add_constant(set, 5);
    pool.list = add_value_list(set, {3}, {{10, 20}});
    pool.bracket = add_bracket_table(set, 0, {{0, 10, 1}});
    pool.lookup = add_lookup_table(set, {1, 2}, {{10, {11, 12}}});
    pool.function = add_function_table(set, 1, {{{pool.list}, 7}});
    set.header.temporary_count = 1;
    set.header.truth_cell_count = 4;
    // The numbers at the right count from 1, and ROW values and IF targets use the same count, so
    // an inserted instruction means renumbering them. Some instructions own those after them,
    // which must not be jumped into: 4 completes the TABL at 3, and 6 holds the arguments of the
    // RECO at 5. The computed GOTO at 8 has 2 in its result index, which claims 9 and 10 as its
    // targets.
    set.instructions = {
        instruction(kRecodeAdd, constant(pool.five), var(1), temp(1), 2),  // 1
        instruction(kRecodeAssi, none(), temp(1), rvar(3), 1, 1),          // 2: IF row 1
        instruction(kRecodeTabl, var(1), var(2), {pool.lookup, kOperandConstant}, 1),  // 3
        instruction(kRecodeAdd, constant(pool.five), none(), rvar(3), 5),              // 4
        instruction(kRecodeReco, constant(pool.function), none(), rvar(3), 0),         // 5
        reco_arguments({1}, false, 7)[0],                                              // 6
        instruction(kRecodeBrac, constant(pool.bracket), var(1), rvar(3), 8),          // 7
        instruction(kRecodeGoto, none(8), var(2), {2, 0}, 0),                          // 8
        goto_instruction(11),                                                          // 9
        goto_instruction(11),                                                          // 10
        instruction(kRecodeMissingData, var(1), md1_of(1), {1, 0}, 12),                // 11
        end_instruction(),                                                             // 12
    };
    // The IF leads to instruction 3 or 12. The 0 after each target marks it as an instruction,
    // where a 1 would make it a row of this table. The loader also insists on an IF row at the
    // end, which the closing row provides.
    set.logic_rows = {if_row(3, 0, 12, 0), test_row(kLogicIn, var(1), constant(pool.list)),
                      closing_row()};
    return set;
}

TEST_F(RecodeSetTest, MinimalSetLoads) {
    LoadedRecodeSet written;
    written.instructions = {end_instruction()};
    const std::vector<char> bytes = serialise_recode_set(written);
    ASSERT_EQ(bytes.size(), 76u);  // the header and one instruction
    store_recode_set(1, bytes);

    LoadedRecodeSet loaded;
    ASSERT_TRUE(load_recode_set(1, loaded));
    EXPECT_FALSE(aborted());
    EXPECT_EQ(loaded.header.instruction_count, 1);
    EXPECT_EQ(loaded.header.logic_row_count, 0);
    ASSERT_EQ(loaded.instructions.size(), 1u);
    EXPECT_EQ(loaded.instructions[0].opcode, kRecodeEnd);
    EXPECT_TRUE(loaded.logic_rows.empty());
    EXPECT_TRUE(loaded.constants.empty());
    EXPECT_TRUE(loaded.variables.empty());
}

TEST_F(RecodeSetTest, ReadsEveryPartBackFieldForField) {
    Pool pool;
    LoadedRecodeSet written = sound_set(pool);
    // sound_set leaves these parts empty, so they are filled here to have them in the stream too.
    // They name R1 by its number -1, not by its position 3 in the variable list.
    written.names = {{-1, "INCOME GROUP"}};
    written.carry = {-1};
    written.labels = {{-1, "1 LOW"}, {-1, "2 HIGH"}};
    written.missing_data = {{-1, 9, 99}};
    written.decimals = {{-1, 3}};
    written.header.default_decimals = 0;
    written.header.tests_end_of_file = -1;
    std::vector<char> bytes = serialise_recode_set(written);
    bytes[56] = 7;  // word 14 is ignored on reading
    store_recode_set(2, bytes);

    LoadedRecodeSet loaded;
    ASSERT_TRUE(load_recode_set(2, loaded));
    EXPECT_EQ(loaded.header.instruction_count, 12);
    EXPECT_EQ(loaded.header.logic_row_count, 3);
    EXPECT_EQ(loaded.header.default_decimals, 0);
    EXPECT_EQ(loaded.header.tests_end_of_file, -1);
    EXPECT_EQ(loaded.header.RecodeEndOfFileFlag, 0);
    EXPECT_EQ(loaded.constants, written.constants);
    EXPECT_EQ(loaded.variables, written.variables);
    ASSERT_EQ(loaded.instructions.size(), written.instructions.size());
    for (std::size_t k = 0; k < loaded.instructions.size(); ++k) {
        const RecodeInstruction& a = loaded.instructions[k];
        const RecodeInstruction& b = written.instructions[k];
        EXPECT_TRUE(a.op1_index == b.op1_index && a.op1_type == b.op1_type &&
                    a.op2_index == b.op2_index && a.op2_type == b.op2_type &&
                    a.result_index == b.result_index && a.result_type == b.result_type &&
                    a.row == b.row && a.opcode == b.opcode && a.tab == b.tab)
            << "instruction " << k + 1;
    }
    ASSERT_EQ(loaded.logic_rows.size(), 3u);
    EXPECT_EQ(loaded.logic_rows[1].test, kLogicIn);
    EXPECT_EQ(loaded.logic_rows[1].op2_index, pool.list);
    EXPECT_EQ(loaded.logic_rows[2].op, kLogicIf);
    ASSERT_EQ(loaded.names.size(), 1u);
    EXPECT_EQ(loaded.names[0].variable, -1);
    // Texts come back at a fixed width with blanks on the right: 12 + 12 = 24 characters for a
    // name, and 6 + 94 = 100 for the label below.
    EXPECT_EQ(loaded.names[0].name, "INCOME GROUP" + std::string(12, ' '));
    EXPECT_EQ(loaded.carry, std::vector<std::int32_t>{-1});
    ASSERT_EQ(loaded.labels.size(), 2u);
    EXPECT_EQ(loaded.labels[1].text, "2 HIGH" + std::string(94, ' '));
    ASSERT_EQ(loaded.missing_data.size(), 1u);
    EXPECT_EQ(loaded.missing_data[0].md1, 9);
    EXPECT_EQ(loaded.missing_data[0].md2, 99);
    ASSERT_EQ(loaded.decimals.size(), 1u);
    EXPECT_EQ(loaded.decimals[0].decimals, 3);
    EXPECT_EQ(loaded.temporaries.size(), 1u);
    EXPECT_EQ(loaded.truth_cells.size(), 4u);
}

TEST_F(RecodeSetTest, RefusesUnsoundSets) {
    struct Case {
        const char* what;
        // change works on the set before it is serialised, edit on the finished bytes. Either may
        // be empty, so the loop tests them before calling.
        std::function<void(LoadedRecodeSet&, const Pool&)> change;
        std::function<void(std::vector<char>&)> edit = {};  // of the written stream
    };
    const Case cases[] = {
        {"stream one byte short", {}, [](auto& b) { b.pop_back(); }},
        {"instruction count larger than what follows", {}, [](auto& b) { b[0] = 13; }},
        {"stream shorter than the header", {}, [](auto& b) { b.resize(59); }},
        {"no instruction", [](auto& s, auto&) { s.instructions.clear(); }},
        {"variable position beyond the list",
         [](auto& s, auto&) { s.instructions[0].op2_index = 4; }},
        {"MD1 position 0", [](auto& s, auto&) { s.instructions[10].op2_index = 0; }},
        {"constant beyond the pool",
         [](auto& s, auto&) {
             s.instructions[0].op1_index = static_cast<std::int16_t>(s.constants.size() + 1);
         }},
        {"temporary beyond its count", [](auto& s, auto&) { s.instructions[0].result_index = 2; }},
        {"temporary count out of reach", [](auto& s, auto&) { s.header.temporary_count = 40000; }},
        {"ROW beyond the instructions", [](auto& s, auto&) { s.instructions[6].row = 13; }},
        {"ROW 0", [](auto& s, auto&) { s.instructions[0].row = 0; }},
        {"jump into a TABL pair", [](auto& s, auto&) { s.instructions[0].row = 4; }},
        {"jump into RECO arguments", [](auto& s, auto&) { s.instructions[0].row = 6; }},
        {"TAB 1 to a test row", [](auto& s, auto&) { s.instructions[1].row = 2; }},
        {"TAB 1 to the closing row",
         [](auto& s, auto&) {
             s.instructions[1].row = 3;
             // The last row gets valid targets here, so that the refusal comes from TAB 1 leading
             // to the row that closes the table and not from the row's contents.
             s.logic_rows[2] = if_row(12, 0, 12, 0);
         }},
        {"unresolved label (TAB 2)", [](auto& s, auto&) { s.instructions[1].tab = 2; }},
        {"IF target beyond the instructions",
         [](auto& s, auto&) { s.logic_rows[0].op1_index = 13; }},
        {"IF target beyond the rows",
         [](auto& s, auto&) {
             // Type 1 turns the target from an instruction into a logic row. Target 5 would do as
             // an instruction, since there are 12, but the table has 3 rows.
             s.logic_rows[0].op1_index = 5;
             s.logic_rows[0].op1_type = 1;
         }},
        {"truth cells too few for the condition",
         [](auto& s, auto&) { s.header.truth_cell_count = 2; }},
        {"truth cell beyond its count",
         [](auto& s, auto&) { s.logic_rows[1] = test_row(kLogicTruth, cell(0), cell(4)); }},
        {"table not closed by an IF row", [](auto& s, auto&) { s.logic_rows.pop_back(); }},
        {"unknown test code", [](auto& s, auto&) { s.logic_rows[1].test = 10; }},
        {"value list longer than the pool",
         [](auto& s, const Pool& p) {
             // This count is smaller than the pool, yet the list starts no earlier than position
             // 2, so its first cell and the size - 1 cells after it reach at least position size +
             // 1. A check of the count alone would pass it; the start has to be added in.
             s.constants[p.list - 1] = static_cast<double>(s.constants.size() - 1);
         }},
        {"value list count beyond the pool",
         [](auto& s, const Pool& p) { s.constants[p.list - 1] = 1000; }},
        {"value list count not whole", [](auto& s, const Pool& p) { s.constants[p.list] = 0.5; }},
        {"bracket count negative", [](auto& s, const Pool& p) { s.constants[p.bracket] = -1; }},
        {"lookup table larger than the pool",
         [](auto& s, const Pool& p) { s.constants[p.lookup - 1] = packed_table_size(1000, 2); }},
        // Sizes at the top of the 32-bit range: checked in 64-bit, without overflow.
        {"lookup table of 2^31-1 columns",
         [](auto& s, const Pool& p) { s.constants[p.lookup - 1] = packed_table_size(1, 2147483647); }},
        {"lookup table of 2^31-1 rows and columns",
         [](auto& s, const Pool& p) {
             // The product of the two sizes is 2^62 - 2^32 + 1, which fits in 64 bits, while its
             // low 32 bits are just 1 and would look like a tiny table.
             s.constants[p.lookup - 1] = packed_table_size(2147483647, 2147483647);
         }},
        {"RECO with 13 arguments", [](auto& s, const Pool& p) { s.constants[p.function] = 13; }},
        {"RECO value list beyond the pool",
         [](auto& s, const Pool& p) {
             s.constants[p.function + 1] = static_cast<double>(s.constants.size() + 1);
         }},
        {"RECO argument position 0", [](auto& s, auto&) { s.instructions[5].op1_index = 0; }},
        {"computed GOTO targets beyond the end",
         [](auto& s, auto&) { s.instructions[7].result_index = 5; }},
        {"computed GOTO with a negative count",
         [](auto& s, auto&) { s.instructions[7].result_index = -1; }},
        {"=MD position beyond the list",
         [](auto& s, auto&) { s.instructions[10].result_index = 4; }},
    };
    {
        Pool pool;
        store_recode_set(1, serialise_recode_set(sound_set(pool)));
        LoadedRecodeSet loaded;
        ASSERT_TRUE(load_recode_set(1, loaded)) << "the sound set itself";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The abort flag stays up after a refusal, so without this reset the next case would find
        // it already raised.
        run_status() = RunStatus{};
        Pool pool;
        LoadedRecodeSet written = sound_set(pool);
        if (c.change) c.change(written, pool);
        std::vector<char> bytes = serialise_recode_set(written);
        if (c.edit) c.edit(bytes);
        store_recode_set(1, bytes);

        LoadedRecodeSet loaded;
        // An instruction is put in beforehand so that the check for an empty vector shows that a
        // refused load clears its target.
        loaded.instructions = {end_instruction()};
        EXPECT_FALSE(load_recode_set(1, loaded));
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(loaded.instructions.empty());
    }
    const std::vector<std::string> lines = printed();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ***** Invalid RECODE interface"),
              static_cast<long>(std::size(cases)));
}

TEST_F(RecodeSetTest, LaterCompilationReplacesTheSet) {
    LoadedRecodeSet first;
    first.instructions = {end_instruction()};
    LoadedRecodeSet second;
    second.variables = {4};
    second.instructions = {instruction(kRecodeAssi, none(), none(), var(1), 2), end_instruction()};
    store_recode_set(3, serialise_recode_set(first));
    // Storing under a number in use replaces the earlier set. The two instructions read back below
    // rule out that the first set was kept, which would give one, or that the two were joined,
    // which would give three.
    store_recode_set(3, serialise_recode_set(second));

    EXPECT_TRUE(recode_set_defined(3));
    EXPECT_FALSE(recode_set_defined(7));
    EXPECT_EQ(recode_set_bytes(7), nullptr);
    LoadedRecodeSet loaded;
    ASSERT_TRUE(load_recode_set(3, loaded));
    EXPECT_EQ(loaded.instructions.size(), 2u);
    EXPECT_EQ(loaded.variables, std::vector<std::int32_t>{4});

    clear_recode_sets();
    EXPECT_FALSE(recode_set_defined(3));
}

}  // namespace
}  // namespace kalv::core
