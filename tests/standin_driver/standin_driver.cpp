/*
 * Runs a setup file step by step: its text is cut into statements, the statements fill a
 * DriverSetup, and run_driver works from that in a fixed order. The data step comes first and ends
 * the run if it fails. The impute step then gives the engine a control file, and imputed_data lays
 * the engine's corrections over the original exchange data, not over the converted copy, so a cell
 * that was never imputed keeps kExchangeMissing. Files are read and written whole, as byte
 * strings, under the setup's own directory and root name.
 */
#include "standin_driver.h"

#include "platform/os/output_file.h"
#include "platform/os/process.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace standin {
namespace {

using impute::test_support::ControlDescription;

constexpr std::size_t kValueBytes = 8;
// The first four are alternatives, one to a variable. kTransfer is a bit added to whichever
// applies, so a categorical variable that is also transferred has 2 | 0x20 = 0x22.
constexpr std::uint16_t kContinuous = 1, kCategorical = 2, kMixed = 3, kCount = 5, kTransfer = 0x20;
constexpr int kDetailedPrintLevel = 3;
// Entries of the draw-count table, which has one per variable: 10 when PERTURB asks for SIR, else
// 2.
constexpr std::int16_t kDrawCount = 2, kSirDrawCount = 10;
// A .cor record: 8-byte length and case, the 16-bit multiple, then entries
// of a 16-bit variable index and 8 bytes.
constexpr std::int64_t kCorrectionHeaderBytes = 18;
// A record of n entries is 18 + 10n bytes long: 28 for one entry, 38 for two.
constexpr std::int64_t kEntryBytes = 10;

std::string upper(std::string text) {
    // toupper is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative, hence the step through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this return, a text of blanks alone would reach substr with npos as its start, which
    // throws.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Statements end with ";" outside double quotes; a line "PRINT COEF" is a
// statement of its own.
std::vector<std::string> statements_of(const std::string& text) {
    // Characters collect in `current` across lines until a semicolon outside quotes, and the quote
    // state carries over line ends too. A doubled quote inside a label flips the state twice and
    // so leaves it as it was. Empty statements are kept here; read_setup skips them.
    std::vector<std::string> statements;
    std::string current;
    bool quoted = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank `current` means no statement is open, so the same words on a line inside a
        // longer statement do not split it. It has to be trimmed because each finished line leaves
        // a blank behind.
        if (!quoted && trim(current).empty() && upper(trim(line)) == "PRINT COEF") {
            statements.emplace_back("PRINT COEF");
            continue;
        }
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ';' && !quoted) {
                statements.push_back(trim(current));
                current.clear();
            } else {
                current += c;
            }
        }
        // The line end counts as a blank; otherwise "VARIABLES" and the "NAME=V1" on the next line
        // could run together into one word.
        current += ' ';
    }
    // Text after the last semicolon still counts as a statement.
    if (!trim(current).empty()) statements.push_back(trim(current));
    return statements;
}

// The statement's first word, up to a blank, "=" or "(", in upper case.
std::string keyword_of(const std::string& statement, std::string& rest) {
    // `rest` keeps the "=" or "(" that ended the word: "PRINT=DETAIL" gives PRINT and "=DETAIL".
    // `rest` is assigned before `statement` is read for the last time, so the two must not be the
    // same string.
    std::size_t end = statement.find_first_of(" =(");
    if (end == std::string::npos) end = statement.size();
    rest = trim(statement.substr(end));
    return upper(statement.substr(0, end));
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(upper(word));
    return words;
}

// A number of a statement; a text that does not read leaves the default.
template <typename T>
void read_number(const std::string& text, T& value) {
    // eof() demands that the whole text was used: "50" is taken, while "50 x" and, for an int,
    // "2.5" leave `value` alone. Trimming first keeps a trailing blank from failing that test.
    const std::string number = trim(text);
    std::istringstream in(number);
    T read{};
    if (in >> read && in.eof()) value = read;
}

