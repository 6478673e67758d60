// Recode expressions and assignments: function calls, the tokenizer, the
// order check and the operator-precedence code generator. The instructions
// produced for an expression are fixed by this scheme: same operands, same
// order, one new temporary per operator and per function call.
#include "core/recode/recode_executor.h"
#include "core/text/text_utils.h"
#include "session/recode/statement_compilers.h"
#include "session/recode/statement_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kalv::session {
namespace {

// Priorities: a parenthesis level adds kLevelStep to every operator inside it.
constexpr int kLevelStep = 10;
// Equal to the comparison priority and below the arithmetic ones, so in V1=V2+3 the 205 of the
// plus completes before the 4 of the assignment. The generator tells assignment from comparison by
// element value, not by priority.
constexpr int kAssignPriority = 4;
constexpr int kComparePriority = 4;
constexpr int kInPriority = 5;
// NOT lies under the comparisons and above AND and OR, so NOT V1 EQ 2 AND V3 EQ 4 negates only the
// first comparison.
constexpr int kNotPriority = 3;
constexpr int kAndPriority = 2;
constexpr int kOrPriority = 1;
// Arithmetic binds tighter than the tests at the same level: V1+2 EQ 3 has priorities 205 and 4,
// and inside one parenthesis 215 and 14, so the sum is ready before it is compared.
constexpr int kAddPriority = 205;
// Between addition and multiplication: -V1*2 is compiled as -(V1*2), because 206 does not complete
// when 207 arrives, while -V1+2 is compiled as (-V1)+2, because 206 completes before 205 is
// stacked.
constexpr int kUnaryMinusPriority = 206;
constexpr int kMultiplyPriority = 207;
constexpr int kPowerPriority = 208;

// Element values of the logical operators; a comparison's TEST is value - 100.
constexpr int kTestEq = 101;
constexpr int kTestNe = 102;
constexpr int kTestLt = 103;
constexpr int kTestLe = 104;
constexpr int kTestGt = 105;
constexpr int kTestGe = 106;
constexpr int kTestNot = 107;
constexpr int kTestIn = 108;
constexpr int kTestOr = 109;
constexpr int kTestAnd = 110;
constexpr int kTestEof = 111;
constexpr int kTestOffset = 100;

// The kind of an element holds three things: 0 marks an operand, a positive number is an
// operator's priority with its level already added, and these negative codes mark parentheses. A
// priority must therefore stay above zero.
constexpr int kOperandOpen = -1;
constexpr int kOperandClose = -2;
constexpr int kMaxStack = 200;

// Arithmetic elements carry the executor's opcode as their value and logical ones carry 101 to
// 111, so the split holds only while every opcode used in an expression stays below 101.
bool is_logical_operator(int value) { return value >= kTestEq; }
using core::is_digit;

// A truth cell on the operand stack of a condition.
PackedOperand truth_cell(int number) { return pack_operand(number, core::kOperandNone); }
// The index test keeps a plain zero operand, which is used as "no operand", from passing as a
// truth value. Cells made by the generator start at 2, so they satisfy it.
bool is_truth_cell(PackedOperand operand) {
    return operand_type(operand) == core::kOperandNone && operand_index(operand) > 0;
}

// Selects how compile_call treats the text between the parentheses: as a full expression, as a
// single number, or as an argument form with a compiler of its own.
enum class CallKind { Unary, Rand, Select, Bracket, Table };
struct FunctionName {
    // Because the parenthesis is part of the name, the word alone is not taken for a call, and the
    // position of the parenthesis follows from the name's length.
    std::string_view name;  // with its "("
    CallKind kind;
    int opcode;
};
constexpr FunctionName kFunctions[] = {
    {"ABS(", CallKind::Unary, core::kRecodeAbs},
    {"LOG(", CallKind::Unary, core::kRecodeLog},
    {"ROUND(", CallKind::Unary, core::kRecodeRnd},
    {"TRUNC(", CallKind::Unary, core::kRecodeTrun},
    {"SQRT(", CallKind::Unary, core::kRecodeSqrt},
    {"RAND(", CallKind::Rand, core::kRecodeRand},
    {"BRAC(", CallKind::Bracket, core::kRecodeBrac},
    {"TABLE(", CallKind::Table, core::kRecodeTabl},
    {"SELECT(", CallKind::Select, core::kRecodeGoto},
};

// Returns null when no call starts at the position, which is the usual case as
// compile_function_calls tries each unquoted position in turn.
const FunctionName* function_at(const RecodeCompiler& c, int position) {
    for (const FunctionName& f : kFunctions)
        if (text_at(c, position, f.name)) return &f;
    return nullptr;
}

// SELECT(BY v FROM list) in an expression: a computed GOTO on v, one ASSI
// per item into T, all joining at an ASSI of T into itself.
PackedOperand compile_select_function(RecodeCompiler& c, int first, int last) {
    TextRange by;
    TextRange from;
    if (!split_select_arguments(c, first, last, by, from)) {
        set_recode_error(c, kRecodeErrFunctionArguments);
        return 0;
    }
    // The selector must be one variable that fills the whole BY range. If anything is left after
    // it, next stops short of by.last + 1 and the call is refused.
    int next = 0;
    const PackedOperand selector = parse_variable_reference(c, by.first, by.last, next);
    if (recode_failed(c)) return 0;
    if (next != by.last + 1) {
        set_recode_error(c, kRecodeErrFunctionArguments);
        return 0;
    }
    // The index of an R variable is kept negative, so the sign is turned to get the number that
    // the definition check expects.
    if (operand_type(selector) == core::kOperandRecodeVariable &&
        !r_variable_defined(c, -operand_index(selector))) {
        set_recode_error(c, kRecodeErrUndefinedRInExpression);
        return 0;
    }
    const std::vector<PackedOperand> items =
        parse_operand_list(c, from.first, from.last, c.list_capacity - 1);
    if (recode_failed(c)) return 0;
    if (items.empty()) {
        set_recode_error(c, kRecodeErrFunctionArguments);
        return 0;
    }
    // Selector and items are fully checked by now, so a bad list is refused before the GOTO is
    // added.
    const int count = static_cast<int>(items.size());
    const int branch = add_arith_instruction(
        c, pack_operand(c.counters.statement_number, core::kOperandNone), 0, selector, 0,
        pack_operand(count, core::kOperandNone), 0, core::kRecodeGoto, 0, 0);
    if (branch < 0) return 0;
    const PackedOperand value = new_temporary(c);
    // The items occupy the rows straight after the GOTO. With the GOTO in row 10 and three items,
    // the assignments are rows 11 to 13 and the join is row 14, so nothing else may be appended
    // between the GOTO and the last ASSI.
    const int join = branch + count + 1;
    for (PackedOperand item : items)
        if (add_arith_instruction(c, 0, 0, item, 0, value, 0, core::kRecodeAssi, 0, join) < 0)
            return 0;
    // This row must follow the last item directly, since it is the row the items jump to. Its
    // assignment leaves the value as it is and serves as the landing point.
    if (append_instruction(c, 0, value, value, core::kRecodeAssi) < 0) return 0;
    return value;
}

// One call whose "(" is at `open` and ")" at `close`: its result operand.
PackedOperand compile_call(RecodeCompiler& c, const FunctionName& f, int open, int close) {
    // A result of 0 stands for failure in each branch, with the error already set on the compiler,
    // so callers test recode_failed rather than the operand.
    switch (f.kind) {
        case CallKind::Unary: {
            // The argument may be any arithmetic expression. Its instructions are appended first
            // and its operand is then read by the function's own instruction, so ABS(V1+2) gives
            // an addition into one temporary and an ABS into the next.
            const PackedOperand argument = compile_expression(c, open + 1, close - 1);
            if (recode_failed(c)) return 0;
            const PackedOperand result = new_temporary(c);
            if (append_instruction(c, 0, argument, result, f.opcode) < 0) return 0;
            return result;
        }
        case CallKind::Rand: {
            double seed = 0.0;
            int next = 0;
            // The seed has to be a literal number reaching exactly to the closing parenthesis,
            // because it is needed here at compile time. A variable or an expression is refused.
            if (!read_recode_number(c, open + 1, close - 1, next, seed) || next != close) {
                set_recode_error(c, kRecodeErrFunctionArguments);
                return 0;
            }
            // The executor's generator, seeded now so that a run file gives the same draws.
            seed = std::clamp(seed, -1e18, 1e18);
            // The clamp above keeps the conversion defined: a double beyond the range of a 64-bit
            // integer, about 9.2e18, has no defined result when cast, and 1e18 lies well inside
            // it.
            core::seed_recode_random(static_cast<std::int64_t>(seed));
            const PackedOperand result = new_temporary(c);
            if (append_instruction(c, 0, 0, result, core::kRecodeRand) < 0) return 0;
            return result;
        }
        case CallKind::Select: return compile_select_function(c, open + 1, close - 1);
        case CallKind::Bracket: return compile_bracket_function(c, open + 1, close - 1);
        case CallKind::Table: return compile_table_function(c, open + 1, close - 1);
    }
    return 0;
}

// The tokenizer's state while it reads one range.
class ExpressionScanner {
public:
    // Both bounds are inclusive positions in the statement text, which count from 1. The logical
    // flag admits the words and signs that only conditions may use.
    ExpressionScanner(RecodeCompiler& c, int first, int last, bool logical)
        : c_(c), first_(first), last_(last), logical_(logical) {}

