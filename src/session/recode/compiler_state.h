// The RECODE compiler's state: the set being compiled in memory (instruction
// table, logic rows, constant pool, labels, declarations), its counters, and
// the frame routines every statement compiler uses: the appenders, labels,
// R variables, variable references and lists, error codes.
//
// Conventions for statement compilers:
// - The statement is `RecodeCompiler::statement`: upper case outside quotes,
//   blanks squeezed out, no label. Positions are 1-based and ranges inclusive
//   (first..last); statement_char gives ' ' outside the text.
// - A failing check calls set_recode_error(c, code) and returns; callers test
//   recode_failed(c) after each call and return. The frame then restores the
//   counters saved before the statement, so a failed statement leaves nothing.
// - Instruction and logic-row indices, ROW and jump targets are 0-based while
//   compiling; the writer makes them 1-based. An instruction that falls
//   through has ROW = its own index + 1.
// - Operands are packed: index in the low 16 bits, RecodeOperandType in the
//   high 16 bits. Before resolution Vn is (n, 1), Rn (-n, 2), MD1(Vn) (n, 5),
//   MD1(Rn) (-n, 6), MD2(Vn) (n, 9), MD2(Rn) (-n, 10), a constant (pool
//   position, 16), a temporary (k, 32), none (0, 0).
// - Before each statement the frame clears statement_temporaries and sets
//   define_labels_pending (with statement_has_label and statement_label when
//   the line has a label), so the statement's first instruction or IF row
//   defines its label and any pending second label.
// - RAND(n) seeds the executor's generator at compile time with
//   core::seed_recode_random(n).
#pragma once

#include "core/recode/recode_set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::session {

using PackedOperand = std::int32_t;

constexpr PackedOperand pack_operand(int index, int type) {
    return static_cast<PackedOperand>((static_cast<std::uint32_t>(type) << 16) |
                                      (static_cast<std::uint32_t>(index) & 0xFFFFu));
}
constexpr int operand_index(PackedOperand operand) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(operand) & 0xFFFFu);
}
constexpr int operand_type(PackedOperand operand) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(operand) >> 16);
}

// Fixed limits of the language.
inline constexpr int kRecodeMaxVariableNumber = 32767;
inline constexpr int kRecodeMaxSetNumber = 999;
inline constexpr int kRecodeConstantPoolSize = 10000;
inline constexpr int kRecodeMaxTableCapacity = 32767;  // 16-bit indices in the file
inline constexpr int kRecodeMaxExpressionElements = 200;
inline constexpr int kRecodeMaxParenthesisNesting = 19;
inline constexpr int kRecodeMaxFunctionNesting = 25;
inline constexpr int kRecodeMaxNamedTables = 50;
inline constexpr int kRecodeMaxFunctionTables = 50;
inline constexpr int kRecodeMaxFunctionArguments = 12;
inline constexpr int kRecodeMaxStatementLength = 5000;

