/*
 * Keeps compiled sets as raw bytes under their numbers and turns one into arrays ready to run.
 * load_recode_set reads the fixed header, compares the length its counts imply with the length at
 * hand, then lets ByteReader fill the parts in stream order. SetChecker works on that decoded
 * copy: it finds where instructions begin, then follows operands, tables and jumps, and last the
 * IF rows these can reach. The caller's set is filled once the last check has passed; a failure
 * leaves it empty and sets the abort flag.
 */
#include "core/recode/recode_set.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "platform/dialogs/dialog.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string_view>

namespace kalv::core {
namespace {

constexpr std::string_view kInvalidInterface = "Invalid RECODE interface";
// Temporaries and truth cells are addressed by 16-bit indices; the truth-cell
// count is the largest cell number plus 2.
constexpr std::int32_t kMaxTemporaries = 32767;
// Neither count adds a byte to the stream, so comparing lengths cannot bound them; these limits
// do, before memory is taken.
constexpr std::int32_t kMaxTruthCells = 32769;

constexpr std::int64_t kNameBytes = 24;
constexpr std::int64_t kLabelBytes = 100;

std::map<int, std::vector<char>>& recode_sets() {
    static std::map<int, std::vector<char>> sets;
    return sets;
}

// Little-endian fields of the byte stream; the caller has checked the length.
class ByteReader {
public:
    explicit ByteReader(const std::vector<char>& bytes) : bytes_(bytes) {}

    // Builds the value from its lowest byte up: bytes 34 12 (hex) at width 2 give 0x1234. Going
    // through unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
    // bits.
    std::uint64_t unsigned_field(int width) {
        std::uint64_t value = 0;
        for (int k = 0; k < width; ++k)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + k]))
                     << (8 * k);
        at_ += static_cast<std::size_t>(width);
        return value;
    }
    std::int8_t i8() { return static_cast<std::int8_t>(unsigned_field(1)); }
    std::int16_t i16() { return static_cast<std::int16_t>(unsigned_field(2)); }
    std::int32_t i32() { return static_cast<std::int32_t>(unsigned_field(4)); }
    double f64() { return std::bit_cast<double>(unsigned_field(8)); }
    std::string text(std::int64_t length) {
        std::string value(bytes_.data() + at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return value;
    }

private:
    const std::vector<char>& bytes_;
    std::size_t at_ = 0;
};

// A part whose count is 0 or less is absent.
std::int64_t present(std::int32_t count) { return count > 0 ? count : 0; }

void read_header(ByteReader& in, RecodeSetHeader& h) {
    h.instruction_count = in.i32();
    h.logic_row_count = in.i32();
    h.constant_count = in.i32();
    h.truth_cell_count = in.i32();
    h.temporary_count = in.i32();
    h.variable_count = in.i32();
    h.reserved6 = in.i32();
    h.name_count = in.i32();
    h.carry_count = in.i32();
    h.label_count = in.i32();
    h.missing_data_count = in.i32();
    h.decimals_count = in.i32();
    h.default_decimals = in.i32();
    h.tests_end_of_file = in.i32();
    // It must still be consumed, as the constants begin after 60 bytes, not 56.
    in.i32();  // word 14 is ignored on reading
    h.RecodeEndOfFileFlag = 0;
}

// Length the header's counts demand. present() returns 64 bits, so the products cannot overflow
// even for the largest 32-bit counts. Two constants and three instructions alone need 60 + 16 + 48
// = 124 bytes.
std::int64_t stream_bytes(const RecodeSetHeader& h) {
    return kRecodeSetHeaderBytes + 8 * present(h.constant_count) +
           16 * present(h.instruction_count) + 12 * present(h.logic_row_count) +
           4 * present(h.variable_count) + (4 + kNameBytes) * present(h.name_count) +
           4 * present(h.carry_count) + (4 + kLabelBytes) * present(h.label_count) +
           12 * present(h.missing_data_count) + 8 * present(h.decimals_count);
}