    // Each token handler returns the position where the next token starts. After an error that
    // position no longer matters, because the loop stops on the failed state.
    void run() {
        int p = first_;
        while (p <= last_ && !recode_failed(c_)) {
            const char ch = statement_char(c_, p);
            if (ch == ' ') {
                ++p;
                continue;
            }
            // Blanks are skipped before this check, so they do not use up the restriction: it
            // applies to the next real character. The end of the range is also accepted, since the
            // loop then ends.
            if (after_list_test_) {
                // Only a parenthesis, a connective or a placeholder may follow IN, EOF and MDATA.
                after_list_test_ = false;
                if (ch != '(' && ch != ')' && ch != '?' && !text_at(c_, p, "AND") &&
                    !text_at(c_, p, "OR")) {
                    set_recode_error(c_, kRecodeErrAfterInlist);
                    return;
                }
            }
            p = token(p, ch);
        }
        // Only unclosed parentheses are left to find here. A surplus closing one has already
        // failed at its own position, so text such as )( cannot balance out to zero.
        if (!recode_failed(c_) && level_ != 0)
            set_recode_error(c_, kRecodeErrExpressionParenthesis);
    }

private:
    // Tokens allowed in every expression come first and those of conditions after the logical_
    // test. Within a letter the words are told apart by text_at, and a letter that starts no known
    // word ends in invalid.
    int token(int p, char ch) {
        switch (ch) {
            case '?': return placeholder(p);
            case 'V':
            case 'R': return variable(p);
            case '(':
                // Operators get their level when they are pushed, so the level must be raised
                // before anything inside the parenthesis is read and lowered at its end.
                level_ += kLevelStep;
                push(p, 0, kOperandOpen);
                operand_expected_ = true;
                return p + 1;
            case ')':
                level_ -= kLevelStep;
                if (level_ < 0) {
                    set_recode_error(c_, kRecodeErrExpressionParenthesis);
                    return p + 1;
                }
                push(p, 0, kOperandClose);
                operand_expected_ = false;
                return p + 1;
            case '+': return binary(p, core::kRecodeAdd, kAddPriority, 1);
            case '-':
                // After an operand the sign is a subtraction, as in V1-5. Where an operand is
                // expected it is a negation or part of a number.
                if (!operand_expected_) return binary(p, core::kRecodeSub, kAddPriority, 1);
                // A sign directly before a digit 1 to 9 belongs to the constant, so -5 EXP 2
                // raises -5, whereas -V1 EXP 2 negates the power. Forms such as -.5 and -0.5
                // become a negation applied to a positive constant.
                if (statement_char(c_, p + 1) >= '1' && statement_char(c_, p + 1) <= '9')
                    return number(p);
                // The operand is still expected after the sign, so operand_expected_ stays true
                // and a number or another sign may follow.
                push(p, core::kRecodeUneg, level_ + kUnaryMinusPriority);
                return p + 1;
            case '*': return binary(p, core::kRecodeMult, kMultiplyPriority, 1);
            case '/': return binary(p, core::kRecodeDiv, kMultiplyPriority, 1);
            case 'E':
                if (text_at(c_, p, "EXP")) return binary(p, core::kRecodeExp, kPowerPriority, 3);
                if (text_at(c_, p, "EOF")) return end_of_file(p);
                // EQ and EOF are tokenized in arithmetic as well. The generator then refuses them,
                // because it accepts logical elements only when the expression was scanned as a
                // condition.
                if (text_at(c_, p, "EQ")) return binary(p, kTestEq, kComparePriority, 2);
                return invalid(p);
            case 'M': return missing_data_operand(p);
            case '.':
            case '\'': return number(p);
            default: break;
        }
        if (is_digit(ch)) return number(p);
        if (!logical_) return invalid(p);
        switch (ch) {
            case '=': return binary(p, kTestEq, kComparePriority, 1);
            case 'A':
                if (text_at(c_, p, "AND")) return binary(p, kTestAnd, kAndPriority, 3);
                break;
            case 'O':
                if (text_at(c_, p, "OR")) return binary(p, kTestOr, kOrPriority, 2);
                break;
            case 'N':
                if (text_at(c_, p, "NOT")) {
                    // NOT bypasses binary because it takes no left operand, and the state already
                    // says that an operand is expected.
                    push(p, kTestNot, level_ + kNotPriority);
                    return p + 3;
                }
                if (text_at(c_, p, "NE")) return binary(p, kTestNe, kComparePriority, 2);
                break;
            case 'L':
                if (text_at(c_, p, "LT")) return binary(p, kTestLt, kComparePriority, 2);
                if (text_at(c_, p, "LE")) return binary(p, kTestLe, kComparePriority, 2);
                break;
            case 'G':
                if (text_at(c_, p, "GT")) return binary(p, kTestGt, kComparePriority, 2);
                if (text_at(c_, p, "GE")) return binary(p, kTestGe, kComparePriority, 2);
                break;
            case 'I':
                if (text_at(c_, p, "IN")) return in_list(p);
                break;
            default: break;
        }
        return invalid(p);
    }