std::string read_file(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    // A file that does not open gives an empty string, so a caller that must tell it from an empty
    // file has to look at `found`.
    found = static_cast<bool>(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Written beside its name and renamed over it, as the package is expected
// to: a link standing at the name is replaced, never written through.
void write_file(const std::string& path, const std::string& bytes) {
    kalv::platform::StagedFile out;
    if (out.open(path) && out.write(bytes)) out.commit();
}

std::string right_aligned(int value, int width) {
    std::string text = std::to_string(value);
    // right_aligned(7, 2) gives " 7"; a number wider than the field is not cut.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

int digits_of(int value) { return static_cast<int>(std::to_string(value).size()); }

template <typename T>
T read_at(const std::string& bytes, std::size_t at) {
    // Copied out rather than read through a cast pointer, because entries are 10 bytes apart and
    // their fields are not aligned. The caller must have checked that the value lies wholly within
    // `bytes`.
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

}  // namespace

DriverSetup read_setup(const std::string& text) {
    DriverSetup setup;
    std::string section;
    std::vector<std::pair<std::vector<std::string>, std::uint16_t>> typed;  // name lists and their types
    std::vector<std::string> transfers;
    for (const std::string& statement : statements_of(text)) {
        if (statement.empty()) continue;
        if (statement.front() == '%') {
            std::string rest;
            // Statements belong to the latest "%" statement. The name is kept even for a section
            // not handled here, so that the statements of a %PUTDATA are not taken for those of
            // the %IMPUTE before it.
            section = keyword_of(statement.substr(1), rest);
            if (section == "IMPUTE") setup.impute = true;
            if (section == "DESCRIBE") setup.describe = true;
            if (section == "REGRESS") setup.regress = true;
            continue;
        }
        std::string rest;
        std::string keyword = keyword_of(statement, rest);
        if (section == "GETDATA") {
            // VARIABLES has no semicolon of its own, so the first name arrives as "VARIABLES
            // NAME=V1 ..." and the keyword is taken off a second time. `declaration` is a copy
            // because keyword_of would otherwise overwrite its own input through `rest`.
            std::string declaration = statement;
            if (keyword == "VARIABLES") {
                declaration = rest;
                keyword = keyword_of(declaration, rest);
            }
            if (keyword == "NAME" && !rest.empty() && rest.front() == '=') {
                const std::string name = trim(rest.substr(1));
                // The label and format after the first blank are dropped: "V1 LABEL=..." gives V1.
                setup.names.push_back(upper(name.substr(0, name.find(' '))));
            }
            continue;
        }
        if (section != "IMPUTE") continue;
        if (keyword == "PRINT") {
            if (!rest.empty() && rest.front() == '=') rest = trim(rest.substr(1));
            const std::string word = upper(rest);
            // Any other word, such as STANDARD, gives level 2, and the last PRINT of the section
            // decides.
            setup.print_level = word == "COEF" || word == "DETAILS" || word == "DETAIL" ? kDetailedPrintLevel : 2;
        } else if (keyword == "TITLE") {
            setup.title = rest;
        } else if (keyword == "CATEGORICAL") {
            typed.emplace_back(words_of(rest), kCategorical);
        } else if (keyword == "COUNT") {
            typed.emplace_back(words_of(rest), kCount);
        } else if (keyword == "MIXED") {
            typed.emplace_back(words_of(rest), kMixed);
        } else if (keyword == "TRANSFER") {
            for (const std::string& name : words_of(rest)) transfers.push_back(name);
        } else if (keyword == "INTERACT" || keyword == "BOUNDS" || keyword == "RESTRICT") {
            setup.unsupported.push_back(keyword);
        } else if (keyword == "ITERATIONS") {
            read_number(rest, setup.iterations);
        } else if (keyword == "SEED") {
            read_number(rest, setup.seed);
        } else if (keyword == "MULTIPLES") {
            read_number(rest, setup.multiples);
        } else if (keyword == "PERTURB") {
            // A search rather than a comparison, since `rest` may still start with "=": both
            // "PERTURB=SIR" and "PERTURB SIR" match.
            setup.perturb_sir = upper(rest).find("SIR") != std::string::npos;
        } else if (keyword == "MAXLOGI") {
            read_number(rest, setup.maxlogi);
        } else if (keyword == "MAXPRED") {
            setup.has_maxpred = true;
            read_number(rest, setup.maxpred);
        } else if (keyword == "MINCODI") {
            setup.has_mincodi = true;
            read_number(rest, setup.mincodi);
        } else if (keyword == "MINRSQD") {
            setup.has_minrsqd = true;
            read_number(rest, setup.minrsqd);
        }
    }
    // Types are applied only now, when all names are known, so it does not matter whether a list
    // comes before or after the declaration of its variables. A variable in no list stays
    // continuous.
    setup.type_words.assign(setup.names.size(), kContinuous);
    // Gives the index of the first setup name equal to `name`, or names.size() if there is none;
    // the loops below pass over such names.
    const auto position = [&setup](const std::string& name) {
        return static_cast<std::size_t>(std::find(setup.names.begin(), setup.names.end(), name) - setup.names.begin());
    };
    // Lists apply in the order met, so a variable named in two of them keeps the later type.
    for (const auto& [names, type] : typed)
        for (const std::string& name : names)
            if (position(name) < setup.names.size()) setup.type_words[position(name)] = type;
    // This must follow the type lists, which assign the whole word and would wipe out the bit. A
    // variable named only in TRANSFER ends as 1 | 0x20 = 0x21.
    for (const std::string& name : transfers)
        if (position(name) < setup.names.size()) setup.type_words[position(name)] |= kTransfer;
    return setup;
}

ControlDescription control_for(const DriverSetup& setup, const std::string& root) {
    ControlDescription control;
    control.procedure_flags = 1;
    for (std::size_t v = 0; v < setup.names.size(); ++v) control.variables.push_back({setup.names[v], setup.type_words[v]});
    const auto count = setup.names.size();
    control.case_limit = 0;
    control.multiples = setup.multiples;
    control.implicates = 0;
    control.iterations = setup.iterations;
    control.seed = setup.seed;
    control.fit_iteration_limit = setup.maxlogi;
    control.print_level = setup.print_level;
    control.subtitle = setup.title;
    control.text_block = root + "_data";
    // The per-variable tables stay empty unless the setup calls for them; seed 0 leaves out the
    // draw counts.
    if (setup.seed != 0) control.draw_counts.assign(count, setup.perturb_sir ? kSirDrawCount : kDrawCount);
    if (setup.has_maxpred) control.predictor_limits.assign(count, static_cast<std::int16_t>(setup.maxpred));
    control.tolerance_index = -1;
    // MINCODI and MINRSQD share the constants list and are referred to by position, so each index
    // is taken before its value is appended. With both, MINCODI is 0 and MINRSQD 1; with MINRSQD
    // alone, it is 0 and tolerance_index stays -1.
    if (setup.has_mincodi) {
        control.tolerance_index = static_cast<std::int32_t>(control.constants.size());
        control.constants.push_back(setup.mincodi);
    }
    if (setup.has_minrsqd) {
        control.rsquared_indexes.assign(count, static_cast<std::int16_t>(control.constants.size()));
        control.constants.push_back(setup.minrsqd);
    }
    return control;
}

std::string engine_data_set(const std::string& exchange) {
    std::string data = exchange;
    for (std::size_t at = 0; at + kValueBytes <= data.size(); at += kValueBytes) {
        // An exact comparison is enough, since a double holds 1500000000 without rounding.
        if (read_at<double>(data, at) != kExchangeMissing) continue;
        const double missing = -DBL_MAX;
        std::memcpy(data.data() + at, &missing, kValueBytes);
    }
    return data;
}

// Patches one full copy of the exchange data per multiple while walking the correction records, so
// memory grows with `multiples`. `out` is touched only after the whole correction file has been
// accepted; on failure it keeps its old contents.
bool imputed_data(const std::string& exchange, std::size_t variables, const std::string& correction, int multiples,
                  bool numbered, int multiple_width, int observation_width, std::string& out, std::string& problem) {
    const std::size_t record = kValueBytes * variables;
    const auto cases = static_cast<std::int64_t>(record == 0 ? 0 : exchange.size() / record);
    std::vector<std::string> completed(static_cast<std::size_t>(multiples), exchange);
    const auto size = static_cast<std::int64_t>(correction.size());
    for (std::int64_t at = 0;;) {
        // The walk ends well only at a zero length in the very last 8 bytes, so an empty
        // correction file fails here.
        if (at + 8 > size) {
            problem = "no end mark";
            return false;
        }
        const auto length = read_at<std::int64_t>(correction, static_cast<std::size_t>(at));
        if (length == 0) {
            if (at + 8 == size) break;
            problem = "bytes after the end mark";
            return false;
        }
        // The length counts its own 8 bytes. The lower bound keeps `at` moving forward, and the
        // upper one keeps the reads below inside the file.
        if (length < kCorrectionHeaderBytes || (length - kCorrectionHeaderBytes) % kEntryBytes != 0 ||
            length > size - at) {
            problem = "a record of " + std::to_string(length) + " bytes at byte " + std::to_string(at);
            return false;
        }
        const auto case_number = read_at<std::int64_t>(correction, static_cast<std::size_t>(at + 8));
        const auto multiple = read_at<std::int16_t>(correction, static_cast<std::size_t>(at + 16));
        // Cases and multiples count from 1, but variables from 0.
        if (case_number < 1 || case_number > cases || multiple < 1 || multiple > multiples) {
            problem = "case " + std::to_string(case_number) + " of multiple " + std::to_string(multiple);
            return false;
        }
        std::string& target = completed[static_cast<std::size_t>(multiple - 1)];
        for (std::int64_t entry = at + kCorrectionHeaderBytes; entry < at + length; entry += kEntryBytes) {
            const auto variable = read_at<std::int16_t>(correction, static_cast<std::size_t>(entry));
            if (variable < 0 || static_cast<std::size_t>(variable) >= variables) {
                problem = "variable " + std::to_string(variable) + " of case " + std::to_string(case_number);
                return false;
            }
            // With two variables a record has 16 bytes, so variable 1 of case 2 lies at 1 * 16 + 8
            // * 1 = 24. `entry + 2` steps over the variable index to the value. Old and new bytes
            // are equally long, so later offsets hold.
            target.replace(static_cast<std::size_t>(case_number - 1) * record + kValueBytes * static_cast<std::size_t>(variable),
                           kValueBytes, correction, static_cast<std::size_t>(entry + 2), kValueBytes);
        }
        at += length;
    }
    out.clear();
    for (int m = 1; m <= multiples; ++m) {
        for (std::int64_t c = 1; c <= cases; ++c) {
            out.append(completed[static_cast<std::size_t>(m - 1)], static_cast<std::size_t>(c - 1) * record, record);
            // The numbers follow the doubles as text with no separator: widths 1 and 2 give "1 2"
            // for case 2 of multiple 1.
            if (numbered) out += right_aligned(m, multiple_width) + right_aligned(static_cast<int>(c), observation_width);
        }
    }
    return true;
}

int run_driver(const std::string& setup_path, const std::string& impute_program) {
    // For "run/MYDATA.SET", `dir` is "run/" and `root` is "MYDATA". Without a slash `dir` is
    // empty, and the files go to the working directory.
    const std::size_t slash = setup_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : setup_path.substr(0, slash + 1);
    std::string root = setup_path.substr(dir.size());
    root = root.substr(0, root.rfind('.'));
    bool found = false;
    const DriverSetup setup = read_setup(read_file(setup_path, found));
    // A missing setup has by now been read as empty text and given the defaults, so `found` has to
    // stop the run; nothing has been written yet.
    if (!found) return 1;

    // DATA: the exchange data become the engine's data set.
    const std::string data_log = dir + root + "_DATA.log";
    std::string log = "  Begin data step\n";
    write_file(data_log, log);
    const std::string exchange = read_file(dir + root + "_data", found);
    const std::size_t record = kValueBytes * setup.names.size();
    // A setup without names makes `record` 0, which must be caught before the remainder divides by
    // it.
    if (!found || record == 0 || exchange.size() % record != 0) {
        log += "ERROR: " + root + "_data is no whole number of records of " + std::to_string(record) + " bytes\n";
        write_file(data_log, log);
        write_file(dir + root + "_DATA.LST", "Data step\n");
        return 1;
    }
    const std::size_t cases = exchange.size() / record;
    write_file(dir + root + "_data.dat", engine_data_set(exchange));
    write_file(dir + root + "_DATA.LST", "Data step: " + std::to_string(setup.names.size()) + " variables, " +
                                             std::to_string(cases) + " cases\n");
    write_file(data_log, log + "  End data step\n");

    bool succeeded = true;
    if (setup.impute) {
        const std::string base = dir + root + "_IMPUTE";
        std::string warnings;
        for (const std::string& statement : setup.unsupported)
            warnings += "  Warning: " + statement + " not supported by the test driver\n";
        // The engine appends to its listing and log: both start here, so
        // that it never writes through a link left at their names.
        write_file(base + ".log", warnings);
        write_file(base + ".lst", "");
        write_file(base + ".ctl", impute::test_support::control_file_bytes(control_for(setup, root)));
        // Without an engine the status is -1, so the step fails in the same way as when the engine
        // reports an error.
        const int status = impute_program.empty()
                               ? -1
                               : kalv::platform::run_program_and_wait({impute_program, base + ".set", "/batch"});
        // write_file replaces the whole log, so the warnings are written again with the error.
        if (impute_program.empty()) write_file(base + ".log", warnings + "ERROR: no impute program\n");
        if (status == 0) {
            // The engine runs one multiple when the setup asks for none.
            const int multiples = std::max(setup.multiples, 1);
            const bool numbered = setup.multiples > 0;
            const int multiple_width = digits_of(multiples);
            const int observation_width = digits_of(static_cast<int>(cases));
            std::string imputed, problem;
            // `found` is not consulted here: a missing .cor reads as empty text, which
            // imputed_data refuses for want of an end mark.
            if (imputed_data(exchange, setup.names.size(), read_file(base + ".cor", found), multiples, numbered,
                             multiple_width, observation_width, imputed, problem)) {
                write_file(dir + root + "_impute.dat", imputed);
                if (numbered)
                    write_file(dir + root + "_impute.met", "_MULT_ WIDTH=" + std::to_string(multiple_width) +
                                                               "\n_OBS_ WIDTH=" + std::to_string(observation_width) +
                                                               "\n");
            } else {
                bool logged = false;
                // The log is read back first, so that what the engine appended to it is kept.
                write_file(base + ".log", read_file(base + ".log", logged) + "ERROR: bad " + root +
                                              "_IMPUTE.cor: " + problem + "\n");
                succeeded = false;
            }
        } else {
            succeeded = false;
        }
    }
    // Both are answered even after a failed impute step, and a request for either makes the exit
    // code 1.
    for (const auto& [requested, step] : {std::pair{setup.describe, "DESCRIBE"}, std::pair{setup.regress, "REGRESS"}}) {
        if (!requested) continue;
        const std::string text = std::string(step) + " step not available in the test driver\n";
        write_file(dir + root + "_" + step + ".LST", text);
        write_file(dir + root + "_" + step + ".log", "ERROR: " + text);
        succeeded = false;
    }
    return succeeded ? 0 : 1;
}

}  // namespace standin
