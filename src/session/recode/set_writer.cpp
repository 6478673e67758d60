/*
 * Turns the tables left by the statement compilers into one finished recode set, stores it and
 * lists it on request. resolve_recode_references must run first: it replaces label references,
 * variable numbers and constant positions in the compiler's own tables. write_recode_set then has
 * written_set copy those tables, change row numbers to 1-based and join the two constant regions.
 * The constant positions worked out in the first step fit only the layout built in the second, so
 * moved_constant and written_set must change together. A failed write raises the abort flag.
 */
#include "session/recode/set_writer.h"

#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/recode/recode_set_writer.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string_view>

namespace kalv::session {
namespace {

// While true, write_recode_set takes its failure path without trying to store the set.
bool g_fail_writes = false;

// Indexed by opcode, so the order must follow the opcode numbers. opcode_name deals with -1 and
// with values outside the table before it looks here.
constexpr std::array<std::string_view, 24> kOpcodeNames = {
    " ADD", " SUB", "MULT", " DIV", " LOG", "SQRT", "ASSI", " EXP", "UNEG", " =MD", "TRUN", "GOTO",
    "BRAC", "TABL", "RAND", " RND", " ABS", " END", "RTRN", "REJE", "RECO", "RELE", "ENDF", " ERR"};
// Indexed by the test value of a logic row, as the next table is by its op; print_map checks the
// range of both first.
constexpr std::array<std::string_view, 10> kTestNames = {"T/F", " EQ", " NE", " LT", " LE",
                                                         " GT", " GE", "NOT", " IN", ""};
constexpr std::array<std::string_view, 4> kLogicOpNames = {"", " IF", " OR", "AND"};

bool is_variable_type(int type) { return type >= 1 && type <= 15; }

// A constant position after the top region has moved behind the bottom one.
int moved_constant(const RecodeCompiler& c, int position) {
    // With three bottom constants and a top region starting at 4998, position 4998 becomes 4 and
    // 4999 becomes 5, while 1 to 3 stay as they are.
    const RecodeCounters& n = c.counters;
    return position >= n.constant_top_index
               ? position + n.constant_bottom_count - n.constant_top_index + 1
               : position;
}

// The 1-based position of a signed variable number in the variable list,
// appended when new (so Vn and MD1(Vn) share one position).
int variable_position(RecodeCompiler& c, int number) {
    const auto found = std::find(c.variable_list.begin(), c.variable_list.end(), number);
    if (found != c.variable_list.end())
        return static_cast<int>(found - c.variable_list.begin()) + 1;
    c.variable_list.push_back(number);
    return static_cast<int>(c.variable_list.size());
}

// The type decides how the index is read: a variable number is exchanged for its place in the
// list, a constant position is moved, and other types are left alone. A variable index of 0 names
// no variable and adds nothing to the list.
void renumber_operand(RecodeCompiler& c, std::int16_t& index, std::int16_t type) {
    if (is_variable_type(type) && index != 0)
        index = static_cast<std::int16_t>(variable_position(c, index));
    else if (type == core::kOperandConstant)
        index = static_cast<std::int16_t>(moved_constant(c, index));
}

// On entry the index is the number of a label entry; on return the two fields hold that label's
// own index and kind. The entry must be looked up before the index is overwritten.
void resolve_label(const RecodeCompiler& c, std::int16_t& index, std::int16_t& kind) {
    const RecodeLabel& label = c.labels[static_cast<std::size_t>(index)];
    index = static_cast<std::int16_t>(label.index);
    kind = static_cast<std::int16_t>(label.kind);
}

std::string opcode_name(int opcode) {
    if (opcode == -1) return "ELSE";
    if (opcode < 0 || opcode >= static_cast<int>(kOpcodeNames.size())) return "    ";
    return std::string(kOpcodeNames[static_cast<std::size_t>(opcode)]);
}

std::string type_name(int type) {
    switch (type) {
        case core::kOperandNone: return "LOGI";
        case core::kOperandVariable: return "V";
        case core::kOperandRecodeVariable: return "RV";
        case core::kOperandConstant: return "CONS";
        default: return "err";
    }
}

std::string right_justified(std::string_view text, std::size_t width) {
    // Cutting first keeps the subtraction below from wrapping round. " ADD" in width 5 gives two
    // blanks and ADD.
    text = text.substr(0, width);
    return std::string(width - text.size(), ' ') + std::string(text);
}

// Shows the set as stored, with its 1-based rows and joined constants. The statement labels come
// from the compiler, because the labels inside the set are category labels.
void print_map(const core::LoadedRecodeSet& set, const RecodeCompiler& c) {
    using core::format_int;
    core::print_line("0  OPERAND  TYPE   OPERAND  TYPE   OPERAND  TYPE   OP   TAB  ROW");
    for (const core::RecodeInstruction& in : set.instructions) {
        core::print_line(format_int(in.op1_index, 10) + format_int(in.op1_type, 6) +
                         format_int(in.op2_index, 10) + format_int(in.op2_type, 6) +
                         format_int(in.result_index, 10) + format_int(in.result_type, 6) +
                         right_justified(opcode_name(in.opcode), 5) + format_int(in.tab, 5) +
                         format_int(in.row, 5));
    }
    if (!set.logic_rows.empty()) {
        core::print_line("0     ROW  OPERAND  TYPE   OPERAND  TYPE   TEST    OP");
        int number = 0;
        for (const core::RecodeLogicRow& row : set.logic_rows) {
            // resolve_label leaves a label's kind in the type fields of an IF row, so 0 and 1 are
            // printed there as digits; in other rows the same values are operand types and get a
            // name.
            const bool if_row = row.op == core::kLogicIf;
            const auto name = [&](int type) {
                return if_row && (type == 0 || type == 1) ? std::to_string(type) : type_name(type);
            };
            const std::string test =
                row.test >= 0 && row.test < static_cast<int>(kTestNames.size())
                    ? std::string(kTestNames[static_cast<std::size_t>(row.test)])
                    : "";
            const std::string op = row.op >= 0 && row.op < static_cast<int>(kLogicOpNames.size())
                                       ? std::string(kLogicOpNames[static_cast<std::size_t>(row.op)])
                                       : "";
            core::print_line(format_int(++number, 8) + format_int(row.op1_index, 10) +
                             right_justified(name(row.op1_type), 6) + format_int(row.op2_index, 10) +
                             right_justified(name(row.op2_type), 6) + right_justified(test, 7) +
                             right_justified(op, 7));
        }
    }
    core::print_line("0   CONSTANTS");
    // Numbered from 1, to agree with the constant positions in the operand columns above.
    for (std::size_t k = 0; k < set.constants.size(); ++k)
        core::print_line(format_int(static_cast<long long>(k) + 1, 5) +
                         core::format_general(set.constants[k], 15, 7));
    core::print_line("0VARIABLE");
    for (std::int32_t number : set.variables) {
        std::string field = format_int(number, 7);
        // The minus sign of a negative variable number is shown as R, so -5 is listed as R5.
        core::replace_all_substrings(field, "-", "R");
        core::print_line(field);
    }
    core::print_line("0LABELS");
    for (int k = 0; k < c.counters.label_count; ++k) {
        const RecodeLabel& label = c.labels[static_cast<std::size_t>(k)];
        core::print_line(" " + core::format_text(label.name, 4) + format_int(label.kind, 3) +
                         format_int(label.index, 5));
    }
}

// The set as it is written: positions 1-based, the top region behind the bottom.
core::LoadedRecodeSet written_set(const RecodeCompiler& c) {
    const RecodeCounters& n = c.counters;
    core::LoadedRecodeSet set;
    set.header.truth_cell_count = n.largest_truth_cell + 2;
    set.header.temporary_count = n.temporary_count;
    set.header.default_decimals = n.default_decimals;
    set.header.tests_end_of_file = n.tests_end_of_file ? -1 : 0;

    const auto pool = c.constants.begin();
    // Slot 0 of the pool is left out. The bottom region fills 1 to constant_bottom_count and the
    // top one constant_top_index to kRecodeConstantPoolSize, both inclusive, hence the + 1 in each
    // end iterator. The bottom must go first, as moved_constant assumes.
    set.constants.assign(pool + 1, pool + 1 + n.constant_bottom_count);
    set.constants.insert(set.constants.end(), pool + n.constant_top_index,
                         pool + kRecodeConstantPoolSize + 1);

    set.instructions.assign(c.instructions.begin(), c.instructions.begin() + n.instruction_count);
    // Row 4 becomes 5, and so on. The last instruction, the END that end_set adds, refers to no
    // row and keeps its 0. Writing k + 1 < size() also copes with an empty list, where size() - 1
    // would wrap round.
    for (std::size_t k = 0; k + 1 < set.instructions.size(); ++k) ++set.instructions[k].row;

    // A single logic row counts as none. Otherwise the last row is copied too but not renumbered,
    // just as resolve_recode_references stops before it.
    if (n.logic_row_count > 1) {
        set.logic_rows.assign(c.logic_rows.begin(), c.logic_rows.begin() + n.logic_row_count);
        for (std::size_t k = 0; k + 1 < set.logic_rows.size(); ++k) {
            core::RecodeLogicRow& row = set.logic_rows[k];
            // Only IF rows hold row numbers in their operand fields; raising the others would
            // shift variable and constant positions.
            if (row.op != core::kLogicIf) continue;
            ++row.op1_index;
            ++row.op2_index;
        }
    }
    set.variables = c.variable_list;
    set.names.assign(c.names.begin(), c.names.begin() + n.name_count);
    set.carry = c.carry;
    set.labels.assign(c.category_labels.begin(), c.category_labels.begin() + n.category_label_count);
    set.missing_data.assign(c.missing_data.begin(), c.missing_data.begin() + n.missing_data_count);
    set.decimals.assign(c.decimals.begin(), c.decimals.begin() + n.decimals_count);
    return set;
}

// Set n's scratch unit is closed before it is written again: an earlier
// compilation is gone even when the new one cannot be written.
void discard_recode_set(int number) { core::remove_recode_set(number); }

}  // namespace

// Works in place and must run once per set: afterwards the variable fields hold list positions,
// which a second run would take for variable numbers.
void resolve_recode_references(RecodeCompiler& c) {
    RecodeCounters& n = c.counters;
    // Places are given in order of first use, afresh for each set. Operands V7, V3, V7 make the
    // list 7, 3 and the indices 1, 2, 1.
    c.variable_list.clear();
    for (int i = 0; i < n.instruction_count; ++i) {
        core::RecodeInstruction& in = c.instructions[static_cast<std::size_t>(i)];
        if (in.tab == kLabelUnresolved) {
            // Until now in.row held the number of a label entry; tab and row take over that
            // label's kind and index.
            const RecodeLabel& label = c.labels[static_cast<std::size_t>(in.row)];
            in.tab = static_cast<std::int8_t>(label.kind);
            in.row = static_cast<std::int16_t>(label.index);
        }
        // The indices are held by pointer so that renumbering reaches the instruction, while the
        // types are copies. The order of the three also fixes the order in which new variables
        // enter the list.
        const std::array<std::pair<std::int16_t*, std::int16_t>, 3> operands = {
            std::pair{&in.op1_index, in.op1_type}, std::pair{&in.op2_index, in.op2_type},
            std::pair{&in.result_index, in.result_type}};
        for (std::size_t k = 0; k < operands.size(); ++k) {
            auto [index, type] = operands[k];
            // An index without a type cannot be interpreted. It is reported with row and operand
            // counted from 1, then left unchanged while the loop goes on.
            if (type == core::kOperandNone && *index != 0 && in.opcode < core::kRecodeRtrn &&
                in.opcode != core::kRecodeGoto) {
                core::report_error("FINIS found a zero type code in row " + core::format_int(i + 1, 0) +
                                   " operand " + core::format_int(static_cast<long long>(k) + 1, 0));
            }
            renumber_operand(c, *index, type);
        }
    }
    for (int r = 0; r + 1 < n.logic_row_count; ++r) {
        core::RecodeLogicRow& row = c.logic_rows[static_cast<std::size_t>(r)];
        if (row.op == core::kLogicIf) {
            if (row.op1_type == kLabelUnresolved) resolve_label(c, row.op1_index, row.op1_type);
            if (row.op2_type == kLabelUnresolved) resolve_label(c, row.op2_index, row.op2_type);
            continue;
        }
        renumber_operand(c, row.op1_index, row.op1_type);
        renumber_operand(c, row.op2_index, row.op2_type);
    }
    for (int k = 0; k < n.function_table_count; ++k) {
        // The table lies in the constant pool: row count, argument count, then for each row its
        // argument cells and one result. Two rows of three arguments take 2 + 2 * 4 = 10 cells.
        const int position = c.function_tables[static_cast<std::size_t>(k)];
        const int rows = static_cast<int>(c.constants[static_cast<std::size_t>(position)]);
        const int arguments = static_cast<int>(c.constants[static_cast<std::size_t>(position) + 1]);
        int p = position + 2;
        for (int row = 0; row < rows; ++row) {
            for (int a = 0; a < arguments; ++a, ++p) {
                // An argument cell is itself a pool position, stored as a double, so it moves like
                // a constant operand; the result after it is a plain value and is stepped over.
                double& list = c.constants[static_cast<std::size_t>(p)];
                list = moved_constant(c, static_cast<int>(list));
            }
            ++p;  // the row's result value
        }
    }
}

void write_recode_set(RecodeCompiler& c) {
    discard_recode_set(c.set_number);
    const core::LoadedRecodeSet set = written_set(c);
    bool written = false;
    // A set with more variables than the capacity is handled as a failed write and not stored.
    if (!g_fail_writes && static_cast<int>(set.variables.size()) <= kRecodeMaxTableCapacity) {
        try {
            // Serialising and storing are both inside the guard, and `written` turns true only
            // once both have returned.
            core::store_recode_set(c.set_number, core::serialise_recode_set(set));
            written = true;
        } catch (const std::bad_alloc&) {
            written = false;
        }
    }
    if (!written) {
        // Removes whatever a broken store may have left, so that no partial set stays under this
        // number.
        discard_recode_set(c.set_number);
        core::report_error("FATAL RECODE ERROR: RECODE " + core::format_int(c.set_number, 0) +
                           " could not be written");
        core::set_abort_flag();
        return;
    }
    // Printed after the store has succeeded, so a set that appears in the map has also been
    // written.
    if (c.map_listing) print_map(set, c);
    core::assign_file(c.set_name, recode_statement_source());
}

// A source that is neither the main run file nor a source file leaves the name empty and so counts
// as the console. Trimming and upper-casing serve the comparison alone; another name is returned
// exactly as held.
std::string recode_statement_source() {
    const core::SessionState& state = core::session_state();
    std::string name;
    if (state.StatementSourceUnit == core::kMainRunfileSource)
        name = state.RunfileName;
    else if (state.StatementSourceUnit == core::kSourceFileSource)
        name = core::shared_text().FileNameText;
    const std::string upper = core::to_upper(core::trim(name));
    if (upper.empty() || upper == "UNKNOWN" || upper == "CONOUT$" || upper == "CONIN$")
        return "the console";
    return name;
}

void fail_recode_set_writes_for_testing(bool fail) { g_fail_writes = fail; }

}  // namespace kalv::session