    int invalid(int p) {
        set_recode_error(c_, kRecodeErrInvalidElement);
        return p + 1;
    }

    void push(int position, std::int32_t value, int kind) {
        // The limit counts parentheses as well as operands and operators, and for an assignment
        // also the target and the equals sign that were put in beforehand.
        if (static_cast<int>(c_.elements.size()) >= kRecodeMaxExpressionElements) {
            set_recode_error(c_, kRecodeErrExpressionTooLarge);
            return;
        }
        c_.elements.push_back({position, value, kind});
    }
    void push_operand(int position, PackedOperand operand) {
        push(position, operand, 0);
        operand_expected_ = false;
    }

    int binary(int p, int value, int priority, int width) {
        push(p, value, level_ + priority);
        operand_expected_ = true;
        return p + width;
    }

    int placeholder(int p) {
        // Placeholders are matched by statement position, so a question mark that was written in
        // the text and stands for no call is invalid. The entry is removed once used, which keeps
        // a result from being picked up twice.
        const auto found = std::find_if(c_.placeholders.begin(), c_.placeholders.end(),
                                        [p](const ExpressionElement& e) { return e.position == p; });
        if (found == c_.placeholders.end()) return invalid(p);
        push_operand(p, found->value);
        c_.placeholders.erase(found);
        return p + 1;
    }

