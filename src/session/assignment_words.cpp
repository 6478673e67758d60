/*
 * Splits a UNIT=file word into unit, file name and the start of the next word, then expands short
 * unit names into the units they assign. A caller walks a statement by passing each word's next as
 * the new position until it is npos.
 */
#include "session/assignment_words.h"

#include "core/text/text_utils.h"

#include <algorithm>

namespace kalv::session {
namespace {

constexpr std::size_t kUnitNameLength = 8;
constexpr std::size_t kUnitWordReach = 9;  // the '=' must come within the word's first 9 characters

}  // namespace

std::optional<AssignmentWord> assignment_word(const std::string& statement, std::size_t pos) {
    const std::size_t equals = statement.find('=', pos);
    // INFILE=abc has its '=' at offset 6 and passes; offset 8, after a full eight-character unit,
    // is the last accepted.
    if (equals == std::string::npos || equals - pos >= kUnitWordReach) return std::nullopt;
    AssignmentWord word;
    word.unit = core::to_upper(statement.substr(pos, std::min(equals - pos, kUnitNameLength)));
    word.unit = std::string(core::trim_right(word.unit));
    const std::size_t name_start = statement.find_first_not_of(' ', equals + 1);
    if (name_start == std::string::npos) return word;
    word.names_file = true;
    if (statement[name_start] == '\'') {
        const std::size_t close = statement.find('\'', name_start + 1);
        // Without a closing quote the name runs to the end of the statement.
        word.name = statement.substr(name_start + 1,
                                     close == std::string::npos ? std::string::npos : close - name_start - 1);
        word.next = close == std::string::npos ? statement.size() : close + 1;
    } else {
        // The minimum turns npos, when no blank follows, into the statement's length.
        word.next = std::min(statement.find(' ', name_start), statement.size());
        word.name = statement.substr(name_start, word.next - name_start);
    }
    word.next = statement.find_first_not_of(' ', word.next);
    return word;
}

std::vector<std::pair<std::string, std::string>> assigned_units(const std::string& unit, const std::string& file) {
    if (unit == "DI") return {{"DICTIN", file}};
    if (unit == "DA") return {{"DATAIN", file}};
    // IN=survey assigns survey.DIC and survey.DAT, so the name is given without an extension.
    if (unit == "IN" || unit == "INFILE") return {{"DICTIN", file + ".DIC"}, {"DATAIN", file + ".DAT"}};
    if (unit == "OUT" || unit == "OUTFILE") return {{"DICTOUT", file + ".DIC"}, {"DATAOUT", file + ".DAT"}};
    return {{unit, file}};
}

bool is_source_unit(const std::string& unit) { return unit == "SOURCE" || unit == "SO" || unit == "SOU"; }

bool is_run_file_unit(const std::string& unit) { return is_source_unit(unit) || unit == "SPRINT"; }

}  // namespace kalv::session
