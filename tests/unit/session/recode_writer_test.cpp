// Completing a compiled set: label resolution, operand renumbering, the bytes
// written into the session store, a failed write, the source entry, MAP.
#include "session/recode/set_writer.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/recode/recode_set_writer.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "session/recode/compiler_state.h"
#include "support/capture_window.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

class RecodeWriterTest : public ::testing::Test {
protected:
    // The settings, shared text, stored sets and file assignments are shared by the whole process,
    // so they are cleared before the compiler is prepared. The work arrays are allocated before
    // the set is started.
    void SetUp() override {
        test_support::reset_session();
        // The directory comes back in the source entry that a successful write makes.
        core::session_settings().DataDirectory = "/data/";
        core::shared_text() = core::SharedTextBuffers{};
        core::clear_recode_sets();
        core::clear_file_assignments();
        fail_recode_set_writes_for_testing(false);
        allocate_recode_work(c_, 1000);
        start_recode_set(c_);
    }
    void TearDown() override {
        // The failure switch outlives the fixture, so it is turned off here too; otherwise a test
        // that stops early would make later writes fail.
        fail_recode_set_writes_for_testing(false);
        core::clear_recode_sets();
    }

    // A shared constant in the top region of the pool.
    int top_constant(double value) {
        // The region grows downwards, hence the decrement before use: the first constant goes to
        // position 10000 and the next to 9999. The returned position is provisional, since
        // resolving moves the region behind the bottom one.
        const int position = --c_.counters.constant_top_index;
        c_.constants[static_cast<std::size_t>(position)] = value;
        return position;
    }
    // The row passed on is the 0-based index of the following instruction. For the first
    // instruction that is 1, which the written set shows as 2.
    int append(PackedOperand op1, PackedOperand op2, PackedOperand result, int opcode) {
        return add_arith_instruction(c_, op1, 0, op2, 0, result, 0, opcode, 0,
                                     c_.counters.instruction_count + 1);
    }
    // R1 = V3 * 2 as the expression compiler leaves it, then END.
    void compile_r1_is_v3_times_2() {
        c_.set_number = 5;
        c_.set_name = recode_set_name(5);
        const int two = top_constant(2.0);
        // Operands are packed as index and type, with type 16 for a constant, 1 for a V variable,
        // 2 for an R variable and 32 for a temporary. Until the set is resolved, a variable's
        // index is its own number, so V3 is 3 and R1 is -1.
        append(pack_operand(two, 16), pack_operand(3, 1), pack_operand(1, 32), core::kRecodeMult);
        append(0, pack_operand(1, 32), pack_operand(-1, 2), core::kRecodeAssi);
        add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
        // Set by hand, because the expression compiler that would count temporaries isn't
        // involved.
        c_.counters.temporary_count = 1;
    }

    test_support::ScopedCaptureWindow window_;
    RecodeCompiler c_;
};

// Appends the low byte first, whatever the byte order of the machine. The shift keeps the sign, so
// -1 in 4 bytes becomes four FF bytes, and 16 in 2 bytes becomes 10 00.
void put(std::vector<char>& out, std::int64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// The expected bytes are built without the writer's own code, so a change in field order or width
// shows up here even if reading and writing still agree with each other.
TEST_F(RecodeWriterTest, WritesTheExactStreamOfASet) {
    compile_r1_is_v3_times_2();
    resolve_recode_references(c_);
    write_recode_set(c_);
    ASSERT_FALSE(core::aborted());

    // Built by hand from the format: 60-byte header, one constant, three
    // 16-byte instructions (ROW 1-based except END's), the variable list.
    std::vector<char> expected;
    // Fifteen 4-byte words make up the 60-byte header.
    for (int word : {3, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 2, 0, 0}) put(expected, word, 4);
    put(expected, static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(2.0)), 8);
    // Three index and type pairs come first, then the row, all 2 bytes wide, then opcode and TAB
    // in one byte each: 7 * 2 + 2 = 16. The constant has moved from position 10000 to 1, and V3
    // and R1 have become places 1 and 2.
    const int instructions[3][9] = {
        {1, 16, 1, 1, 1, 32, 2, core::kRecodeMult, 0},
        {0, 0, 1, 32, 2, 2, 3, core::kRecodeAssi, 0},
        {0, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0},
    };
    for (const auto& in : instructions) {
        for (int k = 0; k < 7; ++k) put(expected, in[k], 2);
        put(expected, in[7], 1);
        put(expected, in[8], 1);
    }
    // The variable list turns places back into variable numbers: place 1 is V3 and place 2 is R1.
    put(expected, 3, 4);
    put(expected, -1, 4);

    const std::vector<char>* written = core::recode_set_bytes(5);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->size(), 60u + 8u + 3u * 16u + 2u * 4u);
    EXPECT_EQ(*written, expected);

    core::LoadedRecodeSet loaded;
    ASSERT_TRUE(core::load_recode_set(5, loaded));
    EXPECT_EQ(loaded.variables, (std::vector<std::int32_t>{3, -1}));
    EXPECT_EQ(loaded.constants, (std::vector<double>{2.0}));
    // Loading and serialising again must reproduce the stream byte for byte, so no field may get
    // lost on the way in.
    EXPECT_EQ(core::serialise_recode_set(loaded), expected);
}