    int variable(int p) {
        int next = p + 1;
        const PackedOperand operand = parse_variable_reference(c_, p, last_, next);
        if (recode_failed(c_)) return next;
        // Reading an R variable requires that it has been defined already. In an assignment the
        // target counts as defined by this point.
        if (operand_type(operand) == core::kOperandRecodeVariable &&
            !r_variable_defined(c_, -operand_index(operand))) {
            set_recode_error(c_, kRecodeErrUndefinedRInExpression);
            return next;
        }
        push_operand(p, operand);
        return next;
    }

    int number(int p) {
        double value = 0.0;
        int next = p + 1;
        if (!read_recode_number(c_, p, last_, next, value)) {
            set_recode_error(c_, kRecodeErrConstant);
            return next;
        }
        // Constants in expressions are shared, so a number that occurs several times occupies one
        // slot in the pool.
        const int position = add_recode_constant(c_, value, true);
        if (recode_failed(c_)) return next;
        push_operand(p, pack_operand(position, core::kOperandConstant));
        return next;
    }

    // MD1(v) and MD2(v) are operands; MDATA(list) is a test of conditions.
    int missing_data_operand(int p) {
        const bool md1 = text_at(c_, p, "MD1(");
        if (md1 || text_at(c_, p, "MD2(")) {
            int next = p + 4;
            const PackedOperand v = parse_variable_reference(c_, p + 4, last_, next, kRecodeErrSyntax);
            if (recode_failed(c_)) return next;
            if (next > last_ || statement_char(c_, next) != ')') {
                set_recode_error(c_, kRecodeErrSyntax);
                return next;
            }
            // The variable's index is kept and only the operand type changes. The type tells which
            // missing-data value is meant and whether the variable is an R variable.
            const bool recode = operand_type(v) == core::kOperandRecodeVariable;
            const int type = md1 ? (recode ? core::kOperandRecodeMd1 : core::kOperandVariableMd1)
                                 : (recode ? core::kOperandRecodeMd2 : core::kOperandVariableMd2);
            push_operand(p, pack_operand(operand_index(v), type));
            return next + 1;
        }
        if (text_at(c_, p, "MDATA")) return logical_ ? missing_data_test(p) : invalid(p);
        set_recode_error(c_, kRecodeErrSyntax);
        return p + 1;
    }

    int end_of_file(int p) {
        // EOF is pushed as an operator but stands where an operand would: it takes nothing from
        // the stack and leaves a truth cell. The order check makes the same exception, so the two
        // must stay in step.
        push(p, kTestEof, level_ + kInPriority);
        c_.counters.tests_end_of_file = true;
        operand_expected_ = false;
        after_list_test_ = true;
        return p + 3;
    }

    // IN (list) or INLIST (list): the operator and the list's pool position.
    int in_list(int p) {
        // INLIST is tested first because it also begins with IN. The parenthesis is six positions
        // on for the long form and two for the short one.
        const int open = text_at(c_, p, "INLIST") ? p + 6 : p + 2;
        const int close =
            statement_char(c_, open) == '(' ? closing_parenthesis(c_, open, last_) : 0;
        if (close == 0) {
            set_recode_error(c_, kRecodeErrExpressionParenthesis);
            return open;
        }
        push(p, kTestIn, level_ + kInPriority);
        const int list = build_value_list(c_, open + 1, close - 1);
        if (recode_failed(c_)) return close + 1;
        // The list becomes the right operand of the test, and the operand's index is its pool
        // position. In V1IN(1,2) the elements lie at positions 1, 3 and 5, so IN is compiled like
        // an ordinary two-sided comparison.
        push_operand(open, pack_operand(list, core::kOperandConstant));
        after_list_test_ = true;
        return close + 1;
    }

