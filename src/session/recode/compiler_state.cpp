/*
 * Maintains the tables of the RECODE set being compiled: it appends instructions and logic rows,
 * ties labels to them and reads variable references. allocate_recode_work must run before
 * start_recode_set, which writes the first instruction and logic row into the sized tables. In
 * those tables the counters, not the vector sizes, tell which entries are in use. Labels wait
 * behind flags until the first instruction or logic row of a statement is appended, which then
 * defines them. Failures leave a code in the shared state, so callers must test recode_failed
 * before they use a result.
 */
#include "session/recode/compiler_state.h"

#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace kalv::session {
namespace {

using core::is_digit;

// A label name as the table keeps it: 4 characters, blank-padded.
std::string label_key(std::string name) {
    // Resizing both pads and cuts: "A" gets three blanks, and a fifth character is dropped. Names
    // must pass through here before they are compared.
    name.resize(4, ' ');
    return name;
}

int find_label(const RecodeCompiler& c, const std::string& key) {
    // Entries from label_count on are unused and may hold old names, so the search stops there.
    for (int k = 0; k < c.counters.label_count; ++k)
        if (c.labels[static_cast<std::size_t>(k)].name == key) return k;
    return -1;
}

// Enters a new label; -1 with code 67 (fatal) when the table is full.
int append_label(RecodeCompiler& c, const std::string& key, int index, int kind) {
    if (c.counters.label_count >= c.label_capacity) {
        set_recode_error(c, kRecodeErrTooManyLabels);
        return -1;
    }
    const int entry = c.counters.label_count++;
    RecodeLabel& label = c.labels[static_cast<std::size_t>(entry)];
    // An unresolved label carries its own entry number instead of a target, and the `index`
    // argument is ignored. The third label entered this way gets index 2, kind 2, so a jump that
    // refers to it can be traced back to the table.
    label = {key, kind == kLabelUnresolved ? entry : index, kind};
    return entry;
}

void define_one_label(RecodeCompiler& c, const std::string& name, int index, int kind) {
    const std::string key = label_key(name);
    const int entry = find_label(c, key);
    if (entry < 0) {
        append_label(c, key, index, kind);
        return;
    }
    RecodeLabel& label = c.labels[static_cast<std::size_t>(entry)];
    if (label.kind != kLabelUnresolved) {
        set_recode_error(c, kRecodeErrLabelTwice);
        return;
    }
    // The name was referenced before its definition. Filling in the same entry keeps its number,
    // so references already handed out still lead to it.
    label.index = index;
    label.kind = kind;
}

core::RecodeInstruction make_instruction(PackedOperand op1, int op1_type, PackedOperand op2,
                                         int op2_type, PackedOperand result, int result_type,
                                         int opcode, int tab, int row) {
    // An explicit type of 0 means "use the packed type", so kOperandNone cannot be forced through
    // this argument.
    const auto type_of = [](PackedOperand operand, int explicit_type) {
        return static_cast<std::int16_t>(explicit_type > 0 ? explicit_type : operand_type(operand));
    };
    core::RecodeInstruction in;
    in.op1_index = static_cast<std::int16_t>(operand_index(op1));
    in.op1_type = type_of(op1, op1_type);
    in.op2_index = static_cast<std::int16_t>(operand_index(op2));
    in.op2_type = type_of(op2, op2_type);
    in.result_index = static_cast<std::int16_t>(operand_index(result));
    in.result_type = type_of(result, result_type);
    in.row = static_cast<std::int16_t>(row);
    in.opcode = static_cast<std::int8_t>(opcode);
    in.tab = static_cast<std::int8_t>(tab);
    return in;
}

}  // namespace

char statement_char(const RecodeCompiler& c, int position) {
    // Answering a blank outside the text lets scanners look one character ahead before they test
    // the range.
    if (position < 1 || position > statement_length(c)) return ' ';
    return c.statement[static_cast<std::size_t>(position - 1)];
}

int statement_length(const RecodeCompiler& c) { return static_cast<int>(c.statement.size()); }

void set_recode_error(RecodeCompiler& c, int code) {
    if (c.error_code == 0) c.error_code = code;
}

bool recode_failed(const RecodeCompiler& c) { return c.error_code != 0 || core::aborted(); }