// One record of each optional part, plus a lone END, shows what each adds to the stream. The
// entries name R1 as -1, but there is no variable list in the total because no operand uses a
// variable.
TEST_F(RecodeWriterTest, RecordsOfEveryPartHaveTheirSizes) {
    c_.counters.default_decimals = 4;
    c_.names[0] = {-1, std::string(24, 'N')};
    c_.counters.name_count = 1;
    c_.carry = {-1};
    c_.counters.carry_count = 1;
    c_.category_labels[0] = {-1, "1=A" + std::string(97, ' ')};
    c_.counters.category_label_count = 1;
    c_.missing_data[0] = {-1, 9, 1600000000};
    c_.counters.missing_data_count = 1;
    c_.decimals[0] = {-1, 3};
    c_.counters.decimals_count = 1;
    add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
    resolve_recode_references(c_);
    write_recode_set(c_);

    const std::vector<char>* written = core::recode_set_bytes(1);
    ASSERT_NE(written, nullptr);
    // In order these are the header, END, a name of 4 + 24 bytes, one carry number, a category
    // label of 4 + 100 bytes, the missing-data record and the decimals record.
    EXPECT_EQ(written->size(), 60u + 16u + 28u + 4u + 104u + 12u + 8u);
    core::LoadedRecodeSet loaded;
    ASSERT_TRUE(core::load_recode_set(1, loaded));
    EXPECT_EQ(loaded.header.default_decimals, 4);
    EXPECT_EQ(loaded.header.logic_row_count, 0);
    EXPECT_EQ(loaded.header.truth_cell_count, 2);
    ASSERT_EQ(loaded.missing_data.size(), 1u);
    EXPECT_EQ(loaded.missing_data[0].md1, 9);
    ASSERT_EQ(loaded.decimals.size(), 1u);
    EXPECT_EQ(loaded.decimals[0].decimals, 3);
    EXPECT_EQ(loaded.carry, (std::vector<std::int32_t>{-1}));
}