// The parts carry no markers, so this order must match serialise_recode_set: a part moved or a
// field of another width would shift what follows it. The length check has to come first, since
// resize takes the counts as they are.
void read_parts(ByteReader& in, LoadedRecodeSet& set) {
    const RecodeSetHeader& h = set.header;
    set.constants.resize(static_cast<std::size_t>(present(h.constant_count)));
    for (double& c : set.constants) c = in.f64();

    set.instructions.resize(static_cast<std::size_t>(present(h.instruction_count)));
    for (RecodeInstruction& i : set.instructions) {
        i.op1_index = in.i16();
        i.op1_type = in.i16();
        i.op2_index = in.i16();
        i.op2_type = in.i16();
        i.result_index = in.i16();
        i.result_type = in.i16();
        i.row = in.i16();
        i.opcode = in.i8();
        i.tab = in.i8();
    }

    set.logic_rows.resize(static_cast<std::size_t>(present(h.logic_row_count)));
    for (RecodeLogicRow& r : set.logic_rows) {
        r.op1_index = in.i16();
        r.op1_type = in.i16();
        r.op2_index = in.i16();
        r.op2_type = in.i16();
        r.test = in.i8();
        r.op = in.i8();
        in.i16();  // reserved
    }

    set.variables.resize(static_cast<std::size_t>(present(h.variable_count)));
    for (std::int32_t& v : set.variables) v = in.i32();

    set.names.resize(static_cast<std::size_t>(present(h.name_count)));
    for (RecodeNameRecord& n : set.names) {
        n.variable = in.i32();
        n.name = in.text(kNameBytes);
    }

    set.carry.resize(static_cast<std::size_t>(present(h.carry_count)));
    for (std::int32_t& v : set.carry) v = in.i32();

    set.labels.resize(static_cast<std::size_t>(present(h.label_count)));
    for (RecodeCategoryLabelRecord& l : set.labels) {
        l.variable = in.i32();
        l.text = in.text(kLabelBytes);
    }

    set.missing_data.resize(static_cast<std::size_t>(present(h.missing_data_count)));
    for (RecodeMissingDataRecord& m : set.missing_data) {
        m.variable = in.i32();
        m.md1 = in.i32();
        m.md2 = in.i32();
    }

    set.decimals.resize(static_cast<std::size_t>(present(h.decimals_count)));
    for (RecodeDecimalsRecord& d : set.decimals) {
        d.variable = in.i32();
        d.decimals = in.i32();
    }

    set.temporaries.assign(static_cast<std::size_t>(present(h.temporary_count)), 0.0);
    set.truth_cells.assign(static_cast<std::size_t>(present(h.truth_cell_count)), 0);
}

// Checks, once, every index the executor will follow, so that a run never
// leaves the arrays.
class SetChecker {
public:
    // Limits come from the array sizes, because the header's counts may be negative. row_count_
    // must stay declared ahead of referenced_rows_: members are initialised in declaration order,
    // and the vector is sized from it, plus one to index rows from 1.
    explicit SetChecker(const LoadedRecodeSet& set)
        : set_(set),
          instruction_count_(static_cast<int>(set.instructions.size())),
          row_count_(static_cast<int>(set.logic_rows.size())),
          constant_count_(static_cast<std::int64_t>(set.constants.size())),
          variable_count_(static_cast<int>(set.variables.size())),
          temporary_count_(static_cast<int>(set.temporaries.size())),
          truth_cell_count_(static_cast<int>(set.truth_cells.size())),
          referenced_rows_(static_cast<std::size_t>(row_count_) + 1, false) {}