int add_arith_instruction(RecodeCompiler& c, PackedOperand op1, int op1_type, PackedOperand op2,
                          int op2_type, PackedOperand result, int result_type, int opcode, int tab,
                          int row) {
    RecodeCounters& n = c.counters;
    if (n.instruction_count >= c.instruction_capacity) {
        set_recode_error(c, kRecodeErrInstructionTableFull);
        return -1;
    }
    const int index = n.instruction_count++;
    c.instructions[static_cast<std::size_t>(index)] =
        make_instruction(op1, op1_type, op2, op2_type, result, result_type, opcode, tab, row);
    // Clearing the flag first gives the labels to this instruction only, not to later ones of the
    // statement. Clearing condition_started lets the next logic row begin a new condition and
    // check the instruction before it for fall-through. If a label fails, the instruction is
    // already counted; the frame's restored counters take it back.
    if (n.define_labels_pending) {
        n.define_labels_pending = false;
        n.condition_started = false;
        define_label(c, index, kLabelInstruction);
        if (recode_failed(c)) return -1;
    }
    return index;
}

int add_logic_row(RecodeCompiler& c, PackedOperand op1, PackedOperand op2, int test, int op) {
    RecodeCounters& n = c.counters;
    if (n.logic_row_count >= c.logic_row_capacity) {
        set_recode_error(c, kRecodeErrLogicTableFull);
        return -1;
    }
    const int index = n.logic_row_count++;
    core::RecodeLogicRow& row = c.logic_rows[static_cast<std::size_t>(index)];
    row = {};
    row.op1_index = static_cast<std::int16_t>(operand_index(op1));
    row.op1_type = static_cast<std::int16_t>(operand_type(op1));
    row.op2_index = static_cast<std::int16_t>(operand_index(op2));
    row.op2_type = static_cast<std::int16_t>(operand_type(op2));
    row.test = static_cast<std::int8_t>(test);
    row.op = static_cast<std::int8_t>(op);

    // The condition's IF row: the nearest one above the new row.
    int if_row = std::max(index - 1, 0);
    // The search starts above the new row, so an IF row appended here is not taken for its own
    // condition's start. With an IF in row 0 and a test in row 1, appending row 2 looks at row 1
    // and stops at row 0.
    while (if_row > 0 && c.logic_rows[static_cast<std::size_t>(if_row)].op != core::kLogicIf)
        --if_row;
    // With no instruction yet, the initial GOTO of instruction 0 stays and leads into IF row 0.
    if (n.instruction_count == 0) n.instruction_count = 1;
    if (n.define_labels_pending) {
        n.define_labels_pending = false;
        // The label goes to the IF row, not the new row, so that a jump to it evaluates the
        // condition from its beginning.
        define_label(c, if_row, kLabelIfRow);
        if (recode_failed(c)) return -1;
    }
    // Only the first row of a condition redirects. With 5 instructions, the last has index 4 and
    // falls through when its tab is 0 and its row is 5; it then gets the IF row and tab 1, which
    // marks the row as a logic row. An instruction that leads elsewhere keeps its target.
    if (!n.condition_started) {
        core::RecodeInstruction& last = c.instructions[static_cast<std::size_t>(n.instruction_count - 1)];
        if (last.tab == 0 && last.row == n.instruction_count) {
            last.row = static_cast<std::int16_t>(if_row);
            last.tab = 1;
        }
    }
    n.condition_started = true;
    return index;
}

void define_label(RecodeCompiler& c, int index, int kind) {
    RecodeCounters& n = c.counters;
    // Both labels can wait for the same place. Each flag is dropped before its label is entered,
    // so no label is defined twice, and an error in the first leaves the second undone.
    if (n.statement_has_label) {
        n.statement_has_label = false;
        define_one_label(c, n.statement_label, index, kind);
        if (recode_failed(c)) return;
    }
    if (n.second_label_pending) {
        n.second_label_pending = false;
        define_one_label(c, n.second_label, index, kind);
    }
}

RecodeLabelReference reference_label(RecodeCompiler& c, int first, int last) {
    // A reversed range stands for an empty name, as when nothing follows the keyword.
    if (first > last) {
        set_recode_error(c, kRecodeErrUndefinedLabel);
        return {};
    }
    std::string name;
    for (int p = first; p <= last; ++p) name += statement_char(c, p);
    return reference_label_name(c, name);
}