TEST_F(RecodeWriterTest, ResolvesLabelsAndMakesJumpsOneBased) {
    // IF V1 EQ 1 THEN GOTO L ; R1=V2 ; L RETURN, the set beginning with the
    // condition: instruction 0 stays the GOTO into IF row 0.
    RecodeCounters& n = c_.counters;
    // L is referred to before it is defined, so the reference has to stay open until resolving.
    const RecodeLabelReference target = reference_label_name(c_, "L");
    const int one = top_constant(1.0);
    n.define_labels_pending = true;
    add_logic_row(c_, pack_operand(1, 1), pack_operand(one, 16), core::kLogicEq, 0);
    std::string end_name;
    const RecodeLabelReference end = new_generated_label(c_, end_name);
    // Row 0 belongs to the IF itself and the comparison follows in row 1. op1 gets the target for
    // true, label L, and op2 the target for false, the generated label.
    core::RecodeLogicRow& if_row = c_.logic_rows[0];
    if_row.op1_index = static_cast<std::int16_t>(target.index);
    if_row.op1_type = static_cast<std::int16_t>(target.kind);
    if_row.op2_index = static_cast<std::int16_t>(end.index);
    if_row.op2_type = static_cast<std::int16_t>(end.kind);
    add_logic_row(c_, 0, 0, 0, core::kLogicIf);
    n.largest_truth_cell = 2;
    // The generated label goes to the next instruction appended, so a false condition continues at
    // R1=V2. It needs define_labels_pending set as well.
    n.second_label_pending = true;
    n.second_label = end_name;
    n.define_labels_pending = true;
    append(0, pack_operand(2, 1), pack_operand(-1, 2), core::kRecodeAssi);  // R1=V2 at @  1
    // L is attached to the RETURN in the same way, here as the statement's own label, padded with
    // blanks to four characters.
    n.statement_has_label = true;
    n.statement_label = "L   ";
    n.define_labels_pending = true;
    append(pack_operand(3, 0), 0, 0, core::kRecodeRtrn);  // L RETURN
    add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
    ASSERT_EQ(c_.error_code, 0);

    resolve_recode_references(c_);
    write_recode_set(c_);
    core::LoadedRecodeSet set;
    ASSERT_TRUE(core::load_recode_set(1, set));
    // The test adds three instructions itself; the GOTO in front of them comes with the condition.
    ASSERT_EQ(set.instructions.size(), 4u);
    EXPECT_EQ(set.instructions[0].opcode, core::kRecodeGoto);
    // TAB 1 marks the GOTO as a jump into the logic rows, and row 0 of the IF is written as 1.
    EXPECT_EQ(set.instructions[0].tab, 1);
    EXPECT_EQ(set.instructions[0].row, 1);
    ASSERT_EQ(set.logic_rows.size(), 3u);
    EXPECT_EQ(set.logic_rows[0].op1_index, 3);  // L: instruction 3
    EXPECT_EQ(set.logic_rows[0].op1_type, 0);
    EXPECT_EQ(set.logic_rows[0].op2_index, 2);  // @  1: instruction 2
    EXPECT_EQ(set.logic_rows[0].op2_type, 0);
    // Instructions are renumbered before the logic rows: V1 comes third.
    EXPECT_EQ(set.logic_rows[1].op1_index, 3);
    EXPECT_EQ(set.logic_rows[1].op2_index, 1);  // the constant moved to position 1
    EXPECT_EQ(set.logic_rows[1].op2_type, 16);
    EXPECT_EQ(set.logic_rows[2].op, core::kLogicIf);  // the trailing row stays empty
    EXPECT_EQ(set.logic_rows[2].op1_index, 0);
    EXPECT_EQ(set.header.truth_cell_count, 4);
    // V2 and R1 come from the ASSI, and V1 follows because its single use is in a logic row.
    EXPECT_EQ(set.variables, (std::vector<std::int32_t>{2, -1, 1}));
    // One constant, four instructions, three 12-byte rows, three variables.
    const std::vector<char>& bytes = *core::recode_set_bytes(1);
    EXPECT_EQ(bytes.size(), 60u + 8u + 4u * 16u + 3u * 12u + 3u * 4u);
    EXPECT_EQ(core::serialise_recode_set(set), bytes);
}

TEST_F(RecodeWriterTest, TopRegionMovesBehindTheBottomWithTheListsInFunctionTables) {
    // A RECODE-function table at the bottom (R 1, M 1, list position, value)
    // whose value list (S 1, N 0, the value 7) lies in the top region.
    RecodeCounters& n = c_.counters;
    // The list is stored back to front because positions go down: 7 at 10000, 0 at 9999 and 1 at
    // 9998. Read upwards from 9998 it is 1, 0, 7.
    const int seven = top_constant(7.0);
    top_constant(0.0);
    const int list = top_constant(1.0);
    EXPECT_EQ(seven, 10000);
    // The bottom region counts up from position 1, so slot 0 of the array stays unused and the
    // table takes positions 1 to 4. Its third word holds the list's position as a number.
    for (double value : {1.0, 1.0, static_cast<double>(list), 5.0})
        c_.constants[static_cast<std::size_t>(++n.constant_bottom_count)] = value;
    // Registers the table's start. The position stored inside the table is plain data in the pool,
    // so resolving needs to know where such tables lie in order to adjust it.
    c_.function_tables[static_cast<std::size_t>(n.function_table_count++)] = 1;
    append(pack_operand(1, 16), 0, pack_operand(-1, 2), core::kRecodeReco);
    add_arith_instruction(c_, pack_operand(1, 1), 0, 0, 0, 0, 0, -1, 0,
                          c_.counters.instruction_count + 1);
    add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
    resolve_recode_references(c_);
    write_recode_set(c_);

    core::LoadedRecodeSet set;
    ASSERT_TRUE(core::load_recode_set(1, set));
    // With four words at the bottom, position 9998 becomes 5 and the third word changes with it.
    // The fourth word is also 5, but that is the row's value and stays as it was.
    EXPECT_EQ(set.constants, (std::vector<double>{1, 1, 5, 5, 1, 0, 7}));
    EXPECT_EQ(set.instructions[1].op1_index, 2);  // V1 after R1 in the variable list
}