    // MDATA(list): T := 1, an =MD per variable jumping to J when it is
    // missing, T := 0; J is defined where the condition continues. The
    // condition then tests T EQ 1.
    int missing_data_test(int p) {
        const int open = p + 5;
        const int close =
            statement_char(c_, open) == '(' ? closing_parenthesis(c_, open, last_) : 0;
        if (close == 0) {
            set_recode_error(c_, kRecodeErrExpressionParenthesis);
            return open;
        }
        const std::vector<std::int32_t> list =
            parse_recode_variable_list(c_, open + 1, close - 1, c_.list_capacity);
        if (recode_failed(c_)) return close + 1;
        if (list.empty()) {
            set_recode_error(c_, kRecodeErrListTooLong);
            return close + 1;
        }
        // All variables are checked before the first instruction is appended, so an undefined R
        // variable leaves no half-built test.
        for (std::int32_t v : list) {
            if (v < 0 && !r_variable_defined(c_, -v)) {
                set_recode_error(c_, kRecodeErrUndefinedRInExpression);
                return close + 1;
            }
        }
        const PackedOperand flag = new_temporary(c_);
        const int one = add_recode_constant(c_, 1.0, true);
        if (recode_failed(c_)) return close + 1;
        const PackedOperand one_operand = pack_operand(one, core::kOperandConstant);
        // The flag is set to 1 before the tests, so a jump to J from any of them leaves it at 1.
        // For MDATA(V1,R2) the flag ends at 0 only when neither variable is missing.
        if (append_instruction(c_, 0, one_operand, flag, core::kRecodeAssi) < 0) return close + 1;
        std::string join_name;
        const RecodeLabelReference join = new_generated_label(c_, join_name);
        if (recode_failed(c_)) return close + 1;
        for (std::int32_t v : list) {
            const bool recode = v < 0;
            const PackedOperand value =
                pack_operand(v, recode ? core::kOperandRecodeVariable : core::kOperandVariable);
            const PackedOperand md1 =
                pack_operand(v, recode ? core::kOperandRecodeMd1 : core::kOperandVariableMd1);
            const PackedOperand md2 =
                pack_operand(v, recode ? core::kOperandRecodeMd2 : core::kOperandVariableMd2);
            if (add_arith_instruction(c_, value, 0, md1, 0, md2, 0, core::kRecodeMissingData,
                                      join.kind, join.index) < 0)
                return close + 1;
        }
        const int zero = add_recode_constant(c_, 0.0, true);
        if (recode_failed(c_)) return close + 1;
        if (add_arith_instruction(c_, 0, 0, pack_operand(zero, core::kOperandConstant), 0, flag, 0,
                                  core::kRecodeAssi, join.kind, join.index) < 0)
            return close + 1;
        // J takes the place of the statement label.
        RecodeCounters& n = c_.counters;
        n.statement_label = join_name;
        n.statement_has_label = true;
        n.define_labels_pending = true;
        // The three elements take increasing positions inside the call's own text, so sorting
        // keeps them together and in order. For MDATA(V1) starting at 10 they are at 15, 16 and
        // 18.
        push_operand(open, flag);
        push(open + 1, kTestEq, level_ + kComparePriority);
        push_operand(close, one_operand);
        after_list_test_ = true;
        return close + 1;
    }

    RecodeCompiler& c_;
    int first_;
    int last_;
    bool logical_;
    // The sum of the open parentheses' steps, so it is a multiple of kLevelStep: two open levels
    // give 20.
    int level_ = 0;
    // Starts true so that a minus at the very beginning is read as a sign.
    bool operand_expected_ = true;
    bool after_list_test_ = false;
};

// The operator-precedence generator over the sorted elements.
class CodeGenerator {
public:
    explicit CodeGenerator(RecodeCompiler& c) : c_(c) {}

    // Operands go on one stack and operators wait on another until an operator of equal or lower
    // priority arrives. Arithmetic is emitted at once, but tests are collected in rows_ until the
    // end.
    PackedOperand run() {
        for (const ExpressionElement& e : c_.elements) {
            if (e.kind == 0) {
                if (!push_operand(e.value)) return 0;
                continue;
            }
            if (e.kind < 0) continue;  // levels are already in the priorities
            if (is_logical_operator(e.value) && !c_.logical_expression) return refuse();
            // A prefix operator has no left operand yet, so it completes nothing.
            const bool prefix = e.value == core::kRecodeUneg || e.value == kTestNot;
            // Equal priorities complete too, so operators group from the left: V1-V2-V3 is
            // (V1-V2)-V3. Without the prefix exception, V2*-V1 would complete the multiplication
            // with only one operand on the stack and be refused.
            while (!prefix && !operators_.empty() && operators_.back().kind >= e.kind)
                if (!pop_operator()) return 0;
            if (static_cast<int>(operators_.size()) >= kMaxStack) {
                set_recode_error(c_, kRecodeErrExpressionTooLarge);
                return 0;
            }
            operators_.push_back(e);
        }
        while (!operators_.empty())
            if (!pop_operator()) return 0;
        // A complete expression leaves exactly one operand. More or fewer means that an operator
        // was missing or had too few operands.
        if (operands_.size() != 1) return refuse();
        const PackedOperand result = operands_.back();
        // A condition must end in a truth value, so a bare V1+2 is refused here although its
        // arithmetic is well formed.
        if (c_.logical_expression) {
            if (!is_truth_cell(result) || rows_.empty()) return refuse();
            // The test rows follow the instructions that compute their operands.
            for (const core::RecodeLogicRow& r : rows_) {
                if (add_logic_row(c_, pack_operand(r.op1_index, r.op1_type),
                                  pack_operand(r.op2_index, r.op2_type), r.test, r.op) < 0)
                    return 0;
            }
            c_.counters.largest_truth_cell = std::max(c_.counters.largest_truth_cell, cell_);
        }
        return result;
    }

private:
    PackedOperand refuse() {
        set_recode_error(c_, kRecodeErrExpression);
        return 0;
    }
    bool refused() {
        set_recode_error(c_, kRecodeErrExpression);
        return false;
    }

