// Recode conditions, labels and control statements: IF with its THEN and
// ELSE clauses, GOTO, CONTINUE, BRANCH, SELECT, DUMMY and the one-word
// statements. Jumps are 0-based (index, kind) pairs until the set is resolved.
#include "session/recode/statement_compilers.h"
#include "session/recode/statement_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// "AND" that splits a clause or joins tests; the one in RAND( does neither.
bool connective_and_at(const RecodeCompiler& c, int position) {
    // The character before the match decides: in RAND( it is R, so the match is refused here and
    // callers need no check of their own.
    return text_at(c, position, "AND") && statement_char(c, position - 1) != 'R';
}

// A clause split at its top-level connective ANDs.
std::vector<TextRange> split_clause(const RecodeCompiler& c, const TextRange& clause) {
    // Quotes and parentheses shield an AND, so one inside an argument list stays in its piece.
    // Positions are inclusive: R1=1ANDR2=2 in 10..20 gives 10..13 and 17..20. An AND at the start,
    // at the end or right behind another one yields an empty piece, which compile_clause reports.
    std::vector<TextRange> pieces;
    bool quoted = false;
    int depth = 0;
    int start = clause.first;
    for (int p = clause.first; p <= clause.last; ++p) {
        const char ch = statement_char(c, p);
        // A doubled quote toggles twice and so leaves the state as it was.
        if (ch == '\'') quoted = !quoted;
        if (quoted) continue;
        if (ch == '(') ++depth;
        // An unmatched ) leaves the depth at 0, so later ANDs still split.
        if (ch == ')' && depth > 0) --depth;
        if (depth == 0 && p + 2 <= clause.last && connective_and_at(c, p)) {
            pieces.push_back({start, p - 1});
            start = p + 3;
            p += 2;
        }
    }
    pieces.push_back({start, clause.last});
    return pieces;
}

// NOT once at most; with AND in the condition only as NOT( ... ) closing right before THEN.
bool not_usage_allowed(const RecodeCompiler& c, const TextRange& condition) {
    const int not_at = find_word(c, condition.first, condition.last, "NOT");
    // Positions in the statement start at 1, so 0 is free to mean that the word was not found.
    if (not_at == 0) return true;
    if (find_word(c, not_at + 3, condition.last, "NOT") != 0) return false;
    bool has_and = false;
    bool quoted = false;
    for (int p = condition.first; p + 2 <= condition.last && !has_and; ++p) {
        if (statement_char(c, p) == '\'') quoted = !quoted;
        has_and = !quoted && connective_and_at(c, p);
    }
    // Without an AND the NOT may stand anywhere in the condition and needs no parentheses.
    if (!has_and) return true;
    return statement_char(c, not_at + 3) == '(' && statement_char(c, condition.last) == ')';
}

// Makes `name` the label defined at the next instruction or IF row.
void make_second_label_pending(RecodeCompiler& c, const std::string& name) {
    // There is a single slot for the second label. A name still waiting in it is overwritten, so
    // an instruction or IF row must have taken the earlier one before this is called.
    RecodeCounters& n = c.counters;
    n.second_label = name;
    n.second_label_pending = true;
    n.define_labels_pending = true;
}

// Appends a plain GOTO to a label.
int append_goto(RecodeCompiler& c, const RecodeLabelReference& label) {
    // Without operands the instruction does nothing but continue at the label. Callers take a
    // negative result as failure.
    return add_arith_instruction(c, 0, 0, 0, 0, 0, 0, core::kRecodeGoto, label.kind, label.index);
}

// The computed GOTO of BRANCH and SELECT: op1 the statement number, op2 the
// selector, result index the number of targets.
int append_computed_goto(RecodeCompiler& c, PackedOperand selector, int targets) {
    // The targets are the instructions right behind this one, so callers must append exactly that
    // many, at once and in list order.
    return add_arith_instruction(
        c, pack_operand(c.counters.statement_number, core::kOperandNone), 0, selector, 0,
        pack_operand(targets, core::kOperandNone), 0, core::kRecodeGoto, 0, 0);
}