// An index of 5 with type 0 names no kind of operand. It is reported with its row and operand
// number, but it doesn't stop the set from being written.
TEST_F(RecodeWriterTest, ReportsAZeroTypeOperandAndStillWrites) {
    append(pack_operand(5, 0), pack_operand(1, 1), pack_operand(-1, 2), core::kRecodeAdd);
    add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, so the message must come from resolving
    // and not from the write.
    resolve_recode_references(c_);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("FINIS found a zero type code in row 1 operand 1"), std::string::npos)
        << reported;
    write_recode_set(c_);
    EXPECT_TRUE(core::recode_set_defined(1));
}

// A failed write must not leave an earlier set under the same number, since later commands would
// then run outdated code without notice. Set 6 has 61 bytes and shows that other sets are not
// touched.
TEST_F(RecodeWriterTest, AFailedWriteLeavesTheSetAbsent) {
    core::store_recode_set(5, std::vector<char>(60, 0));  // an earlier set 5
    core::store_recode_set(6, std::vector<char>(61, 0));
    compile_r1_is_v3_times_2();
    resolve_recode_references(c_);
    fail_recode_set_writes_for_testing(true);
    ::testing::internal::CaptureStderr();
    write_recode_set(c_);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_NE(reported.find("FATAL RECODE ERROR: "), std::string::npos) << reported;
    EXPECT_FALSE(core::recode_set_defined(5));
    ASSERT_TRUE(core::recode_set_defined(6));
    EXPECT_EQ(core::recode_set_bytes(6)->size(), 61u);
    // No source is entered either, so the file assignments don't name a set that isn't there.
    EXPECT_EQ(core::find_assigned_file("R  5"), "");
}

// The entry is the data directory followed by the source's name, stored under the set name R  5.
TEST_F(RecodeWriterTest, TheSourceIsEnteredUnderTheSetName) {
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::session_state().RunfileName = "job.run";
    compile_r1_is_v3_times_2();
    resolve_recode_references(c_);
    write_recode_set(c_);
    EXPECT_EQ(core::find_assigned_file("R  5"), "/data/job.run");

    // The set, already resolved, is written a second time as it stands, and the new source
    // replaces the old one. Statements from the command screen have no file, so a fixed text takes
    // the place of the name.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    write_recode_set(c_);
    EXPECT_EQ(core::find_assigned_file("R  5"), "/data/the console");
}

// The listing shows the set after resolving: places instead of variable numbers in the
// instructions, the constant at position 1, and rows counted from 1 with 0 for END. The variable
// list then gives V3 as 3 and R1 by name.
TEST_F(RecodeWriterTest, MapListsTheSetAsWritten) {
    compile_r1_is_v3_times_2();
    c_.map_listing = true;
    resolve_recode_references(c_);
    write_recode_set(c_);
    // The window shows column 1 (carriage control) as a blank.
    const std::vector<std::string> expected = {
        "",
        "   OPERAND  TYPE   OPERAND  TYPE   OPERAND  TYPE   OP   TAB  ROW",
        "         1    16         1     1         1    32 MULT    0    2",
        "         0     0         1    32         2     2 ASSI    0    3",
        "         0     0         0     0         0     0  END    0    0",
        "",
        "    CONSTANTS",
        "    1   2.000000",
        "",
        " VARIABLE",
        "      3",
        "     R1",
        "",
        " LABELS",
    };
    // The whole window is compared, so an extra, missing or reordered line fails the test. The
    // LABELS heading is printed even though this set has no labels.
    EXPECT_EQ(window_->lines, expected);
}

}  // namespace
}  // namespace kalv::session