    // The order matters. Starts must be marked before jumps can be tested against them, and the
    // instruction checks record the IF rows they jump to, which check_conditions takes as its
    // starting points. A set without instructions is refused.
    bool check() {
        if (instruction_count_ < 1) return false;
        if (!mark_instruction_starts()) return false;
        // The second half of a TABL and the argument carriers of a RECO are passed over here; they
        // are checked with the instruction that owns them.
        for (int i = 1; i <= instruction_count_; ++i)
            if (starts_[static_cast<std::size_t>(i)] && !check_instruction(i)) return false;
        for (const RecodeLogicRow& row : set_.logic_rows)
            if (row.op != kLogicIf && !check_test_row(row)) return false;
        return check_conditions();
    }

private:
    const RecodeInstruction& instruction(int i) const {
        return set_.instructions[static_cast<std::size_t>(i - 1)];
    }
    const RecodeLogicRow& logic_row(int r) const {
        return set_.logic_rows[static_cast<std::size_t>(r - 1)];
    }

    bool variable_position(int index) const { return index >= 1 && index <= variable_count_; }
    bool truth_cell(int index) const { return index >= 0 && index < truth_cell_count_; }

    // A count or a position stored as a real: a whole number from 0 to `limit`.
    bool whole(std::int64_t position, std::int64_t limit, std::int64_t& value) const {
        if (position < 1 || position > constant_count_) return false;
        const double x = set_.constants[static_cast<std::size_t>(position - 1)];
        // The negated range also refuses a NaN, for which both comparisons are false. With a limit
        // of 12, 3.0 passes while 2.5, -1 and 13 fail.
        if (!(x >= 0.0 && x <= static_cast<double>(limit)) || x != std::trunc(x)) return false;
        value = static_cast<std::int64_t>(x);
        return true;
    }
    // Table entries [first, last] lie in the constants part.
    bool in_pool(std::int64_t first, std::int64_t last) const {
        // The last term admits an empty table: with 10 constants, first 11 and last 10 pass, but
        // first 12 and last 10 do not.
        return first >= 1 && last <= constant_count_ && first <= last + 1;
    }

    // Two counts, then one entry per single value and two per range. With p = 5, 3 singles and 1
    // range, the entries run from 7 to 11.
    bool value_list(std::int64_t p) const {
        std::int64_t singles = 0, ranges = 0;
        return whole(p, constant_count_, singles) && whole(p + 1, constant_count_, ranges) &&
               in_pool(p + 2, p + 1 + singles + 2 * ranges);
    }
    // Three leading entries, the middle one being the bracket count, then three per bracket: p = 1
    // with 2 brackets uses 4 to 9 for them.
    bool bracket_table(std::int64_t p) const {
        std::int64_t brackets = 0;
        return in_pool(p, p + 2) && whole(p + 1, constant_count_, brackets) &&
               in_pool(p + 3, p + 2 + 3 * brackets);
    }
    // The entry at p packs both sizes; C entries follow, then R rows of C + 1. R = 2 and C = 3
    // give 3 + 2 * 4 = 11 entries, p + 1 to p + 11.
    bool lookup_table(std::int64_t p) const {
        if (!in_pool(p, p)) return false;
        std::int32_t rows = 0, columns = 0;
        unpack_lookup_table_size(set_.constants[static_cast<std::size_t>(p - 1)], rows, columns);
        // Two negative sizes could multiply into an end that passes in_pool: R = -2 and C = -3
        // give p - 3 + 4 = p + 1.
        if (rows < 0 || columns < 0) return false;
        const std::int64_t row_length = 1 + static_cast<std::int64_t>(columns);
        return in_pool(p + 1, p + columns + rows * row_length);
    }
    // Gives the argument count M of a function table whose rows are all sound.
    bool function_table(std::int64_t p, int& arguments) const {
        // Row count, M, then rows of M + 1 entries. The first M of a row are positions of value
        // lists; the last is not examined here. With p = 10 and M = 2, rows begin at 12, 15 and so
        // on. M must be 1 to 12, while a table with no rows passes.
        std::int64_t rows = 0, m = 0;
        if (!whole(p, constant_count_, rows) || !whole(p + 1, kMaxFunctionArguments, m) || m < 1)
            return false;
        if (!in_pool(p + 2, p + 1 + rows * (m + 1))) return false;
        for (std::int64_t r = 0; r < rows; ++r) {
            const std::int64_t row = p + 2 + r * (m + 1);
            for (std::int64_t j = 0; j < m; ++j) {
                std::int64_t list = 0;
                if (!whole(row + j, constant_count_, list) || !value_list(list)) return false;
            }
        }
        arguments = static_cast<int>(m);
        return true;
    }