// `RecodeErrorCode` values that statement compilers report (the message of
// each is set_recode_error_message's). Fatal ones end the command.
enum RecodeError : int {
    kRecodeErrNone = 0,
    kRecodeErrHeader = 1,                 // "in RECODE statement" (after "Syntax error")
    kRecodeErrNoStatements = 2,           // "No RECODE statements"
    kRecodeErrColumnOne = 3,              // "Statement length 0 or starts in column 1"
    kRecodeErrConstant = 4,               // "constant field or operator error or bad variable number"
    kRecodeErrSyntax = 5,                 // "Syntax error"
    kRecodeErrParenthesis = 6,            // "Missing or unbalanced parenthesis"
    kRecodeErrComma = 7,                  // "Missing comma"
    kRecodeErrUnidentified = 9,           // "Unidentified statement type"
    kRecodeErrLabelTwice = 10,            // "Label used twice"
    kRecodeErrUndefinedLabel = 11,        // "Undefined label" (fatal)
    kRecodeErrUndefinedR = 12,            // "Undefined R variable"
    kRecodeErrTableNameMissing = 13,
    kRecodeErrTableNotDefined = 14,
    kRecodeErrVariableReference = 15,     // "Missing or incorrect variable reference or variable number too large"
    kRecodeErrNullVariableList = 16,
    kRecodeErrOperandOrder = 18,          // "Incorrect order of operands and operators"
    kRecodeErrExpression = 19,            // "Error expression"
    kRecodeErrUndefinedRInExpression = 20,
    kRecodeErrExpressionParenthesis = 21,
    kRecodeErrInvalidElement = 22,
    kRecodeErrAfterInlist = 23,
    kRecodeErrMissingEquals = 24,
    kRecodeErrFunctionArguments = 25,
    kRecodeErrVariableNotPositive = 26,
    kRecodeErrList = 27,                  // "list"
    kRecodeErrRange = 28,                 // "Missing comma, misplaced dash, or invalid range"
    kRecodeErrListTooLong = 29,
    kRecodeErrWordTOrE = 30,
    kRecodeErrBracketRule = 31,
    kRecodeErrTableDimension = 32,
    kRecodeErrCombineCount = 33,
    kRecodeErrCombine = 35,
    kRecodeErrDummyKeyword = 36,
    kRecodeErrConditionCount = 37,
    kRecodeErrExpressionElements = 38,
    kRecodeErrElse = 39,
    kRecodeErrIfThen = 40,
    kRecodeErrMisplacedGoto = 41,
    kRecodeErrClauseStatement = 42,
    kRecodeErrNullCondition = 43,
    kRecodeErrNot = 46,
    kRecodeErrTooManyDeclarations = 47,
    kRecodeErrNameKeyword = 48,
    kRecodeErrPrimes = 49,
    kRecodeErrLabelPair = 50,
    kRecodeErrLabelTooLong = 51,
    kRecodeErrFunctionTableUndefined = 52,
    kRecodeErrTableDefined = 53,
    kRecodeErrTableKeyword = 54,
    kRecodeErrIncompleteTable = 55,
    kRecodeErrRowLength = 56,
    kRecodeErrDuplicateTable = 57,
    kRecodeErrParenthesizedTest = 58,
    kRecodeErrNullFunctionExpression = 59,
    kRecodeErrFunctionNesting = 60,
    kRecodeErrTooManyConstants = 61,      // fatal
    kRecodeErrTooManyRVariables = 62,     // fatal
    kRecodeErrExpressionTooLarge = 63,
    kRecodeErrLogicTableFull = 64,        // fatal
    kRecodeErrInstructionTableFull = 65,  // fatal
    kRecodeErrNesting = 66,               // fatal
    kRecodeErrTooManyLabels = 67,         // fatal
    kRecodeErrNamedTables = 69,           // fatal
    kRecodeErrStatements = 70,            // fatal
    kRecodeErrFunctionTables = 71,        // fatal
    kRecodeErrFatalSyntax = 72,           // no text: "FATAL RECODE ERROR: Syntax error"
    kRecodeErrNdecValue = 77,
    kRecodeErrNdecKeyword = 78,
    kRecodeErrNdecParenthesis = 79,
};

// Statement kinds found by classify_recode_statement.
enum class RecodeStatementKind {
    RecodeFunction, Combine, Branch, Select, Label, Mdata, Name, Table, Goto, If,
    Continue, Return, Reject, Assignment, Endfile, Error, Release, Carry, Dummy,
    Ndec, Unidentified
};

// `RecodeLabelTable` entry. kind 0: index of an instruction; 1: of an IF row;
// 2: referenced, not yet defined (index = the entry's own 0-based number).
struct RecodeLabel {
    std::string name;  // 4 characters, blank-padded
    int index = 0;
    int kind = 0;
};
inline constexpr int kLabelInstruction = 0;
inline constexpr int kLabelIfRow = 1;
inline constexpr int kLabelUnresolved = 2;

// Where a label reference leads: (index, kind) as in RecodeLabel.
struct RecodeLabelReference {
    int index = 0;
    int kind = 0;
};