RecodeLabelReference reference_label_name(RecodeCompiler& c, const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) {
        set_recode_error(c, kRecodeErrUndefinedLabel);
        return {};
    }
    // Only four characters count, so "ABCDE" and "ABCD" are the same label.
    const std::string key = label_key(name.substr(0, 4));
    int entry = find_label(c, key);
    if (entry < 0) entry = append_label(c, key, 0, kLabelUnresolved);
    if (entry < 0) return {};
    const RecodeLabel& label = c.labels[static_cast<std::size_t>(entry)];
    // For a defined label this is its target; otherwise it is the entry number with kind 2, to be
    // resolved once the label is defined.
    return {label.index, label.kind};
}

RecodeLabelReference new_generated_label(RecodeCompiler& c, std::string& name) {
    ++c.counters.generated_label_counter;
    // The counter in three columns already makes a 4-character key, as "@  7", so label_key is not
    // needed.
    name = "@" + core::format_int(c.counters.generated_label_counter, 3);
    const int entry = append_label(c, name, 0, kLabelUnresolved);
    if (entry < 0) return {};
    return {entry, kLabelUnresolved};
}

bool r_variable_defined(const RecodeCompiler& c, int number) {
    const auto begin = c.r_variables.begin();
    // The vector is filled to its capacity, so only the counted part may be searched.
    const auto end = begin + c.counters.r_variable_count;
    return std::find(begin, end, number) != end;
}

void define_r_variable(RecodeCompiler& c, int number) {
    if (r_variable_defined(c, number)) return;
    if (c.counters.r_variable_count >= c.r_variable_capacity) {
        set_recode_error(c, kRecodeErrTooManyRVariables);
        return;
    }
    c.r_variables[static_cast<std::size_t>(c.counters.r_variable_count++)] = number;
}

PackedOperand parse_variable_reference(RecodeCompiler& c, int position, int last, int& next,
                                       int error_code) {
    // On an error `next` stays at `position`, and no character counts as consumed.
    next = position;
    const char letter = statement_char(c, position);
    int p = position + 1;
    long number = 0;
    bool too_large = false;
    while (p <= last && is_digit(statement_char(c, p))) {
        number = number * 10 + (statement_char(c, p) - '0');
        if (number > kRecodeMaxVariableNumber) too_large = true;
        // Holding the number at 32768 keeps a long run of digits from overflowing: the next step
        // reaches at most 327689 before it is set back. The digits are still read to their end.
        if (too_large) number = kRecodeMaxVariableNumber + 1;
        ++p;
    }
    // The test on p catches a letter with no digit after it.
    if ((letter != 'V' && letter != 'R') || p == position + 1 || number < 1 || too_large) {
        set_recode_error(c, error_code);
        return 0;
    }
    next = p;
    const int value = static_cast<int>(number);
    return letter == 'V' ? pack_operand(value, core::kOperandVariable)
                         : pack_operand(-value, core::kOperandRecodeVariable);
}

std::vector<std::int32_t> parse_recode_variable_list(RecodeCompiler& c, int first, int last,
                                                     int capacity) {
    // An error also returns an empty list, as does a range with first > last, so only
    // recode_failed tells the two apart.
    std::vector<std::int32_t> list;
    const auto signed_number = [](PackedOperand operand) {
        return static_cast<std::int32_t>(operand_index(operand));
    };
    int p = first;
    while (p <= last) {
        int next = p;
        const PackedOperand from = parse_variable_reference(c, p, last, next);
        if (recode_failed(c)) return {};
        std::int32_t low = signed_number(from);
        std::int32_t high = low;
        p = next;
        if (p <= last && statement_char(c, p) == '-') {
            const char letter = statement_char(c, p + 1);
            // The end of a range needs its own letter: V1-V3 is accepted, V1-3 is not.
            if (p + 1 > last || (letter != 'V' && letter != 'R')) {
                set_recode_error(c, kRecodeErrRange);
                return {};
            }
            const PackedOperand to = parse_variable_reference(c, p + 1, last, next);
            if (recode_failed(c)) return {};
            if (operand_type(to) != operand_type(from)) {
                set_recode_error(c, kRecodeErrRange);
                return {};
            }
            high = signed_number(to);
            p = next;
        }
        // The step follows the signed numbers: V5-V3 gives 5, 4, 3, and R2-R4 gives -2, -3, -4.
        const int step = high >= low ? 1 : -1;
        // The end is tested after the push, so both ends are included and a single reference is
        // entered once. The capacity test before each push stops a wide range early.
        for (std::int32_t v = low;; v += step) {
            if (static_cast<int>(list.size()) >= capacity) {
                set_recode_error(c, kRecodeErrListTooLong);
                return {};
            }
            list.push_back(v);
            if (v == high) break;
        }
        if (p > last) break;
        // A comma in the last position is an error, since an item must follow it.
        if (statement_char(c, p) != ',' || p == last) {
            set_recode_error(c, kRecodeErrRange);
            return {};
        }
        ++p;
    }
    return list;
}