    bool push_operand(PackedOperand operand) {
        if (static_cast<int>(operands_.size()) >= kMaxStack) {
            set_recode_error(c_, kRecodeErrExpressionTooLarge);
            return false;
        }
        operands_.push_back(operand);
        return true;
    }

    // Returns false on an empty stack without setting an error. The caller reports it, usually
    // together with a wrong operand type.
    bool take(PackedOperand& operand) {
        if (operands_.empty()) return false;
        operand = operands_.back();
        operands_.pop_back();
        return true;
    }

    bool arithmetic(int opcode, PackedOperand op1, PackedOperand op2) {
        // Truth values exist only as cells of the logic rows, so they cannot enter arithmetic.
        if (is_truth_cell(op1) || is_truth_cell(op2)) return refused();
        const PackedOperand result = new_temporary(c_);
        if (append_instruction(c_, op1, op2, result, opcode) < 0) return false;
        return push_operand(result);
    }

    void add_row(int test, int op, PackedOperand op1, PackedOperand op2) {
        core::RecodeLogicRow r;
        r.op1_index = static_cast<std::int16_t>(operand_index(op1));
        r.op1_type = static_cast<std::int16_t>(operand_type(op1));
        r.op2_index = static_cast<std::int16_t>(operand_index(op2));
        r.op2_type = static_cast<std::int16_t>(operand_type(op2));
        r.test = static_cast<std::int8_t>(test);
        r.op = static_cast<std::int8_t>(op);
        rows_.push_back(r);
        // One new row gives one new cell, and the first row gives cell 2. Callers must read cell_
        // after this call to name the cell just made.
        ++cell_;
    }

    bool pop_operator() {
        const ExpressionElement e = operators_.back();
        operators_.pop_back();
        PackedOperand right = 0;
        PackedOperand left = 0;
        switch (e.value) {
            case kTestNot:
                // The row stores no operand. The truth value on top of the stack is the latest
                // cell made, so the row must come directly after it.
                if (!take(right) || !is_truth_cell(right)) return refused();
                add_row(core::kLogicNot, core::kLogicOpNone, 0, 0);
                return push_operand(truth_cell(cell_));
            case kTestEof:
                add_row(core::kLogicEof, core::kLogicOpNone, 0, 0);
                return push_operand(truth_cell(cell_));
            case kTestAnd:
            case kTestOr: {
                if (!take(right) || !take(left) || !is_truth_cell(right) || !is_truth_cell(left))
                    return refused();
                const int op = e.value == kTestAnd ? core::kLogicAnd : core::kLogicOr;
                core::RecodeLogicRow& latest = rows_.back();
                // For V1 EQ 1 AND V2 EQ 2 the tests give cells 2 and 3, and AND is written into
                // the second row. For (A OR B) AND (C OR D) the sides are cells 3 and 5, which are
                // not neighbours, so a separate row combines them into cell 6.
                if (operand_index(right) == cell_ && operand_index(left) == cell_ - 1 &&
                    latest.test != core::kLogicTruth && latest.test != core::kLogicNot &&
                    latest.op == core::kLogicOpNone) {
                    // The latest test combines with the cell before it itself.
                    latest.op = static_cast<std::int8_t>(op);
                    return push_operand(right);
                }
                add_row(core::kLogicTruth, op, left, right);
                return push_operand(truth_cell(cell_));
            }
            default: break;
        }
        if (is_logical_operator(e.value)) {  // EQ to GE and IN
            if (!take(right) || !take(left)) return refused();
            // Subtracting the offset turns the element value into the row's test number, for
            // example 103 for LT into 3. The element values and the executor's numbering must
            // therefore keep the same order.
            add_row(e.value - kTestOffset, core::kLogicOpNone, left, right);
            return push_operand(truth_cell(cell_));
        }
        if (e.value == core::kRecodeUneg) {
            if (!take(right)) return refused();
            return arithmetic(core::kRecodeUneg, 0, right);
        }
        if (!take(right) || !take(left)) return refused();
        if (e.kind == kAssignPriority && e.value == core::kRecodeAssi) {
            const int target = operand_type(left);
            // A target must be a plain variable, not a constant or a missing-data operand, and a
            // truth value cannot be assigned.
            if (is_truth_cell(right) ||
                (target != core::kOperandVariable && target != core::kOperandRecodeVariable))
                return refused();
            const int row = c_.counters.instruction_count + 1;
            if (add_arith_instruction(c_, 0, 0, right, 0, left, 0, core::kRecodeAssi, 0, row) < 0)
                return false;
            // The target goes back on the stack so that the assignment also ends with the single
            // operand that run requires.
            return push_operand(left);
        }
        // The power takes its left operand first, while the other two-sided operations take the
        // right one first: V1-V2 is appended with V2 and then V1. Subtraction, division and power
        // depend on the order, so neither form may be swapped.
        if (e.value == core::kRecodeExp) return arithmetic(core::kRecodeExp, left, right);
        return arithmetic(e.value, right, left);
    }

