// Builds compiled recode sets for tests: describe the set as a
// core::LoadedRecodeSet (instructions, logic rows, constants, variable list,
// declarations), then serialise it to the exact byte stream RECODE writes.
//
//   core::LoadedRecodeSet set;
//   set.variables = {1, -1};                                  // V1, R1
//   const int three = add_constant(set, 3);
//   set.instructions = {instruction(core::kRecodeAdd, constant(three), var(1), rvar(2), 2),
//                       end_instruction()};
//   core::store_recode_set(1, serialise_recode_set(set));
#pragma once

#include "core/recode/recode_set.h"
#include "core/recode/recode_set_writer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kalv::test_support {

struct Operand {
    int index = 0;
    int type = 0;
};
inline Operand none(int index = 0) { return {index, core::kOperandNone}; }
inline Operand var(int position) { return {position, core::kOperandVariable}; }
inline Operand rvar(int position) { return {position, core::kOperandRecodeVariable}; }
inline Operand md1_of(int position) { return {position, core::kOperandVariableMd1}; }
inline Operand md2_of(int position) { return {position, core::kOperandVariableMd2}; }
inline Operand constant(int position) { return {position, core::kOperandConstant}; }
inline Operand temp(int number) { return {number, core::kOperandTemporary}; }
// A truth cell in a test row.
inline Operand cell(int number) { return {number, core::kOperandNone}; }

// `row` is the next instruction (1-based), or with tab 1 an IF logic row.
inline core::RecodeInstruction instruction(int opcode, Operand op1, Operand op2, Operand result,
                                           int row, int tab = 0) {
    core::RecodeInstruction in;
    in.op1_index = static_cast<std::int16_t>(op1.index);
    in.op1_type = static_cast<std::int16_t>(op1.type);
    in.op2_index = static_cast<std::int16_t>(op2.index);
    in.op2_type = static_cast<std::int16_t>(op2.type);
    in.result_index = static_cast<std::int16_t>(result.index);
    in.result_type = static_cast<std::int16_t>(result.type);
    in.row = static_cast<std::int16_t>(row);
    in.opcode = static_cast<std::int8_t>(opcode);
    in.tab = static_cast<std::int8_t>(tab);
    return in;
}
inline core::RecodeInstruction end_instruction() {
    return instruction(core::kRecodeEnd, {}, {}, {}, 0);
}
inline core::RecodeInstruction goto_instruction(int row, int tab = 0) {
    return instruction(core::kRecodeGoto, {}, {}, {}, row, tab);
}

// An IF row; a target of kind 0 is an instruction, of kind 1 an IF row.
inline core::RecodeLogicRow if_row(int true_target, int true_kind, int false_target,
                                   int false_kind) {
    core::RecodeLogicRow r;
    r.op1_index = static_cast<std::int16_t>(true_target);
    r.op1_type = static_cast<std::int16_t>(true_kind);
    r.op2_index = static_cast<std::int16_t>(false_target);
    r.op2_type = static_cast<std::int16_t>(false_kind);
    r.op = core::kLogicIf;
    return r;
}
// The empty IF row that closes the table.
inline core::RecodeLogicRow closing_row() { return if_row(0, 0, 0, 0); }
inline core::RecodeLogicRow test_row(int test, Operand a, Operand b, int op = core::kLogicOpNone) {
    core::RecodeLogicRow r;
    r.op1_index = static_cast<std::int16_t>(a.index);
    r.op1_type = static_cast<std::int16_t>(a.type);
    r.op2_index = static_cast<std::int16_t>(b.index);
    r.op2_type = static_cast<std::int16_t>(b.type);
    r.test = static_cast<std::int8_t>(test);
    r.op = static_cast<std::int8_t>(op);
    return r;
}

// Constant-pool builders: each appends and gives the 1-based position.
inline int add_constant(core::LoadedRecodeSet& set, double value) {
    set.constants.push_back(value);
    return static_cast<int>(set.constants.size());
}
inline int add_value_list(core::LoadedRecodeSet& set, const std::vector<double>& singles,
                          const std::vector<std::pair<double, double>>& ranges) {
    const int position = add_constant(set, static_cast<double>(singles.size()));
    add_constant(set, static_cast<double>(ranges.size()));
    for (double s : singles) add_constant(set, s);
    for (const auto& [low, high] : ranges) {
        add_constant(set, low);
        add_constant(set, high);
    }
    return position;
}
// Brackets are (low, high, value) triples.
inline int add_bracket_table(core::LoadedRecodeSet& set, double default_value,
                             const std::vector<std::array<double, 3>>& brackets,
                             bool has_else = false) {
    const int position = add_constant(set, default_value);
    add_constant(set, static_cast<double>(brackets.size()));
    add_constant(set, has_else ? 1.0 : 0.0);
    for (const auto& b : brackets)
        for (double x : b) add_constant(set, x);
    return position;
}
// The first 8 bytes hold R and C as two little-endian 32-bit integers.
inline double packed_table_size(std::int32_t rows, std::int32_t columns) {
    const std::uint64_t bits =
        static_cast<std::uint32_t>(rows) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(columns)) << 32);
    return std::bit_cast<double>(bits);
}
struct LookupRow {
    double key;
    std::vector<double> values;  // one per column
};
inline int add_lookup_table(core::LoadedRecodeSet& set, const std::vector<double>& column_keys,
                            const std::vector<LookupRow>& rows) {
    const int position =
        add_constant(set, packed_table_size(static_cast<std::int32_t>(rows.size()),
                                            static_cast<std::int32_t>(column_keys.size())));
    for (double k : column_keys) add_constant(set, k);
    for (const LookupRow& r : rows) {
        add_constant(set, r.key);
        for (double v : r.values) add_constant(set, v);
    }
    return position;
}
struct FunctionRow {
    std::vector<int> lists;  // one value-list position per argument
    double result;
};
inline int add_function_table(core::LoadedRecodeSet& set, int arguments,
                              const std::vector<FunctionRow>& rows) {
    const int position = add_constant(set, static_cast<double>(rows.size()));
    add_constant(set, arguments);
    for (const FunctionRow& r : rows) {
        for (int list : r.lists) add_constant(set, list);
        add_constant(set, r.result);
    }
    return position;
}
// The argument instructions of a RECO: three variable positions each.
inline std::vector<core::RecodeInstruction> reco_arguments(const std::vector<int>& positions,
                                                           bool has_else, int row, int tab = 0) {
    std::vector<core::RecodeInstruction> carriers;
    for (std::size_t k = 0; k < positions.size(); k += 3) {
        auto at = [&](std::size_t j) {
            return j < positions.size() ? var(positions[j]) : Operand{};
        };
        const bool last = k + 3 >= positions.size();
        carriers.push_back(instruction(has_else ? 1 : -1, at(k), at(k + 1), at(k + 2),
                                       last ? row : 0, last ? tab : 0));
    }
    return carriers;
}

// The byte stream of `set`: the product's own serialiser.
using core::serialise_recode_set;

}  // namespace kalv::test_support