// Named-table registry entry.
struct RecodeNamedTable {
    std::string name;  // 4 characters
    int start = 0;     // pool position
    int word = 0;      // argument count of a RECODE function, 0 bracket, 16 TABLE
    int kind = 0;      // 15 RECODE function, 1 bracket table, 2 TABLE
};

// One element of an expression (`ExpressionElements`): kind 0 operand (value
// packed), -1 "(", -2 ")", > 0 an operator's priority (value its opcode or
// test code).
struct ExpressionElement {
    int position = 0;
    std::int32_t value = 0;
    int kind = 0;
};

// The counters of the set; the frame saves them before each statement and
// restores them when the statement fails.
struct RecodeCounters {
    int statement_number = 0;
    int instruction_count = 0;         // 0 until the first append (instruction 0 = initial GOTO)
    int logic_row_count = 1;           // row 0 is the first, empty IF row
    int constant_bottom_count = 0;     // positions 1..bottom used
    int constant_top_index = kRecodeConstantPoolSize + 1;  // positions top..10000 used
    int temporary_count = 0;           // the largest temporary number of any statement
    int statement_temporaries = 0;     // temporaries used by the current statement
    int r_variable_count = 0;
    int label_count = 0;
    int generated_label_counter = 0;   // "@" + counter in three columns
    int named_table_count = 0;
    int function_table_count = 0;
    int name_count = 0;
    int carry_count = 0;
    int category_label_count = 0;
    int missing_data_count = 0;
    int decimals_count = 0;
    int largest_truth_cell = 0;
    int default_decimals = 2;
    bool tests_end_of_file = false;
    // Label flags.
    bool statement_has_label = false;   // `statement_label` waits to be defined
    bool define_labels_pending = false; // define pending labels at the next instruction or IF row
    bool second_label_pending = false;  // `second_label` waits to be defined at the same place
    bool condition_started = false;     // a condition has started since the last instruction
    std::string statement_label;        // 4 characters
    std::string second_label;           // 4 characters (a CONTINUE label or a generated end label)
};

// `RecodeCommandState` and the work arrays: the set being compiled.
struct RecodeCompiler {
    int set_number = 1;
    std::string set_name = "R  1";  // "R" and the number in three columns
    bool map_listing = false;       // MAP: list the compiled set when written
    int error_code = 0;             // `RecodeErrorCode`

    RecodeCounters counters;
    RecodeCounters saved_counters;

    std::string statement;  // the squeezed statement being compiled

    // Capacities (from MaxVariables, capped at kRecodeMaxTableCapacity).
    int instruction_capacity = 4000;
    int logic_row_capacity = 3000;
    int r_variable_capacity = 3000;
    int variable_list_capacity = 3000;
    int list_capacity = 2500;
    int label_capacity = 2500;
    int declaration_capacity = 1000;

    // Tables, sized to their capacities; the counters say how much is used.
    std::vector<core::RecodeInstruction> instructions;  // 0-based
    std::vector<core::RecodeLogicRow> logic_rows;       // 0-based
    std::vector<double> constants;                      // 1-based: [0] unused
    std::vector<std::int32_t> r_variables;              // numbers n of the Rn defined
    std::vector<std::int32_t> variable_list;            // `RecodeVariableList`, built at END
    std::vector<RecodeLabel> labels;
    std::vector<RecodeNamedTable> named_tables;
    std::vector<int> function_tables;                   // pool positions of RECODE-function tables
    std::vector<core::RecodeNameRecord> names;
    std::vector<std::int32_t> carry;                    // increasing, no duplicates
    std::vector<core::RecodeCategoryLabelRecord> category_labels;
    std::vector<core::RecodeMissingDataRecord> missing_data;
    std::vector<core::RecodeDecimalsRecord> decimals;

    // Expression work of the expression compiler (cleared per expression by its owner).
    std::vector<ExpressionElement> elements;

    // --- Expression compiler work (expressions.cpp) ---
    // The operands standing at the "?" placeholders of compiled function calls.
    std::vector<ExpressionElement> placeholders;
    bool logical_expression = false;  // the collected elements form a condition
    int pending_function_calls = 0;   // calls being compiled, innermost not yet done
};

