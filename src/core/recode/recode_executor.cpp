/*
 * Interprets a loaded recode program. A run starts at instruction 1, fetches two operands,
 * computes, stores, and then goes on either to the instruction named by ROW or, when TAB is 1,
 * through the logic rows that choose it. Variable values, temporaries, the random state and the
 * release count outlive a run, while truth cells are cleared at its start. Errors leave a message
 * in the shared text, set the abort flag and return empty flags. Saving and restoring the state
 * covers values, temporaries and the random state.
 */
#include "core/recode/recode_executor.h"

#include "core/cases/field_values.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalv::core {
namespace {

constexpr std::string_view kErrorPrefix = "Recoding error:  ";
constexpr std::string_view kInvalidOpCode = "Invalid OP code";
constexpr std::string_view kInvalidOperatorCode = "Invalid operator code";
constexpr std::string_view kDivisionByZero = "Division by 0";
constexpr std::string_view kNegativeLog = "Negative LOG argument";
constexpr std::string_view kNegativeSqrt = "Negative SQRT argument";
constexpr std::string_view kInvalidResultIndex = "Invalid result index";
constexpr std::string_view kInstructionLimit = "Instruction limit exceeded";
constexpr std::string_view kTooManyReleases = "Too many RELEASEs";
constexpr std::string_view kUserError = "User-defined error at statement ";

constexpr std::uint8_t kTrue = 0xFF;

// One state serves every run: each draw advances it, and seeding, saving and restoring act on this
// same variable.
std::uint64_t& random_state() {
    static std::uint64_t state = 1;
    return state;
}

// SplitMix64; the top 52 bits, centred in their interval, never give 0 or 1.
double draw_uniform() {
    std::uint64_t z = (random_state() += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The shift leaves 0 to 2^52 - 1, and adding 0.5 still fits a double exactly, so results run
    // from 2^-53 to 1 - 2^-53.
    return (static_cast<double>(z >> 12) + 0.5) * 0x1.0p-52;
}

int whole(double x) { return static_cast<int>(x); }
// The lowest bit alone decides, so both kTrue and a plain 1 read as true.
bool is_true(std::uint8_t cell) { return (cell & 1) != 0; }

// `list` is a RecodeValueList: S, N, the singles, then N (low, high) pairs.
bool test_value_in_list(double x, const double* list) {
    // The list 2, 1, 5, 7, 10, 20 holds the singles 5 and 7 and the range 10 to 20. So 7, 10 and
    // 15 are in it, and 8 is not.
    const int singles = whole(list[0]);
    const int ranges = whole(list[1]);
    const double* value = list + 2;
    for (int k = 0; k < singles; ++k)
        if (x == value[k]) return true;
    const double* range = value + singles;
    for (int k = 0; k < ranges; ++k)
        if (range[2 * k] <= x && x <= range[2 * k + 1]) return true;
    return false;
}

// `table` is a RecodeLookupTable: R and C packed, C column keys, R rows of a
// row key and C values. A column whose key matches but whose rows do not
// leaves the scan to later columns.
bool lookup_two_way_table(double row_key, double column_key, const double* table, double& value) {
    std::int32_t rows = 0, columns = 0;
    unpack_lookup_table_size(table[0], rows, columns);
    const double* keys = table + 1;
    const double* first_row = keys + columns;
    for (int j = 0; j < columns; ++j) {
        if (keys[j] != column_key) continue;
        for (int r = 0; r < rows; ++r) {
            // A row takes one key and C values. With C = 3, row r = 2 starts 8 doubles after the
            // first row, and column j has its value at 1 + j.
            const double* row = first_row + static_cast<std::ptrdiff_t>(r) * (1 + static_cast<std::ptrdiff_t>(columns));
            if (row[0] == row_key) {
                value = row[1 + j];
                return true;
            }
        }
    }
    return false;
}

// `table` is a RecodeBracketTable: default, n, ELSE flag, n (low, high, value).
double lookup_bracket_value(const double* table, double x) {
    const int brackets = whole(table[1]);
    // Skips the default, the count and the ELSE flag. Both bounds are inclusive and the first
    // match wins: with 1-5 giving 10 and 5-9 giving 20, an x of 5 gives 10.
    const double* bracket = table + 3;
    for (int k = 0; k < brackets; ++k, bracket += 3)
        if (bracket[0] <= x && x <= bracket[1]) return bracket[2];
    return table[0];
}

// `table` is a RecodeFunctionTable: R, M, then R rows of M value-list
// positions and the row's result.
bool lookup_recode_function_table(const double* arguments, const double* table,
                                  const double* constants, double& value) {
    const int rows = whole(table[0]);
    const int m = whole(table[1]);
    for (int r = 0; r < rows; ++r) {
        // Each of the M cells is a 1-based position in the constants where a value list starts.
        // All M arguments must be in their lists, and the first such row gives the result.
        const double* row = table + 2 + static_cast<std::ptrdiff_t>(r) * (m + 1);
        int j = 0;
        while (j < m && test_value_in_list(arguments[j], constants + whole(row[j]) - 1)) ++j;
        if (j == m) {
            value = row[m];
            return true;
        }
    }
    return false;
}

// One run over a set the loader has checked: every index below is in range.
long& instruction_limit() {
    static long limit = kRecodeInstructionLimit;
    return limit;
}

// Holds raw pointers into the set's vectors and the caller's variable table, so none of them may
// be resized while the object lives. An object is good for one run, as its step count is not
// reset.
class RecodeRun {
public:
    RecodeRun(LoadedRecodeSet& set, std::vector<RecodeVariableEntry>& variables)
        : set_(set),
          code_(set.instructions.data()),
          rows_(set.logic_rows.data()),
          constants_(set.constants.data()),
          temporaries_(set.temporaries.data()),
          cells_(set.truth_cells.data()),
          variables_(variables.data()) {}

    RecodeRunFlags run() {
        RecodeRunFlags flags;
        // Temporaries are not cleared here, so a program can carry values in them from one run to
        // the next.
        std::fill(set_.truth_cells.begin(), set_.truth_cells.end(), std::uint8_t{0});
        int current = 1;
        for (;;) {
            // Instructions are counted here and IF rows in decide, against the same limit, so a
            // program that loops through either comes to an end.
            if (++steps_ > limit_) return failed(kInstructionLimit);
            const RecodeInstruction& in = code_[current - 1];
            double a = 0.0, b = 0.0;
            // Both operands are fetched before the opcode is looked at, even where it ignores
            // them. An unknown operand type therefore fails under any opcode, while type none just
            // gives MissingValue.
            if (!fetch(in.op1_index, in.op1_type, a) || !fetch(in.op2_index, in.op2_type, b))
                return failed(kInvalidOpCode);
            // TABL moves both pointers to its second instruction. RECO moves the continuation
            // alone and still stores through its own result fields.
            const RecodeInstruction* destination = &in;
            const RecodeInstruction* continuing = &in;  // whose ROW and TAB lead on
            double x = 0.0;
            bool stores = true;
            switch (in.opcode) {
                case kRecodeAdd: x = a + b; break;
                // Operand 1 is a and operand 2 is b, so the order matters here and in the
                // division: with a = 2 and b = 10 they give 8 and 5.
                case kRecodeSub: x = b - a; break;
                case kRecodeMult: x = a * b; break;
                case kRecodeDiv:
                    if (a == 0.0) return failed(kDivisionByZero);
                    x = b / a;
                    break;
                case kRecodeLog:
                    if (b <= 0.0) return failed(kNegativeLog);
                    x = std::log10(b);
                    break;
                case kRecodeSqrt:
                    if (b < 0.0) return failed(kNegativeSqrt);
                    x = std::sqrt(b);
                    break;
                case kRecodeAssi: x = b; break;
                case kRecodeExp: x = std::pow(a, b); break;
                // Subtracting from 0.0 turns a zero into +0, where a plain negation would give -0.
                case kRecodeUneg: x = 0.0 - b; break;
                case kRecodeMissingData:
                    // Operand 1 is the value tested, operand 2 its MD1, and the result index names
                    // the variable that supplies MD2. A value that is present goes on to the next
                    // instruction; a missing one follows ROW and TAB.
                    if (!is_missing(a, b, variables_[in.result_index - 1].md2)) {
                        ++current;
                        continue;
                    }
                    stores = false;
                    break;
                case kRecodeTrun: x = std::trunc(b); break;
                case kRecodeGoto:
                    // A nonzero result index is the number of targets, which are the instructions
                    // right after this one. A selector of 2.7 becomes 2 and leads to the second of
                    // them. The negated test also refuses NaN. With index 0 the jump follows ROW
                    // and TAB.
                    if (in.result_index != 0) {
                        const double selector = std::trunc(b);
                        if (!(selector >= 1.0 && selector <= in.result_index))
                            return failed(kInvalidResultIndex);
                        current += static_cast<int>(selector);
                        continue;
                    }
                    stores = false;
                    break;
                case kRecodeBrac: x = lookup_bracket_value(constants_ + in.op1_index - 1, b); break;
                case kRecodeTabl: {
                    // As current counts from 1, code_[current] is already the following
                    // instruction. It holds the default operand, the destination and the
                    // continuation, because the first one uses its result index for the table's
                    // position.
                    const RecodeInstruction& second = code_[current];
                    ++current;
                    if (!lookup_two_way_table(a, b, constants_ + in.result_index - 1, x) &&
                        !fetch_default(second.op1_index, second.op1_type, x))
                        return failed(kInvalidOpCode);
                    destination = &second;
                    continuing = &second;
                    break;
                }
                case kRecodeRand: x = draw_uniform(); break;
                // Halves go upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
                case kRecodeRnd: x = std::floor(b + 0.5); break;
                case kRecodeAbs: x = std::fabs(b); break;
                case kRecodeEnd:
                case kRecodeRtrn: return finished(flags);
                case kRecodeReje: flags.reject = true; return finished(flags);
                case kRecodeReco:
                    x = recode_function(in, b, current);
                    // Must come after the call, which has moved current to the last instruction
                    // carrying arguments; that one holds the ROW and TAB to follow.
                    continuing = &code_[current - 1];
                    break;
                case kRecodeRele:
                    // Returns without finished(), which would clear the count. The count thus
                    // grows over successive runs that end in RELEASE and starts again from 0 when
                    // a run ends in another way.
                    if (++set_.release_count > kRecodeReleaseLimit) return failed(kTooManyReleases);
                    flags.release = true;
                    return flags;
                case kRecodeEndf: flags.end_of_file = true; return finished(flags);
                case kRecodeErr: {
                    std::string reason(kUserError);
                    // The index field holds the statement number itself here, not a position in a
                    // table.
                    reason += std::to_string(in.op1_index);
                    return failed(reason);
                }
                default: return failed(kInvalidOperatorCode);
            }
            if (stores && !store(*destination, x)) return failed(kInvalidResultIndex);
            if (continuing->tab == 1) {
                current = decide(continuing->row);
                // Instructions count from 1, so 0 is free to mean failure. decide has by then set
                // the message and the abort flag.
                if (current == 0) return {};
            } else {
                current = continuing->row;
            }
        }
    }

private:
    // The missing-data rule of the case reader: MD1, or at or above a positive
    // MD2, or at or below an MD2 of 0 or less.
    static bool is_missing(double value, double md1, double md2) {
        // With MD1 = 99 and MD2 = 97, a value of 98 is missing. With MD2 = -1, a value of -3 is
        // missing and 0 is not.
        return value == md1 || (md2 > 0.0 ? value >= md2 : value <= md2);
    }

    // Indexes are 1-based positions. False means an unknown operand type; the index itself is not
    // checked here.
    bool fetch(int index, int type, double& x) const {
        switch (type) {
            case kOperandNone: x = MissingValue; return true;
            case kOperandVariable:
            case kOperandRecodeVariable: x = variables_[index - 1].value; return true;
            case kOperandVariableMd1:
            case kOperandRecodeMd1: x = variables_[index - 1].md1; return true;
            case kOperandVariableMd2:
            case kOperandRecodeMd2: x = variables_[index - 1].md2; return true;
            case kOperandConstant: x = constants_[index - 1]; return true;
            case kOperandTemporary: x = temporaries_[index - 1]; return true;
            default: return false;
        }
    }
    // A TABL default, where types 6 and 10 stand for the sentinels.
    bool fetch_default(int index, int type, double& x) const {
        if (type == kOperandRecodeMd1)
            x = MissingValue;
        else if (type == kOperandRecodeMd2)
            x = InvalidValue;
        else
            return fetch(index, type, x);
        return true;
    }
    // A test-row operand: type 0 reads a truth cell.
    bool fetch_in_row(int index, int type, double& x) const {
        switch (type) {
            // Truth cells are indexed directly, without the minus one that the other tables need,
            // to match the numbering in decide.
            case kOperandNone: x = is_true(cells_[index]) ? 1.0 : 0.0; return true;
            case kOperandRecodeMd1: x = MissingValue; return true;
            case kOperandRecodeMd2: x = InvalidValue; return true;
            case kOperandVariableMd1:
            case kOperandVariableMd2:
            case kOperandVariable:
            case kOperandRecodeVariable:
            case kOperandConstant:
            case kOperandTemporary: return fetch(index, type, x);
            default: return false;
        }
    }

    bool store(const RecodeInstruction& in, double x) {
        // An infinity or NaN, as from an overflowing power, is replaced here, so later
        // instructions and runs meet InvalidValue instead.
        if (!std::isfinite(x)) x = InvalidValue;
        switch (in.result_type) {
            case kOperandVariable:
            case kOperandRecodeVariable: variables_[in.result_index - 1].value = x; return true;
            case kOperandTemporary: temporaries_[in.result_index - 1] = x; return true;
            default: return false;
        }
    }

    // RECO at `current`: gathers the arguments from the instructions that
    // follow, leaves `current` on the last of them and gives the result.
    double recode_function(const RecodeInstruction& in, double b, int& current) const {
        const double* table = constants_ + in.op1_index - 1;
        const int m = whole(table[1]);
        double arguments[kMaxFunctionArguments];
        for (int j = 0; j < m; ++j) {
            // Each carrier holds three variable positions. With current = 4 and five arguments,
            // instruction 5 carries the first three and instruction 6 the other two; (5 + 2) / 3 =
            // 2 then moves current to 6.
            const RecodeInstruction& carrier = code_[current + j / 3];
            const int position = j % 3 == 0   ? carrier.op1_index
                                 : j % 3 == 1 ? carrier.op2_index
                                              : carrier.result_index;
            arguments[j] = variables_[position - 1].value;
        }
        const int else_type = in.op2_type;
        const bool else_operand = else_type == kOperandVariable ||
                                  else_type == kOperandRecodeVariable ||
                                  else_type == kOperandConstant || else_type == kOperandTemporary;
        // Without a usable ELSE operand, an argument combination found in no row gives the MD1 of
        // the result variable.
        const double else_value = else_operand ? b : variables_[in.result_index - 1].md1;
        current += (m + 2) / 3;
        double x = 0.0;
        return lookup_recode_function_table(arguments, table, constants_, x) ? x : else_value;
    }

    // Evaluates the condition opened by IF row `row` (and the IF rows it
    // leads to); gives the next instruction, or 0 after an error.
    int decide(int row) {
        for (;;) {
            if (++steps_ > limit_) return fail(kInstructionLimit);
            const RecodeLogicRow& head = rows_[row - 1];
            if (head.op != kLogicIf) return fail(kInvalidOpCode);
            // The first row's result goes to cell 2, the next to cell 3 and so on. Cell 1 is not
            // written, so it keeps the false set at the start of the run.
            int c = 1;
            // A condition ends at the next IF row, so the table needs an IF row after its last
            // condition as well; without it the scan would run past the end.
            for (const RecodeLogicRow* r = &head + 1; r->op != kLogicIf; ++r) {
                double a = 0.0, b = 0.0;
                if (!fetch_in_row(r->op1_index, r->op1_type, a) ||
                    !fetch_in_row(r->op2_index, r->op2_type, b))
                    return fail(kInvalidOpCode);
                bool v = false;
                switch (r->test) {
                    // A truth row joins the two cells it names, which lets results of separate
                    // rows be grouped. With neither OR nor AND it copies the cell of operand 2.
                    case kLogicTruth:
                        if (r->op == kLogicOr)
                            v = is_true(cells_[r->op1_index]) || is_true(cells_[r->op2_index]);
                        else if (r->op == kLogicAnd)
                            v = is_true(cells_[r->op1_index]) && is_true(cells_[r->op2_index]);
                        else
                            v = is_true(cells_[r->op2_index]);
                        break;
                    case kLogicEq: v = a == b; break;
                    case kLogicNe: v = a != b; break;
                    case kLogicLt: v = a < b; break;
                    case kLogicLe: v = a <= b; break;
                    case kLogicGt: v = a > b; break;
                    case kLogicGe: v = a >= b; break;
                    // Negates the result of the row before, which is still in cell c at this
                    // point.
                    case kLogicNot: v = !is_true(cells_[c]); break;
                    case kLogicIn: v = test_value_in_list(a, constants_ + r->op2_index - 1); break;
                    case kLogicEof: v = (set_.header.RecodeEndOfFileFlag & 1) != 0; break;
                    default: return fail(kInvalidOpCode);
                }
                // Other tests join with the row before, strictly from left to right. Rows A, OR B,
                // AND C give (A or B) and C; any other grouping needs truth rows. Truth rows have
                // applied their operator already and must not do so twice.
                if (r->test != kLogicTruth) {
                    if (r->op == kLogicOr)
                        v = v || is_true(cells_[c]);
                    else if (r->op == kLogicAnd)
                        v = v && is_true(cells_[c]);
                }
                ++c;
                cells_[c] = v ? kTrue : 0;
            }
            const bool outcome = is_true(cells_[c]);
            // The IF row's operand fields hold the two targets: operand 1 for true, operand 2 for
            // false. Type 0 marks an instruction number, and any other type leads to another IF
            // row, which is evaluated in turn.
            const int target = outcome ? head.op1_index : head.op2_index;
            const int kind = outcome ? head.op1_type : head.op2_type;
            if (kind == 0) return target;
            row = target;
        }
    }

    // Gives 0 so that decide can return it directly as its failure value. The release count is
    // cleared, so a failed run leaves nothing for the next one to add to.
    int fail(std::string_view reason) {
        std::string& message = shared_text().MessageText;
        message.assign(kErrorPrefix);
        message += reason;
        set_abort_flag();
        set_.release_count = 0;
        return 0;
    }
    RecodeRunFlags failed(std::string_view reason) {
        fail(reason);
        return {};
    }
    RecodeRunFlags finished(RecodeRunFlags flags) {
        set_.release_count = 0;
        return flags;
    }

    LoadedRecodeSet& set_;
    const RecodeInstruction* code_;
    const RecodeLogicRow* rows_;
    const double* constants_;
    double* temporaries_;
    std::uint8_t* cells_;
    RecodeVariableEntry* variables_;
    long steps_ = 0;
    // Copied when the run is built, so a changed limit takes effect with the next run.
    const long limit_ = instruction_limit();
};

}  // namespace

RecodeRunFlags run_recode_program(LoadedRecodeSet& set,
                                  std::vector<RecodeVariableEntry>& variables) {
    // The run reads the first instruction unconditionally and uses variable positions unchecked. A
    // table longer than the set's own list is accepted, a shorter one is not.
    if (set.instructions.empty() || variables.size() < set.variables.size()) {
        // Not a loaded set, or a variable table GETDIC did not build for it.
        shared_text().MessageText = std::string(kErrorPrefix) + std::string(kInvalidOpCode);
        set_abort_flag();
        return {};
    }
    return RecodeRun(set, variables).run();
}

void set_recode_instruction_limit(long limit) { instruction_limit() = limit; }

// Truth cells and the release count are not part of the state, nor are the missing-data codes, as
// the values alone are taken from the variable table.
RecodeCarriedState save_recode_state(const LoadedRecodeSet& set, const std::vector<RecodeVariableEntry>& variables) {
    RecodeCarriedState state;
    state.temporaries = set.temporaries;
    state.values.reserve(variables.size());
    for (const RecodeVariableEntry& row : variables) state.values.push_back(row.value);
    state.random = random_state();
    return state;
}

void restore_recode_state(const RecodeCarriedState& state, LoadedRecodeSet& set,
                          std::vector<RecodeVariableEntry>& variables) {
    set.temporaries = state.temporaries;
    // Stops at the shorter of the two tables: variables beyond the saved ones keep their present
    // values. The temporaries, in contrast, are replaced as a whole.
    for (std::size_t k = 0; k < variables.size() && k < state.values.size(); ++k)
        variables[k].value = state.values[k];
    random_state() = state.random;
}

void seed_recode_random(std::int64_t n) {
    // A seed of 1 or more gives the same sequence of draws each time. Zero or a negative number
    // takes the seed from the clock, so the draws differ between runs.
    if (n >= 1) {
        random_state() = static_cast<std::uint64_t>(n);
        return;
    }
    random_state() =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace kalv::core