    RecodeCompiler& c_;
    std::vector<ExpressionElement> operators_;
    std::vector<PackedOperand> operands_;
    std::vector<core::RecodeLogicRow> rows_;  // appended once the instructions are out
    int cell_ = 1;
};

}  // namespace

// Compiles variable=expression in fixed steps: target, function calls, tokens, sort, order check,
// code. Function calls go first so that their instructions precede those that use the results.
void compile_assignment(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    c.placeholders.clear();
    int next = first;
    const PackedOperand target = parse_variable_reference(c, first, last, next);
    if (recode_failed(c)) return;
    if (operand_type(target) == core::kOperandRecodeVariable) {
        // The target is defined before the right-hand side is scanned, so R1=R1+1 passes the check
        // for undefined R variables.
        define_r_variable(c, -operand_index(target));
        if (recode_failed(c)) return;
    }
    if (next > last || statement_char(c, next) != '=') {
        set_recode_error(c, kRecodeErrMissingEquals);
        return;
    }
    c.elements.clear();
    // For V1=V2+3 these two elements are followed by V2, the plus and 3. The generator then emits
    // the sum into a temporary and, last, the assignment of that temporary to V1.
    c.elements.push_back({first, target, 0});
    c.elements.push_back({next, core::kRecodeAssi, kAssignPriority});
    compile_function_calls(c, next + 1, last);
    if (recode_failed(c)) return;
    scan_expression(c, next + 1, last, false);
    if (recode_failed(c)) return;
    if (c.elements.size() == 2) return;  // "Rn=" alone defines Rn and compiles to nothing
    sort_expression_elements(c);
    check_expression_order(c);
    if (recode_failed(c)) return;
    generate_expression_code(c);
}

// May be called while another expression is being built, as for a function argument, so it sets
// the outer elements and the logical flag aside and restores them on failure too.
PackedOperand compile_expression(RecodeCompiler& c, int first, int last) {
    std::vector<ExpressionElement> saved = std::move(c.elements);
    const bool saved_logical = c.logical_expression;
    // A vector that has been moved from has no guaranteed content, so it is emptied explicitly
    // before use.
    c.elements.clear();
    PackedOperand result = 0;
    compile_function_calls(c, first, last);
    if (!recode_failed(c)) scan_expression(c, first, last, false);
    if (!recode_failed(c) && c.elements.empty()) set_recode_error(c, kRecodeErrMissingEquals);
    if (!recode_failed(c)) {
        sort_expression_elements(c);
        check_expression_order(c);
        if (!recode_failed(c)) result = generate_expression_code(c);
    }
    c.elements = std::move(saved);
    c.logical_expression = saved_logical;
    return recode_failed(c) ? 0 : result;
}

void compile_function_calls(RecodeCompiler& c, int first, int last) {
    bool quoted = false;
    for (int p = first; p <= last && !recode_failed(c); ++p) {
        // Text between quotes is a constant, so a function name inside it must not be taken for a
        // call.
        if (statement_char(c, p) == '\'') quoted = !quoted;
        if (quoted) continue;
        const FunctionName* f = function_at(c, p);
        if (f == nullptr) continue;
        // The name's length includes the parenthesis: ABS( at position 5 has it at 5 + 4 - 1 = 8.
        const int open = p + static_cast<int>(f->name.size()) - 1;
        const int close = closing_parenthesis(c, open, last);
        if (close == 0) {
            set_recode_error(c, kRecodeErrExpressionParenthesis);
            return;
        }
        if (close == open + 1) {
            set_recode_error(c, kRecodeErrFunctionArguments);
            return;
        }
        // Counts the calls open at this moment, not the calls in the statement. ABS(LOG(V1))
        // reaches 2 because the argument is compiled through this function again, while
        // ABS(V1)+LOG(V2) stays at 1.
        if (c.pending_function_calls >= kRecodeMaxFunctionNesting) {
            set_recode_error(c, kRecodeErrFunctionNesting);
            return;
        }
        ++c.pending_function_calls;
        const PackedOperand result = compile_call(c, *f, open, close);
        --c.pending_function_calls;
        if (recode_failed(c)) return;
        // The call's text becomes a placeholder that stands for its result.
        std::fill(c.statement.begin() + (p - 1), c.statement.begin() + close, ' ');
        // The text keeps its length, so all other positions remain valid: V2=ABS(V1)+1 becomes
        // V2=?, six blanks and +1, with the placeholder at position 4.
        c.statement[static_cast<std::size_t>(p - 1)] = '?';
        // An older entry at the same position would be found first by the scanner and give a wrong
        // result, so it is dropped before the new one is added.
        std::erase_if(c.placeholders, [p](const ExpressionElement& e) { return e.position == p; });
        c.placeholders.push_back({p, result, 0});
        p = close;
    }
}

