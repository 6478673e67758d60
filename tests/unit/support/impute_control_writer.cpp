/*
 * Builds the binary control, data and merge files that tests feed to the imputation code, and
 * reads a line-based text description of such a set of files. Numbers are appended to a byte
 * string lowest byte first, so the result does not depend on the host's byte order. The control
 * header is worked out from the sizes of the same lists that are then written after it, and single
 * header words can be overridden last. A parsed description fills a fixture, which is then written
 * as a control file and, if it names one, a data file beside it. Bad input and failed writes end
 * in std::runtime_error.
 */
#include "support/impute_control_writer.h"

#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace impute::test_support {
namespace {

// Header word positions, as the control file's table gives them.
constexpr int kWords = 46;
// Words 21 to 42 and 45 have no name here; they stay 0 unless the description sets them by number.
enum : int {
    kFlags = 0, kModels = 1, kVariables = 2, kInputs = 3, kCaseLimit = 4, kInteractionBytes = 5,
    kOffsetBytes = 6, kRestrictionBytes = 7, kBoundsBytes = 8, kMultiples = 9, kImplicates = 10,
    kIterations = 11, kDrawCountBytes = 12, kSeed = 13, kPredictorLimitBytes = 14, kRSquaredBytes = 15,
    kFitIterations = 16, kToleranceIndex = 17, kPrintLevel = 18, kConstantBytes = 19,
    kRestrictionMatrixBytes = 20, kSubtitleBytes = 43, kTextBlockBytes = 44,
};

// Value 0x0102 in 2 bytes gives 02 01. Bits above the requested width are dropped, and the width
// may be at most 8, since a shift by 64 is undefined.
void put_little_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Copies the bit pattern rather than converting the value, so 1.0 becomes six zero bytes, F0, 3F.
void put_double(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    put_little_endian(out, bits, 8);
}

// Negative words keep their 16-bit pattern: -1 is written as FF FF.
void put_words(std::string& out, const std::vector<std::int16_t>& words) {
    for (std::int16_t word : words) put_little_endian(out, static_cast<std::uint16_t>(word), 2);
}

// The header gives these lists in bytes, not entries: three words count as 6. It has to agree with
// the 2 bytes per entry of put_words.
std::int32_t size_of_words(const std::vector<std::int16_t>& words) {
    return static_cast<std::int32_t>(words.size() * 2);
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because writing to a failed stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Starts from 46 zeros, fills in the settings and the list sizes, then applies the overrides.
std::vector<std::int32_t> control_header_words(const ControlDescription& setup) {
    std::vector<std::int32_t> h(kWords, 0);
    const auto variables = static_cast<std::int32_t>(setup.variables.size());
    // A negative count stands for as many model variables as there are variables: 5 variables and
    // -1 give 5.
    const std::int32_t models = setup.model_variable_count < 0 ? variables : setup.model_variable_count;
    h[kFlags] = setup.procedure_flags;
    h[kModels] = models;
    h[kVariables] = variables;
    // With no selection list the word holds the model count, although control_file_bytes then
    // writes no selection words.
    h[kInputs] = setup.input_selection.empty() ? models : static_cast<std::int32_t>(setup.input_selection.size());
    h[kCaseLimit] = setup.case_limit;
    h[kInteractionBytes] = size_of_words(setup.interactions);
    h[kOffsetBytes] = size_of_words(setup.offsets);
    h[kRestrictionBytes] = size_of_words(setup.restrictions);
    h[kBoundsBytes] = size_of_words(setup.bounds);
    h[kMultiples] = setup.multiples;
    h[kImplicates] = setup.implicates;
    h[kIterations] = setup.iterations;
    h[kDrawCountBytes] = size_of_words(setup.draw_counts);
    h[kSeed] = setup.seed;
    h[kPredictorLimitBytes] = size_of_words(setup.predictor_limits);
    h[kRSquaredBytes] = size_of_words(setup.rsquared_indexes);
    h[kFitIterations] = setup.fit_iteration_limit;
    h[kToleranceIndex] = setup.tolerance_index;
    h[kPrintLevel] = setup.print_level;
    // The factors follow the way the sections are written: 8 bytes for a constant, one for a
    // restriction matrix entry.
    h[kConstantBytes] = static_cast<std::int32_t>(setup.constants.size() * 8);
    h[kRestrictionMatrixBytes] = static_cast<std::int32_t>(setup.restriction_matrix.size());
    h[kSubtitleBytes] = static_cast<std::int32_t>(setup.subtitle.size());
    h[kTextBlockBytes] = static_cast<std::int32_t>(setup.text_block.size());
    // Applied last, so they win over derived values. The sections are still written from the
    // lists, which lets a test make a header that disagrees with what follows it.
    for (const auto& [word, value] : setup.header_words) {
        if (word < 0 || word >= kWords) throw std::runtime_error("no header word " + std::to_string(word));
        h[word] = value;
    }
    return h;
}

// Sections follow one another without separators or padding, so their order and the header's sizes
// are the only way to find them. Two variables and nothing else give 184 header bytes, 64 of
// names, 4 of type words and 400 of variable records: 652 in all.
std::string control_file_bytes(const ControlDescription& setup) {
    std::string out;
    for (std::int32_t word : control_header_words(setup)) put_little_endian(out, static_cast<std::uint32_t>(word), 4);
    out += setup.subtitle;
    out += setup.text_block;
    for (const ControlVariable& variable : setup.variables) {
        // Names fill exactly 32 bytes: a longer one is cut, and "Income" gets 26 blanks after it.
        std::string name = variable.name.substr(0, 32);
        name.resize(32, ' ');
        out += name;
    }
    // A second loop, because the type words come after the whole block of names, not beside each
    // name.
    for (const ControlVariable& variable : setup.variables) put_little_endian(out, variable.type_word, 2);
    out.append(setup.variables.size() * 200, '\0');  // the variable records
    // From here on the sections stand in the order of their header words.
    put_words(out, setup.input_selection);
    put_words(out, setup.interactions);
    put_words(out, setup.offsets);
    put_words(out, setup.restrictions);
    put_words(out, setup.bounds);
    put_words(out, setup.draw_counts);
    put_words(out, setup.predictor_limits);
    put_words(out, setup.rsquared_indexes);
    for (double constant : setup.constants) put_double(out, constant);
    for (std::int8_t entry : setup.restriction_matrix) out += static_cast<char>(entry);
    return out;
}

void write_control_file(const std::string& path, const ControlDescription& setup) {
    write_bytes(path, control_file_bytes(setup));
}

DataValue::DataValue(double number) { put_double(bytes, number); }

// A text takes the same 8 bytes as a number, which keeps the values of a record at fixed places:
// "AB" is followed by six blanks. Longer texts are refused, not cut.
DataValue DataValue::text(const std::string& characters) {
    if (characters.size() > 8) throw std::runtime_error("a character value has at most 8 characters");
    DataValue value(0.0);
    value.bytes = characters;
    value.bytes.resize(8, ' ');
    return value;
}

DataValue missing() { return DataValue(-DBL_MAX); }

// Nothing marks the end of a record, so a reader must know how many values one holds; three values
// make 24 bytes.
std::string data_set_bytes(const std::vector<DataRecord>& records) {
    std::string out;
    for (const DataRecord& record : records) {
        for (const DataValue& value : record) out += value.bytes;
    }
    return out;
}

void write_data_set(const std::string& path, const std::vector<DataRecord>& records) {
    write_bytes(path, data_set_bytes(records));
}

MergeValue merge_number(int variable, double value) {
    MergeValue entry{variable, ""};
    put_double(entry.bytes, value);
    return entry;
}

// Six zero bytes fill the code up to the 8 bytes of merge_number, so both kinds of entry have the
// same length in the merge file. Code 3 gives 03 and seven zeros.
MergeValue merge_code(int variable, int code) {
    MergeValue entry{variable, ""};
    put_little_endian(entry.bytes, static_cast<std::uint16_t>(code), 2);
    entry.bytes.append(6, '\0');
    return entry;
}

// The flags decide whether the multiple and implicate numbers are written at all; they hold for
// the whole file, so its records share one layout.
std::string merge_file_bytes(const std::vector<MergeRecordDescription>& records, bool with_multiple,
                             bool with_implicate) {
    std::string out;
    for (const MergeRecordDescription& record : records) {
        // Built apart from the output because its length has to be written ahead of it.
        std::string body;
        put_little_endian(body, static_cast<std::uint32_t>(record.case_number), 4);
        if (with_multiple) put_little_endian(body, static_cast<std::uint16_t>(record.multiple), 2);
        if (with_implicate) put_little_endian(body, static_cast<std::uint16_t>(record.implicate), 2);
        for (const MergeValue& value : record.values) {
            put_little_endian(body, static_cast<std::uint16_t>(value.variable), 2);
            body += value.bytes;
        }
        // The length counts its own 4 bytes. With both numbers and one value the body is 4 + 2 + 2
        // + 10 = 18 bytes, and the length word says 22.
        put_little_endian(out, static_cast<std::uint32_t>(body.size() + 4), 4);
        out += body;
    }
    // A zero length closes the file. It cannot be mistaken for a record, whose length is at least
    // 8.
    put_little_endian(out, 0, 4);
    return out;
}

namespace {

// The quoted mark outlives the quotes, so that "12" and "." can be told from the number 12 and the
// missing-value sign.
struct Token {
    std::string text;
    bool quoted = false;
};

// The line's words; a quoted word may hold blanks and escapes.
std::vector<Token> split_line(const std::string& line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Outside quotes the rest of the line is a remark; inside them # is an ordinary
            // character.
            break;
        } else if (c == '"') {
            Token token{"", true};
            ++i;
            while (true) {
                if (i >= line.size()) throw std::runtime_error("unterminated quoted text");
                const char d = line[i++];
                if (d == '"') break;
                if (d != '\\') {
                    token.text += d;
                    continue;
                }
                if (i >= line.size()) throw std::runtime_error("unterminated escape");
                const char e = line[i++];
                if (e == '\\' || e == '"') {
                    token.text += e;
                } else if (e == 'x' && i + 2 <= line.size()) {
                    // Two hex digits make one byte, so \x41 is A; this is how a text can hold
                    // unprintable bytes.
                    token.text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                    i += 2;
                } else {
                    throw std::runtime_error(std::string("unknown escape \\") + e);
                }
            }
            tokens.push_back(token);
        } else {
            // A word ends at a blank or at #, so 5#note yields 5. A quote inside a word does not
            // end it.
            const std::size_t end = line.find_first_of(" \t\r#", i);
            tokens.push_back({line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return tokens;
}

// Base 0 takes the base from the prefix: 0x10 is 16, and 010 is octal, 8. Characters left over, as
// in 12a, are refused.
long long integer_of(const Token& token) {
    if (token.quoted) throw std::runtime_error("a number, not a text, expected: " + token.text);
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.text.c_str(), &end, 0);
    if (token.text.empty() || *end != '\0' || errno != 0) throw std::runtime_error("not an integer: " + token.text);
    return value;
}

double number_of(const Token& token) {
    if (token.quoted) throw std::runtime_error("a number, not a text, expected: " + token.text);
    char* end = nullptr;
    const double value = std::strtod(token.text.c_str(), &end);
    if (token.text.empty() || *end != '\0') throw std::runtime_error("not a number: " + token.text);
    return value;
}

// Compares in long long before narrowing, both ends included. A type word of 70000 is thus refused
// instead of wrapping to 4464.
template <class T>
T bounded(long long value, long long low, long long high) {
    if (value < low || value > high) throw std::runtime_error("out of range: " + std::to_string(value));
    return static_cast<T>(value);
}

std::int32_t int32_of(const Token& token) { return bounded<std::int32_t>(integer_of(token), INT32_MIN, INT32_MAX); }

// The keyword is itself a token, hence the extra one. The list must not be empty, as the message
// reads the first token.
void need_count(const std::vector<Token>& tokens, std::size_t count) {
    if (tokens.size() != count + 1) throw std::runtime_error(tokens[0].text + " takes " + std::to_string(count) + " value(s)");
}

}  // namespace

// Reads one item per line, keyword first. A repeated scalar or text replaces the earlier one,
// while a repeated list line adds to its list.
ImputeFixture parse_fixture_description(const std::string& text) {
    ImputeFixture fixture;
    ControlDescription& c = fixture.control;
    // These tables point into the local fixture and are used only while it is being filled.
    const std::map<std::string, std::int32_t*> scalars = {
        {"flags", &c.procedure_flags},     {"model-variables", &c.model_variable_count},
        {"case-limit", &c.case_limit},     {"multiples", &c.multiples},
        {"implicates", &c.implicates},     {"iterations", &c.iterations},
        {"seed", &c.seed},                 {"fit-iterations", &c.fit_iteration_limit},
        {"tolerance-index", &c.tolerance_index}, {"print-level", &c.print_level},
    };
    const std::map<std::string, std::vector<std::int16_t>*> word_lists = {
        {"selection", &c.input_selection},   {"interactions", &c.interactions},
        {"offsets", &c.offsets},             {"restrictions", &c.restrictions},
        {"bounds", &c.bounds},               {"draw-counts", &c.draw_counts},
        {"predictor-limits", &c.predictor_limits}, {"r-squared", &c.rsquared_indexes},
    };

    std::size_t line_number = 0;
    std::size_t start = 0;
    // The test is <= so that a last line without a newline and an empty text both pass through
    // once. At the end of the text start becomes size + 1, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        try {
            const std::vector<Token> tokens = split_line(line);
            if (tokens.empty()) continue;
            const std::string& key = tokens[0].text;
            if (auto scalar = scalars.find(key); scalar != scalars.end()) {
                need_count(tokens, 1);
                *scalar->second = int32_of(tokens[1]);
            } else if (auto list = word_lists.find(key); list != word_lists.end()) {
                for (std::size_t i = 1; i < tokens.size(); ++i) {
                    // Words may be written signed or as 16-bit patterns (0xFFFF).
                    const long long value = bounded<long long>(integer_of(tokens[i]), -32768, 65535);
                    // 0xFFFF is read as 65535 and stored as -1, the same word that -1 gives.
                    list->second->push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
                }
            } else if (key == "variable") {
                need_count(tokens, 2);
                c.variables.push_back({tokens[1].text, bounded<std::uint16_t>(integer_of(tokens[2]), 0, 65535)});
            } else if (key == "subtitle" || key == "text-block" || key == "data-file") {
                need_count(tokens, 1);
                std::string& target = key == "subtitle" ? c.subtitle : key == "text-block" ? c.text_block : fixture.data_file;
                target = tokens[1].text;
            } else if (key == "constants") {
                for (std::size_t i = 1; i < tokens.size(); ++i) c.constants.push_back(number_of(tokens[i]));
            } else if (key == "restriction-matrix") {
                for (std::size_t i = 1; i < tokens.size(); ++i) {
                    c.restriction_matrix.push_back(bounded<std::int8_t>(integer_of(tokens[i]), -128, 127));
                }
            } else if (key == "word") {
                need_count(tokens, 2);
                // The upper bound is the last header word, kWords - 1, and must change with it.
                c.header_words[bounded<int>(integer_of(tokens[1]), 0, 45)] = int32_of(tokens[2]);
            } else if (key == "record") {
                DataRecord record;
                for (std::size_t i = 1; i < tokens.size(); ++i) {
                    if (tokens[i].quoted) {
                        record.push_back(DataValue::text(tokens[i].text));
                    } else if (tokens[i].text == ".") {
                        // Tested before the number branch, since number_of refuses a lone point.
                        record.push_back(missing());
                    } else {
                        record.push_back(DataValue(number_of(tokens[i])));
                    }
                }
                fixture.records.push_back(record);
            } else {
                throw std::runtime_error("unknown item " + key);
            }
        } catch (const std::exception& error) {
            throw std::runtime_error("line " + std::to_string(line_number) + ": " + error.what());
        }
    }
    // Checked only at the end, because the data-file line may come after the records. The reverse
    // is allowed: a data file without records is written empty.
    if (!fixture.records.empty() && fixture.data_file.empty()) {
        throw std::runtime_error("records without a data-file");
    }
    return fixture;
}

// The data file's name is taken relative to the control file's folder: for "tmp/a.ctl" it is put
// after "tmp/". A path without a slash leaves the name as it is.
void write_fixture(const ImputeFixture& fixture, const std::string& control_path) {
    write_control_file(control_path, fixture.control);
    if (fixture.data_file.empty()) return;
    const std::size_t slash = control_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : control_path.substr(0, slash + 1);
    write_data_set(folder + fixture.data_file, fixture.records);
}

}  // namespace impute::test_support
