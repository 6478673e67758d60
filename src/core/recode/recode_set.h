// Compiled recode sets: the byte format RECODE writes, the session's store of
// compiled sets by number, and the set loaded for input unit set 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::core {

// The 15-word header of a compiled set (word 14 doubles as RecodeEndOfFileFlag).
struct RecodeSetHeader {
    std::int32_t instruction_count = 0;
    std::int32_t logic_row_count = 0;
    std::int32_t constant_count = 0;
    std::int32_t truth_cell_count = 0;
    std::int32_t temporary_count = 0;
    std::int32_t variable_count = 0;
    std::int32_t reserved6 = 0;
    std::int32_t name_count = 0;
    std::int32_t carry_count = 0;
    std::int32_t label_count = 0;
    std::int32_t missing_data_count = 0;
    std::int32_t decimals_count = 0;
    std::int32_t default_decimals = 2;
    std::int32_t tests_end_of_file = 0;
    std::int32_t RecodeEndOfFileFlag = 0;  // set by the case reader before each run
};
inline constexpr int kRecodeSetHeaderBytes = 60;
// The most arguments a function call of a set takes.
inline constexpr int kMaxFunctionArguments = 12;

// `RecodeOpcode`: the instruction codes. Argument instructions of a RECO
// carry -1 (no ELSE) or 1 in the opcode byte.
enum RecodeOpcode : std::int8_t {
    kRecodeAdd, kRecodeSub, kRecodeMult, kRecodeDiv, kRecodeLog, kRecodeSqrt,
    kRecodeAssi, kRecodeExp, kRecodeUneg, kRecodeMissingData, kRecodeTrun,
    kRecodeGoto, kRecodeBrac, kRecodeTabl, kRecodeRand, kRecodeRnd, kRecodeAbs,
    kRecodeEnd, kRecodeRtrn, kRecodeReje, kRecodeReco, kRecodeRele, kRecodeEndf,
    kRecodeErr
};

// `RecodeOperandType`: what an operand's index names.
enum RecodeOperandType : std::int16_t {
    kOperandNone = 0,            // MissingValue; a truth cell in a test row
    kOperandVariable = 1,        // value of Vn at a variable-list position
    kOperandRecodeVariable = 2,  // value of Rn
    kOperandVariableMd1 = 5,
    kOperandRecodeMd1 = 6,  // MissingValue in a test row
    kOperandVariableMd2 = 9,
    kOperandRecodeMd2 = 10,  // InvalidValue in a test row
    kOperandConstant = 16,   // position in the constants part
    kOperandTemporary = 32,
};

// The TEST codes of a logic row.
enum RecodeLogicTest : std::int8_t {
    kLogicTruth, kLogicEq, kLogicNe, kLogicLt, kLogicLe, kLogicGt, kLogicGe,
    kLogicNot, kLogicIn, kLogicEof
};
// The OP codes of a logic row: 1 opens a condition.
enum RecodeLogicOp : std::int8_t { kLogicOpNone, kLogicIf, kLogicOr, kLogicAnd };

struct RecodeInstruction {  // 16 bytes in the file
    std::int16_t op1_index = 0, op1_type = 0;
    std::int16_t op2_index = 0, op2_type = 0;
    std::int16_t result_index = 0, result_type = 0;
    std::int16_t row = 0;      // next instruction, or with tab 1 the IF logic row
    std::int8_t opcode = 0;
    std::int8_t tab = 0;
};

struct RecodeLogicRow {  // 12 bytes in the file
    std::int16_t op1_index = 0, op1_type = 0;
    std::int16_t op2_index = 0, op2_type = 0;
    std::int8_t test = 0;
    std::int8_t op = 0;  // 0 none, 1 IF, 2 OR, 3 AND
};

struct RecodeNameRecord {
    std::int32_t variable = 0;  // negative for Rn
    std::string name;           // 24 characters
};
struct RecodeCategoryLabelRecord {
    std::int32_t variable = 0;
    std::string text;  // 100 characters
};
struct RecodeMissingDataRecord {
    std::int32_t variable = 0;
    std::int32_t md1 = 1500000000;
    std::int32_t md2 = 1600000000;
};
struct RecodeDecimalsRecord {
    std::int32_t variable = 0;
    std::int32_t decimals = 0;
};

// A compiled set in memory: one array per part of the stream.
struct LoadedRecodeSet {
    RecodeSetHeader header;
    std::vector<double> constants;
    std::vector<RecodeInstruction> instructions;
    std::vector<RecodeLogicRow> logic_rows;
    std::vector<std::int32_t> variables;  // +n for Vn, -n for Rn
    std::vector<RecodeNameRecord> names;
    std::vector<std::int32_t> carry;
    std::vector<RecodeCategoryLabelRecord> labels;
    std::vector<RecodeMissingDataRecord> missing_data;
    std::vector<RecodeDecimalsRecord> decimals;
    std::vector<double> temporaries;          // executor scratch
    std::vector<std::uint8_t> truth_cells;    // sized once at load
    // Runs in a row that ended in RELEASE, i.e. releases of the current record;
    // the executor counts it, the case reader zeroes it when a pass starts.
    int release_count = 0;
};

// One row of the RecodeVariableTable that GETDIC builds for the loaded set,
// in the order of the set's variable list.
struct RecodeVariableEntry {
    int destination = 0;  // VariableTable index receiving the recoded value; 0 none
    int source = 0;       // VariableTable index supplying the value; 0 created, -1 carried
    double value = 0.0;
    double md1 = 0.0;
    double md2 = 0.0;
};

// A lookup table's first 8 bytes hold its row count R then its column count
// C as two little-endian 32-bit integers.
void unpack_lookup_table_size(double packed, std::int32_t& rows, std::int32_t& columns);

// The session's compiled sets (the scratch units 2000 + n): a new
// compilation of n replaces the earlier one; they live until the program ends.
void store_recode_set(int number, std::vector<char> bytes);
bool recode_set_defined(int number);
const std::vector<char>* recode_set_bytes(int number);
void remove_recode_set(int number);
void clear_recode_sets();

// Reads compiled set `number` into `set`, checking every count and index;
// reports "Invalid RECODE interface" and sets AbortFlag when it cannot.
// (A set never compiled is the caller's "RECODE n not defined".)
bool load_recode_set(int number, LoadedRecodeSet& set);

}  // namespace kalv::core