// Sizes the work arrays from MaxVariables (capacities capped at 32767).
void allocate_recode_work(RecodeCompiler& c, int max_variables);
// Clears the counters and tables for a new set, number 1: instruction 0 a
// GOTO into IF row 0, row 0 the first, empty IF row.
void start_recode_set(RecodeCompiler& c);
// "R" and the set number in three columns.
std::string recode_set_name(int number);

// The character at 1-based `position` of the statement; ' ' outside it.
char statement_char(const RecodeCompiler& c, int position);
// The length of the statement.
int statement_length(const RecodeCompiler& c);

// Records `code` as the statement's error (the first one reported stays).
void set_recode_error(RecodeCompiler& c, int code);
// True once the statement has an error (or AbortFlag is set).
bool recode_failed(const RecodeCompiler& c);
// Turns RecodeErrorCode into its message in MessageText; fatal codes and code
// 2 are reported through report_error and set AbortFlag.
void set_recode_error_message(int code);

// The statement kind of positions first..last of the statement.
RecodeStatementKind classify_recode_statement(const RecodeCompiler& c, int first, int last);
// Compiles positions first..last as a statement of `kind` (the frame's and
// the statement compilers' routines); Unidentified gives code 9.
void compile_recode_statement(RecodeCompiler& c, RecodeStatementKind kind, int first, int last);

// Appends an instruction. An explicit type > 0 replaces the packed type.
// Defines the pending labels at it when asked. Returns its 0-based index, or
// -1 with "Arithmetic table size exceeded" (fatal) when the table is full.
int add_arith_instruction(RecodeCompiler& c, PackedOperand op1, int op1_type, PackedOperand op2,
                          int op2_type, PackedOperand result, int result_type, int opcode, int tab,
                          int row);
// Appends a logic row (after the statement's IF row, which is the trailing
// row): defines pending labels at the IF row (kind 1) and redirects a
// falling-through last instruction into it. Returns the 0-based row index,
// or -1 with "Logical table size exceeded" (fatal).
int add_logic_row(RecodeCompiler& c, PackedOperand op1, PackedOperand op2, int test, int op);

// Defines the pending labels (the statement's own, then a pending second
// label) at `index` of `kind`; code 10 when one is already defined, 67 when
// the table is full.
void define_label(RecodeCompiler& c, int index, int kind);
// A reference to the label in positions first..last: its (index, kind);
// unknown names are entered with kind 2. An empty name gives code 11.
RecodeLabelReference reference_label(RecodeCompiler& c, int first, int last);
// The same for a label name given as text.
RecodeLabelReference reference_label_name(RecodeCompiler& c, const std::string& name);
// Enters a new generated label "@" + counter (kind 2) and gives its reference
// and, in `name`, its 4-character name.
RecodeLabelReference new_generated_label(RecodeCompiler& c, std::string& name);

// Whether Rn is defined in the set.
bool r_variable_defined(const RecodeCompiler& c, int number);
// Defines Rn (once); code 62 (fatal) when the R-variable table is full.
void define_r_variable(RecodeCompiler& c, int number);

// Reads "V" or "R" and a number 1 to 32767 at `position` (at most up to
// `last`); gives the packed operand (n, 1) or (-n, 2) and sets `next` to the
// position after the digits. Anything else, or a number above 32767, gives
// `error_code` and 0. Does not test that an R variable is defined.
PackedOperand parse_variable_reference(RecodeCompiler& c, int position, int last, int& next,
                                       int error_code = kRecodeErrVariableReference);

// Items Vn or Rn separated by "," in first..last, ranges X-Y expanded (either
// direction); signed numbers (+n Vn, -n Rn). Code 28 for a misplaced dash, a
// mixed range or another separator, 29 above `capacity`, 15 for a bad reference.
std::vector<std::int32_t> parse_recode_variable_list(RecodeCompiler& c, int first, int last,
                                                     int capacity);

// Gives the statement a new temporary number (k, 32), raising the set's count.
PackedOperand new_temporary(RecodeCompiler& c);

}  // namespace kalv::session