// Compiles a THEN or ELSE clause; gives where the IF row sends control for
// it. Its last instruction continues at `exit` (the IF's end label, or the
// label of a GOTO that ends the clause).
RecodeLabelReference compile_clause(RecodeCompiler& c, const TextRange& clause,
                                    RecodeLabelReference exit) {
    using enum RecodeStatementKind;
    if (clause.empty()) {
        set_recode_error(c, kRecodeErrIfThen);
        return {};
    }
    // Serves as the clause's entry point, and after the loop shows whether the clause produced an
    // instruction at all.
    const int start = c.counters.instruction_count;
    bool ended = false;        // a GOTO or BRANCH ends the clause
    bool branch_last = false;  // the last instructions are BRANCH's own jumps
    bool select_last = false;  // a SELECT's jumps wait for the next instruction
    for (const TextRange& piece : split_clause(c, clause)) {
        if (ended) {
            set_recode_error(c, kRecodeErrMisplacedGoto);
            return {};
        }
        if (piece.empty()) {
            set_recode_error(c, kRecodeErrIfThen);
            return {};
        }
        const RecodeStatementKind kind = classify_recode_statement(c, piece.first, piece.last);
        switch (kind) {
            case Goto:
                // Emits nothing: the clause leaves for the label instead of the end.
                exit = reference_label(c, piece.first + 4, piece.last);
                // Any further piece is now an error. The changed exit is a by-value copy, so a
                // GOTO in THEN does not alter where ELSE leaves.
                ended = true;
                break;
            case Branch:
                compile_branch(c, piece.first, piece.last);
                ended = true;
                branch_last = true;
                break;
            case Select:
                compile_select(c, piece.first, piece.last);
                // Stays set when a GOTO piece follows, so the SELECT still gets its closing jump,
                // which then leads to the GOTO's label.
                select_last = true;
                break;
            case Assignment:
            case Return:
            case Reject:
            case Endfile:
            case Error:
            case Release:
            case Combine:
                compile_recode_statement(c, kind, piece.first, piece.last);
                // This statement follows the SELECT and takes its join label, so no closing GOTO
                // is needed.
                select_last = false;
                break;
            default:
                set_recode_error(c, kRecodeErrClauseStatement);
                return {};
        }
        if (recode_failed(c)) return {};
    }
    if (select_last) {
        // Each assignment of a SELECT continues at the join label, so patching the last one would
        // redirect a single target. The GOTO gives the join label a place, and frees the
        // second-label slot before compile_if puts its end label there.
        if (append_goto(c, exit) < 0) return {};
        return {start, kLabelInstruction};
    }
    // A clause that is just GOTO has no instruction to enter, so the IF row points straight at the
    // label.
    if (c.counters.instruction_count == start) return exit;
    // Unpatched, the end of THEN would run on into the ELSE code. BRANCH's jumps have their own
    // targets, and patching the last one would overwrite one of its labels.
    if (!branch_last) jump_to_label(c, c.counters.instruction_count - 1, exit);
    return {start, kLabelInstruction};
}

// Ends the logic table with a new empty IF row.
void append_trailing_if_row(RecodeCompiler& c) {
    RecodeCounters& n = c.counters;
    // The table has a fixed size, so the test must come before the count is raised.
    if (n.logic_row_count >= c.logic_row_capacity) {
        set_recode_error(c, kRecodeErrLogicTableFull);
        return;
    }
    core::RecodeLogicRow& row = c.logic_rows[static_cast<std::size_t>(n.logic_row_count++)];
    row = {};
    row.op = core::kLogicIf;
}

}  // namespace