void allocate_recode_work(RecodeCompiler& c, int max_variables) {
    const int maxv = std::max(max_variables, 1);
    const auto capped = [](long long value) {
        return static_cast<int>(std::min<long long>(value, kRecodeMaxTableCapacity));
    };
    c.instruction_capacity = capped(std::max(maxv, 4000));
    c.logic_row_capacity = capped(std::max(maxv, 3000));
    c.r_variable_capacity = capped(std::max(maxv, 3000));
    c.variable_list_capacity = capped(std::max(maxv, 3000));
    c.list_capacity = std::max(5 * maxv, 2500);
    // MaxVariables 400 gives the floor of 2500, 1000 gives 5000, and 10000 would give 50000 but is
    // cut to 32767.
    c.label_capacity = capped(std::max(5LL * maxv, 2500LL));
    c.declaration_capacity = maxv;
    c.instructions.assign(static_cast<std::size_t>(c.instruction_capacity), {});
    c.logic_rows.assign(static_cast<std::size_t>(c.logic_row_capacity), {});
    // One more than the pool size, because positions run from 1 to 10000 and element 0 is unused.
    c.constants.assign(kRecodeConstantPoolSize + 1, 0.0);
    c.r_variables.assign(static_cast<std::size_t>(c.r_variable_capacity), 0);
    c.variable_list.clear();
    c.variable_list.reserve(static_cast<std::size_t>(c.variable_list_capacity));
    c.labels.assign(static_cast<std::size_t>(c.label_capacity), {});
    c.named_tables.assign(kRecodeMaxNamedTables, {});
    c.function_tables.assign(kRecodeMaxFunctionTables, 0);
    c.names.assign(static_cast<std::size_t>(c.declaration_capacity), {});
    c.category_labels.assign(static_cast<std::size_t>(c.declaration_capacity), {});
    c.missing_data.assign(static_cast<std::size_t>(c.declaration_capacity), {});
    c.decimals.assign(static_cast<std::size_t>(c.declaration_capacity), {});
}

void start_recode_set(RecodeCompiler& c) {
    // Resetting the counters is enough to empty the counted tables; their old entries stay in
    // memory and are overwritten as new ones are appended. The saved copy is reset too, so a
    // restore cannot bring back counts of the previous set.
    c.counters = RecodeCounters{};
    c.saved_counters = c.counters;
    c.set_number = 1;
    c.set_name = recode_set_name(1);
    c.map_listing = false;
    c.error_code = 0;
    c.carry.clear();
    c.variable_list.clear();
    // Instruction 0 leads into IF row 0 when the program begins with a
    // condition; the first appended instruction replaces it otherwise.
    core::RecodeInstruction initial;
    initial.opcode = core::kRecodeGoto;
    // Tab 1 makes row 0 a logic row, not an instruction.
    initial.tab = 1;
    initial.row = 0;
    c.instructions[0] = initial;
    core::RecodeLogicRow first_row;
    first_row.op = core::kLogicIf;
    c.logic_rows[0] = first_row;
}

std::string recode_set_name(int number) { return "R" + core::format_int(number, 3); }

PackedOperand new_temporary(RecodeCompiler& c) {
    RecodeCounters& n = c.counters;
    ++n.statement_temporaries;
    // Numbers start again at 1 in each statement, so statements share temporaries and the set
    // needs only the largest count: statements that use 3 and then 2 leave 3.
    n.temporary_count = std::max(n.temporary_count, n.statement_temporaries);
    return pack_operand(n.statement_temporaries, core::kOperandTemporary);
}

}  // namespace kalv::session