    // Operand of an instruction, by type; unknown types are the executor's
    // "Invalid OP code".
    bool operand(int index, int type) const {
        switch (type) {
            case kOperandVariable:
            case kOperandRecodeVariable:
            case kOperandVariableMd1:
            case kOperandRecodeMd1:
            case kOperandVariableMd2:
            case kOperandRecodeMd2: return variable_position(index);
            case kOperandConstant: return index >= 1 && index <= constant_count_;
            case kOperandTemporary: return index >= 1 && index <= temporary_count_;
            default: return true;
        }
    }
    // A stored result; other types are the executor's "Invalid result index".
    bool result(int index, int type) const {
        if (type == kOperandVariable || type == kOperandRecodeVariable)
            return variable_position(index);
        if (type == kOperandTemporary) return index >= 1 && index <= temporary_count_;
        return true;
    }
    // The default of a TABL, where types 6 and 10 stand for constants.
    bool default_operand(int index, int type) const {
        return type == kOperandRecodeMd1 || type == kOperandRecodeMd2 || operand(index, type);
    }

    // A jump lands on an instruction, never inside a TABL pair or a RECO's arguments.
    bool instruction_target(int i) const {
        return i >= 1 && i <= instruction_count_ && starts_[static_cast<std::size_t>(i)];
    }
    // The last row only closes the last condition; it is never a target.
    bool if_row_target(int r) {
        if (r < 1 || r >= row_count_ || logic_row(r).op != kLogicIf) return false;
        // A side effect the checker depends on: the mark tells check_conditions that this row
        // needs examining.
        referenced_rows_[static_cast<std::size_t>(r)] = true;
        return true;
    }
    // Where an instruction's ROW and TAB lead.
    bool continuation(const RecodeInstruction& in) {
        // ROW 0 fails in both forms, so an instruction that simply goes on names its successor: at
        // position 7, tab 0 and row 8.
        if (in.tab == 0) return instruction_target(in.row);
        if (in.tab == 1) return if_row_target(in.row);
        return false;
    }

    // Walks in units: normally one slot, two for a TABL, and for a RECO one plus a carrier per
    // three arguments or part of three. A TABL at 1 and a RECO with 4 arguments at 3 put the next
    // start at 6.
    bool mark_instruction_starts() {
        starts_.assign(static_cast<std::size_t>(instruction_count_) + 1, false);
        int i = 1;
        while (i <= instruction_count_) {
            starts_[static_cast<std::size_t>(i)] = true;
            const RecodeInstruction& in = instruction(i);
            if (in.opcode == kRecodeTabl) {
                i += 2;
            } else if (in.opcode == kRecodeReco) {
                int arguments = 0;
                // The argument count decides the step, so the table must be proved sound here.
                // check_instruction can then call function_table again without testing its answer.
                if (!function_table(in.op1_index, arguments)) return false;
                i += 1 + (arguments + 2) / 3;
            } else {
                ++i;
            }
            // One past the end is the normal finish; further means the last TABL or RECO lacks
            // some of its slots. Refusing that here lets check_instruction read those slots
            // without a range test.
            if (i > instruction_count_ + 1) return false;
        }
        return true;
    }