// The condition is compiled first, then THEN, then ELSE; the IF row is filled last, because only
// then are both entry points known. For IF(V1EQ1)THENR1=1ELSER1=2, true leads to the code of R1=1
// and false to that of R1=2, and both continue at the generated end label. An error returns at
// once and leaves in place what was already appended.
void compile_if(RecodeCompiler& c, int first, int last) {
    RecodeCounters& n = c.counters;
    n.define_labels_pending = true;
    c.placeholders.clear();
    if (!text_at(c, first, "IF")) {
        set_recode_error(c, kRecodeErrIfThen);
        return;
    }
    const int then_at = find_word(c, first + 2, last, "THEN");
    if (then_at == 0) {
        set_recode_error(c, kRecodeErrIfThen);
        return;
    }
    const TextRange condition{first + 2, then_at - 1};
    if (condition.empty()) {
        set_recode_error(c, kRecodeErrNullCondition);
        return;
    }
    if (!not_usage_allowed(c, condition)) {
        set_recode_error(c, kRecodeErrNot);
        return;
    }
    const int else_at = find_word(c, then_at + 4, last, "ELSE", true);
    // Without ELSE the THEN clause runs to the end of the statement. An ELSE directly behind THEN
    // leaves it empty, which compile_clause reports.
    const TextRange then_clause{then_at + 4, else_at != 0 ? else_at - 1 : last};

    // The trailing empty row becomes this condition's IF row.
    const int if_row = n.logic_row_count - 1;
    // Emptied so that the test for a null condition below sees this condition's elements only.
    c.elements.clear();
    compile_function_calls(c, condition.first, condition.last);
    if (recode_failed(c)) return;
    scan_expression(c, condition.first, condition.last, true);
    if (recode_failed(c)) return;
    if (c.elements.empty()) {
        set_recode_error(c, kRecodeErrNullCondition);
        return;
    }
    // The order check and the code generation both work on the sorted elements, so the sort has to
    // come first.
    sort_expression_elements(c);
    check_expression_order(c);
    if (recode_failed(c)) return;
    generate_expression_code(c);
    if (recode_failed(c)) return;

    std::string end_name;
    // Created before the clauses because both need it as their exit, though it gets its place only
    // after them.
    const RecodeLabelReference end = new_generated_label(c, end_name);
    if (recode_failed(c)) return;
    const RecodeLabelReference on_true = compile_clause(c, then_clause, end);
    if (recode_failed(c)) return;
    RecodeLabelReference on_false = end;
    if (else_at != 0) {
        on_false = compile_clause(c, {else_at + 4, last}, end);
        if (recode_failed(c)) return;
    }
    // if_row was fixed before the condition was compiled, so rows added since do not move it. With
    // 5 rows on entry it is 4; the table must therefore hold at least one row by then.
    core::RecodeLogicRow& row = c.logic_rows[static_cast<std::size_t>(if_row)];
    row = {};
    row.op1_index = static_cast<std::int16_t>(on_true.index);
    row.op1_type = static_cast<std::int16_t>(on_true.kind);
    row.op2_index = static_cast<std::int16_t>(on_false.index);
    row.op2_type = static_cast<std::int16_t>(on_false.kind);
    row.op = core::kLogicIf;
    append_trailing_if_row(c);
    if (recode_failed(c)) return;
    // Has to follow both clauses: set earlier, the end label would be taken by their first
    // instruction.
    make_second_label_pending(c, end_name);
}

