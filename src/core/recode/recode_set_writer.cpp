/*
 * Flattens a set into one byte vector by appending the 15 header words and then the parts, in the
 * order read_parts takes them back. The small put helpers fix the width and byte order of a field,
 * so the stream does not depend on the machine's own layout or on struct padding. Indices and
 * jumps are not checked on the way out; that happens when load_recode_set reads the bytes.
 */
#include "core/recode/recode_set_writer.h"

#include <bit>
#include <cstdint>
#include <string>

namespace kalv::core {
namespace {

// Appends the low `width` bytes, lowest first: 0x0102 at width 2 becomes 02 01. Higher bits are
// dropped.
void put(std::vector<char>& out, std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

void put_int32(std::vector<char>& out, std::int32_t value) {
    put(out, static_cast<std::uint32_t>(value), 4);
}

void put_int16(std::vector<char>& out, std::int16_t value) {
    put(out, static_cast<std::uint16_t>(value), 2);
}

// Cuts before padding, so the field has exactly `width` bytes: at 24, "ABC" gains 21 blanks and a
// 30-character name loses its last 6.
void put_text(std::vector<char>& out, const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    out.insert(out.end(), field.begin(), field.end());
}

template <typename Part>
std::int32_t count(const Part& part) {
    return static_cast<std::int32_t>(part.size());
}

}  // namespace

std::vector<char> serialise_recode_set(const LoadedRecodeSet& set) {
    std::vector<char> out;
    // Position in this array is the word number that read_header expects. Counts held in
    // set.header for parts that have a vector are ignored, so they need not be kept up to date.
    const std::int32_t header[15] = {count(set.instructions),
                                     count(set.logic_rows),
                                     count(set.constants),
                                     set.header.truth_cell_count,
                                     set.header.temporary_count,
                                     count(set.variables),
                                     0,
                                     count(set.names),
                                     count(set.carry),
                                     count(set.labels),
                                     count(set.missing_data),
                                     count(set.decimals),
                                     set.header.default_decimals,
                                     set.header.tests_end_of_file,
                                     0};
    for (std::int32_t word : header) put_int32(out, word);
    for (double c : set.constants) put(out, std::bit_cast<std::uint64_t>(c), 8);
    for (const RecodeInstruction& in : set.instructions) {
        for (std::int16_t f : {in.op1_index, in.op1_type, in.op2_index, in.op2_type,
                               in.result_index, in.result_type, in.row})
            put_int16(out, f);
        // Through the unsigned byte, an opcode of -1 is written as FF and reads back as -1.
        put(out, static_cast<std::uint8_t>(in.opcode), 1);
        put(out, static_cast<std::uint8_t>(in.tab), 1);
    }
    for (const RecodeLogicRow& r : set.logic_rows) {
        for (std::int16_t f : {r.op1_index, r.op1_type, r.op2_index, r.op2_type})
            put_int16(out, f);
        put(out, static_cast<std::uint8_t>(r.test), 1);
        put(out, static_cast<std::uint8_t>(r.op), 1);
        // These two bytes fill the row to 12; read_parts skips them, and without them the next row
        // would be misread.
        put(out, 0, 2);
    }
    for (std::int32_t v : set.variables) put_int32(out, v);
    for (const RecodeNameRecord& n : set.names) {
        put_int32(out, n.variable);
        put_text(out, n.name, 24);
    }
    for (std::int32_t v : set.carry) put_int32(out, v);
    for (const RecodeCategoryLabelRecord& l : set.labels) {
        put_int32(out, l.variable);
        put_text(out, l.text, 100);
    }
    for (const RecodeMissingDataRecord& m : set.missing_data) {
        put_int32(out, m.variable);
        put_int32(out, m.md1);
        put_int32(out, m.md2);
    }
    for (const RecodeDecimalsRecord& d : set.decimals) {
        put_int32(out, d.variable);
        put_int32(out, d.decimals);
    }
    return out;
}

}  // namespace kalv::core