    bool check_instruction(int i) {
        const RecodeInstruction& in = instruction(i);
        if (!operand(in.op1_index, in.op1_type) || !operand(in.op2_index, in.op2_type))
            return false;
        switch (in.opcode) {
            case kRecodeMissingData:
                // Both the next instruction and the one ROW and TAB give must be valid. The result
                // index must be a variable position, whatever its type says.
                return variable_position(in.result_index) && instruction_target(i + 1) &&
                       continuation(in);
            case kRecodeGoto:
                // With result index 0 the target comes from ROW and TAB. A positive n requires the
                // n instructions after this one to be starts: n = 3 at position 10 needs 11, 12
                // and 13.
                if (in.result_index == 0) return continuation(in);
                if (in.result_index < 0) return false;
                for (int s = 1; s <= in.result_index; ++s)
                    if (!instruction_target(i + s)) return false;
                return true;
            case kRecodeBrac:
                return bracket_table(in.op1_index) && result(in.result_index, in.result_type) &&
                       continuation(in);
            case kRecodeTabl: {
                // The first half holds the table position in its result index; default, result and
                // continuation come from the second.
                const RecodeInstruction& second = instruction(i + 1);
                return lookup_table(in.result_index) &&
                       default_operand(second.op1_index, second.op1_type) &&
                       result(second.result_index, second.result_type) && continuation(second);
            }
            case kRecodeReco: {
                int arguments = 0;
                function_table(in.op1_index, arguments);
                // The last carrier also holds ROW and TAB. With 4 arguments at position 10, last
                // is 12: arguments 0 to 2 lie in 11, argument 3 in the first field of 12.
                const int last = i + (arguments + 2) / 3;
                for (int j = 0; j < arguments; ++j) {
                    const RecodeInstruction& carrier = instruction(i + 1 + j / 3);
                    const int field = j % 3 == 0   ? carrier.op1_index
                                      : j % 3 == 1 ? carrier.op2_index
                                                   : carrier.result_index;
                    if (!variable_position(field)) return false;
                }
                // When op2 is none of these kinds, the result index must be a variable position
                // even if its type says temporary.
                const bool else_operand =
                    in.op2_type == kOperandVariable || in.op2_type == kOperandRecodeVariable ||
                    in.op2_type == kOperandConstant || in.op2_type == kOperandTemporary;
                if (!else_operand && !variable_position(in.result_index)) return false;
                return result(in.result_index, in.result_type) && continuation(instruction(last));
            }
            case kRecodeEnd:
            case kRecodeRtrn:
            case kRecodeReje:
            case kRecodeRele:
            case kRecodeEndf:
            case kRecodeErr: return true;
            default:
                if (in.opcode < 0 || in.opcode > kRecodeErr)
                    return true;  // the executor's "Invalid operator code"
                return result(in.result_index, in.result_type) && continuation(in);
        }
    }

    // Some tests read an index in their own way, on top of what its type demands: IN takes op2 as
    // the position of a value list, and a truth test takes op2, and with OR or AND also op1, as a
    // cell number.
    bool check_test_row(const RecodeLogicRow& row) const {
        if (row.test < kLogicTruth || row.test > kLogicEof) return false;
        if (!row_operand(row.op1_index, row.op1_type) || !row_operand(row.op2_index, row.op2_type))
            return false;
        if (row.test == kLogicIn) return value_list(row.op2_index);
        if (row.test == kLogicTruth) {
            if ((row.op == kLogicOr || row.op == kLogicAnd) && !truth_cell(row.op1_index))
                return false;
            return truth_cell(row.op2_index);
        }
        return true;
    }
    bool row_operand(int index, int type) const {
        switch (type) {
            case kOperandNone: return truth_cell(index);
            case kOperandRecodeMd1:
            case kOperandRecodeMd2: return true;
            default: return operand(index, type);
        }
    }