// Serves a GOTO that is a statement of its own; one inside a THEN or ELSE clause is handled by
// compile_clause without an instruction.
void compile_goto(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    if (!text_at(c, first, "GOTO")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    const RecodeLabelReference label = reference_label(c, first + 4, last);
    if (recode_failed(c)) return;
    append_goto(c, label);
}

// CONTINUE only gives its label a place. Without a label nothing is appended; with one, the label
// moves to the second-label slot and lands on the next instruction or IF row, unless that slot is
// already taken.
void compile_continue(RecodeCompiler& c, int first, int last) {
    RecodeCounters& n = c.counters;
    if (last - first + 1 != 8 || !text_at(c, first, "CONTINUE")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    if (!n.statement_has_label) return;
    if (n.second_label_pending) {
        // Both labels are defined at a GOTO to the next instruction.
        n.define_labels_pending = true;
        // With 7 instructions so far this one gets index 7 and continues at 8, the instruction
        // after it.
        add_arith_instruction(c, 0, 0, 0, 0, 0, 0, core::kRecodeGoto, 0,
                              n.instruction_count + 1);
        return;
    }
    // The label now waits in the second-label slot, so the statement must no longer claim it as
    // its own.
    n.statement_has_label = false;
    make_second_label_pending(c, n.statement_label);
}

// In BRANCH(V3,A,B) at 1..14 the selector ends before the comma at 10, and 11..13 splits into A
// and B. The result is a computed GOTO with 2 targets, then GOTO A and GOTO B: three instructions
// that must stay together and in this order.
void compile_branch(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    if (!text_at(c, first, "BRANCH(")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    const int open = first + 6;
    const int close = closing_parenthesis(c, open, last);
    if (close == 0) {
        set_recode_error(c, kRecodeErrParenthesis);
        return;
    }
    if (close != last) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    int next = open + 1;
    const PackedOperand selector = parse_variable_reference(c, open + 1, close - 1, next);
    if (recode_failed(c)) return;
    // R variables have a negative index, hence the sign change. One that is not yet defined is
    // refused as selector.
    if (operand_type(selector) == core::kOperandRecodeVariable &&
        !r_variable_defined(c, -operand_index(selector))) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    if (statement_char(c, next) != ',' || next >= close) {
        set_recode_error(c, kRecodeErrComma);
        return;
    }
    const std::vector<TextRange> labels = split_items(c, next + 1, close - 1);
    if (static_cast<int>(labels.size()) > c.label_capacity) {
        set_recode_error(c, kRecodeErrFatalSyntax);
        return;
    }
    if (append_computed_goto(c, selector, static_cast<int>(labels.size())) < 0) return;
    for (const TextRange& name : labels) {
        const RecodeLabelReference label = reference_label(c, name.first, name.last);
        if (recode_failed(c) || append_goto(c, label) < 0) return;
    }
}

// The value is compiled once, ahead of the computed GOTO. One assignment per listed variable
// follows, each leaving for a shared join label so that the others are passed over. With three
// variables and the computed GOTO at index 10, the assignments are 11 to 13 and the join label
// falls on 14.
void compile_select(RecodeCompiler& c, int first, int last) {
    RecodeCounters& n = c.counters;
    n.define_labels_pending = true;
    if (!text_at(c, first, "SELECT(")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    const int open = first + 6;
    const int close = closing_parenthesis(c, open, last);
    if (close == 0) {
        set_recode_error(c, kRecodeErrParenthesis);
        return;
    }
    if (statement_char(c, close + 1) != '=' || close + 1 > last) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    if (close + 2 > last) {
        set_recode_error(c, kRecodeErrMissingEquals);
        return;
    }
    const PackedOperand value = compile_expression(c, close + 2, last);
    if (recode_failed(c)) return;
    std::string join_name;
    const RecodeLabelReference join = new_generated_label(c, join_name);
    if (recode_failed(c)) return;
    TextRange by;
    TextRange from;
    if (!split_select_arguments(c, open + 1, close - 1, by, from)) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    int next = by.first;
    const PackedOperand selector = parse_variable_reference(c, by.first, by.last, next);
    if (recode_failed(c)) return;
    // The BY part must hold one variable and nothing else, so parsing has to stop right behind its
    // last character.
    if (next != by.last + 1) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    if (operand_type(selector) == core::kOperandRecodeVariable &&
        !r_variable_defined(c, -operand_index(selector))) {
        set_recode_error(c, kRecodeErrUndefinedR);
        return;
    }
    const std::vector<std::int32_t> list =
        parse_recode_variable_list(c, from.first, from.last, c.list_capacity);
    if (recode_failed(c)) return;
    if (list.empty()) {
        set_recode_error(c, kRecodeErrNullVariableList);
        return;
    }
    // The list's first R variable must exist already; the others are defined here.
    bool first_recode = true;
    // For R1,R2,R3 the first must be known already, while R2 and R3 become defined. The whole list
    // is worked through before the computed GOTO is appended, so a refused list leaves no jump
    // without targets.
    for (std::int32_t v : list) {
        if (v > 0) continue;
        if (first_recode && !r_variable_defined(c, -v)) {
            set_recode_error(c, kRecodeErrSyntax);
            return;
        }
        first_recode = false;
        define_r_variable(c, -v);
        if (recode_failed(c)) return;
    }
    if (append_computed_goto(c, selector, static_cast<int>(list.size())) < 0) return;
    for (std::int32_t v : list) {
        const PackedOperand target =
            pack_operand(v, v < 0 ? core::kOperandRecodeVariable : core::kOperandVariable);
        if (add_arith_instruction(c, 0, 0, value, 0, target, 0, core::kRecodeAssi, join.kind,
                                  join.index) < 0)
            return;
    }
    make_second_label_pending(c, join_name);
}

// The statement is rewritten as simpler ones. DUMMYR1,R2USINGV3(1,2)(3)ELSE9 sets R1 and R2 to 0,
// tests V3 against (1,2) and then (3), and gives both dummies 9 when neither list matches. The
// first matching list wins, since its jump to the end skips the later tests.
void compile_dummy(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    const int using_at = text_at(c, first, "DUMMY") ? find_word(c, first + 5, last, "USING") : 0;
    if (using_at == 0) {
        set_recode_error(c, kRecodeErrDummyKeyword);
        return;
    }
    const std::vector<std::int32_t> dummies =
        parse_recode_variable_list(c, first + 5, using_at - 1, c.list_capacity);
    if (recode_failed(c)) return;
    if (dummies.empty()) {
        set_recode_error(c, kRecodeErrConditionCount);
        return;
    }
    int p = using_at + 5;
    // p is both start and result: afterwards it stands right behind the selector, where the first
    // code list must open.
    const PackedOperand selector = parse_variable_reference(c, p, last, p);
    if (recode_failed(c)) return;
    if (operand_type(selector) == core::kOperandRecodeVariable &&
        !r_variable_defined(c, -operand_index(selector))) {
        set_recode_error(c, kRecodeErrUndefinedR);
        return;
    }
    // Selector, code lists and ELSE value are copied as text, so building the generated statements
    // needs no more positions in c.statement.
    const std::string selector_text = statement_text(c, using_at + 5, p - 1);
    std::vector<std::string> code_lists;
    while (p <= last && statement_char(c, p) == '(') {
        const int close = closing_parenthesis(c, p, last);
        if (close == 0) {
            set_recode_error(c, kRecodeErrParenthesis);
            return;
        }
        code_lists.push_back(statement_text(c, p, close));
        p = close + 1;
    }
    if (code_lists.empty()) {
        set_recode_error(c, kRecodeErrParenthesis);
        return;
    }
    std::string else_value;
    if (p <= last) {
        // Whatever follows the last code list must be ELSE with at least one character of value.
        if (!text_at(c, p, "ELSE") || p + 4 > last) {
            set_recode_error(c, kRecodeErrElse);
            return;
        }
        else_value = statement_text(c, p + 4, last);
    }
    if (code_lists.size() != dummies.size()) {
        set_recode_error(c, kRecodeErrConditionCount);
        return;
    }

    // The generated statements: every dummy 0; per code list a test that
    // skips to the next test unless the selector is in the list, then the
    // dummy 1 and a jump to the end; with ELSE, every dummy the ELSE value.
    for (std::int32_t x : dummies) {
        compile_generated_statement(c, variable_text(x) + "=0");
        if (recode_failed(c)) return;
    }
    std::string end_name;
    new_generated_label(c, end_name);
    if (recode_failed(c)) return;
    const std::size_t count = dummies.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Without ELSE the last test has nothing further to try and skips to the end. With ELSE it
        // needs a label in front of the ELSE assignments.
        std::string next_test = end_name;
        if (k + 1 < count || !else_value.empty()) {
            new_generated_label(c, next_test);
            if (recode_failed(c)) return;
        }
        compile_generated_statement(c, "IFNOT" + selector_text + "INLIST" + code_lists[k] +
                                           "THENGOTO" + next_test);
        if (recode_failed(c)) return;
        // The jump to the end reuses the assignment's last instruction and spends no GOTO; the
        // count shows whether there is one to patch.
        const int before = c.counters.instruction_count;
        compile_generated_statement(c, variable_text(dummies[k]) + "=1");
        if (recode_failed(c)) return;
        if (c.counters.instruction_count > before) {
            const RecodeLabelReference end = reference_label_name(c, end_name);
            if (recode_failed(c)) return;
            jump_to_label(c, c.counters.instruction_count - 1, end);
        }
        // Comes after the assignment, which first takes the generated IF's own end label out of
        // the same slot. When next_test is the end label, the call after the loops places it.
        if (next_test != end_name) make_second_label_pending(c, next_test);
    }
    if (!else_value.empty()) {
        for (std::int32_t x : dummies) {
            compile_generated_statement(c, variable_text(x) + "=" + else_value);
            if (recode_failed(c)) return;
        }
    }
    make_second_label_pending(c, end_name);
}

void compile_one_word_statement(RecodeCompiler& c, int opcode, int /*first*/, int /*last*/) {
    // The opcode alone tells these statements apart. The positions are unused, as there is nothing
    // to parse behind the keyword.
    c.counters.define_labels_pending = true;
    add_arith_instruction(c, pack_operand(c.counters.statement_number, core::kOperandNone), 0, 0, 0,
                          0, 0, opcode, 0, 0);
}

}  // namespace kalv::session