void scan_expression(RecodeCompiler& c, int first, int last, bool logical) {
    // The flag is kept on the compiler because the generator runs later and decides by it whether
    // logical elements and a truth result are required.
    c.logical_expression = logical;
    ExpressionScanner(c, first, last, logical).run();
}

void sort_expression_elements(RecodeCompiler& c) {
    std::stable_sort(c.elements.begin(), c.elements.end(),
                     [](const ExpressionElement& a, const ExpressionElement& b) {
                         return a.position < b.position;
                     });
}

// Checks that operands and two-sided operators alternate on every parenthesis level, so that V1
// V2, V1+*2 and () are refused before any code for the expression's own operators is generated.
void check_expression_order(RecodeCompiler& c) {
    // One state per open level: true while an operand is expected.
    std::vector<char> operand_expected{1};
    for (const ExpressionElement& e : c.elements) {
        char& expecting = operand_expected.back();
        bool wrong = false;
        if (e.kind == 0 || (e.kind > 0 && e.value == kTestEof)) {
            wrong = !expecting;
            expecting = 0;
        } else if (e.kind == kOperandOpen) {
            wrong = !expecting;
            if (static_cast<int>(operand_expected.size()) > kRecodeMaxParenthesisNesting) {
                set_recode_error(c, kRecodeErrNesting);
                return;
            }
            operand_expected.push_back(1);  // `expecting` is not used after this
        } else if (e.kind == kOperandClose) {
            // Fails when no parenthesis is open or when the level still waits for an operand, as
            // in () or (V1+). Otherwise the whole group counts as one operand of the level
            // outside.
            wrong = operand_expected.size() == 1 || expecting;
            if (!wrong) {
                operand_expected.pop_back();
                operand_expected.back() = 0;
            }
        } else if (e.value != core::kRecodeUneg && e.value != kTestNot) {
            // Negation and NOT do not come here and leave the state unchanged, so V1 NOT V2 fails
            // at V2, which arrives when no operand is expected.
            wrong = expecting;
            expecting = 1;
        }
        if (wrong) {
            set_recode_error(c, kRecodeErrOperandOrder);
            return;
        }
    }
    // An expression that ends in an operator, or has no elements, still expects an operand here
    // and is refused.
    if (operand_expected.size() != 1 || operand_expected.back())
        set_recode_error(c, kRecodeErrOperandOrder);
}

PackedOperand generate_expression_code(RecodeCompiler& c) { return CodeGenerator(c).run(); }

double parse_recode_number(RecodeCompiler& c, int first, int last, int& next) {
    double value = 0.0;
    next = first;
    if (!read_recode_number(c, first, last, next, value)) {
        set_recode_error(c, kRecodeErrConstant);
        return 0.0;
    }
    return value;
}

// The pool is filled from both ends: shared constants downward from the top, unshared ones upward
// from the bottom. Slots count from 1, so a return of 0 means that the two ends have met and the
// error is set.
int add_recode_constant(RecodeCompiler& c, double value, bool shared) {
    RecodeCounters& n = c.counters;
    if (shared) {
        for (int p = n.constant_top_index; p <= kRecodeConstantPoolSize; ++p) {
            const double held = c.constants[static_cast<std::size_t>(p)];
            // The byte comparison lets a NaN match an identical one, which == does not. The == in
            // turn treats 0.0 and -0.0 as the same constant, so the one stored first is used for
            // both.
            if (held == value || std::memcmp(&held, &value, sizeof value) == 0) return p;
        }
        // With the top at 101 and 99 slots used at the bottom, slot 100 is still free; with 100
        // used, nothing is left. The check for the bottom end applies the same limit.
        if (n.constant_top_index - 1 <= n.constant_bottom_count) {
            set_recode_error(c, kRecodeErrTooManyConstants);
            return 0;
        }
        c.constants[static_cast<std::size_t>(--n.constant_top_index)] = value;
        return n.constant_top_index;
    }
    if (n.constant_bottom_count + 1 >= n.constant_top_index) {
        set_recode_error(c, kRecodeErrTooManyConstants);
        return 0;
    }
    // Unshared values are stored without a search, even when equal ones exist, so successive calls
    // fill successive slots.
    c.constants[static_cast<std::size_t>(++n.constant_bottom_count)] = value;
    return n.constant_bottom_count;
}

}  // namespace kalv::session