    // The IF rows a run can reach: their targets, and room in the truth
    // cells for their test rows (row k of a condition writes cell k + 1).
    bool check_conditions() {
        // With an IF row at the end, the count of test rows below stops inside the array, as a
        // reached row lies before the last one.
        if (row_count_ > 0 && logic_row(row_count_).op != kLogicIf) return false;
        std::vector<bool> checked(static_cast<std::size_t>(row_count_) + 1, false);
        // A condition may lead to an earlier IF row that this pass has already gone by, so passes
        // repeat until one finds nothing new. Checking a row just once makes this end even when
        // conditions lead to one another in a circle.
        for (bool progress = true; progress;) {
            progress = false;
            for (int r = 1; r <= row_count_; ++r) {
                if (!referenced_rows_[static_cast<std::size_t>(r)] ||
                    checked[static_cast<std::size_t>(r)])
                    continue;
                checked[static_cast<std::size_t>(r)] = true;
                progress = true;
                const RecodeLogicRow& row = logic_row(r);
                // An IF row's operands are its two exits; the type field holds 0 for an
                // instruction, 1 for another IF row.
                if (!target(row.op1_index, row.op1_type) || !target(row.op2_index, row.op2_type))
                    return false;
                int tests = 0;
                for (int t = r + 1; logic_row(t).op != kLogicIf; ++t) ++tests;
                // Three test rows write up to cell 4, so at least 5 cells are needed.
                if (!truth_cell(tests + 1)) return false;
            }
        }
        return true;
    }
    bool target(int index, int kind) {
        if (kind == 0) return instruction_target(index);
        if (kind == 1) return if_row_target(index);
        return false;
    }

    const LoadedRecodeSet& set_;
    int instruction_count_;
    int row_count_;
    std::int64_t constant_count_;
    int variable_count_;
    int temporary_count_;
    int truth_cell_count_;
    std::vector<bool> referenced_rows_;
    std::vector<bool> starts_;
};

bool invalid_interface() {
    report_error(kInvalidInterface);
    set_abort_flag();
    return false;
}

}  // namespace

void unpack_lookup_table_size(double packed, std::int32_t& rows, std::int32_t& columns) {
    const auto bits = std::bit_cast<std::uint64_t>(packed);
    rows = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    columns = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

void store_recode_set(int number, std::vector<char> bytes) {
    recode_sets()[number] = std::move(bytes);
}

bool recode_set_defined(int number) { return recode_sets().contains(number); }

// The pointer leads into the store. It survives adding other numbers, since map nodes do not move,
// but not removal or clearing, and storing the same number again changes the bytes behind it.
const std::vector<char>* recode_set_bytes(int number) {
    const auto found = recode_sets().find(number);
    return found == recode_sets().end() ? nullptr : &found->second;
}

void remove_recode_set(int number) { recode_sets().erase(number); }

void clear_recode_sets() { recode_sets().clear(); }

bool load_recode_set(int number, LoadedRecodeSet& set) {
    // Emptied first, so that no failure leaves an earlier set behind.
    set = LoadedRecodeSet{};
    const std::vector<char>* bytes = recode_set_bytes(number);
    if (bytes == nullptr || static_cast<std::int64_t>(bytes->size()) < kRecodeSetHeaderBytes)
        return invalid_interface();

    ByteReader in(*bytes);
    LoadedRecodeSet loaded;
    read_header(in, loaded.header);
    // Every part is read in full or not at all: a count larger than what
    // follows is a truncated stream.
    if (stream_bytes(loaded.header) > static_cast<std::int64_t>(bytes->size()))
        return invalid_interface();
    if (loaded.header.temporary_count > kMaxTemporaries ||
        loaded.header.truth_cell_count > kMaxTruthCells)
        return invalid_interface();
    // Counts that fit the stream can still exhaust memory; that gets its own message instead of
    // the invalid-interface error.
    try {
        read_parts(in, loaded);
    } catch (const std::bad_alloc&) {
        platform::message_box("RECODE ", "Insufficient virtual memory for recode",
                              platform::BoxIcon::Error, platform::BoxButtons::Ok);
        set_abort_flag();
        return false;
    }
    if (!SetChecker(loaded).check()) return invalid_interface();
    set = std::move(loaded);
    return true;
}

}  // namespace kalv::core
